/*
 * Ends a capture thread by polling it against a deadline and then joining it.
 */
#include "capture/capturethread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

void finishCaptureThread(QThread *thread, int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!thread->isFinished() && thread->isRunning()) {
        if (clock.elapsed() >= timeoutMs) {
            thread->terminate();
            // terminate() only requests the end; wait() returns once the thread is gone.
            thread->wait();
            qDebug().noquote() << "terminated grabber";
            break;
        }
        QThread::msleep(pollMs);
    }
    thread->wait();
}
