/*
 * Builds the home form and steers it: the exclusive navigation buttons switch the pages of one
 * stacked widget, and their toggled signals set page and indicator together. Camera operations
 * reach the form through the hub between activateCamera() and deactivateCamera(), and go on to the
 * CameraOperator with the anonymous owner. New patient, list and worklist all end in
 * sig_showDiagnosticForm; the form emits it and leaves the switching to the receiver. Taking a
 * worklist item runs through callbacks: openWorklist() starts it, and worklistItemTaken() handles
 * each outcome and may start a further round.
 */
#include "shell/mainform.h"

#include "dicom/worklistdialog.h"
#include "exam/cameraoperator.h"
#include "exam/worklisttake.h"
#include "patients/patientchoicedialog.h"
#include "patients/patientinfodialog.h"
#include "patients/patientlistform.h"
#include "recording/avrecorder.h"
#include "shell/zmessagebox.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A failure message with its reason on a line of its own.
QString withReason(const QString &text, const QString &reason)
{
    // An empty reason adds no line, so the message does not end in an empty one.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}
} // namespace

// The order counts. recorder_ is set before setupUi() hands it to the viewer, setupUi() makes the
// pages that the list and the button are put into, and pushButtonWorklistList must exist before
// refreshWorklistButtons() uses it without a null check.
MainForm::MainForm(AVRecorder *recorder, QWidget *parent) : QWidget(parent), recorder_(recorder)
{
    // The form, page 0 current once built.
    setupUi();
    fullScreen_ = false;

    // Texts follow a language change.
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &MainForm::slot_retranslate);

    // The patient list on the list page.
    patientListForm = new PatientListForm(stackedWidgetPageRecord);
    connect(patientListForm, &PatientListForm::openPatient, this, &MainForm::slot_patient_open);
    // setupUi() leaves this page without a layout; here the list gets the whole page, edge to
    // edge.
    auto *listLayout = new QHBoxLayout(stackedWidgetPageRecord);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(patientListForm);
    // The list's "Worklist" button sits in its button row, before "Delete".
    pushButtonWorklistList = new QPushButton(patientListForm);
    pushButtonWorklistList->setObjectName(QStringLiteral("pushButtonWorklistList"));
    // The row belongs to the list form, so it is looked up by its object name. Index 1 puts the
    // button after the row's first item.
    if (auto *row =
            patientListForm->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayoutButtons")))
        row->insertWidget(1, pushButtonWorklistList);
    connect(pushButtonWorklistList, &QPushButton::clicked, this, &MainForm::openWorklist);
    // Gives the first texts as well; both worklist buttons exist by now, so both get theirs.
    slot_retranslate();
    refreshWorklistButtons();

    // The preview's captures; the files get no rows and no tiles here.
    operator_ = new CameraOperator(recorder_, stackedWidgetCameraViewer, this);
    // The on-screen controls take the keys' way, through the main window's
    // checks back to this form.
    connect(stackedWidgetCameraViewer, &CameraViewerStackedWidget::operationRequested,
            UtilHelper::instance(), &UtilHelper::cameraOperationRequested);

    // Start on the preview page.
    labelIndicatorNewPatient->hide();
    // A button that was never checked emits no toggled signal, so the indicators of the other
    // pages are hidden by hand.
    labelIndicatorRecord->hide();
    labelIndicatorPreview->show();
    stackedWidgetMainForm->setCurrentIndex(1);
    // The button was unchecked until now, so this emits toggled and on_pushButtonPreview_toggled()
    // runs once during construction.
    pushButtonPreview->setChecked(true);
}

MainForm::~MainForm()
{
    // No recording outlives the form that started it.
    recorder_->stopRecord();
}

// Creates the widgets with their object names, by which style sheets and findChild() can reach
// them. The order of the addWidget() calls on the stacked widget fixes the page numbers used all
// over this form: 0 new patient, 1 preview, 2 patient list. The signals are connected last, so no
// slot runs while its widgets are still missing.
void MainForm::setupUi()
{
    setObjectName(QStringLiteral("MainForm"));
    resize(1149, 671);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetButtons = new QWidget(this);
    widgetButtons->setObjectName(QStringLiteral("widgetButtons"));
    widgetButtons->setFixedHeight(68);
    // Lets a style sheet paint the background of the bar.
    widgetButtons->setAttribute(Qt::WA_StyledBackground, true);
    horizontalLayout = new QHBoxLayout(widgetButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    // The column ties a button to its indicator: the button lies in row 0 and the indicator with
    // the same column number right below it in row 1.
    auto makeButton = [this](const char *name, int column) {
        auto *button = new QPushButton(widgetButtons);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setFlat(true);
        gridLayout->addWidget(button, 0, column);
        return button;
    };
    auto makeIndicator = [this](const char *name, int column) {
        auto *label = new QLabel(widgetButtons);
        label->setObjectName(QLatin1String(name));
        label->setFixedSize(30, 2);
        gridLayout->addWidget(label, 1, column, Qt::AlignHCenter | Qt::AlignBottom);
        return label;
    };
    pushButtonNewPatient = makeButton("pushButtonNewPatient", 0);
    pushButtonPreview = makeButton("pushButtonPreview", 1);
    pushButtonRecord = makeButton("pushButtonRecord", 2);
    labelIndicatorNewPatient = makeIndicator("labelIndicatorNewPatient", 0);
    labelIndicatorPreview = makeIndicator("labelIndicatorPreview", 1);
    labelIndicatorRecord = makeIndicator("labelIndicatorRecord", 2);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // Changing from one button to another brings two toggled signals: false from the old button,
    // which hides its indicator, and true from the new one, which shows its page. A click on the
    // button already checked emits none.
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(pushButtonNewPatient);
    buttonGroup->addButton(pushButtonPreview);
    buttonGroup->addButton(pushButtonRecord);
    horizontalLayout->addLayout(gridLayout);
    horizontalLayout->addItem(
        new QSpacerItem(479, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(widgetButtons);

    stackedWidgetMainForm = new QStackedWidget(this);
    stackedWidgetMainForm->setObjectName(QStringLiteral("stackedWidgetMainForm"));

    // The pages are made without a parent; addWidget() below gives them to the stacked widget,
    // which owns them from then on.
    stackedWidgetPageNewPatient = new QWidget;
    stackedWidgetPageNewPatient->setObjectName(QStringLiteral("stackedWidgetPageNewPatient"));
    gridLayout_3 = new QGridLayout(stackedWidgetPageNewPatient);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    pushButtonNew = new QPushButton(stackedWidgetPageNewPatient);
    pushButtonNew->setObjectName(QStringLiteral("pushButtonNew"));
    // Expanding spacers above, below and on both sides keep the two buttons in the middle of the
    // page at any size.
    gridLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0,
                          1);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1,
                          0);
    gridLayout_3->addWidget(pushButtonNew, 1, 1, Qt::AlignHCenter);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1,
                          2);
    pushButtonWorklist = new QPushButton(stackedWidgetPageNewPatient);
    pushButtonWorklist->setObjectName(QStringLiteral("pushButtonWorklist"));
    gridLayout_3->addWidget(pushButtonWorklist, 2, 1, Qt::AlignHCenter);
    gridLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3,
                          1);
    stackedWidgetMainForm->addWidget(stackedWidgetPageNewPatient);

    stackedWidgetPagePreview = new QWidget;
    stackedWidgetPagePreview->setObjectName(QStringLiteral("stackedWidgetPagePreview"));
    horizontalLayout_2 = new QHBoxLayout(stackedWidgetPagePreview);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    stackedWidgetCameraViewer = new CameraViewerStackedWidget(recorder_, stackedWidgetPagePreview);
    horizontalLayout_2->addWidget(stackedWidgetCameraViewer);
    stackedWidgetMainForm->addWidget(stackedWidgetPagePreview);

    stackedWidgetPageRecord = new QWidget;
    stackedWidgetPageRecord->setObjectName(QStringLiteral("stackedWidgetPageRecord"));
    stackedWidgetMainForm->addWidget(stackedWidgetPageRecord);

    verticalLayout->addWidget(stackedWidgetMainForm);
    stackedWidgetMainForm->setCurrentIndex(0);

    // These calls are the connections of the on_... slots. Adding
    // QMetaObject::connectSlotsByName() would connect the matching names a second time and run the
    // slots twice.
    connect(pushButtonNewPatient, &QPushButton::toggled, this,
            &MainForm::on_pushButtonNewPatient_toggled);
    connect(pushButtonPreview, &QPushButton::toggled, this,
            &MainForm::on_pushButtonPreview_toggled);
    connect(pushButtonRecord, &QPushButton::toggled, this, &MainForm::on_pushButtonRecord_toggled);
    connect(pushButtonNew, &QPushButton::clicked, this, &MainForm::on_pushButtonNew_clicked);
    connect(pushButtonWorklist, &QPushButton::clicked, this, &MainForm::openWorklist);
}

// Disconnecting first keeps it at one connection however often this is called. With two, every
// camera operation would be carried out twice.
void MainForm::activateCamera()
{
    UtilHelper *hub = UtilHelper::instance();
    disconnect(hub, &UtilHelper::operateCamera, this, &MainForm::on_cameraOpration);
    connect(hub, &UtilHelper::operateCamera, this, &MainForm::on_cameraOpration);
    stackedWidgetCameraViewer->startPreview();
}

// The connection goes first, so no operation arrives while the preview is being stopped.
void MainForm::deactivateCamera()
{
    disconnect(UtilHelper::instance(), &UtilHelper::operateCamera, this,
               &MainForm::on_cameraOpration);
    stackedWidgetCameraViewer->stopPreview();
    // isFrozen() is static, so the freeze is not tied to this form's viewer; released here, it
    // does not outlast the form's turn.
    if (CameraViewerWidget::isFrozen())
        stackedWidgetCameraViewer->viewer()->setFreeze(false);
}

// The bar hides only if both hold, full screen and page 1; on the list page it stays, so the user
// can still navigate. The state is remembered for on_pushButtonPreview_toggled(), which needs it
// when the preview is chosen later.
void MainForm::setFullScreen(bool on)
{
    fullScreen_ = on;
    widgetButtons->setVisible(!(on && stackedWidgetMainForm->currentIndex() == 1));
    stackedWidgetCameraViewer->setFullScreen(on);
}

void MainForm::refreshPatientList()
{
    patientListForm->search();
}

// The setting is asked anew at each call, so a server set or removed meanwhile shows at the next
// visit to the new-patient page.
void MainForm::refreshWorklistButtons()
{
    const bool on = WorklistDialog::isConfigured();
    pushButtonWorklist->setVisible(on);
    pushButtonWorklistList->setVisible(on);
}

void MainForm::openWorklist()
{
    // One item at a time.
    if (takingWorklistItem_)
        return;
    WorklistDialog dialog(this);
    dialog.startQuery();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const WorklistItem item = dialog.chosenItem();
    // The day is fixed once and passed through every later round: an item chosen at 23:59 and
    // settled at 00:01 still counts for the first day.
    const QDate day = QDate::currentDate();
    // Set before take(), so that an outcome delivered within that call can clear it again. A
    // dialog that is not accepted never gets here and leaves it false.
    takingWorklistItem_ = true;
    // Item and day are captured by value, as the locals of this method may be gone when the
    // outcome arrives.
    WorklistTake::take(item, day, this, [this, item, day](const WorklistTake::Outcome &outcome) {
        worklistItemTaken(item, day, outcome);
    });
}

// Handles one outcome. Taken and Failed clear the flag and end the taking. Choose asks the user
// and starts another attempt, whose outcome comes back here through next while the flag stays set.
// Choose, then a new patient, then Taken thus passes here twice and clears the flag the second
// time.
void MainForm::worklistItemTaken(const WorklistItem &item, const QDate &day,
                                 const WorklistTake::Outcome &outcome)
{
    auto next = [this, item, day](const WorklistTake::Outcome &result) {
        worklistItemTaken(item, day, result);
    };
    switch (outcome.kind) {
    case WorklistTake::Outcome::Taken:
        // Cleared before the signal, so the receiver already sees isTakingWorklistItem() as false.
        takingWorklistItem_ = false;
        refreshPatientList();
        emit sig_showDiagnosticForm(outcome.uuid);
        return;
    case WorklistTake::Outcome::Failed:
        takingWorklistItem_ = false;
        ZMessageBox::information(
            this, tr("Warning"),
            withReason(tr("Failed to take the worklist item!"), outcome.message));
        return;
    case WorklistTake::Outcome::Choose:
        break;
    }
    // trimmed() drops the space left by an empty part: last name "A" without a first name gives
    // "A", not "A ".
    const QString name =
        item.hasReadableName()
            ? QStringList{item.lastName(), item.firstName()}.join(QLatin1Char(' ')).trimmed()
            : WorklistDialog::noReadableName();
    // Several matches are tested first, because there ID and name do agree and a text about a
    // different name would be wrong. Of the other two texts, the one with the issuer is used only
    // if the item names one.
    QString message;
    if (outcome.matching > 1)
        message = tr("Several patients in the register have the ID %1 and the name %2.")
                      .arg(item.patientId, name);
    else if (item.issuerOfPatientId.isEmpty())
        message =
            tr("The ID %1 is in the register, but not with the name %2.").arg(item.patientId, name);
    else
        message = tr("The ID %1 is in the register, but not with the name %2 and the issuer of "
                     "the ID %3.")
                      .arg(item.patientId, name, item.issuerOfPatientId);
    message += QLatin1Char('\n') +
               tr("Choose the patient of this examination, or register a new patient.");
    PatientChoiceDialog dialog(this, tr("Worklist"), message, outcome.candidates,
                               tr("Open the chosen patient"), tr("Register a new patient"));
    // The result of exec() is not used: there are three ways out, and choice() tells them apart.
    dialog.exec();
    switch (dialog.choice()) {
    case PatientChoiceDialog::OpenChosen:
        WorklistTake::takeFor(item, dialog.chosen(), day, this, next);
        return;
    case PatientChoiceDialog::Alternative:
        WorklistTake::takeAsNew(item, day, this, next);
        return;
    case PatientChoiceDialog::Cancelled:
        // No further attempt was started, so no outcome will come to clear the flag; left set, it
        // would keep the worklist shut.
        takingWorklistItem_ = false;
        return;
    }
}

void MainForm::on_pushButtonNewPatient_toggled(bool checked)
{
    labelIndicatorNewPatient->setVisible(checked);
    if (checked) {
        refreshWorklistButtons();
        stackedWidgetMainForm->setCurrentIndex(0);
    }
}

void MainForm::on_pushButtonPreview_toggled(bool checked)
{
    labelIndicatorPreview->setVisible(checked);
    if (!checked)
        return;
    stackedWidgetMainForm->setCurrentIndex(1);
    // If full screen began on another page, setFullScreen() left the bar visible, so it has to
    // hide now.
    if (fullScreen_)
        widgetButtons->hide();
}

void MainForm::on_pushButtonRecord_toggled(bool checked)
{
    labelIndicatorRecord->setVisible(checked);
    if (!checked)
        return;
    stackedWidgetMainForm->setCurrentIndex(2);
    // Searching at each visit brings in patients added since the last one.
    patientListForm->search();
}

void MainForm::on_pushButtonNew_clicked()
{
    PatientInfoDialog dialog(stackedWidgetPageNewPatient, false);
    // The difference of the two centres is the dialog's top left corner within the page: a page of
    // 1000 x 600 and a dialog of 400 x 300 give (300, 150). A dialog is a window of its own, so
    // the point is then mapped to the screen.
    const QPoint offset = stackedWidgetPageNewPatient->rect().center() - dialog.rect().center();
    dialog.move(stackedWidgetPageNewPatient->mapToGlobal(offset));
    dialog.setReadOnly(false);
    if (dialog.exec() == QDialog::Accepted && !dialog.uuid().isEmpty())
        emit sig_showDiagnosticForm(dialog.uuid());
}

void MainForm::slot_patient_open(QString sPatientID)
{
    if (!sPatientID.isEmpty())
        emit sig_showDiagnosticForm(sPatientID);
}

void MainForm::on_cameraOpration(CAM_OPERATION type)
{
    // The owner goes along with each operation, so nothing about a patient has to be set
    // beforehand.
    operator_->operate(type, CaptureOwner::anonymous());
}

// The constructor connects this slot before it makes pushButtonWorklistList, hence the check for
// that button alone.
void MainForm::slot_retranslate()
{
    pushButtonNewPatient->setToolTip(tr("Add a patient"));
    pushButtonRecord->setToolTip(tr("List of Patient"));
    pushButtonPreview->setToolTip(tr("Camera preview"));
    pushButtonWorklist->setText(tr("Worklist"));
    if (pushButtonWorklistList)
        pushButtonWorklistList->setText(tr("Worklist"));
}
