#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The frame of every Orvex dialog: frameless and translucent, a title bar
// with a title and a close button, a contents area below that subclasses
// fill, and dragging by the title bar only (TitleBarDrag).
class MessageBoxBase : public QDialog
{
    Q_OBJECT
public:
    explicit MessageBoxBase(QWidget *parent = nullptr);

    // The text of the title bar and the window title.
    void setTitle(const QString &title);
    // The contents area; subclasses parent their controls to it.
    QWidget *contentsWidget() const;
    // Makes the box tall enough for its contents at its present width (a
    // long, wrapped text grows it; it never shrinks), up to the screen's
    // height.
    void fitContents();

protected slots:
    void on_toolButtonClose_clicked();

private:
    QVBoxLayout *verticalLayout;
    QWidget *widgetMsgBoxTitleBar;
    QHBoxLayout *horizontalLayout;
    QLabel *labelTitle;
    QToolButton *toolButtonClose;
    QWidget *widgetMsgBoxContents;
};
