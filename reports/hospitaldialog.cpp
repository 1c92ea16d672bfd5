/*
 * Edits the two texts stored under the settings keys "hospital" and "department". The constructor
 * builds the form and loads both values, OK writes both back and accepts, and Cancel leaves the
 * store as it was. ReportDocument reads the same keys in its constructor, so a change appears in
 * reports constructed after OK. The visible texts come from one slot, which runs at construction
 * and again on each retranslate signal.
 */
#include "reports/hospitaldialog.h"

#include "core/settings.h"
#include "app/utilhelper.h"
#include "shell/dialogbuttonrow.h"
#include "shell/textlimit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

HospitalDialog::HospitalDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    layout->addStretch();

    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    labelHospital = new QLabel(contents);
    labelDepartment = new QLabel(contents);
    lineEditHospital = new QLineEdit(contents);
    lineEditHospital->setObjectName(QStringLiteral("lineEditHospital"));
    lineEditDepartment = new QLineEdit(contents);
    lineEditDepartment->setObjectName(QStringLiteral("lineEditDepartment"));
    grid->addWidget(labelHospital, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lineEditHospital, 0, 1);
    grid->addWidget(labelDepartment, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lineEditDepartment, 1, 1);
    layout->addLayout(grid);
    layout->addStretch();

    DialogButtonRow buttons(contents);
    pushButtonCancel = buttons.cancel;
    pushButtonOk = buttons.ok;
    layout->addLayout(buttons.layout);

    Settings settings;
    // Loaded before textChanged is connected, so filling the field does not run the length check.
    // A missing key gives an empty field.
    lineEditHospital->setText(settings.value(QStringLiteral("hospital"), QString()));
    lineEditDepartment->setText(settings.value(QStringLiteral("department"), QString()));

    connect(pushButtonCancel, &QPushButton::clicked, this, &HospitalDialog::slot_pushButtonCancel_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &HospitalDialog::slot_pushButtonOk_clicked);
    connect(lineEditDepartment, &QLineEdit::textChanged, this,
            &HospitalDialog::slot_lineEditDepartment_textChanged);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &HospitalDialog::slot_retranslate);
    // Has to come last, because it writes to the labels and buttons created above.
    slot_retranslate();
}

void HospitalDialog::slot_pushButtonCancel_clicked(bool)
{
    reject();
}

void HospitalDialog::slot_pushButtonOk_clicked(bool)
{
    Settings settings;
    settings.setValue(QStringLiteral("hospital"), lineEditHospital->text());
    settings.setValue(QStringLiteral("department"), lineEditDepartment->text());
    accept();
}

// Runs on each change of the text, typed or pasted, and holds the department to
// MaxDepartmentLength. The hospital field has no such check.
void HospitalDialog::slot_lineEditDepartment_textChanged(QString)
{
    cutToLength(lineEditDepartment, MaxDepartmentLength, this,
                &HospitalDialog::slot_lineEditDepartment_textChanged);
}

void HospitalDialog::slot_retranslate()
{
    setTitle(tr("Hospital Name Setting"));
    labelHospital->setText(tr("Hospital:"));
    labelDepartment->setText(tr("Department:"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOk->setText(tr("OK"));
}
