/*
 * Hands files one at a time to a store function on a worker thread and reports progress and
 * outcome by signals. start refuses while a thread runs, and cancel only sets a flag that run
 * reads between files. The destructor sets it too and then waits, because the worker uses this
 * object until run returns.
 */
#include "exam/recordsender.h"

#include <QThread>

RecordSender::RecordSender(QObject *parent) : QObject(parent) {}

RecordSender::~RecordSender()
{
    cancel();
    if (thread_)
        thread_->wait();
}

bool RecordSender::start(const QStringList &files, StoreFunction store)
{
    if (isRunning())
        return false;
    if (thread_)
        thread_->wait();
    cancelled_ = false;
    thread_.reset(
        QThread::create([this, files, store = std::move(store)]() { run(files, store); }));
    thread_->setObjectName(QStringLiteral("RecordSender"));
    thread_->start();
    return true;
}

void RecordSender::cancel()
{
    cancelled_ = true;
}

bool RecordSender::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void RecordSender::run(const QStringList &files, const StoreFunction &store)
{
    const int total = files.size();
    int stored = 0;
    bool ok = true;
    for (int i = 0; i < total; ++i) {
        // The file in progress is always completed: with 3 files and a cancel during the second,
        // stored successfully, the result is finished(false, 2, 3). A cancel during the last file
        // is not noticed.
        if (cancelled_) {
            ok = false;
            break;
        }
        emit fileStarted(i + 1, total);
        // A file that fails does not stop the rest; it only makes the overall result false.
        if (store(files.at(i)))
            ++stored;
        else
            ok = false;
    }
    emit finished(ok && stored == total, stored, total);
}
