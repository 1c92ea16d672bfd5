/*
 * Paints the program icon in code with QPainter, so no image file is loaded. One drawing is
 * repeated for four pixel sizes, and the resulting pixmaps are gathered in a single QIcon.
 */
#include "switchtool/padwrighticon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap keyCap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Coordinates below are fractions of the side length: at size 32, s * 0.50 is pixel 16 and the
    // outline is one pixel wide.
    const qreal s = size;
    // Body and top face of the key cap.
    painter.setPen(QPen(QColor(40, 52, 70), s / 32));
    painter.setBrush(QColor(70, 90, 120));
    painter.drawRoundedRect(QRectF(s * 0.06, s * 0.10, s * 0.88, s * 0.82), s * 0.14, s * 0.14);
    painter.setBrush(QColor(220, 228, 240));
    painter.drawRoundedRect(QRectF(s * 0.18, s * 0.16, s * 0.64, s * 0.58), s * 0.10, s * 0.10);
    // A pointer arrow on the face: the key the switch presses.
    QPainterPath arrow;
    arrow.moveTo(s * 0.50, s * 0.24);
    arrow.lineTo(s * 0.68, s * 0.46);
    arrow.lineTo(s * 0.56, s * 0.46);
    arrow.lineTo(s * 0.56, s * 0.64);
    arrow.lineTo(s * 0.44, s * 0.64);
    arrow.lineTo(s * 0.44, s * 0.46);
    arrow.lineTo(s * 0.32, s * 0.46);
    arrow.closeSubpath();
    // Without this the arrow would inherit the cap's outline pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 40));
    painter.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon padwrightIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(keyCap(size));
    return icon;
}
