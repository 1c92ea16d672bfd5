#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceChangeQueue;
class DeviceStore;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class ZMessageBox;

// The main window's Device menu: lists the cameras and microphones under the
// menu's Refresh entry, opens the chosen camera and remembers the choices. It
// lists the devices again every second while no camera is open, and tells of
// a camera that cannot be opened or was lost in a box of its own. The window
// owns it; the menu, the message boxes and the device entries belong to the
// window's widgets. Changes run one at a time (DeviceChangeQueue); a close of
// the window that comes during one waits for it and then runs closeWork.
class DeviceMenu : public QObject
{
    Q_OBJECT
public:
    // window parents the message boxes; menu is the window's Device menu.
    DeviceMenu(QWidget *window, QMenu *menu, std::function<void()> closeWork);
    ~DeviceMenu() override;

    // Lists the devices again (a refresh by the user waits for a running change).
    void refresh(bool byUser);
    void chooseCamera(QAction *action);
    void chooseMicrophone(QAction *action);
    // See DeviceChangeQueue::mayClose().
    bool mayClose();
    // The camera in use failed: no camera entry is checked any more, then
    // the devices are listed again every second and "Looking for camera..."
    // is shown, unless the user has dismissed the box since the last camera
    // opened.
    void uncheckCamera();
    void lookForCamera();

    // The headings and "None" in the current language.
    void retranslate();
    // The name shown for the checked camera; false when none is checked.
    bool checkedCameraText(QString *text) const;

    ZMessageBox *messageBox() const { return box_; }
    QTimer *retryTimer() { return &retryTimer_; }

signals:
    // Snapshot, record and freeze make sense (a camera is chosen) or not.
    void cameraActionsEnabled(bool enabled);
    // A camera opened: its device name (for the camera-head buttons) and the
    // text of its entry.
    void cameraOpened(const QString &deviceName, const QString &text);
    // The chosen camera could not be opened and is closed again.
    void cameraFailed();

private:
    void listDevices();
    void openCamera(QAction *chosen);
    // No device changes while a recording runs.
    void warnRecording();
    // Puts the check mark back on the stored device after a refused change.
    void restoreCheck(QActionGroup *group, const QString &key);

    QWidget *window_;
    QMenu *menu_;
    std::unique_ptr<DeviceStore> store_;
    DeviceChangeQueue *queue_;
    QActionGroup *videoGroup_;
    QActionGroup *audioGroup_;
    // The separators of the last device refresh, replaced with the entries.
    QList<QAction *> separators_;
    QTimer retryTimer_;
    ZMessageBox *box_;
    bool boxDismissed_ = false;
};
