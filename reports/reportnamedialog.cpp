/*
 * Edits the report title stored under the settings key "reportname", which ReportDocument prints
 * at the head of a report. The stored name is loaded at construction and written back only by OK,
 * and only when the field is not empty. The tip label below the field reports a refused empty name
 * or a reached length limit, and the next change of the text updates it.
 */
#include "reports/reportnamedialog.h"

#include "core/settings.h"
#include "app/utilhelper.h"
#include "shell/dialogbuttonrow.h"
#include "shell/textlimit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReportNameDialog::ReportNameDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    layout->addStretch();

    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    labelName = new QLabel(contents);
    lineEditReport = new QLineEdit(contents);
    lineEditReport->setObjectName(QStringLiteral("lineEditReport"));
    labelTip = new QLabel(contents);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setAlignment(Qt::AlignCenter);
    grid->addWidget(labelName, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lineEditReport, 0, 1);
    // Spans both columns, so the message is centred below the label and the field together.
    grid->addWidget(labelTip, 1, 0, 1, 2, Qt::AlignCenter);
    layout->addLayout(grid);
    layout->addStretch();

    DialogButtonRow buttons(contents);
    pushButtonCancel = buttons.cancel;
    pushButtonOk = buttons.ok;
    layout->addLayout(buttons.layout);

    // Filled before textChanged is connected, so opening the dialog runs no length check and shows
    // no tip.
    lineEditReport->setText(Settings::read(QStringLiteral("reportname"), QString()));

    connect(pushButtonCancel, &QPushButton::clicked, this, &ReportNameDialog::slot_pushButtonCancel_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &ReportNameDialog::slot_pushButtonOk_clicked);
    connect(lineEditReport, &QLineEdit::textChanged, this,
            &ReportNameDialog::slot_lineEditReport_textChanged);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &ReportNameDialog::slot_retranslate);
    slot_retranslate();
}

void ReportNameDialog::slot_pushButtonCancel_clicked(bool)
{
    reject();
}

void ReportNameDialog::slot_pushButtonOk_clicked(bool)
{
    if (lineEditReport->text().isEmpty()) {
        // The dialog stays open and the stored name is untouched. The message goes away with the
        // next edit, through the textChanged slot.
        labelTip->setText(tr("Report name cannot be empty"));
        return;
    }
    Settings::write(QStringLiteral("reportname"), lineEditReport->text());
    accept();
}

// The result of cutToLength() decides the tip: true shows the limit, false clears whatever stood
// there. An emptied field is not reported here but only when OK is pressed.
void ReportNameDialog::slot_lineEditReport_textChanged(QString)
{
    if (cutToLength(lineEditReport, MaxNameLength, this, &ReportNameDialog::slot_lineEditReport_textChanged))
        labelTip->setText(tr("The maximum length of report name is %1").arg(MaxNameLength));
    else
        labelTip->clear();
}

// Leaves the tip alone, because its text depends on the last check and not only on the language.
void ReportNameDialog::slot_retranslate()
{
    setTitle(tr("Report Name Setting"));
    labelName->setText(tr("Name:"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOk->setText(tr("OK"));
}
