/*
 * Draws texts and the recording dot with Qt into new ARGB images on a transparent ground. render()
 * and renderLarge() choose font and baseline and leave the drawing to drawText(). No state is kept
 * between calls.
 */
#include "viewer/textimage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace TextImage {

namespace {
constexpr int PointSize = 16;
constexpr int Padding = 3;

// The text on a transparent picture of its size plus the padding, its
// baseline at baseline pixels from the top.
QImage drawText(const QString &text, const QColor &color, const QFont &font, int baseline)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2 * Padding, metrics.height() + 2 * Padding,
                 QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(Padding, baseline, text);
    painter.end();
    return image;
}
} // namespace

QFont font()
{
    QFont font(QStringLiteral("Arial"), PointSize, QFont::Normal);
    return font;
}

QImage render(const QString &text, const QColor &color)
{
    return drawText(text, color, font(), PointSize + Padding);
}

QImage renderLarge(const QString &text, const QColor &color, int pixelSize)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    // The baseline follows the font's ascent, so it moves with pixelSize: an ascent of 40 puts it
    // at 43.
    return drawText(text, color, f, Padding + QFontMetrics(f).ascent());
}

QImage recordDot(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    const qreal centre = size / 2.0;
    // Size 48 gives centre 24 and radius 20, leaving 4 clear pixels on each side for the smoothed
    // edge.
    painter.drawEllipse(QPointF(centre, centre), size * 10.0 / 24, size * 10.0 / 24);
    painter.end();
    return image;
}

QImage onTransparent(const QImage &image)
{
    QImage result(image.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The painter blends by default, so transparent parts of the image stay transparent.
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

} // namespace TextImage
