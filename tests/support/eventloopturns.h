#pragma once

#include <QDebug>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Counts the turns of the event loop of the thread it is made on (a timer
// every few milliseconds) and notes the longest time between two turns. A
// test of "the window keeps answering" asserts that turns were made and
// prints the longest stall; it never asserts a time, which a busy machine
// would make fail.
class EventLoopTurns
{
public:
    explicit EventLoopTurns(int intervalMs = 10)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++turns_;
        });
        clock_.start();
        timer_.start(intervalMs);
    }

    // Starts counting again.
    void restart()
    {
        turns_ = 0;
        longest_ = 0;
        last_ = clock_.elapsed();
    }

    int turns() const { return turns_; }
    qint64 longestStallMs() const { return std::max(longest_, clock_.elapsed() - last_); }

    void report(const char *what) const
    {
        qInfo().noquote() << what << ":" << turns_ << "turns of the event loop, longest stall"
                          << longestStallMs() << "ms";
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    int turns_ = 0;
    qint64 longest_ = 0;
    qint64 last_ = 0;
};
