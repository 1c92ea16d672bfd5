/*
 * Turns mouse events seen by an event filter on the window into window moves. A press decides
 * whether a drag is on, and the moves and the release that follow act on that state.
 */
#include "shell/titlebardrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

TitleBarDrag::TitleBarDrag(QWidget *window, QWidget *titleBar)
    : QObject(window), window_(window), titleBar_(titleBar)
{
    window->installEventFilter(this);
}

bool TitleBarDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Position and bar geometry share one coordinate system only while the bar is a direct
        // child of the window. A press of another button also ends a running drag.
        dragging_ = mouse->button() == Qt::LeftButton && !titleBar_->isHidden() &&
                    titleBar_->geometry().contains(mouse->pos());
        lastGlobalPos_ = dragging_ ? mouse->globalPos() : QPoint();
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            // A window at (100, 100) whose mouse went from (300, 110) to (305, 112) moves to (105,
            // 102).
            window_->move(window_->pos() + global - lastGlobalPos_);
            lastGlobalPos_ = global;
        }
        break;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        lastGlobalPos_ = QPoint();
        break;
    default:
        break;
    }
    return false;
}
