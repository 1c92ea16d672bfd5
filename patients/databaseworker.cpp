/*
 * Runs queued jobs one at a time on a single thread. post() and the destructor change the shared
 * state under mutex_ and then signal wake_, on which loop() sleeps. runAndWait() builds on post()
 * with a mutex and condition on the caller's stack.
 */
#include "patients/databaseworker.h"

#include <QThread>

DatabaseWorker::DatabaseWorker()
{
    thread_ = QThread::create([this] { loop(); });
    thread_->setObjectName(QStringLiteral("patient database"));
    thread_->start();
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_->wait();
    delete thread_;
}

void DatabaseWorker::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DatabaseWorker::runAndWait(const Job &job)
{
    // Queuing here would deadlock: the new job would wait behind the very job that waits for it.
    if (QThread::currentThread() == thread_) {
        job();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
        job();
        // Notifying under the lock keeps the waiting caller from returning, and so destroying
        // doneWake, before notify_one() is done.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneWake.wait(lock, [&done] { return done; });
}

void DatabaseWorker::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Jobs posted before the end still run: a row posted as the
            // program closes is written.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run without the lock, so a job may itself call post().
        job();
    }
}
