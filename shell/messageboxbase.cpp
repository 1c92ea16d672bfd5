/*
 * Builds a frameless dialog from two stacked widgets, a title bar of fixed height and an empty
 * contents area that subclasses fill. The constructor hands the title bar to a TitleBarDrag, which
 * moves the window because no system frame is there to do it. A subclass puts a layout into
 * contentsWidget(), sets its texts and then calls fitContents(), which measures what the layouts
 * hold at that moment.
 */
#include "shell/messageboxbase.h"

#include "shell/titlebardrag.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

MessageBoxBase::MessageBoxBase(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageBoxBase"));
    resize(580, 318);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetMsgBoxTitleBar = new QWidget(this);
    widgetMsgBoxTitleBar->setObjectName(QStringLiteral("widgetMsgBoxTitleBar"));
    widgetMsgBoxTitleBar->setFixedHeight(50);
    widgetMsgBoxTitleBar->setMouseTracking(true);

    horizontalLayout = new QHBoxLayout(widgetMsgBoxTitleBar);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(24, 0, 24, 0);
    horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    labelTitle = new QLabel(widgetMsgBoxTitleBar);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    // Shown as the window title is: as it stands, never read as markup.
    labelTitle->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(labelTitle);

    toolButtonClose = new QToolButton(widgetMsgBoxTitleBar);
    toolButtonClose->setObjectName(QStringLiteral("toolButtonClose"));
    toolButtonClose->setFocusPolicy(Qt::NoFocus);
    toolButtonClose->setAutoRaise(true);
    toolButtonClose->setIcon(QIcon(QStringLiteral(":/img/01-Home/07.png")));
    toolButtonClose->setText(QString());
    horizontalLayout->addWidget(toolButtonClose);

    verticalLayout->addWidget(widgetMsgBoxTitleBar);

    widgetMsgBoxContents = new QWidget(this);
    widgetMsgBoxContents->setObjectName(QStringLiteral("widgetMsgBoxContents"));
    verticalLayout->addWidget(widgetMsgBoxContents);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The pointer is not kept: the drag object is a child of this dialog and is deleted with it.
    new TitleBarDrag(this, widgetMsgBoxTitleBar);

    // This makes the connection to on_toolButtonClose_clicked(), matching the slot's name with the
    // object name "toolButtonClose", so it must come after the button is created and named.
    QMetaObject::connectSlotsByName(this);
}

void MessageBoxBase::setTitle(const QString &title)
{
    labelTitle->setText(title);
    setWindowTitle(title);
}

QWidget *MessageBoxBase::contentsWidget() const
{
    return widgetMsgBoxContents;
}

void MessageBoxBase::fitContents()
{
    QLayout *outer = layout();
    if (!outer)
        return;
    // Brings the layout up to date first, so that a text set just before is already part of the
    // measurement.
    outer->activate();
    // A word-wrapped label needs more height the narrower it is, so the plain size hint would not
    // do for it.
    const int needed = outer->hasHeightForWidth() ? outer->totalHeightForWidth(width())
                                                  : outer->sizeHint().height();
    int limit = needed;
    if (const QScreen *shown = screen())
        limit = std::min(needed, shown->availableGeometry().height());
    // From a height of 318, a need of 500 grows the box to 500 and a need of 250 leaves it at 318.
    // On a screen with 1040 available, a need of 1500 gives 1040.
    if (limit > height())
        resize(width(), limit);
}

void MessageBoxBase::on_toolButtonClose_clicked()
{
    reject();
}
