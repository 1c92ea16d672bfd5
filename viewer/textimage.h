#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The images the live view turns into SDL textures, drawn with Qt.
namespace TextImage {

// The notice font: "Arial", 16 points, normal weight.
QFont font();

// text in color on a transparent ARGB image of (advance + 6) by
// (line height + 6) pixels, anti-aliased, baseline at (3, 16 + 3).
QImage render(const QString &text, const QColor &color);

// text in color, bold, of pixelSize pixels, on a transparent ARGB image
// padded by 3 pixels; for marks read from afar.
QImage renderLarge(const QString &text, const QColor &color, int pixelSize);

// The recording dot: size by size, transparent, a filled red circle of
// radius 10/24 of size in the middle (24: radius 10 centred at (12, 12)).
QImage recordDot(int size = 24);

// image composited at its natural size onto a transparent ARGB image.
QImage onTransparent(const QImage &image);

} // namespace TextImage
