#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AVRecorder;
class DiagnosticCameraPage;
class DiagnosticRecordPage;
class PatientInfoDialog;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The workspace of one opened patient: a top bar (back home, the camera,
// patient info and record tabs, the header "ID  --  name", the report
// button) over three pages: the camera page, the patient editor and the
// record browser. Created once; opening another patient reloads the pages.
// It keeps the hub's current patient ID and name in step with the header,
// since the camera page names the capture folders after them.
class DiagnosticForm : public QWidget
{
    Q_OBJECT
public:
    // Captures go to recorder, which must outlive the form.
    explicit DiagnosticForm(AVRecorder *recorder, QWidget *parent = nullptr);
    ~DiagnosticForm() override;

    // Opens the patient with this uuid on the camera tab and returns the
    // header; "" when the uuid is empty or no such patient is stored.
    QString openPatient(const QString &uuid);
    // Builds the header and the hub's current patient from the editor's
    // fields, in the hub's name order.
    void updatePatientLabel();
    // The main window is (not) full screen: on the camera tab the bar and the
    // thumbnails hide.
    void setFullScreen(bool on);
    void activateCamera();
    void deactivateCamera();

    // Opens the report wizard of the patient with uuid over parent. The
    // wizard lies above the examination form, so the main window hands it
    // in; the report button is enabled once it is there.
    using ReportOpener = std::function<void(QWidget *parent, const QString &uuid)>;
    void setReportOpener(ReportOpener opener);

    QString patient() const { return uuid_; }
    DiagnosticCameraPage *cameraPage() const { return cameraPage_; }
    PatientInfoDialog *patientInfo() const { return patientInfo_; }
    DiagnosticRecordPage *recordPage() const { return recordPage_; }

signals:
    void sig_showMainForm();

private slots:
    void on_toolButtonHome_clicked();
    void on_toolButtonReport_clicked();
    void on_pushButtonCamera_toggled(bool checked);
    void on_pushButtonPatientInfo_toggled(bool checked);
    void on_pushButtonDiagnosticRecord_toggled(bool checked);
    void slot_patient_updated();
    void slot_retranslate();
    void slot_nameformat_changed();

private:
    void setupUi();
    // Back to the camera tab, as after construction.
    void selectCameraTab();

    AVRecorder *recorder_ = nullptr;
    DiagnosticCameraPage *cameraPage_ = nullptr;
    PatientInfoDialog *patientInfo_ = nullptr;
    DiagnosticRecordPage *recordPage_ = nullptr;
    QString uuid_;
    bool fullScreen_ = false;
    ReportOpener reportOpener_;

    QVBoxLayout *verticalLayout;
    QWidget *widgetButtonsDiag;
    QHBoxLayout *horizontalLayout;
    QWidget *widgetBtnRetHome;
    QHBoxLayout *horizontalLayout_3;
    QToolButton *toolButtonHome;
    QLabel *labelPatientSpace;
    QGridLayout *gridLayout;
    QPushButton *pushButtonCamera;
    QPushButton *pushButtonPatientInfo;
    QPushButton *pushButtonDiagnosticRecord;
    QButtonGroup *buttonGroup;
    QLabel *labelIndicatorCamera;
    QLabel *labelIndicatorPatientInfo;
    QLabel *labelIndicatorDiagnosticRecord;
    QLabel *labelPatient;
    QWidget *widgetBtnExpRep;
    QHBoxLayout *horizontalLayout_4;
    QToolButton *toolButtonReport;
    QStackedWidget *stackedWidgetDiagnosticForm;
    QWidget *stackedWidgetPageCamera;
    QWidget *stackedWidgetPagePatientInfo;
    QWidget *stackedWidgetPageDiagnosticRecord;
};
