#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// Pings a window of another program as a window manager does (_NET_WM_PING
// every intervalMs, from a thread of its own with its own connection to the
// X server) and notes how long the program took to answer: the program's
// GUI thread answers, so a window that stands still answers late. A test
// asserts that answers came and prints the longest stall; it never asserts a
// time, which a busy machine would make fail.
class WindowPinger
{
public:
    explicit WindowPinger(unsigned long window, int intervalMs = 100);
    ~WindowPinger();
    WindowPinger(const WindowPinger &) = delete;
    WindowPinger &operator=(const WindowPinger &) = delete;

    int sent() const { return sent_; }
    int answered() const { return answered_; }
    // The longest a ping waited for its answer (one still waiting counts
    // with its age so far).
    qint64 longestStallMs() const;
    void report(const char *what) const;

private:
    void run(unsigned long window, int intervalMs);

    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::atomic<int> answered_{0};
    std::atomic<qint64> longest_{0};
    // When the oldest unanswered ping was sent (ms of the monotonic clock),
    // -1 when none waits.
    std::atomic<qint64> oldestWaiting_{-1};
    std::thread thread_;
};
