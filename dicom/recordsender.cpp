/*
 * Runs a store function over a list of files on a worker thread, one at a time. The atomic
 * cancelled_ is the link between the threads: cancel() sets it, run() tests it before each file,
 * and the store function gets its address.
 */
#include "dicom/recordsender.h"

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
    // Cleared before the thread starts; a flag left from an earlier cancel would end run() before
    // its first file.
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
    QString error;
    for (int i = 0; i < total && !cancelled_; ++i) {
        emit fileStarted(i + 1, total);
        const StoreResult result = store(files.at(i), &cancelled_);
        if (result.ok)
            ++stored;
        else if (!result.cancelled)
            error = result.error;
    }
    // A cancel that arrives after the last file was stored still counts as success: 3 of 3 reports
    // ok and not cancelled. An empty list is ok too.
    const bool ok = stored == total;
    emit finished(ok, stored, total, !ok && cancelled_, error);
}
