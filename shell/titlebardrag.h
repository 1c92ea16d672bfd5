#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a frameless window by its title bar: a left press inside the bar (a
// bar that is shown) starts, each move takes the window along by the mouse's
// way since the last one, the release ends. It watches the window's own mouse
// events, those a child passes up included, and lets them go on to the
// window; the window owns it.
class TitleBarDrag : public QObject
{
    Q_OBJECT
public:
    TitleBarDrag(QWidget *window, QWidget *titleBar);

    bool isDragging() const { return dragging_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QWidget *titleBar_;
    bool dragging_ = false;
    QPoint lastGlobalPos_;
};
