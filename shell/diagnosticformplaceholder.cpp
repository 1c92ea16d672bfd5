/*
 * Shows one patient read-only under a bar with a back button and a header line. openPatient()
 * loads the patient into the embedded dialog, then copies the ID and name to the hub; later
 * language or name format changes rebuild the header from the dialog. The loaded_ flag keeps the
 * header empty until a load succeeds.
 */
#include "shell/diagnosticformplaceholder.h"

#include "app/utilhelper.h"
#include "patients/patientinfodialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DiagnosticFormPlaceholder::DiagnosticFormPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DiagnosticForm"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    pushButtonBack = new QPushButton(this);
    pushButtonBack->setObjectName(QStringLiteral("pushButtonBack"));
    labelPatient = new QLabel(this);
    labelPatient->setObjectName(QStringLiteral("labelPatient"));
    bar->addWidget(pushButtonBack);
    bar->addWidget(labelPatient, 1);
    layout->addLayout(bar);

    // The patient's data, shown as the examination form's info page shows it.
    patientInfo = new PatientInfoDialog(this, true);
    // A QDialog is a window of its own even with a parent; this flag makes it an ordinary child
    // that the layout can place.
    patientInfo->setWindowFlags(Qt::Widget);
    patientInfo->setReadOnly(true);
    layout->addWidget(patientInfo, 1);

    connect(pushButtonBack, &QPushButton::clicked, this,
            &DiagnosticFormPlaceholder::sig_showMainForm);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &DiagnosticFormPlaceholder::slot_retranslate);
    connect(UtilHelper::instance(), &UtilHelper::nameformat_changed, this,
            &DiagnosticFormPlaceholder::updatePatientLabel);
    // Sets the first texts the same way as a language change does; the header is still empty here.
    slot_retranslate();
}

QString DiagnosticFormPlaceholder::openPatient(const QString &uuid)
{
    loaded_ = patientInfo->setPatient(uuid);
    patientInfo->setReadOnly(true);
    // A failed load leaves the hub's current patient as it was.
    if (!loaded_) {
        labelPatient->clear();
        return QString();
    }
    UtilHelper::instance()->setPatientId(patientInfo->idNumber());
    UtilHelper::instance()->setPatientName(patientInfo->displayName());
    updatePatientLabel();
    return header();
}

void DiagnosticFormPlaceholder::updatePatientLabel()
{
    labelPatient->setText(header());
}

QString DiagnosticFormPlaceholder::header() const
{
    if (!loaded_)
        return QString();
    // The two-argument arg() fills both places in one pass, so a "%2" inside an ID is not taken
    // for a placeholder.
    return tr("ID: %1  Name: %2").arg(patientInfo->idNumber(), patientInfo->displayName());
}

void DiagnosticFormPlaceholder::slot_retranslate()
{
    pushButtonBack->setText(tr("Back"));
    updatePatientLabel();
}
