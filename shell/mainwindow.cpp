/*
 * Runs the frameless main window around two forms, of which the current one is given the camera.
 * Requests from keys, on-screen controls and camera buttons come in here and leave as the hub's
 * operateCamera, which the active form receives. Changing the page of stackedWidgetMain hands the
 * camera over, as its currentChanged signal deactivates one form and activates the other. Moving,
 * resizing and maximizing are done from mouse events: the press stores region and position, each
 * move applies the step since the last one, and the release clears them. Losing the camera ends a
 * recording, and closing is refused while one runs or while the device menu is busy.
 */
#include "shell/mainwindow.h"

#include "app/utilhelper.h"
#include "buttons/usbcamerahid.h"
#include "core/settings.h"
#include "exam/diagnosticform.h"
#include "recording/avrecorder.h"
#include "reports/exportreportdialog.h"
#include "shell/appcursor.h"
#include "shell/devicemenu.h"
#include "shell/languagemenu.h"
#include "shell/mainform.h"
#include "shell/menubar.h"
#include "shell/zmessagebox.h"
#include "viewer/cameraviewerwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Width in pixels of the strip along each edge that hitRegion() counts as border.
const int BorderWidth = 10;

// Mouse tracking is not inherited, so each child needs it set. findChildren() finds the widgets
// that exist at the time of the call, which is why the constructor calls this after both forms are
// built.
void setMouseTrackingRecursively(QWidget *widget)
{
    widget->setMouseTracking(true);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setMouseTracking(true);
}
} // namespace

// The order counts: setupUi() makes the stack and the labels that the later parts are given, and
// the forms, menus and hub connections follow. The device retry timer starts at the end, when all
// that a refresh reports to is in place.
MainWindow::MainWindow(QWidget *parent, std::unique_ptr<HidTransport> hidTransport)
    : QMainWindow(parent)
{
    // The form and the menus; no system frame.
    setupUi();
    buildMenus();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    dragging_ = false;
    resizing_ = false;
    lastX_ = lastY_ = 0;
    pressedRegion_ = 0;

    // The free space in the status bar, checked every second, and the
    // low-disk-space warning.
    diskWatch_ = std::make_unique<DiskWatch>(this, label_Disk);

    // Home form at index 0, examination form at index 1.
    homeForm = new MainForm(UtilHelper::instance()->recorder(), stackedWidgetMain);
    stackedWidgetMain->insertWidget(0, homeForm);
    examForm = new DiagnosticForm(UtilHelper::instance()->recorder(), stackedWidgetMain);
    examForm->setReportOpener(&ExportReportDialog::run);
    stackedWidgetMain->insertWidget(1, examForm);
    stackedWidgetMain->setCurrentIndex(0);
    // Connected only after both pages are in. Inserting the first page into an empty stack already
    // changes the current index, and the slot would then use examForm before it exists. So the
    // forms are not given the camera by these inserts; activateCurrentForm() does that for the
    // page already shown.
    connect(stackedWidgetMain, &QStackedWidget::currentChanged, this,
            &MainWindow::on_stackedWidgetMain_currentChanged);

    // The two forms switch to each other.
    connect(homeForm, &MainForm::sig_showDiagnosticForm, this,
            &MainWindow::slot_showDiagnosticForm);
    connect(examForm, &DiagnosticForm::sig_showMainForm, this, &MainWindow::slot_showMainForm);
    // A patient who cannot be read leaves the examination form empty: back home.
    connect(examForm, &DiagnosticForm::patientNotFound, this, [this](const QString &uuid) {
        qDebug() << "patient not found, ID =" << uuid;
        // On the home form there is nothing to leave. Otherwise the page change also gives the
        // camera back to the home form.
        if (stackedWidgetMain->currentIndex() == 1)
            stackedWidgetMain->setCurrentIndex(0);
    });

    // The menu follows the recorder and the live view every 100 ms.
    connect(&menuTimer_, &QTimer::timeout, this, &MainWindow::slot_menuTimer_timeout);
    menuTimer_.start(100);

    // Camera buttons and double clicks on the live view reach the window through the hub.
    UtilHelper *hub = UtilHelper::instance();
    // Direct, so the slot has run by the time the emit returns.
    connect(hub, &UtilHelper::cameraKey_pressed, this, &MainWindow::slot_cameraKey_pressed,
            Qt::DirectConnection);
    connect(hub, &UtilHelper::previewerDoubleClicked, this,
            &MainWindow::slot_previewerDoubleClicked);
    connect(hub, &UtilHelper::cameraOperationRequested, this, &MainWindow::requestCamera);

    // Cursor feedback at the borders needs moves without a pressed button.
    setMouseTrackingRecursively(this);

    // The device list, the camera-button reader and the missing-device notice.
    deviceMenu_ = std::make_unique<DeviceMenu>(this, menuDevice, [this] {
        // The user has already answered "Exit this software?" with Yes.
        closeConfirmed_ = true;
        // close() runs closeEvent() before it returns. That clears the flag itself, except when it
        // turns back at the recording check; without the line below, the next close would then
        // skip its question.
        close();
        closeConfirmed_ = false;
    });
    connect(deviceMenu_.get(), &DeviceMenu::cameraActionsEnabled, this,
            &MainWindow::setCameraActionsEnabled);
    connect(deviceMenu_.get(), &DeviceMenu::cameraOpened, this, &MainWindow::showCameraOpened);
    connect(deviceMenu_.get(), &DeviceMenu::cameraFailed, this, [this] {
        // Without a camera the status bar must not go on naming the last one.
        label_Camera->clear();
        label_HID->clear();
    });
    hid_ = new UsbCameraHID(this, std::move(hidTransport));
    // The button reader knows nothing of the hub; its codes reach the hub here.
    connect(hid_, &UsbCameraHID::cameraKey_pressed, hub, &UtilHelper::cameraKey_pressed);
    // Not modal: the live view and the buttons go on while it waits for "OK".
    recordingStoppedBox = new ZMessageBox(this);
    recordingStoppedBox->setObjectName(QStringLiteral("RecordingStoppedBox"));

    // Language changes and recorder failures.
    connect(hub, &UtilHelper::retranslate, this, &MainWindow::slot_retranslate);
    // Queued, because the slot closes the camera and may end the recording; this way it does so
    // from the event loop and not inside the recorder's own call.
    connect(hub->recorder(), &AVRecorder::failed, this, &MainWindow::slot_recorderError,
            Qt::QueuedConnection);

    // Built after slot_retranslate() is connected, so a language announced through the hub from
    // here on finds the window listening.
    languageMenu_ = std::make_unique<LanguageMenu>(this, menuLang);
    languageMenu_->build();

    // The device refresh repeats every second until a camera opens. The
    // first one does not wait for the timer when the window is painted
    // before it (see event()).
    deviceMenu_->retryTimer()->start();

    // Polish the new widgets.
    qApp->setStyleSheet(qApp->styleSheet());
}

// The device menu is released by hand while the window is still whole, because its callbacks use
// the window's labels and actions. The timer stops before that, so no tick comes in between.
MainWindow::~MainWindow()
{
    menuTimer_.stop();
    deviceMenu_.reset();
}

ZMessageBox *MainWindow::deviceMessageBox() const
{
    return deviceMenu_->messageBox();
}

QTimer *MainWindow::retryTimer()
{
    return deviceMenu_->retryTimer();
}

// Puts title bar, line, forms and status bar below each other without gaps. The stack is added
// with stretch 1 and so takes all spare height. retranslateUi() comes last, as it needs the status
// bar labels.
void MainWindow::setupUi()
{
    resize(1050, 578);
    centralWidget_ = new QWidget(this);
    centralWidget_->setObjectName(QStringLiteral("centralWidget"));
    verticalLayoutCentral = new QVBoxLayout(centralWidget_);
    verticalLayoutCentral->setObjectName(QStringLiteral("verticalLayoutCentral"));
    verticalLayoutCentral->setSpacing(0);
    verticalLayoutCentral->setContentsMargins(0, 0, 0, 0);

    frameTitleBar = new QFrame(centralWidget_);
    frameTitleBar->setObjectName(QStringLiteral("frameTitleBar"));
    horizontalLayoutTitleBar = new QHBoxLayout(frameTitleBar);
    horizontalLayoutTitleBar->setObjectName(QStringLiteral("horizontalLayoutTitleBar"));
    horizontalLayoutTitleBar->setContentsMargins(12, 0, 8, 0);
    labelLogo = new QLabel(frameTitleBar);
    labelLogo->setObjectName(QStringLiteral("labelLogo"));
    labelLogo->setPixmap(QPixmap(QStringLiteral(":/img/01-Home/04.png")));
    labelLogo->setScaledContents(true);
    horizontalLayoutTitleBar->addWidget(labelLogo);
    layoutMenu = new QHBoxLayout;
    layoutMenu->setObjectName(QStringLiteral("layoutMenu"));
    horizontalLayoutTitleBar->addLayout(layoutMenu);
    horizontalLayoutTitleBar->addStretch(1);
    auto makeButton = [this](const char *name) {
        auto *button = new QToolButton(frameTitleBar);
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        // A click on a title bar button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        horizontalLayoutTitleBar->addWidget(button);
        return button;
    };
    toolButtonMin = makeButton("toolButtonMin");
    toolButtonMax = makeButton("toolButtonMax");
    toolButtonClose = makeButton("toolButtonClose");
    // Set from the start, so a style sheet can select on it and changeEvent() has a value to
    // compare with.
    toolButtonMax->setProperty("isMaximized", false);
    verticalLayoutCentral->addWidget(frameTitleBar);

    line = new QFrame(centralWidget_);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayoutCentral->addWidget(line);

    stackedWidgetMain = new QStackedWidget(centralWidget_);
    stackedWidgetMain->setObjectName(QStringLiteral("stackedWidgetMain"));
    verticalLayoutCentral->addWidget(stackedWidgetMain, 1);

    frameStatusBar = new QFrame(centralWidget_);
    frameStatusBar->setObjectName(QStringLiteral("frameStatusBar"));
    horizontalLayoutStatusBar = new QHBoxLayout(frameStatusBar);
    horizontalLayoutStatusBar->setObjectName(QStringLiteral("horizontalLayoutStatusBar"));
    horizontalLayoutStatusBar->setContentsMargins(12, 2, 12, 2);
    auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(frameStatusBar);
        label->setObjectName(QLatin1String(name));
        horizontalLayoutStatusBar->addWidget(label);
        return label;
    };
    // The labels ending in Des are captions; the label after each one shows the value.
    label_CamDes = makeLabel("label_CamDes");
    label_Camera = makeLabel("label_Camera");
    label_HidDes = makeLabel("label_HidDes");
    label_HID = makeLabel("label_HID");
    horizontalLayoutStatusBar->addStretch(1);
    label_DiskDes = makeLabel("label_DiskDes");
    label_Disk = makeLabel("label_Disk");
    verticalLayoutCentral->addWidget(frameStatusBar);

    setCentralWidget(centralWidget_);

    connect(toolButtonMin, &QToolButton::clicked, this, &MainWindow::on_toolButtonMin_clicked);
    connect(toolButtonMax, &QToolButton::clicked, this, &MainWindow::on_toolButtonMax_clicked);
    connect(toolButtonClose, &QToolButton::clicked, this, &MainWindow::on_toolButtonClose_clicked);
    retranslateUi();
}

// Sets only fixed captions. label_Camera, label_HID and label_Disk show current values and are
// left alone.
void MainWindow::retranslateUi()
{
    setWindowTitle(tr("Orvex"));
    label_CamDes->setText(tr("Camera:"));
    label_HidDes->setText(tr("HID:"));
    label_DiskDes->setText(tr("Remaining space of hard disk:"));
}

// ---------------------------------------------------------------- title bar

void MainWindow::on_toolButtonMin_clicked()
{
    if (!isMinimized())
        showMinimized();
}

void MainWindow::on_toolButtonMax_clicked()
{
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
        // A drag still marked as running would make the next mouse move restore the window at
        // once.
        dragging_ = false;
    }
}

void MainWindow::on_toolButtonClose_clicked()
{
    close();
}

// ---------------------------------------------------------------- forms

void MainWindow::on_stackedWidgetMain_currentChanged(int index)
{
    // The old form lets go before the new one takes over, so both are never connected to
    // operateCamera together; if they were, one request would be carried out twice.
    if (index == 0) {
        examForm->deactivateCamera();
        homeForm->activateCamera();
    } else if (index == 1) {
        homeForm->deactivateCamera();
        examForm->activateCamera();
    }
}

// The stack emits nothing for a page that is already current, so this runs the same steps for it
// by hand.
void MainWindow::activateCurrentForm()
{
    on_stackedWidgetMain_currentChanged(stackedWidgetMain->currentIndex());
}

// The recording is ended first, while the home form still receives operations. Then the patient is
// opened, and only then does the page change hand over the camera. With an empty ID the recording
// ends but the page stays.
void MainWindow::slot_showDiagnosticForm(QString sPatientID)
{
    if (actionRecord->isChecked())
        sendCamera(CAM_RECORD);
    if (sPatientID.isEmpty())
        return;
    // The examination shows nobody from here on until the patient is read,
    // so nothing done meanwhile acts on the one shown before.
    examForm->openPatient(sPatientID);
    stackedWidgetMain->setCurrentIndex(1);
}

void MainWindow::slot_showMainForm()
{
    // Answering No leaves everything as it is: page, patient and recording.
    if (AVRecorder::isRecording()) {
        if (!ZMessageBox::question(this, tr("Remind"), tr("Stop recording?")))
            return;
        sendCamera(CAM_RECORD);
    }
    // The stop and the unfreeze go out while the examination form still receives operations; after
    // the next line they would no longer reach it.
    sendCamera(CAM_UNFREEZE);
    examForm->deactivateCamera();
    // The examination ends: nothing can be captured, deleted or sent for
    // its patient any more, and an opening under way is dropped.
    examForm->closePatient();
    stackedWidgetMain->setCurrentIndex(0);
    homeForm->refreshPatientList();
}

// Entry for the function keys and the on-screen controls. It adds the disk check that sendCamera()
// does not make, and asks for free space only when a recording is about to start.
void MainWindow::requestCamera(CAM_OPERATION operation)
{
    // A recording is not started on a full drive; it can always be stopped.
    if (operation == CAM_RECORD && !AVRecorder::isRecording() && !hasFreeSpace()) {
        showDiskFull();
        return;
    }
    sendCamera(operation);
}

// Reaches whichever form is connected at the moment. CAM_RECORD both starts and stops, so a caller
// who wants to stop must first make sure that a recording runs.
void MainWindow::sendCamera(int operation)
{
    emit UtilHelper::instance()->operateCamera(static_cast<CAM_OPERATION>(operation));
}

// ---------------------------------------------------------------- full screen

void MainWindow::setFullScreen(bool on)
{
    // The maximized state is noted before showFullScreen() changes the window state, so maximized,
    // F12, Escape ends maximized again. The bars and forms follow in changeEvent(), whatever
    // caused the change.
    if (on) {
        wasMaximized_ = isMaximized();
        showFullScreen();
    } else if (wasMaximized_) {
        showMaximized();
    } else {
        showNormal();
    }
}

void MainWindow::slot_previewerDoubleClicked()
{
    // The menu entry serves as the switch: it is turned over first and then applied.
    // slot_menuTimer_timeout() keeps it in step when full screen changes in another way.
    actionFull->setChecked(!actionFull->isChecked());
    setFullScreen(actionFull->isChecked());
}

bool MainWindow::event(QEvent *event)
{
    // Once the window has been painted, the first device refresh runs at the
    // next turn of the event loop rather than a fixed second after
    // construction: the window shows first, and the picture follows at once.
    if (event->type() == QEvent::Paint && !firstPaintSeen_) {
        // Set before anything else, so later paints do not schedule a second early refresh.
        firstPaintSeen_ = true;
        QTimer::singleShot(0, this, [this] {
            // Looked up when the timer fires, not when it is set: if the retries have ended
            // meanwhile, no refresh is needed.
            if (deviceMenu_->retryTimer()->isActive())
                slot_refreshDevicesAction_triggered();
        });
    }
    return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    // A state change can arrive while the constructor has not made the forms yet.
    if (event->type() == QEvent::WindowStateChange && homeForm && examForm) {
        if (!isMinimized())
            setAttribute(Qt::WA_Mapped);
        // Full screen leaves the form alone on the screen; mouseMoveEvent() brings the title bar
        // back at the top edge.
        const bool full = isFullScreen();
        frameStatusBar->setVisible(!full);
        frameTitleBar->setVisible(!full);
        homeForm->setFullScreen(full);
        examForm->setFullScreen(full);
        // For the look of the button, full screen counts as maximized.
        const bool maximized = full || isMaximized();
        if (toolButtonMax->property("isMaximized").toBool() != maximized) {
            // Style sheet rules that select on a property are not evaluated again when it changes,
            // so the sheet is set once more. That polishes the whole application, hence only on a
            // real change.
            toolButtonMax->setProperty("isMaximized", maximized);
            qApp->setStyleSheet(qApp->styleSheet());
        }
    }
    QMainWindow::changeEvent(event);
}

// ---------------------------------------------------------------- disk

qint64 MainWindow::storageAvailable(const QString &path)
{
    return DiskWatch::storageAvailable(path);
}

void MainWindow::setStorageProbe(StorageProbe probe)
{
    diskWatch_->setStorageProbe(std::move(probe));
}

bool MainWindow::hasFreeSpace()
{
    return diskWatch_->hasFreeSpace();
}

void MainWindow::showDiskFull()
{
    ZMessageBox::information(this, tr("Remind"),
                             tr("Disk full, please change path or release disk space"));
}

void MainWindow::slot_diskTimer_timeout()
{
    diskWatch_->check();
}

void MainWindow::slot_menuTimer_timeout()
{
    // Polling keeps the entries right whatever changed the state. setChecked() does not emit
    // triggered, so following the state starts no action connected to that signal. Other methods
    // here read these entries as the current state.
    actionFreeze->setChecked(CameraViewerWidget::isFrozen());
    actionRecord->setChecked(AVRecorder::isRecording());
    actionFull->setChecked(isFullScreen());
}

// ---------------------------------------------------------------- keys and buttons

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "key pressed" << QKeySequence(event->key()).toString(QKeySequence::NativeText);
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape only leaves full screen, whereas F12 switches it both ways.
        if (isFullScreen())
            setFullScreen(false);
        break;
    case Qt::Key_F10:
        requestCamera(CAM_SNAPSHOT);
        break;
    case Qt::Key_F11:
        requestCamera(CAM_RECORD);
        break;
    case Qt::Key_F12:
        setFullScreen(!isFullScreen());
        break;
    default:
        break;
    }
    // The base class gets every key, also those handled above.
    QMainWindow::keyPressEvent(event);
}

// Keys 1 and 2 carry out the operation stored for them, by default snapshot and record. Key 3 is
// fixed to the white balance and returns early, as it needs neither a setting nor disk space. A
// stored word that matches none of the cases does nothing.
void MainWindow::slot_cameraKey_pressed(int key)
{
    QString operation;
    if (key == 1) {
        operation = Settings::read(QStringLiteral("camera_key_1"), QStringLiteral("snapshot"));
    } else if (key == 2) {
        operation = Settings::read(QStringLiteral("camera_key_2"), QStringLiteral("record"));
    } else if (key == 3) {
        sendCamera(CAM_WHITE_BALANCE);
        return;
    } else {
        qDebug() << "invalid camera key operation:" << key;
        return;
    }

    if ((operation == QLatin1String("snapshot") || operation == QLatin1String("record")) &&
        !hasFreeSpace()) {
        showDiskFull();
        return;
    }
    if (operation == QLatin1String("snapshot")) {
        sendCamera(CAM_SNAPSHOT);
    } else if (operation == QLatin1String("record")) {
        const QDateTime now = QDateTime::currentDateTime();
        // A second CAM_RECORD right after the first would end the recording just begun, so presses
        // up to 1000 ms after the last accepted one are dropped. Dropped presses do not move the
        // mark: with presses at 0, 600 and 1100 ms, the first and the third count.
        if (!lastRecordPress_.isValid() || lastRecordPress_.msecsTo(now) > 1000) {
            lastRecordPress_ = now;
            sendCamera(CAM_RECORD);
        }
    } else if (operation == QLatin1String("freeze")) {
        // One button serves both directions, depending on whether the picture is frozen now.
        sendCamera(actionFreeze->isChecked() ? CAM_UNFREEZE : CAM_FREEZE);
    } else if (operation == QLatin1String("zoomin")) {
        sendCamera(CAM_ZOOM_IN);
    } else if (operation == QLatin1String("zoomout")) {
        sendCamera(CAM_ZOOM_OUT);
    }
}

// ---------------------------------------------------------------- recorder

void MainWindow::slot_recorderError(int type)
{
    // Only -1 is treated as the loss of the camera; other codes are logged and change nothing.
    if (type == -1) {
        UtilHelper::instance()->closeCamera();
        deviceMenu_->uncheckCamera();
        setCameraActionsEnabled(false);
        // A recording ends with its camera: what was recorded is finished
        // and entered like any stopped recording, and the user learns that
        // it stopped from a notice of its own that stays until answered:
        // the camera box closes by itself when the camera is back, often a
        // second later, and may have been dismissed before.
        const bool recordingStopped = AVRecorder::isRecording();
        // Without a running recording CAM_RECORD would start one. The result is kept in a variable
        // because the recording is over by the time the notice is shown.
        if (recordingStopped)
            sendCamera(CAM_RECORD);
        label_Camera->clear();
        label_HID->clear();
        // The devices are listed again every second, and the camera box says so.
        deviceMenu_->lookForCamera();
        // Shown after the camera box, so it lies above it.
        if (recordingStopped)
            showRecordingStopped(QTime::currentTime());
    } else {
        qDebug() << "AVRecorder failed," << type;
    }
    QCoreApplication::processEvents();
}

// show() returns at once, unlike exec(), so the caller goes on. The one box is used again each
// time: a second loss while it is open replaces the text with the later time.
void MainWindow::showRecordingStopped(const QTime &time)
{
    recordingStoppedAt_ = time;
    const QString when = time.toString(QStringLiteral("hh:mm:ss"));
    recordingStoppedBox->setInformation(
        tr("Warning"),
        tr("The recording stopped at %1: the connection to the camera was lost.").arg(when) +
            QLatin1Char('\n') + tr("What was recorded until then has been saved."));
    qDebug().noquote() << "recording stopped notice:" << recordingStoppedBox->text();
    recordingStoppedBox->show();
    recordingStoppedBox->raise();
}

// ---------------------------------------------------------------- close

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A running recording refuses the close outright, without the question. Ignoring the event is
    // what keeps the window open, here and below.
    if (AVRecorder::isRecording()) {
        ZMessageBox::information(this, tr("Warning"), tr("Please stop recording"));
        event->ignore();
        return;
    }
    // Cleared as it is read, so a confirmation holds for one attempt. If mayClose() refuses below,
    // the callback given to DeviceMenu sets it again for the later attempt, and the user is not
    // asked twice.
    const bool confirmed = closeConfirmed_;
    closeConfirmed_ = false;
    if (!confirmed && !ZMessageBox::question(this, tr("Confirm"), tr("Exit this software?"))) {
        event->ignore();
        return;
    }
    // A camera opening (or the device listing) further up this call stack
    // still uses the camera and the menu entries: the window closes as soon
    // as it has returned.
    if (!deviceMenu_->mayClose()) {
        event->ignore();
        return;
    }
    // Comes after every refusal, so a close that is turned down leaves the camera running.
    UtilHelper::instance()->closeCamera();
    QMainWindow::closeEvent(event);
    QCoreApplication::processEvents();
    hide();
}

// ---------------------------------------------------------------- mouse

int MainWindow::hitRegion(const QPoint &pos, const QSize &windowSize, int titleBarHeight)
{
    // The result is row * 10 + column: rows 1 top border, 2 title bar, 3 body, 4 bottom border;
    // columns 1 left border, 2 middle, 3 right border. In a window of 1000 x 600 with a title bar
    // of 40, (500, 20) gives 22, (5, 20) gives 21 and (995, 595) gives 43. The top border is
    // tested before the title bar, so its upper 10 pixels resize instead of drag.
    int row;
    if (pos.y() < BorderWidth)
        row = 1;
    else if (pos.y() < titleBarHeight)
        row = 2;
    else if (pos.y() > windowSize.height() - BorderWidth)
        row = 4;
    else
        row = 3;
    int column;
    if (pos.x() < BorderWidth)
        column = 1;
    else if (pos.x() > windowSize.width() - BorderWidth)
        column = 3;
    else
        column = 2;
    return row * 10 + column;
}

// 11 and 43 are the top left and bottom right corners, 13 and 41 the other two. The side borders
// also run along the title bar, hence 21 and 23. The arrow means that the region does not resize.
Qt::CursorShape MainWindow::regionCursor(int region)
{
    switch (region) {
    case 11:
    case 43:
        return Qt::SizeFDiagCursor;
    case 13:
    case 41:
        return Qt::SizeBDiagCursor;
    case 12:
    case 42:
        return Qt::SizeVerCursor;
    case 21:
    case 23:
    case 31:
    case 33:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Derived from the cursor table, so the cursor shown and the regions that resize cannot drift
// apart.
bool MainWindow::isResizeRegion(int region)
{
    return regionCursor(region) != Qt::ArrowCursor;
}

// Returns the region also when maximized or full screen, where the cursor stays an arrow;
// mouseDoubleClickEvent() needs it in those states too.
int MainWindow::updateCursor(const QPoint &pos)
{
    const int region = hitRegion(pos, size(), frameTitleBar->height());
    if (isMaximized() || isFullScreen()) {
        AppCursor::set(Qt::ArrowCursor);
        return region;
    }
    AppCursor::set(regionCursor(region));
    return region;
}

// Decides what the following moves do. Resizing starts only in a normal window, from a border
// region.
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    const int region = hitRegion(event->pos(), size(), frameTitleBar->height());
    if (isMaximized() || isFullScreen()) {
        resizing_ = false;
    } else {
        updateCursor(event->pos());
        resizing_ = isResizeRegion(region);
    }
    // Holds for a maximized window as well: pulling its title bar restores it in mouseMoveEvent().
    dragging_ = region == 22;
    if (!dragging_ && !resizing_) {
        lastX_ = lastY_ = 0;
        pressedRegion_ = 0;
        return;
    }
    // Screen coordinates, because the window itself moves during a drag and positions relative to
    // it would shift along.
    lastX_ = event->globalPos().x();
    lastY_ = event->globalPos().y();
    // Kept until the release: the edges to move depend on where the press was, not on where the
    // pointer is now.
    pressedRegion_ = region;
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPos();
    if (isFullScreen()) {
        // While the bar is hidden, only the top 4 pixels bring it up; once visible, its own height
        // is added so that it stays while in use. A bar 40 high appears at y = 4 or less and hides
        // again beyond 44.
        const int limit = frameTitleBar->isVisible() ? frameTitleBar->height() + 4 : 4;
        frameTitleBar->setVisible(global.y() <= limit);
        return;
    }

    const int dx = global.x() - lastX_;
    const int dy = global.y() - lastY_;
    updateCursor(event->pos());

    if (resizing_) {
        QRect g = geometry();
        // The larger of the minimum set on the window and the one its layout needs.
        const int minWidth = qMax(minimumWidth(), minimumSizeHint().width());
        const int minHeight = qMax(minimumHeight(), minimumSizeHint().height());
        // A corner moves two edges: 43 gives row 4 and column 3, so bottom and right. 21 gives row
        // 2 and column 1, and only the left edge moves.
        const int row = pressedRegion_ / 10;
        const int column = pressedRegion_ % 10;
        // bottom() is top plus height minus 1, hence the + 1 for the height. With top 100, bottom
        // 699 and dy 50, the new height is 699 - 150 + 1 = 550; the edge moves only if that is not
        // below the minimum.
        if (row == 1 && g.bottom() - (g.top() + dy) + 1 >= minHeight)
            g.setTop(g.top() + dy);
        if (row == 4 && (g.bottom() + dy) - g.top() + 1 >= minHeight)
            g.setBottom(g.bottom() + dy);
        if (column == 1 && g.right() - (g.left() + dx) + 1 >= minWidth)
            g.setLeft(g.left() + dx);
        if (column == 3 && (g.right() + dx) - g.left() + 1 >= minWidth)
            g.setRight(g.right() + dx);
        // Both edges are applied in one call, and none is made when the minimum held them back.
        if (g != geometry())
            setGeometry(g);
    }
    if (dragging_) {
        // The first move of a maximized window only restores it. The next one centres the title
        // bar under the pointer, since the old grip point need not lie within the smaller window;
        // after that it moves step by step. At y = 1 or less the window stays put, ready to be
        // maximized by the release.
        if (isMaximized()) {
            showNormal();
            justRestored_ = true;
        } else if (global.y() > 1) {
            if (justRestored_)
                move(global.x() - frameTitleBar->width() / 2,
                     global.y() - frameTitleBar->height() / 2);
            else
                move(pos() + QPoint(dx, dy));
            justRestored_ = false;
        }
    }
    if (!dragging_ && !resizing_) {
        lastX_ = lastY_ = 0;
    } else {
        // Stored at each move, so dx and dy are the step since the last move and not the way since
        // the press.
        lastX_ = global.x();
        lastY_ = global.y();
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // A title bar drag let go at the top edge of the screen maximizes the window. The test comes
    // before dragging_ is cleared below.
    if (dragging_ && event->globalPos().y() < 2)
        showMaximized();
    dragging_ = false;
    resizing_ = false;
    lastX_ = lastY_ = 0;
    pressedRegion_ = 0;
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mouseDoubleClickEvent(event);
        return;
    }
    const int region = updateCursor(event->pos());
    const int row = region / 10;
    // Only the top border and the title bar react; a double click elsewhere is left without effect
    // here.
    if (row != 1 && row != 2)
        return;
    // The logo lies inside the title bar frame, so its corner is mapped to window coordinates to
    // compare it with event->pos(). It is tested before the maximize switch, since the logo closes
    // the window instead, through the checks of closeEvent().
    const QRect logo(labelLogo->mapTo(this, QPoint(0, 0)), labelLogo->size());
    if (logo.contains(event->pos())) {
        close();
        return;
    }
    if (isFullScreen() || isMaximized()) {
        showNormal();
    } else {
        showMaximized();
        dragging_ = false;
    }
}
