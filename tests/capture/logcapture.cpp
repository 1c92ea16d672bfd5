/*
 * Stores Qt log messages in the LogCapture that exists and passes all but debug messages on to the
 * handler installed before it. The constructor and destructor swap the handler. Handler and
 * queries share one lock, so a test can read the lines while other threads still log.
 */
#include "tests/capture/logcapture.h"

#include <atomic>

namespace {
std::atomic<LogCapture *> current{nullptr};
}

LogCapture::LogCapture()
{
    current = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
    current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogCapture *capture = current;
    if (!capture)
        return;
    {
        std::lock_guard<std::mutex> locker(capture->lock_);
        capture->lines_.append(text);
    }
    // Test failures and warnings stay visible.
    if (type != QtDebugMsg && capture->previous_)
        capture->previous_(type, context, text);
}

QStringList LogCapture::lines() const
{
    std::lock_guard<std::mutex> locker(lock_);
    return lines_;
}

int LogCapture::count(const QString &text) const
{
    std::lock_guard<std::mutex> locker(lock_);
    int n = 0;
    // Counts lines, not occurrences: a line that holds text twice adds one.
    for (const QString &line : lines_)
        n += line.contains(text) ? 1 : 0;
    return n;
}

int LogCapture::indexOf(const QString &text) const
{
    std::lock_guard<std::mutex> locker(lock_);
    for (int i = 0; i < lines_.size(); ++i) {
        if (lines_.at(i).contains(text))
            return i;
    }
    return -1;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> locker(lock_);
    lines_.clear();
}
