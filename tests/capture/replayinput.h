#pragma once

#include "capture/backend/inputformat.h"

#include <QByteArray>
#include <QList>
#include <mutex>

// A capture input that prints recorded DirectShow output through FFmpeg's log,
// message by message, and fails the opening as the real input does after a
// listing. It remembers what it was asked.
class ReplayInput : public InputFormat
{
public:
    // Each message is printed as it is (a line ends with "\n").
    explicit ReplayInput(QList<QByteArray> messages) : messages_(std::move(messages)) {}

    int openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const override
    {
        {
            std::lock_guard<std::mutex> locker(lock_);
            url_ = url;
            const AVDictionaryEntry *devices =
                options ? av_dict_get(*options, "list_devices", nullptr, 0) : nullptr;
            const AVDictionaryEntry *modes =
                options ? av_dict_get(*options, "list_options", nullptr, 0) : nullptr;
            listDevices_ = devices ? QByteArray(devices->value) : QByteArray();
            listOptions_ = modes ? QByteArray(modes->value) : QByteArray();
        }
        for (const QByteArray &message : messages_)
            av_log(nullptr, AV_LOG_INFO, "%s", message.constData());
        avformat_close_input(ps);
        return AVERROR_EXIT;
    }

    QByteArray url() const
    {
        std::lock_guard<std::mutex> locker(lock_);
        return url_;
    }
    QByteArray listDevices() const
    {
        std::lock_guard<std::mutex> locker(lock_);
        return listDevices_;
    }
    QByteArray listOptions() const
    {
        std::lock_guard<std::mutex> locker(lock_);
        return listOptions_;
    }

private:
    QList<QByteArray> messages_;
    mutable std::mutex lock_;
    mutable QByteArray url_;
    mutable QByteArray listDevices_;
    mutable QByteArray listOptions_;
};
