#pragma once

#include "capture/backend/inputformat.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <QThread>

#include <atomic>
#include <cstring>

// A capture input whose reads deliver a plain raw stream until block() is
// called and then stay inside FFmpeg, as a driver that hangs does, or until
// end() is called and then fail, as an unplugged device does. One opening at
// a time.
class StuckInput : public InputFormat
{
public:
    // demuxer: "rawvideo" or "s16le"; options: its stream description.
    StuckInput(const char *demuxer, const char *options) : demuxer_(demuxer), options_(options) {}

    void block() { block_ = true; }
    void end() { end_ = true; }
    bool isBlocked() const { return blocked_; }

    int openInput(AVFormatContext **ps, const char *, AVDictionary **) const override
    {
        const AVInputFormat *format = av_find_input_format(demuxer_);
        auto *buffer = static_cast<uint8_t *>(av_malloc(bufferSize));
        io_ = buffer ? avio_alloc_context(buffer, bufferSize, 0, const_cast<StuckInput *>(this),
                                          &StuckInput::read, nullptr, nullptr)
                     : nullptr;
        if (!io_)
            av_free(buffer);
        if (!format || !io_ || (!*ps && !(*ps = avformat_alloc_context()))) {
            freeIo();
            avformat_close_input(ps);
            return AVERROR(ENOMEM);
        }
        (*ps)->pb = io_;
        AVDictionary *options = nullptr;
        av_dict_parse_string(&options, options_, "=", ":", 0);
        const int result = avformat_open_input(ps, "", format, &options);
        av_dict_free(&options);
        if (result < 0)
            freeIo();
        return result;
    }

    void closeInput(AVFormatContext **ps) const override
    {
        avformat_close_input(ps);
        freeIo();
    }

private:
    static constexpr int bufferSize = 4096;

    static int read(void *opaque, uint8_t *buffer, int size)
    {
        auto *self = static_cast<StuckInput *>(opaque);
        if (self->end_)
            return AVERROR_EOF;
        if (!self->block_) {
            std::memset(buffer, 0x80, size_t(size));
            QThread::usleep(200);
            return size;
        }
        self->blocked_ = true;
        for (int i = 0; i < 3000; ++i)
            QThread::msleep(10); // a cancellation point, as a driver's poll is
        return AVERROR_EOF;
    }

    void freeIo() const
    {
        if (!io_)
            return;
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }

    const char *demuxer_;
    const char *options_;
    mutable AVIOContext *io_ = nullptr;
    std::atomic<bool> block_{false};
    std::atomic<bool> end_{false};
    std::atomic<bool> blocked_{false};
};
