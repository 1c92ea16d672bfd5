/*
 * Fills the Device menu with the cameras and microphones found, opens the chosen camera and stores
 * the choices in the settings. Refreshes and camera choices pass through the queue, which runs
 * listDevices() or openCamera() at once, holds the request back or drops it; microphone choices go
 * straight to chooseMicrophone(). A listing ends in openCamera() too, so it either opens a camera
 * or makes sure that the retry timer runs. Each group keeps its heading at index 0, and the
 * methods that restore a check mark count on that order.
 */
#include "shell/devicemenu.h"

#include "app/utilhelper.h"
#include "capture/devicestore.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "shell/devicechangequeue.h"
#include "shell/zmessagebox.h"
#include "viewer/nosoundmark.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QMenu>

// The menu's texts keep the translation context of the main window, where
// they were written first: the existing translations apply as they are.

DeviceMenu::DeviceMenu(QWidget *window, QMenu *menu, std::function<void()> closeWork)
    : window_(window), menu_(menu), store_(std::make_unique<DeviceStore>())
{
    queue_ = new DeviceChangeQueue([this] { listDevices(); },
                                   [this](QAction *action) { openCamera(action); },
                                   std::move(closeWork), this);
    videoGroup_ = new QActionGroup(this);
    videoGroup_->setExclusive(true);
    // The group's triggered signal comes from a user's click, not from setChecked(), so the check
    // marks set in code below do not start another device change.
    connect(videoGroup_, &QActionGroup::triggered, this, &DeviceMenu::chooseCamera);
    audioGroup_ = new QActionGroup(this);
    audioGroup_->setExclusive(true);
    connect(audioGroup_, &QActionGroup::triggered, this, &DeviceMenu::chooseMicrophone);

    box_ = new ZMessageBox(window);
    box_->setWindowFlags(box_->windowFlags() | Qt::WindowStaysOnTopHint);
    connect(box_, &QDialog::finished, this, [this] { boxDismissed_ = true; });

    // The automatic refresh: dropped while a change runs, it comes again.
    retryTimer_.setInterval(1000);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { refresh(false); });
}

// Defined here, where DeviceStore is a complete type, because unique_ptr needs that to delete the
// store.
DeviceMenu::~DeviceMenu()
{
    retryTimer_.stop();
}

void DeviceMenu::refresh(bool byUser)
{
    queue_->refresh(byUser);
}

void DeviceMenu::chooseCamera(QAction *action)
{
    queue_->chooseCamera(action);
}

bool DeviceMenu::mayClose()
{
    return queue_->mayClose();
}

void DeviceMenu::listDevices()
{
    if (AVRecorder::isRecording()) {
        warnRecording();
        return;
    }

    // The loop walks a copy of the list, since removeAction() changes the group's own list.
    const QList<QAction *> oldVideo = videoGroup_->actions();
    for (QAction *action : oldVideo) {
        videoGroup_->removeAction(action);
        menu_->removeAction(action);
        // The entry leaves the group and the menu at once, but the event loop deletes it later, so
        // code still handling one of its signals does not lose it.
        action->deleteLater();
    }
    const QList<QAction *> oldAudio = audioGroup_->actions();
    for (QAction *action : oldAudio) {
        audioGroup_->removeAction(action);
        menu_->removeAction(action);
        action->deleteLater();
    }

    // The separators go with the entries: the refresh repeats every second
    // while no camera is found, and the menu must not grow with it.
    for (QAction *separator : qAsConst(separators_)) {
        menu_->removeAction(separator);
        separator->deleteLater();
    }
    separators_.clear();

    separators_ << menu_->addSeparator();
    auto *videoHeading =
        new QAction(QCoreApplication::translate("MainWindow", "Video devices"), menu_);
    videoHeading->setEnabled(false);
    // The heading joins the group so that the next listing removes it with the entries. It takes
    // index 0, which puts the first camera at index 1.
    videoGroup_->addAction(videoHeading);
    menu_->addAction(videoHeading);

    // The list is read again for the microphones after openCamera() has processed events. The
    // queue counts this listing as running, so no second one can start in between.
    const QList<DeviceInfo *> &devices = store_->refresh();
    const QString lastVideo = Settings::read(QStringLiteral("lastVideoDevice"), QString());
    QPointer<QAction> chosenVideo;
    for (int i = 0; i < devices.size(); ++i) {
        const DeviceInfo *device = devices.at(i);
        if (device->kind != DeviceInfo::Video)
            continue;
        auto *action = new QAction(store_->displayName(device->altName, DeviceInfo::Video), menu_);
        action->setCheckable(true);
        action->setData(device->altName);
        videoGroup_->addAction(action);
        menu_->addAction(action);
        // A camera at index 0 is the fallback. If camera B is stored and the list is A, B, then A
        // is checked first and B takes over, because the group is exclusive and chosenVideo is
        // overwritten.
        if (i == 0 || device->altName == lastVideo) {
            action->setChecked(true);
            chosenVideo = action;
        }
    }
    // Called directly, not through chooseCamera(): the queue is already running this listing and
    // would put the camera off, or ignore a null choice.
    openCamera(chosenVideo);

    separators_ << menu_->addSeparator();
    auto *audioHeading =
        new QAction(QCoreApplication::translate("MainWindow", "Audio devices"), menu_);
    audioHeading->setEnabled(false);
    audioGroup_->addAction(audioHeading);
    menu_->addAction(audioHeading);
    auto *none = new QAction(QCoreApplication::translate("MainWindow", "None"), menu_);
    none->setCheckable(true);
    audioGroup_->addAction(none);
    menu_->addAction(none);

    const QString lastAudio = Settings::read(QStringLiteral("lastAudioDevice"), QString());
    QAction *chosenAudio = nullptr;
    bool microphoneListed = false;
    for (const DeviceInfo *device : devices) {
        if (device->kind != DeviceInfo::Audio)
            continue;
        microphoneListed = true;
        auto *action = new QAction(device->name, menu_);
        action->setCheckable(true);
        action->setData(device->altName);
        audioGroup_->addAction(action);
        menu_->addAction(action);
        if (device->altName == lastAudio) {
            action->setChecked(true);
            chosenAudio = action;
        }
    }
    // A recording without sound is marked on the live view when a
    // microphone could have been chosen.
    NoSoundMark::setMicrophoneListed(microphoneListed);
    // Null when the stored microphone is not listed; "None" is then checked.
    chooseMicrophone(chosenAudio);
}

void DeviceMenu::warnRecording()
{
    ZMessageBox::information(window_, QCoreApplication::translate("MainWindow", "Warning"),
                             QCoreApplication::translate("MainWindow", "Please stop recording"));
}

// A click has already moved the check mark when the change is refused, so the mark is set again
// from the settings, which still hold the earlier choice.
void DeviceMenu::restoreCheck(QActionGroup *group, const QString &key)
{
    const QString stored = Settings::read(key, QString());
    const QList<QAction *> actions = group->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // Index 1 is the first entry after the heading and serves as the fallback. A stored device
        // further down is checked after it and, the group being exclusive, takes the mark over.
        if (actions.at(i)->data().toString() == stored || i == 1)
            actions.at(i)->setChecked(true);
    }
}

void DeviceMenu::openCamera(QAction *chosen)
{
    // The entry is followed, not trusted: nothing may delete it while the
    // camera opens, but if something does, the choice still ends cleanly.
    QPointer<QAction> action = chosen;
    if (!action) {
        Settings::write(QStringLiteral("lastVideoDevice"), QString());
        // Starting a running timer would begin its second anew, so it is left alone.
        if (!retryTimer_.isActive())
            retryTimer_.start();
        emit cameraActionsEnabled(false);
        return;
    }
    if (AVRecorder::isRecording()) {
        warnRecording();
        restoreCheck(videoGroup_, QStringLiteral("lastVideoDevice"));
        return;
    }

    emit cameraActionsEnabled(true);
    // Lets the window handle waiting events before the opening. An entry deleted by one of them
    // ends the choice here, with the open camera and the stored name unchanged.
    QCoreApplication::processEvents();
    if (!action)
        return;
    // Both texts are copied now because the entry may be gone when the opening returns; the code
    // after it uses the copies.
    const QString altName = action->data().toString();
    const QString text = action->text();
    UtilHelper *hub = UtilHelper::instance();
    // The recorder holds one camera: the one in use is closed before
    // another one is opened.
    if (!hub->currentCamera().isEmpty() && hub->currentCamera() != altName)
        hub->closeCamera();
    const int result = hub->openCamera(altName);
    if (action)
        action->setChecked(true);
    // Zero means opened; any other result is shown in brackets after the message, so 2 ends the
    // text with "(2)".
    if (result == 0) {
        emit cameraOpened(store_->nameFor(altName, DeviceInfo::Video), text);
        retryTimer_.stop();
        if (box_->isVisible())
            box_->accept();
        // Must follow accept(): closing the box emits finished, whose handler sets this flag, and
        // the next lost camera would then show no box.
        boxDismissed_ = false;
        qDebug() << "set video dev: " << altName;
        // Stored on success only, so after a failed opening the settings still name the previous
        // camera.
        Settings::write(QStringLiteral("lastVideoDevice"), altName);
    } else {
        hub->closeCamera();
        emit cameraFailed();
        // With the timer running, each listing could try the failing camera again and bring the
        // box back. A null choice or lookForCamera() starts it again.
        retryTimer_.stop();
        box_->setInformation(
            QCoreApplication::translate("MainWindow", "Warning"),
            QCoreApplication::translate("MainWindow", "Failed to open the video device") +
                QStringLiteral(" (%1)").arg(result));
        box_->show();
    }
}

void DeviceMenu::chooseMicrophone(QAction *action)
{
    if (!action) {
        // Index 0 is the heading and index 1 is "None"; the size check covers a group that has not
        // been filled yet.
        const QList<QAction *> actions = audioGroup_->actions();
        if (actions.size() > 1)
            actions.at(1)->setChecked(true);
        Settings::write(QStringLiteral("lastAudioDevice"), QString());
        return;
    }
    if (AVRecorder::isRecording()) {
        warnRecording();
        restoreCheck(audioGroup_, QStringLiteral("lastAudioDevice"));
        return;
    }
    // The "None" entry carries no data, so choosing it stores an empty name. The microphone is
    // only remembered here, not opened.
    const QString altName = action->data().toString();
    qDebug() << "set audio dev: " << altName;
    Settings::write(QStringLiteral("lastAudioDevice"), altName);
}

void DeviceMenu::uncheckCamera()
{
    const QList<QAction *> cameras = videoGroup_->actions();
    for (QAction *action : cameras) {
        // An exclusive group keeps the user from clicking the mark away but allows
        // setChecked(false), so the group can end up with no camera checked.
        if (action->isChecked())
            action->setChecked(false);
    }
}

void DeviceMenu::lookForCamera()
{
    if (!retryTimer_.isActive())
        retryTimer_.start();
    // Once dismissed, the box stays away while the search goes on, until a camera opens and clears
    // the flag.
    if (!boxDismissed_ && !box_->isVisible()) {
        box_->setInformation(QCoreApplication::translate("MainWindow", "Warning"),
                             QCoreApplication::translate("MainWindow", "Looking for camera..."));
        box_->show();
    }
}

void DeviceMenu::retranslate()
{
    const QList<QAction *> video = videoGroup_->actions();
    for (QAction *action : video) {
        // Only the heading is both disabled and without data; camera entries keep their device
        // names.
        if (!action->isEnabled() && action->data().isNull())
            action->setText(QCoreApplication::translate("MainWindow", "Video devices"));
    }
    const QList<QAction *> audio = audioGroup_->actions();
    for (QAction *action : audio) {
        if (!action->data().isNull())
            continue;
        // Two audio actions have no data: "None" can be checked, the heading cannot.
        action->setText(action->isCheckable()
                            ? QCoreApplication::translate("MainWindow", "None")
                            : QCoreApplication::translate("MainWindow", "Audio devices"));
    }
}

// The heading has no data and is passed over. When no camera is checked, *text keeps the caller's
// value.
bool DeviceMenu::checkedCameraText(QString *text) const
{
    bool found = false;
    const QList<QAction *> cameras = videoGroup_->actions();
    for (QAction *action : cameras) {
        const QString altName = action->data().toString();
        if (!altName.isEmpty() && action->isChecked()) {
            *text = store_->displayName(altName, DeviceInfo::Video);
            found = true;
        }
    }
    return found;
}
