/*
 * Works out sizes and positions for the picture, its notices and its watermark, and formats the
 * running time. fit() gives a starting size and scale, zoomStep() changes a scale, zoomedSize()
 * turns it back into pixels and pictureRect() centres the outcome. The functions keep no state, so
 * each result depends only on the arguments and fixed constants.
 */
#include "viewer/viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace ViewGeometry {

Fit fit(const QSize &frame, const QSize &widget)
{
    Fit result;
    if (frame.width() <= 0 || frame.height() <= 0 || widget.width() <= 0 || widget.height() <= 0)
        return result;
    const qint64 fw = frame.width();
    const qint64 fh = frame.height();
    const qint64 ww = widget.width();
    const qint64 wh = widget.height();
    // ww / wh >= fw / fh, compared exactly.
    qint64 dw = 0;
    qint64 dh = 0;
    // True when height is the tighter limit. Frame 1920x1080 in widget 1000x500: 1080000 >=
    // 960000, so dh = 500 and dw = 888. The frame's own size caps both branches, so fitting never
    // enlarges.
    if (ww * fh >= fw * wh) {
        dh = wh >= fh ? fh : wh;
        dw = dh * fw / fh; // dh * r, truncated
    } else {
        dw = ww >= fw ? fw : ww;
        dh = dw * fh / fw; // dw / r, truncated
    }
    result.display = QSize(int(dw), int(dh));
    // Taken from the truncated width: 888 / 1920 = 0.4625.
    result.scale = double(dw) / double(fw);
    return result;
}

double zoomStep(double scale, bool in)
{
    const double next = in ? scale + ZoomStep : scale - ZoomStep;
    return std::clamp(next, ZoomMin, ZoomMax);
}

QSize zoomedSize(const QSize &frame, double scale)
{
    // A scale reached by steps of 0.1 carries binary rounding (0.7 * 1920 is
    // 1343.999...); the tolerance keeps such products on their whole number.
    constexpr double tolerance = 1e-7;
    return QSize(int(std::trunc(frame.width() * scale + tolerance)),
                 int(std::trunc(frame.height() * scale + tolerance)));
}

QRect pictureRect(const QSize &widget, const QSize &display)
{
    // C++ integer division truncates toward zero, as the centring demands.
    return QRect((widget.width() - display.width()) / 2, (widget.height() - display.height()) / 2,
                 display.width(), display.height());
}

QPoint noticePosition(const QSize &widget, int noticeWidth, int row)
{
    return QPoint(widget.width() - NoticeMargin - noticeWidth, row);
}

QRect watermarkRect(const QSize &widget, const QRect &picture, const QSize &watermark)
{
    QRect seen =
        picture.intersected(QRect(QPoint(0, 0), widget))
            .adjusted(WatermarkMargin, WatermarkMargin, -WatermarkMargin, -WatermarkMargin);
    // Moving the top keeps the bottom edge, so the area shrinks and may become empty, which the
    // next check catches.
    seen.setTop(std::max(seen.top(), NoticeBand));
    if (seen.isEmpty() || watermark.isEmpty())
        return QRect();
    QSize size = watermark;
    // An area of 900x600 allows 300x150, so a 600x200 watermark becomes 300x100. Smaller ones keep
    // their size.
    const QSize limit(std::max(1, seen.width() / 3), std::max(1, seen.height() / 4));
    if (size.width() > limit.width() || size.height() > limit.height())
        size.scale(limit, Qt::KeepAspectRatio);
    // Scaling a very flat or narrow image can round one side down to 0.
    size = size.expandedTo(QSize(1, 1));
    // QRect's right() and bottom() name the last pixel inside, hence the + 1.
    return QRect(seen.right() + 1 - size.width(), seen.bottom() + 1 - size.height(), size.width(),
                 size.height());
}

QString elapsedText(qint64 ms)
{
    // Negative times count as 0. 3725999 ms gives 3725 s, shown as 01:02:05; hours do not wrap at
    // 24.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60,
                             seconds % 60);
}

} // namespace ViewGeometry
