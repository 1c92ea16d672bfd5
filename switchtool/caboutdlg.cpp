/*
 * Builds a small dialog of fixed size with icon, program line and "OK" in one row. It has no state
 * of its own, and CPadwrightDlg runs it modally from its context menu.
 */
#include "switchtool/caboutdlg.h"

#include "switchtool/padwrighticon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    const QString caption = QStringLiteral("ZIR Ezorad Ozuvodu Zoduvuvi ");
    setWindowTitle(caption);
    setObjectName(QStringLiteral("CAboutDlg"));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("labelIcon"));
    icon->setPixmap(padwrightIcon().pixmap(32, 32));

    auto *line = new QLabel(caption, this);
    line->setObjectName(QStringLiteral("labelProgram"));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    // Enter closes the box as a click does.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(line, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // Taken once the layout holds all the widgets; earlier, the hint would not count them.
    setFixedSize(sizeHint());
}
