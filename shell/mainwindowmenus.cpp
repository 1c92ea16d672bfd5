// The main window's menus; the work of the Device menu is DeviceMenu's, that
// of the Language menu LanguageMenu's.

#include "shell/mainwindow.h"

#include "app/utilhelper.h"
#include "buttons/keysettingdialog.h"
#include "buttons/usbcamerahid.h"
#include "core/settings.h"
#include "dicom/pacsdialog.h"
#include "exam/diagnosticform.h"
#include "patients/databasedialog.h"
#include "prefs/savepathdialog.h"
#include "prefs/watermarksettingdialog.h"
#include "recording/avrecorder.h"
#include "reports/hospitaldialog.h"
#include "reports/reportnamedialog.h"
#include "shell/devicemenu.h"
#include "shell/languagemenu.h"
#include "shell/mainform.h"
#include "shell/menubar.h"
#include "shell/zmessagebox.h"
#include "viewer/cameraviewerwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>

namespace {
// Makes an entry owned by its menu and stores data as the key that the menu slots later compare.
// The text stays empty here, because retranslateMenus() supplies it. Entries given the same group
// exclude each other, since a QActionGroup is exclusive by default.
QAction *addEntry(QMenu *menu, const char *data, bool checkable = false,
                  QActionGroup *group = nullptr)
{
    auto *action = new QAction(menu);
    action->setData(QString::fromLatin1(data));
    action->setCheckable(checkable);
    if (group)
        group->addAction(action);
    menu->addAction(action);
    return action;
}

// The key doubles as the visible text, so these entries read the same in every language and
// retranslateMenus() leaves them out.
QAction *addRawEntry(QMenu *menu, const char *text, QActionGroup *group)
{
    QAction *action = addEntry(menu, text, true, group);
    action->setText(QString::fromLatin1(text));
    return action;
}
} // namespace

// Builds the menu tree with empty titles and routes clicks through QMenu::triggered, so that one
// slot serves a whole menu and tells its entries apart by their data. A new entry therefore needs
// a key here, a branch in the slot and a text in retranslateMenus().
void MainWindow::buildMenus()
{
    menuBar_ = new MenuBar(frameTitleBar);
    layoutMenu->addWidget(menuBar_, 0, Qt::AlignVCenter);

    menuFile = menuBar_->addMenu(QString());
    actionSavePath = addEntry(menuFile, "path");
    actionPacs = addEntry(menuFile, "pacs");
    actionExit = addEntry(menuFile, "exit");
    connect(menuFile, &QMenu::triggered, this, &MainWindow::slot_menuFileAction_triggered);

    menuDevice = menuBar_->addMenu(QString());
    actionRefresh = addEntry(menuDevice, "refresh");
    // Connected on the action rather than on the menu, so that other entries placed in the Device
    // menu do not start a refresh.
    connect(actionRefresh, &QAction::triggered, this,
            &MainWindow::slot_refreshDevicesAction_triggered);

    menuView = menuBar_->addMenu(QString());
    actionTop = addEntry(menuView, "top", true);
    actionFull = addEntry(menuView, "full", true);
    actionFull->setShortcut(QKeySequence(Qt::Key_F12));
    menuView->addSeparator();
    menuShow = menuView->addMenu(QString());
    auto *flipGroup = new QActionGroup(this);
    actionNoFlip = addEntry(menuShow, "noflip", true, flipGroup);
    actionHorizontal = addEntry(menuShow, "horizontal", true, flipGroup);
    actionVertical = addEntry(menuShow, "vertical", true, flipGroup);
    // setChecked() emits toggled but not triggered, so marking a default here or below does not
    // run the menu slots.
    actionNoFlip->setChecked(true);
    menuShow->addSeparator();
    auto *rotateGroup = new QActionGroup(this);
    actionRotate0 = addEntry(menuShow, "0", true, rotateGroup);
    actionRotate90 = addEntry(menuShow, "90", true, rotateGroup);
    actionRotate180 = addEntry(menuShow, "180", true, rotateGroup);
    actionRotate270 = addEntry(menuShow, "270", true, rotateGroup);
    actionRotate0->setChecked(true);
    // A parent menu's triggered signal also fires for entries of its submenus. The flip and
    // rotation entries of menuShow thus reach this slot without a connection of their own.
    connect(menuView, &QMenu::triggered, this, &MainWindow::slot_menuViewAction_triggered);

    menuOption = menuBar_->addMenu(QString());
    actionSnapshot = addEntry(menuOption, "snapshot");
    actionSnapshot->setShortcut(QKeySequence(Qt::Key_F10));
    actionRecord = addEntry(menuOption, "record", true);
    actionRecord->setShortcut(QKeySequence(Qt::Key_F11));
    actionFreeze = addEntry(menuOption, "freeze", true);
    actionZoomIn = addEntry(menuOption, "zoomin");
    actionZoomOut = addEntry(menuOption, "zoomout");
    connect(menuOption, &QMenu::triggered, this, &MainWindow::slot_menuOptionAction_triggered);

    menuSetup = menuBar_->addMenu(QString());
    actionHospital = addEntry(menuSetup, "hospital");
    actionReportName = addEntry(menuSetup, "reportname");
    actionVideo = addEntry(menuSetup, "video");
    actionKey = addEntry(menuSetup, "key");
    actionWater = addEntry(menuSetup, "water");
    actionDatabase = addEntry(menuSetup, "database");
    menuLang = menuSetup->addMenu(QString());
    // Language entries have their own slot, but they also pass through menuSetup's triggered
    // signal below. The Setup slot acts only on the keys it tests for.
    connect(menuLang, &QMenu::triggered, this, &MainWindow::slot_menuLangAction_triggered);
    menuImageFormat = menuSetup->addMenu(QString());
    auto *formatGroup = new QActionGroup(this);
    actionPng = addRawEntry(menuImageFormat, "png", formatGroup);
    actionBmp = addRawEntry(menuImageFormat, "bmp", formatGroup);
    actionJpg = addRawEntry(menuImageFormat, "jpg", formatGroup);
    // A missing setting reads as "png", and an unknown value, such as "tiff", also falls through
    // to the PNG entry. Only the check mark is set; the stored value is not rewritten.
    const QString format = Settings::read(QStringLiteral("ImageFormat"), QStringLiteral("png"));
    if (format == QLatin1String("jpg"))
        actionJpg->setChecked(true);
    else if (format == QLatin1String("bmp"))
        actionBmp->setChecked(true);
    else
        actionPng->setChecked(true);
    menuNameFormat = menuSetup->addMenu(QString());
    auto *nameGroup = new QActionGroup(this);
    actionNameFL = addEntry(menuNameFormat, "namefl", true, nameGroup);
    actionNameLF = addEntry(menuNameFormat, "namelf", true, nameGroup);
    if (UtilHelper::instance()->nameLastFirst())
        actionNameLF->setChecked(true);
    else
        actionNameFL->setChecked(true);
    connect(menuSetup, &QMenu::triggered, this, &MainWindow::slot_menuSetupAction_triggered);

    menuHelp = menuBar_->addMenu(QString());
    actionAbout = new QAction(menuHelp);
    menuHelp->addAction(actionAbout);
    connect(menuHelp, &QMenu::triggered, this, &MainWindow::slot_menuHelpAction_triggered);

    // The live view's property pages have no counterpart here yet.
    actionVideo->setEnabled(false);
    // Has to come after the last entry is created, because it dereferences the menu and action
    // pointers, most of which have no initial value.
    retranslateMenus();
}

// Sets the translated texts, first at the end of buildMenus() and again on each language change.
// The device menu is guarded because deviceMenu_ starts as null and may not exist yet when the
// menus are first built.
void MainWindow::retranslateMenus()
{
    menuFile->setTitle(tr("File"));
    menuDevice->setTitle(tr("Device"));
    menuView->setTitle(tr("View"));
    menuOption->setTitle(tr("Option"));
    menuSetup->setTitle(tr("Setup"));
    menuHelp->setTitle(tr("Help"));
    menuShow->setTitle(tr("Show"));
    menuLang->setTitle(tr("Language"));
    menuImageFormat->setTitle(tr("Image Format"));
    menuNameFormat->setTitle(tr("Name Format"));

    actionSavePath->setText(tr("Save Path"));
    actionPacs->setText(tr("PACS Setting"));
    actionExit->setText(tr("Exit"));
    actionRefresh->setText(tr("Refresh"));
    actionTop->setText(tr("Top Display"));
    actionFull->setText(tr("Full Screen"));
    actionNoFlip->setText(tr("No Flip"));
    actionHorizontal->setText(tr("Horizontal Flip"));
    actionVertical->setText(tr("Vertical Flip"));
    actionRotate0->setText(tr("Rotate 0"));
    actionRotate90->setText(tr("Rotate 90"));
    actionRotate180->setText(tr("Rotate 180"));
    actionRotate270->setText(tr("Rotate 270"));
    actionSnapshot->setText(tr("Snapshot"));
    actionRecord->setText(tr("Record"));
    actionFreeze->setText(tr("Freeze"));
    actionZoomIn->setText(tr("Zoom In"));
    actionZoomOut->setText(tr("Zoom Out"));
    actionHospital->setText(tr("Hospital Name Setting"));
    actionReportName->setText(tr("Report Name Setting"));
    actionVideo->setText(tr("Video Setting"));
    actionKey->setText(tr("Key Setting"));
    actionWater->setText(tr("Watermark"));
    actionDatabase->setText(tr("Database"));
    actionNameFL->setText(tr("FirstName LastName"));
    actionNameLF->setText(tr("LastName FirstName"));
    actionAbout->setText(tr("About"));

    // The headings and "None" of the device menu.
    if (deviceMenu_)
        deviceMenu_->retranslate();
}

// Applies a new language to the running window. Unlike retranslateMenus(), it uses deviceMenu_ and
// recordingStoppedBox without a check, so both must exist before it can be called.
void MainWindow::slot_retranslate()
{
    // The camera and firmware labels hold run-time values, so they are saved before
    // retranslateUi() and put back after it, whatever that call writes into them.
    const QString camera = label_Camera->text();
    const QString version = label_HID->text();
    retranslateUi();
    label_Camera->setText(camera);
    label_HID->setText(version);
    retranslateMenus();
    // Asked for only after retranslateMenus() has retranslated the device menu. If
    // checkedCameraText() returns false, the text restored above stays.
    QString cameraText;
    if (deviceMenu_->checkedCameraText(&cameraText))
        label_Camera->setText(cameraText);
    // An open notice is worded again with the time of the original loss, not the current time. A
    // box that is not visible is left alone, so a language change does not bring back an answered
    // notice.
    if (recordingStoppedBox->isVisible())
        showRecordingStopped(recordingStoppedAt_);
}

// ---------------------------------------------------------------- menus

void MainWindow::slot_menuFileAction_triggered(QAction *action)
{
    const QString key = action->data().toString();
    if (key == QLatin1String("path")) {
        // The save path stays fixed during a recording. The return comes before closeWarning(), so
        // a refused request leaves the disk warning as it was.
        if (AVRecorder::isRecording()) {
            qDebug() << "cannot set save path when recording";
            return;
        }
        // exec() blocks until the dialog is closed, so the disk warning is closed before it and
        // warnAgain() runs after it, whether the user accepted or cancelled.
        diskWatch_->closeWarning();
        SavePathDialog dialog(this);
        dialog.exec();
        diskWatch_->warnAgain();
    } else if (key == QLatin1String("pacs")) {
        diskWatch_->closeWarning();
        PACSDialog dialog(this);
        dialog.exec();
        // Runs after a cancelled dialog too, since the result of exec() is not looked at.
        homeForm->refreshWorklistButtons();
        diskWatch_->warnAgain();
    } else if (key == QLatin1String("exit")) {
        // Goes through closeEvent(), so this entry is subject to the same refusals as the close
        // button.
        close();
    }
}

void MainWindow::slot_menuViewAction_triggered(QAction *action)
{
    const QString key = action->data().toString();
    if (key == QLatin1String("top")) {
        // Qt toggles a checkable action before it emits triggered, so isChecked() is already the
        // state the user asked for.
        if (action->isChecked())
            setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
        else
            setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        // setWindowFlags() hides the window when it changes the flags; without show() it would
        // vanish.
        show();
    } else if (key == QLatin1String("full")) {
        setFullScreen(action->isChecked());
    } else if (key == QLatin1String("noflip")) {
        CameraViewerWidget::setFlip(false, false);
    } else if (key == QLatin1String("horizontal")) {
        CameraViewerWidget::setFlip(true, false);
    } else if (key == QLatin1String("vertical")) {
        CameraViewerWidget::setFlip(false, true);
    } else if (key == QLatin1String("0") || key == QLatin1String("90") ||
               key == QLatin1String("180") || key == QLatin1String("270")) {
        // The key is itself the angle in degrees: "270" becomes 270.0.
        CameraViewerWidget::setRotation(key.toDouble());
    }
}

// Turns an Option entry into a camera operation for sendCamera(). Freeze is the one entry that
// sends two different operations: newly checked it sends CAM_FREEZE, newly unchecked CAM_UNFREEZE.
void MainWindow::slot_menuOptionAction_triggered(QAction *action)
{
    const QString key = action->data().toString();
    // Only snapshot and record depend on free space; freeze and zoom go through even when the
    // drive is full.
    if ((key == QLatin1String("snapshot") || key == QLatin1String("record")) && !hasFreeSpace()) {
        showDiskFull();
        return;
    }
    if (key == QLatin1String("snapshot"))
        sendCamera(CAM_SNAPSHOT);
    else if (key == QLatin1String("record"))
        sendCamera(CAM_RECORD);
    else if (key == QLatin1String("freeze"))
        sendCamera(action->isChecked() ? CAM_FREEZE : CAM_UNFREEZE);
    else if (key == QLatin1String("zoomin"))
        sendCamera(CAM_ZOOM_IN);
    else if (key == QLatin1String("zoomout"))
        sendCamera(CAM_ZOOM_OUT);
}

// Handles the Setup entries and those of its image format and name format submenus. The dialogs
// are modal locals, destroyed at the end of their branch and so before the window that is their
// parent.
void MainWindow::slot_menuSetupAction_triggered(QAction *action)
{
    const QString key = action->data().toString();
    if (key == QLatin1String("hospital")) {
        HospitalDialog dialog(this);
        dialog.exec();
    } else if (key == QLatin1String("reportname")) {
        ReportNameDialog dialog(this);
        dialog.exec();
    } else if (key == QLatin1String("key")) {
        KeySettingDialog dialog(this);
        dialog.exec();
    } else if (key == QLatin1String("video")) {
        showCameraPropertyPage();
    } else if (key == QLatin1String("water")) {
        WaterMarkSettingDialog dialog(this);
        // The signal is emitted on the shared UtilHelper object, so receivers need no link to this
        // window. A cancelled dialog emits nothing.
        if (dialog.exec() == QDialog::Accepted)
            emit UtilHelper::instance()->setWaterMark();
    } else if (key == QLatin1String("database")) {
        DatabaseDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            ZMessageBox::information(this, tr("Database"),
                                     tr("Orvex uses the new database from its next start."));
    } else if (key == QLatin1String("png") || key == QLatin1String("bmp") ||
               key == QLatin1String("jpg")) {
        action->setChecked(true);
        // The key is stored unchanged, for example "jpg", which is the spelling buildMenus()
        // compares against at the next start.
        Settings::write(QStringLiteral("ImageFormat"), key);
    } else if (key == QLatin1String("namefl") || key == QLatin1String("namelf")) {
        // "namelf" passes true and "namefl" false. The order must be set before the examination
        // form updates its patient label, so that the label can follow it at once.
        UtilHelper::instance()->setNameLastFirst(key == QLatin1String("namelf"));
        examForm->updatePatientLabel();
    }
}

// The Help menu has a single entry, which carries no key, so the action is not examined.
void MainWindow::slot_menuHelpAction_triggered(QAction *)
{
    ZMessageBox::information(this, tr("About"), tr("Orvex 1.1"));
}

void MainWindow::showCameraPropertyPage()
{
    // The camera's own settings pages are a DirectShow facility; "Video
    // Setting" stays disabled until a V4L2 controls view exists.
}

// ---------------------------------------------------------------- devices

void MainWindow::setCameraActionsEnabled(bool enabled)
{
    // A disabled action does not answer its shortcut either, so F10 and F11 stop triggering
    // Snapshot and Record. The zoom entries are not touched.
    actionSnapshot->setEnabled(enabled);
    actionRecord->setEnabled(enabled);
    actionFreeze->setEnabled(enabled);
    // "Video Setting" has no counterpart yet and stays disabled.
    actionVideo->setEnabled(false);
}

void MainWindow::slot_refreshDevicesAction_triggered()
{
    deviceMenu_->refresh(true);
}

void MainWindow::slot_videoDeviceAction_triggered(QAction *action)
{
    deviceMenu_->chooseCamera(action);
}

void MainWindow::slot_audioDeviceAction_triggered(QAction *action)
{
    deviceMenu_->chooseMicrophone(action);
}

// Brings the button reader, the current form and the status bar in line with a newly opened
// camera. hid_->update() supplies the version shown; a version of 0 leaves the firmware label
// empty.
void MainWindow::showCameraOpened(const QString &deviceName, const QString &text)
{
    const unsigned short version = hid_->update(deviceName);
    activateCurrentForm();
    label_Camera->setText(text);
    label_HID->setText(versionText(version));
}

// The high byte is the major part without padding, the low byte the minor part with two digits,
// both in hexadecimal: 0x0213 gives "V2.13", 0x0105 gives "V1.05" and 0x1A0B gives "V1A.0B".
QString MainWindow::versionText(unsigned short version)
{
    if (version == 0)
        return QString();
    return QString::asprintf("V%X.%02X", version >> 8, version & 0xff);
}

// ---------------------------------------------------------------- language

void MainWindow::slot_menuLangAction_triggered(QAction *action)
{
    languageMenu_->choose(action);
}
