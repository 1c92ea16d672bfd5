#pragma once

// Owners for FFmpeg handles: every handle the capture code obtains lives in
// one of these, so no path can forget to free it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

namespace ffmpeg {

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct CodecContextDeleter
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct SwsDeleter
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

// A format context opened by FFmpeg itself (not through the capture backend).
struct FormatContextDeleter
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};

struct SwrDeleter
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct AudioFifoDeleter
{
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};
struct FifoDeleter
{
    void operator()(AVFifo *fifo) const { av_fifo_freep2(&fifo); }
};
struct BufferDeleter
{
    void operator()(uint8_t *buffer) const { av_free(buffer); }
};
// An output context: closes its file (when it opened one) and frees the context.
struct OutputContextDeleter
{
    void operator()(AVFormatContext *context) const
    {
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using FifoPtr = std::unique_ptr<AVFifo, FifoDeleter>;
using BufferPtr = std::unique_ptr<uint8_t, BufferDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

// An FFmpeg dictionary; FFmpeg's functions take the address of the pointer,
// so the owner hands out its slot.
class Dictionary
{
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&dict_); }
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    AVDictionary **slot() { return &dict_; }
    AVDictionary *get() const { return dict_; }
    void set(const char *key, const char *value) { av_dict_set(&dict_, key, value, 0); }
    void set(const char *key, int64_t value) { av_dict_set_int(&dict_, key, value, 0); }
    void reset() { av_dict_free(&dict_); }

private:
    AVDictionary *dict_ = nullptr;
};

// FFmpeg's text for an error code, at most 1023 characters.
inline QString errorText(int code)
{
    char text[1024] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace ffmpeg
