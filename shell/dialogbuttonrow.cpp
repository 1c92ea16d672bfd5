/*
 * Builds the centred row without button texts; the caller sets those and adds the parentless
 * layout to its own, which then owns it.
 */
#include "shell/dialogbuttonrow.h"

#include <QHBoxLayout>
#include <QPushButton>

DialogButtonRow::DialogButtonRow(QWidget *parent)
    : layout(new QHBoxLayout), cancel(new QPushButton(parent)), ok(new QPushButton(parent))
{
    layout->setSpacing(20);
    layout->addStretch();
    ok->setObjectName(QStringLiteral("msgButtonOK"));
    for (QPushButton *button : {cancel, ok}) {
        button->setFocusPolicy(Qt::WheelFocus);
        layout->addWidget(button);
    }
    layout->addStretch();
}
