#pragma once

#include "app/utilhelper.h"
#include "exam/worklisttake.h"

#include <QString>
#include <QWidget>

class AVRecorder;
class CameraOperator;
class CameraViewerStackedWidget;
class PatientListForm;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The home form: a navigation bar with three round buttons over three pages:
// registering a new patient, the live preview (snapshots and recordings under
// "anonymous") and the patient list. Opening a patient is announced with
// sig_showDiagnosticForm.
class MainForm : public QWidget
{
    Q_OBJECT
public:
    // Captures go to recorder, which must outlive the form.
    explicit MainForm(AVRecorder *recorder, QWidget *parent = nullptr);
    ~MainForm() override;

    // Makes this form the one receiver of the hub's operateCamera and starts
    // the live view.
    void activateCamera();
    // Stops receiving camera operations and the live view; releases a freeze.
    void deactivateCamera();
    // The main window is (not) full screen: the navigation bar hides over the
    // preview page.
    void setFullScreen(bool on);
    // Searches the patient list again.
    void refreshPatientList();
    // Shows the "Worklist" buttons (new-patient page, patient list) only
    // while a worklist server is set.
    void refreshWorklistButtons();

    // True from the worklist item chosen until its patient opens or the
    // taking ends otherwise; the worklist does not open meanwhile.
    bool isTakingWorklistItem() const { return takingWorklistItem_; }

    CameraViewerStackedWidget *cameraViewer() const { return stackedWidgetCameraViewer; }
    PatientListForm *patientList() const { return patientListForm; }

signals:
    void sig_showDiagnosticForm(QString sPatientID);

private slots:
    void on_pushButtonNewPatient_toggled(bool checked);
    void on_pushButtonPreview_toggled(bool checked);
    void on_pushButtonRecord_toggled(bool checked);
    void on_pushButtonNew_clicked();
    // The worklist dialog; the item taken opens the examination form.
    void openWorklist();
    void slot_patient_open(QString sPatientID);
    void on_cameraOpration(CAM_OPERATION type);
    void slot_retranslate();

private:
    void setupUi();
    // What to do after taking the item: open the patient, tell the failure,
    // or let the user choose among the candidates.
    void worklistItemTaken(const WorklistItem &item, const QDate &day,
                           const WorklistTake::Outcome &outcome);

    AVRecorder *recorder_ = nullptr;
    PatientListForm *patientListForm = nullptr;
    bool fullScreen_ = false;
    bool takingWorklistItem_ = false;
    // The preview's snapshots and recordings, filed under "anonymous".
    CameraOperator *operator_ = nullptr;

    QVBoxLayout *verticalLayout;
    QWidget *widgetButtons;
    QHBoxLayout *horizontalLayout;
    QGridLayout *gridLayout;
    QPushButton *pushButtonNewPatient;
    QPushButton *pushButtonPreview;
    QPushButton *pushButtonRecord;
    QButtonGroup *buttonGroup;
    QLabel *labelIndicatorNewPatient;
    QLabel *labelIndicatorPreview;
    QLabel *labelIndicatorRecord;
    QStackedWidget *stackedWidgetMainForm;
    QWidget *stackedWidgetPageNewPatient;
    QGridLayout *gridLayout_3;
    QPushButton *pushButtonNew;
    QPushButton *pushButtonWorklist = nullptr;
    QPushButton *pushButtonWorklistList = nullptr;
    QWidget *stackedWidgetPagePreview;
    QHBoxLayout *horizontalLayout_2;
    CameraViewerStackedWidget *stackedWidgetCameraViewer;
    QWidget *stackedWidgetPageRecord;
};
