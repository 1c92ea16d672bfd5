/*
 * Shows the arrow cursor as the mouse moves over the menu bar, with tracking on so that moves
 * arrive without a pressed button.
 */
#include "shell/menubar.h"

#include "shell/appcursor.h"

MenuBar::MenuBar(QWidget *parent) : QMenuBar(parent)
{
    setMouseTracking(true);
}

void MenuBar::mouseMoveEvent(QMouseEvent *event)
{
    QMenuBar::mouseMoveEvent(event);
    AppCursor::set(Qt::ArrowCursor);
}
