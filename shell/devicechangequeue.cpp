#include "shell/devicechangequeue.h"

DeviceChangeQueue::DeviceChangeQueue(std::function<void()> refreshWork, CameraWork cameraWork,
                                     std::function<void()> closeWork, QObject *parent)
    : QObject(parent), refreshWork_(std::move(refreshWork)), cameraWork_(std::move(cameraWork)),
      closeWork_(std::move(closeWork))
{}

void DeviceChangeQueue::refresh(bool byUser)
{
    if (running_) {
        // The running change may be this refresh's own camera opening; the
        // entries it uses stay. The user's refresh follows when it is over.
        if (byUser)
            refreshPending_ = true;
        return;
    }
    running_ = true;
    refreshWork_();
    finish();
}

void DeviceChangeQueue::chooseCamera(QAction *action)
{
    if (running_) {
        // Opening this camera now would close the one being opened under
        // its opening; it is opened when that is over.
        if (action)
            pendingCamera_ = action;
        return;
    }
    running_ = true;
    cameraWork_(action);
    finish();
}

bool DeviceChangeQueue::mayClose()
{
    if (!running_)
        return true;
    // A camera opening (or the device listing) further up this call stack
    // still uses the camera and the menu entries: the window closes as soon
    // as it has returned.
    closePending_ = true;
    return false;
}

void DeviceChangeQueue::finish()
{
    running_ = false;
    if (closePending_ || pendingCamera_ || refreshPending_)
        QMetaObject::invokeMethod(this, &DeviceChangeQueue::runPending, Qt::QueuedConnection);
}

void DeviceChangeQueue::runPending()
{
    // One request per call: each runs as a device change of its own, whose
    // end asks for the next one.
    if (running_)
        return;
    if (closePending_) {
        closePending_ = false;
        refreshPending_ = false;
        pendingCamera_.clear();
        closeWork_();
    } else if (pendingCamera_) {
        QAction *action = pendingCamera_;
        pendingCamera_.clear();
        chooseCamera(action);
    } else if (refreshPending_) {
        refreshPending_ = false;
        refresh(true);
    }
}
