/*
 * Runs the workspace of one patient: a tab bar over the camera page, the patient editor and the
 * record browser, all fed from the single value exam_. Opening goes in steps: close what was open,
 * ask the store for the patient, then for his order of the day, and only then fill exam_ and hand
 * it to the pages. Every opening or close raises openings_, and an answer carrying an older number
 * is dropped. Tab changes follow the buttons' toggled signals, except in selectCameraTab, which
 * sets the same state by hand.
 */
#include "exam/diagnosticform.h"

#include "app/utilhelper.h"
#include "exam/diagnosticcamerapage.h"
#include "exam/diagnosticrecordpage.h"
#include "patients/patientinfodialog.h"
#include "patients/patientstore.h"
#include "shell/appcursor.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Puts a page's one widget into a layout of its own without margins.
void fill(QWidget *page, QWidget *content)
{
    // Constructing the layout on page installs it there, so page must not have a layout yet;
    // addWidget then makes content a child of page.
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}
} // namespace

DiagnosticForm::DiagnosticForm(AVRecorder *recorder, QWidget *parent)
    : QWidget(parent), recorder_(recorder)
{
    // Makes the three empty stack pages that receive their content below. cameraPage_ is still
    // null while this runs, so nothing in it may trigger the camera tab's slot.
    setupUi();
    fullScreen_ = false;

    UtilHelper *hub = UtilHelper::instance();
    connect(hub, &UtilHelper::retranslate, this, &DiagnosticForm::slot_retranslate);
    connect(hub, &UtilHelper::nameformat_changed, this, &DiagnosticForm::slot_nameformat_changed);

    cameraPage_ = new DiagnosticCameraPage(recorder_, stackedWidgetPageCamera);
    fill(stackedWidgetPageCamera, cameraPage_);

    // The editor becomes a plain child showing the opened patient; "Modify"
    // stores changes, which the header follows.
    patientInfo_ = new PatientInfoDialog(stackedWidgetPagePatientInfo, false);
    connect(patientInfo_, &PatientInfoDialog::patientUpdated, this,
            &DiagnosticForm::slot_patient_updated);
    // An edit to an ID number another patient has can end in opening him.
    connect(patientInfo_, &PatientInfoDialog::openPatientRequested, this,
            &DiagnosticForm::openPatient);
    patientInfo_->setWindowFlags(Qt::WindowFlags());
    patientInfo_->setModifyMode(true);
    fill(stackedWidgetPagePatientInfo, patientInfo_);

    recordPage_ = new DiagnosticRecordPage(stackedWidgetPageDiagnosticRecord);
    fill(stackedWidgetPageDiagnosticRecord, recordPage_);

    // Both calls need the pages created above: selectCameraTab calls into cameraPage_, and
    // showExamination hands all three the examination, which is still an empty one here.
    selectCameraTab();
    showExamination();
}

// The widgets and pages are deleted through their Qt parents; recorder_ is only borrowed and is
// not deleted here.
DiagnosticForm::~DiagnosticForm() = default;

void DiagnosticForm::setupUi()
{
    setObjectName(QStringLiteral("DiagnosticForm"));
    resize(983, 528);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetButtonsDiag = new QWidget(this);
    widgetButtonsDiag->setObjectName(QStringLiteral("widgetButtonsDiag"));
    widgetButtonsDiag->setAttribute(Qt::WA_StyledBackground, true);
    horizontalLayout = new QHBoxLayout(widgetButtonsDiag);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    widgetBtnRetHome = new QWidget(widgetButtonsDiag);
    widgetBtnRetHome->setObjectName(QStringLiteral("widgetBtnRetHome"));
    horizontalLayout_3 = new QHBoxLayout(widgetBtnRetHome);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    toolButtonHome = new QToolButton(widgetBtnRetHome);
    toolButtonHome->setObjectName(QStringLiteral("toolButtonHome"));
    toolButtonHome->setAutoRaise(true);
    horizontalLayout_3->addWidget(toolButtonHome);
    horizontalLayout->addWidget(widgetBtnRetHome);

    // As wide as the header on the right, so the tabs stay centred.
    labelPatientSpace = new QLabel(widgetButtonsDiag);
    labelPatientSpace->setObjectName(QStringLiteral("labelPatientSpace"));
    horizontalLayout->addWidget(labelPatientSpace);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The lambda's button gets its parent from the bar, not from the grid, so it can be placed
    // although gridLayout itself joins the bar's layout only further down.
    auto makeButton = [this](const char *name, int column) {
        auto *button = new QPushButton(widgetButtonsDiag);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        gridLayout->addWidget(button, 0, column, Qt::AlignHCenter | Qt::AlignBottom);
        return button;
    };
    // The indicator is a thin line in the grid row below, in the same column as its button, and is
    // shown while that button's tab is selected.
    auto makeIndicator = [this](const char *name, int column) {
        auto *label = new QLabel(widgetButtonsDiag);
        label->setObjectName(QLatin1String(name));
        label->setFixedSize(32, 2);
        gridLayout->addWidget(label, 1, column, Qt::AlignHCenter | Qt::AlignBottom);
        return label;
    };
    pushButtonCamera = makeButton("pushButtonCamera", 0);
    // Checked before toggled is connected at the end of setupUi; otherwise the slot would run here
    // and use cameraPage_, which does not exist yet.
    pushButtonCamera->setChecked(true);
    pushButtonPatientInfo = makeButton("pushButtonPatientInfo", 1);
    pushButtonDiagnosticRecord = makeButton("pushButtonDiagnosticRecord", 2);
    labelIndicatorCamera = makeIndicator("labelIndicatorCamera", 0);
    labelIndicatorPatientInfo = makeIndicator("labelIndicatorPatientInfo", 1);
    labelIndicatorDiagnosticRecord = makeIndicator("labelIndicatorDiagnosticRecord", 2);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // With an exclusive group, choosing a tab also unchecks the previous one, so both buttons emit
    // toggled: one slot hides its indicator, the other shows its own and switches the page.
    // Clicking the checked tab again changes nothing.
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(pushButtonCamera);
    buttonGroup->addButton(pushButtonPatientInfo);
    buttonGroup->addButton(pushButtonDiagnosticRecord);
    horizontalLayout->addLayout(gridLayout);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    labelPatient = new QLabel(widgetButtonsDiag);
    labelPatient->setObjectName(QStringLiteral("labelPatient"));
    labelPatient->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The patient's ID and name as typed, never read as markup.
    labelPatient->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(labelPatient);

    widgetBtnExpRep = new QWidget(widgetButtonsDiag);
    widgetBtnExpRep->setObjectName(QStringLiteral("widgetBtnExpRep"));
    horizontalLayout_4 = new QHBoxLayout(widgetBtnExpRep);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    toolButtonReport = new QToolButton(widgetBtnExpRep);
    toolButtonReport->setObjectName(QStringLiteral("toolButtonReport"));
    toolButtonReport->setAutoRaise(true);
    // Enabled once the report wizard is handed in (setReportOpener).
    toolButtonReport->setEnabled(false);
    horizontalLayout_4->addWidget(toolButtonReport);
    horizontalLayout->addWidget(widgetBtnExpRep);
    verticalLayout->addWidget(widgetButtonsDiag);

    stackedWidgetDiagnosticForm = new QStackedWidget(this);
    stackedWidgetDiagnosticForm->setObjectName(QStringLiteral("stackedWidgetDiagnosticForm"));
    auto makePage = [this](const char *name) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        page->setAttribute(Qt::WA_StyledBackground, true);
        stackedWidgetDiagnosticForm->addWidget(page);
        return page;
    };
    // The order of these three calls fixes the stack indexes the tab code uses as plain numbers: 0
    // camera, 1 patient info, 2 diagnostic record. A page inserted in between would shift them.
    stackedWidgetPageCamera = makePage("stackedWidgetPageCamera");
    stackedWidgetPagePatientInfo = makePage("stackedWidgetPagePatientInfo");
    stackedWidgetPageDiagnosticRecord = makePage("stackedWidgetPageDiagnosticRecord");
    verticalLayout->addWidget(stackedWidgetDiagnosticForm);

    // These slots have names that Qt could connect by itself, but they are connected by hand;
    // calling connectSlotsByName as well would run each of them twice per signal.
    connect(toolButtonHome, &QToolButton::clicked, this,
            &DiagnosticForm::on_toolButtonHome_clicked);
    connect(toolButtonReport, &QToolButton::clicked, this,
            &DiagnosticForm::on_toolButtonReport_clicked);
    connect(pushButtonCamera, &QPushButton::toggled, this,
            &DiagnosticForm::on_pushButtonCamera_toggled);
    connect(pushButtonPatientInfo, &QPushButton::toggled, this,
            &DiagnosticForm::on_pushButtonPatientInfo_toggled);
    connect(pushButtonDiagnosticRecord, &QPushButton::toggled, this,
            &DiagnosticForm::on_pushButtonDiagnosticRecord_toggled);
    slot_retranslate();
}

void DiagnosticForm::selectCameraTab()
{
    // Done directly, because the camera button's signal is blocked below and its slot will not
    // show the indicator.
    labelIndicatorCamera->show();
    cameraPage_->setFullScreen(fullScreen_);
    widgetButtonsDiag->setVisible(!fullScreen_);
    stackedWidgetDiagnosticForm->setCurrentIndex(0);
    // Checking the camera button runs its toggled slot only when it was not
    // checked; the caller hands the pages their examination.
    const QSignalBlocker blocker(pushButtonCamera);
    // Only the camera button is blocked. If another tab was checked, the group unchecks it now and
    // its own toggled slot still runs.
    pushButtonCamera->setChecked(true);
    // Needed in the first call, from the constructor: neither of these tabs has been checked by
    // then, so no toggled(false) has hidden its indicator.
    labelIndicatorPatientInfo->hide();
    labelIndicatorDiagnosticRecord->hide();
}

void DiagnosticForm::showExamination()
{
    // The camera and record pages get the whole examination, the editor just the patient. With a
    // closed examination the same calls empty the pages.
    cameraPage_->setExamination(exam_);
    recordPage_->setExamination(exam_);
    patientInfo_->showPatient(exam_.patient);
}

void DiagnosticForm::openPatient(const QString &uuid)
{
    // Nobody is shown from now on: whatever the user does until the store
    // answers cannot act on the patient shown before.
    closePatient();
    // Comes before the test for an empty uuid, so merely closing through this method also returns
    // to the camera tab.
    selectCameraTab();
    if (uuid.isEmpty())
        return;
    // From here isOpening() is true; it stays so until the patient and his order have both been
    // answered, the patient is not found, or closePatient drops the opening.
    opening_ = uuid;
    AppCursor::set(Qt::WaitCursor);
    // closePatient has just raised openings_, so this number belongs to this opening alone.
    // Example: with openings_ at 4, opening A makes it 5 and A's query carries 5; opening B before
    // the answer makes it 6, so A's answer is dropped and B's goes through.
    const quint64 number = openings_;
    PatientStore::load(uuid, this, [this, number, uuid](bool ok, const Patient &patient) {
        patientRead(number, uuid, ok, patient);
    });
}

void DiagnosticForm::patientRead(quint64 number, const QString &uuid, bool ok,
                                 const Patient &patient)
{
    // The cursor is left alone on this path: closePatient has already reset it, or the newer
    // opening has set its own wait cursor.
    if (number != openings_)
        return; // another opening, or going home, came first
    if (!ok) {
        // No such patient: nothing of him becomes current, and the main
        // window stays on (or goes back to) the home form.
        opening_.clear();
        AppCursor::set(Qt::ArrowCursor);
        emit patientNotFound(uuid);
        return;
    }
    // Built in a local value, so exam_ stays closed until the order is known as well and no page
    // sees an examination without its order.
    Examination exam;
    exam.patient = patient;
    exam.day = QDate::currentDate();
    // The same number later tells the pages whether they are given this examination again or a new
    // one.
    exam.number = number;
    // The day's order, when the examination was taken from the worklist.
    PatientStore::order(patient.uuid, exam.day.toString(QStringLiteral("yyyy-MM-dd")), this,
                        [this, exam](int found, const ExamOrder &order) mutable {
                            // Checked a second time, since another opening or a close can come
                            // between the patient's answer and this one.
                            if (exam.number != openings_)
                                return;
                            // With any other result exam.order keeps its initial value and the
                            // patient is opened all the same.
                            if (found == 1)
                                exam.order = order;
                            // exam_ has to be set first, because the label and the pages are
                            // filled from it. patientOpened comes last, so its receivers find the
                            // form complete.
                            exam_ = exam;
                            opening_.clear();
                            updatePatientLabel();
                            showExamination();
                            AppCursor::set(Qt::ArrowCursor);
                            emit patientOpened(exam_.header());
                        });
}

void DiagnosticForm::closePatient()
{
    // Raised even when nobody is open: it invalidates pending answers and gives the closed
    // examination a number different from the one before.
    ++openings_;
    // The arrow is restored only when an opening was pending, which is when openPatient had set
    // the wait cursor.
    if (!opening_.isEmpty()) {
        opening_.clear();
        AppCursor::set(Qt::ArrowCursor);
    }
    exam_ = Examination();
    // Pages that compare numbers after a question or a wait thereby notice the close, even if the
    // same patient is opened again afterwards.
    exam_.number = openings_;
    updatePatientLabel();
    showExamination();
}

void DiagnosticForm::updatePatientLabel()
{
    UtilHelper *hub = UtilHelper::instance();
    // With nobody open the hub's name and ID are emptied too, so the previous patient does not
    // remain there as the current one.
    if (!exam_.isOpen()) {
        labelPatient->clear();
        hub->setPatientName(QString());
        hub->setPatientId(QString());
        return;
    }
    labelPatient->setText(exam_.header());
    hub->setPatientName(exam_.displayName());
    hub->setPatientId(exam_.patient.idNumber);
}

void DiagnosticForm::setFullScreen(bool on)
{
    // Remembered on every tab, though it takes effect only on the camera tab. Example: switched on
    // while the records are shown, the bar stays visible for changing tabs; choosing the camera
    // tab then hides it together with the thumbnails.
    fullScreen_ = on;
    if (on && stackedWidgetDiagnosticForm->currentIndex() == 0) {
        widgetButtonsDiag->hide();
        cameraPage_->setFullScreen(true);
    } else {
        // Also reached with on set when another tab is shown, not just when full screen ends.
        widgetButtonsDiag->show();
        cameraPage_->setFullScreen(false);
    }
}

void DiagnosticForm::activateCamera()
{
    cameraPage_->activateCamera();
}

void DiagnosticForm::deactivateCamera()
{
    cameraPage_->deactivateCamera();
}

void DiagnosticForm::on_toolButtonHome_clicked()
{
    emit sig_showMainForm();
}

void DiagnosticForm::setReportOpener(ReportOpener opener)
{
    reportOpener_ = std::move(opener);
    // An empty function disables the button again.
    toolButtonReport->setEnabled(bool(reportOpener_));
}

void DiagnosticForm::on_toolButtonReport_clicked()
{
    if (reportOpener_ && exam_.isOpen())
        reportOpener_(stackedWidgetDiagnosticForm->currentWidget(), exam_);
}

void DiagnosticForm::on_pushButtonCamera_toggled(bool checked)
{
    // Runs for checking and unchecking alike; the rest is only for the tab being entered.
    labelIndicatorCamera->setVisible(checked);
    if (!checked)
        return;
    cameraPage_->setFullScreen(fullScreen_);
    widgetButtonsDiag->setVisible(!fullScreen_);
    stackedWidgetDiagnosticForm->setCurrentIndex(0);
    // The examination is unchanged by a tab switch, so its tiles are just read again instead of
    // being handed over anew.
    cameraPage_->reloadTiles();
}

void DiagnosticForm::on_pushButtonPatientInfo_toggled(bool checked)
{
    labelIndicatorPatientInfo->setVisible(checked);
    if (!checked)
        return;
    // Showing the stored patient again drops a modification in progress;
    // the next "Modify" starts an edit instead of storing the dropped one.
    patientInfo_->showPatient(exam_.patient);
    stackedWidgetDiagnosticForm->setCurrentIndex(1);
}

void DiagnosticForm::on_pushButtonDiagnosticRecord_toggled(bool checked)
{
    labelIndicatorDiagnosticRecord->setVisible(checked);
    if (!checked)
        return;
    stackedWidgetDiagnosticForm->setCurrentIndex(2);
    // Renews the folder counts only; a grid that is open on the record page keeps its tiles.
    recordPage_->refreshRecords();
}

void DiagnosticForm::slot_patient_updated()
{
    // A stored edit of the examination's patient becomes his identity; an
    // edit that was not stored, or that ended while another patient was
    // opened, changes nothing.
    const Patient &stored = patientInfo_->storedPatient();
    if (!exam_.isOpen() || stored.uuid != exam_.uuid())
        return;
    // Only the patient is replaced. Number, day and order stay, so the record page recognises the
    // same examination and keeps its open folder. The editor is not called, as the edit came from
    // it.
    exam_.patient = stored;
    updatePatientLabel();
    cameraPage_->setExamination(exam_);
    recordPage_->setExamination(exam_);
}

void DiagnosticForm::slot_retranslate()
{
    // The header is patient data rather than a translated text, so it is put back as it was.
    const QString kept = labelPatient->text();
    pushButtonCamera->setToolTip(tr("Camera"));
    pushButtonDiagnosticRecord->setToolTip(tr("Diagnostic Record"));
    pushButtonPatientInfo->setToolTip(tr("Patient Info"));
    labelPatient->setText(kept);
}

void DiagnosticForm::slot_nameformat_changed()
{
    // The header and the hub's name are rebuilt from exam_, so no query is needed; with nobody
    // open they stay empty.
    updatePatientLabel();
}
