#pragma once

#include <QMenuBar>

// The menu bar in the main window's title bar. Over the menus the cursor is
// always the arrow, so a resize cursor set by the main window does not stay.
class MenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit MenuBar(QWidget *parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
