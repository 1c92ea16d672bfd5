/*
 * Puts a deadline on statements that block the connection's thread. That thread arms the watch
 * with started() and disarms it with ended(), while loop() sleeps on its own thread and shuts the
 * socket down once the deadline passes. The mutex guards the state both threads use.
 */
#include "patients/statementwatch.h"

#include <QDebug>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

StatementWatch::StatementWatch(std::chrono::milliseconds limit)
    : limit_(limit), thread_([this] { loop(); })
{}

StatementWatch::~StatementWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

void StatementWatch::setSocket(int socket)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ >= 0)
        ::close(socket_);
    // Both descriptors refer to one connection, so shutdown() on the duplicate also ends the
    // client's wait on its own.
    socket_ = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
}

void StatementWatch::started(std::chrono::milliseconds limit)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = true;
        fired_ = false;
        deadline_ = std::chrono::steady_clock::now() +
                    (limit > std::chrono::milliseconds::zero() ? limit : limit_);
    }
    wake_.notify_one();
}

void StatementWatch::ended()
{
    // No wake-up is sent: the thread sleeps on to the old deadline, finds nothing running and
    // waits again.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
}

bool StatementWatch::fired() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

void StatementWatch::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // fired_ parks the loop until started() clears it, so a statement is cut off once.
        if (!running_ || fired_) {
            wake_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        if (wake_.wait_until(lock, deadline) != std::cv_status::timeout)
            continue; // a new statement, the end of this one or the watch's end
        if (!running_ || stopping_ || deadline != deadline_ ||
            std::chrono::steady_clock::now() < deadline_)
            continue;
        fired_ = true;
        if (socket_ >= 0) {
            qDebug() << "database server gave no answer in time; closing the connection";
            ::shutdown(socket_, SHUT_RDWR);
        }
    }
}
