#pragma once

#include "exam/examination.h"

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
//
// The open examination is one value (Examination), read once from the
// patient store when the patient is opened and handed to every page; the
// pages take the patient of every capture, row, deletion, report and DICOM
// object from it, never from what a widget shows. Opening never waits: the
// form shows nobody at once (so nothing done meanwhile can act on the
// patient shown before), and shows the patient when the store answers;
// an answer for an opening that another opening or going home replaced is
// dropped.
class DiagnosticForm : public QWidget
{
    Q_OBJECT
public:
    // Captures go to recorder, which must outlive the form.
    explicit DiagnosticForm(AVRecorder *recorder, QWidget *parent = nullptr);
    ~DiagnosticForm() override;

    // Starts opening the patient with this uuid on the camera tab and
    // returns at once; patientOpened or patientNotFound follows. An empty
    // uuid only closes the examination.
    void openPatient(const QString &uuid);
    // Closes the examination: nobody is shown, captures are refused, and a
    // pending opening is dropped.
    void closePatient();
    // The open examination (not open while a patient is being opened).
    const Examination &examination() const { return exam_; }
    QString patient() const { return exam_.uuid(); }
    // A patient is being opened.
    bool isOpening() const { return !opening_.isEmpty(); }
    // Builds the header and the hub's current patient from the examination,
    // in the hub's name order.
    void updatePatientLabel();
    // The main window is (not) full screen: on the camera tab the bar and the
    // thumbnails hide.
    void setFullScreen(bool on);
    void activateCamera();
    void deactivateCamera();

    // Opens the report wizard of the examination over parent. The wizard
    // lies above the examination form, so the main window hands it in; the
    // report button is enabled once it is there.
    using ReportOpener = std::function<void(QWidget *parent, const Examination &examination)>;
    void setReportOpener(ReportOpener opener);

    DiagnosticCameraPage *cameraPage() const { return cameraPage_; }
    PatientInfoDialog *patientInfo() const { return patientInfo_; }
    DiagnosticRecordPage *recordPage() const { return recordPage_; }

signals:
    void sig_showMainForm();
    // The patient asked for is shown; header is the header's text.
    void patientOpened(QString header);
    // The patient asked for could not be read (no such patient, or the store
    // failed); the form shows nobody.
    void patientNotFound(QString uuid);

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
    // Back to the camera tab, as after construction, without reloading it.
    void selectCameraTab();
    // Hands the examination to the pages.
    void showExamination();
    // The store's answer for opening number: the patient, then his order
    // of the day.
    void patientRead(quint64 number, const QString &uuid, bool ok, const Patient &patient);

    AVRecorder *recorder_ = nullptr;
    DiagnosticCameraPage *cameraPage_ = nullptr;
    PatientInfoDialog *patientInfo_ = nullptr;
    DiagnosticRecordPage *recordPage_ = nullptr;
    Examination exam_;
    // The uuid being opened; empty when no opening is under way.
    QString opening_;
    // The number of the latest opening or close.
    quint64 openings_ = 0;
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
