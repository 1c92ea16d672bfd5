#include "exam/diagnosticrecordpage.h"

#include "patients/patientinfodialog.h"

DiagnosticRecordPage::DiagnosticRecordPage(QWidget *parent, PatientInfoDialog *patientInfo)
    : QStackedWidget(parent), patientInfo_(patientInfo)
{
    setObjectName(QStringLiteral("DiagnosticRecordPage"));
}

DiagnosticRecordPage::~DiagnosticRecordPage() = default;

void DiagnosticRecordPage::refreshRecords(const QString &uuid)
{
    uuid_ = uuid;
}

void DiagnosticRecordPage::setTodayFunction(std::function<QDate()> today)
{
    today_ = std::move(today);
}

DicomAttributes DiagnosticRecordPage::patientAttributes() const
{
    return DicomAttributes();
}

void DiagnosticRecordPage::on_toolButtonPhoto_clicked() {}
void DiagnosticRecordPage::on_toolButtonVideo_clicked() {}
void DiagnosticRecordPage::on_toolButtonPBack_clicked() {}
void DiagnosticRecordPage::on_comboBoxPDate_currentIndexChanged(int) {}
void DiagnosticRecordPage::on_toolButtonVBack_clicked() {}
void DiagnosticRecordPage::on_comboBoxVDate_currentIndexChanged(int) {}
void DiagnosticRecordPage::slot_widgetThumbnailPhoto_SelectionChanged(QStringList) {}
void DiagnosticRecordPage::slot_widgetThumbnailPhoto_Store(QString) {}
void DiagnosticRecordPage::slot_widgetThumbnailVideo_SelectionChanged(QStringList) {}
void DiagnosticRecordPage::slot_widgetThumbnailVideo_Store(QString) {}
void DiagnosticRecordPage::on_pushButtonImageDel_clicked() {}
void DiagnosticRecordPage::on_pushButtonIDICOMSend_clicked() {}
void DiagnosticRecordPage::on_pushButtonVideoDel_clicked() {}
void DiagnosticRecordPage::on_pushButtonVDICOMSend_clicked() {}
void DiagnosticRecordPage::slot_retranslate() {}
