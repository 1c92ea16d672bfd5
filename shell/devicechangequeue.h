#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>

#include <functional>

// The order of the main window's device changes. A device refresh and a
// camera choice both wait in local event loops (the device listing, the
// camera opening) while the window keeps taking input; what would pull the
// menu entries or the camera from under a running change waits until it is
// over: a refresh by the user (the automatic one is dropped, it comes again),
// another camera (the last one chosen) and closing the window. The waiting
// requests run one per turn of the event loop, each as a change of its own,
// a close before a camera before a refresh; a close drops the others.
// GUI thread only; the work functions are the window's.
class DeviceChangeQueue : public QObject
{
    Q_OBJECT
public:
    using CameraWork = std::function<void(QAction *)>;

    DeviceChangeQueue(std::function<void()> refreshWork, CameraWork cameraWork,
                      std::function<void()> closeWork, QObject *parent = nullptr);

    bool isRunning() const { return running_; }
    // Lists the devices now; during a change, afterwards when the user asked.
    void refresh(bool byUser);
    // Opens the camera of an entry now (null: none); during a change,
    // afterwards, unless another camera is chosen or the entry is deleted
    // meanwhile.
    void chooseCamera(QAction *action);
    // True when the window may close now; during a change false, and the
    // close work runs once the change is over.
    bool mayClose();

private:
    void finish();
    void runPending();

    std::function<void()> refreshWork_;
    CameraWork cameraWork_;
    std::function<void()> closeWork_;
    bool running_ = false;
    bool refreshPending_ = false;
    QPointer<QAction> pendingCamera_;
    bool closePending_ = false;
};
