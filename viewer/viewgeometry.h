#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The arithmetic of the live view, free of SDL and widgets: fitting the
// camera picture into the widget, zoom steps, where the picture and the
// notices go, and the recording time text.
namespace ViewGeometry {

constexpr double ZoomStep = 0.1;
constexpr double ZoomMin = 0.1;
constexpr double ZoomMax = 4.0;
constexpr int NoticeMargin = 10;
constexpr int FreezeRow = 10;
constexpr int SnapshotRow = 30;
constexpr int WhiteBalanceRow = 50;
constexpr int WatermarkMargin = 10;
// The notices' rows at the top of the widget, with their text, which the
// watermark leaves free.
constexpr int NoticeBand = 80;

struct Fit
{
    QSize display{0, 0}; // size of the drawn picture in widget pixels
    double scale = 0.0;  // display width / frame width
};

// Fits a frame into a widget: native size when it fits, shrunk (keeping the
// aspect ratio) otherwise, never enlarged. An empty frame or widget gives an
// empty display and scale 0.
Fit fit(const QSize &frame, const QSize &widget);

// One zoom step in (+0.1) or out (-0.1), limited to 0.1 ... 4.0.
double zoomStep(double scale, bool in);

// The frame size times scale, each side truncated.
QSize zoomedSize(const QSize &frame, double scale);

// The picture rectangle centred in the widget (halves truncated toward zero,
// so a picture larger than the widget starts at a negative position).
QRect pictureRect(const QSize &widget, const QSize &display);

// Top-left corner of a notice of the given width in the given row, right
// aligned 10 px from the widget's right edge.
QPoint noticePosition(const QSize &widget, int noticeWidth, int row);

// Where the watermark is drawn: in the bottom-right corner of the part of
// the picture that is seen, 10 px inside its edges, below the notices' band;
// shrunk (keeping its aspect ratio) to at most a third of the seen width
// (the on-screen controls keep the middle of the bottom) and a quarter of
// its height, never enlarged. Empty when no picture is seen.
QRect watermarkRect(const QSize &widget, const QRect &picture, const QSize &watermark);

// "%02d:%02d:%02d" of an elapsed time; hours are not limited to 24.
QString elapsedText(qint64 ms);

} // namespace ViewGeometry
