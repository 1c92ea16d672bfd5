#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QThread;

// The thread the patient database's connection lives on: it runs the jobs
// posted to it one after another, in posting order, so a statement that
// waits for a lock or for a server never holds the thread that posted it.
class DatabaseWorker
{
public:
    using Job = std::function<void()>;

    // Starts the thread.
    DatabaseWorker();
    // Runs the jobs posted so far, then ends the thread.
    ~DatabaseWorker();

    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Queues job and returns at once.
    void post(Job job);
    // Queues job and returns once it ran (at once when called on the
    // worker's own thread).
    void runAndWait(const Job &job);

    QThread *thread() const { return thread_; }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    QThread *thread_ = nullptr;
};
