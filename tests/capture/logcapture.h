#pragma once

#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Collects every log line of the process (all threads) while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // Lines that contain text.
    int count(const QString &text) const;
    // Index of the first line containing text, -1 when none.
    int indexOf(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);
    mutable std::mutex lock_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};
