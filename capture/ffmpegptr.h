#pragma once

// Owners for FFmpeg handles: every handle the capture code obtains lives in
// one of these, so no path can forget to free it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>
#include <type_traits>

namespace ffmpeg {

// The one deleter: calls FFmpeg's free function, handing it the pointer or,
// for the functions that also clear the caller's pointer, its address.
template <auto Free> struct Deleter
{
    template <typename T> void operator()(T *handle) const
    {
        if constexpr (std::is_invocable_v<decltype(Free), T *>)
            Free(handle);
        else
            Free(&handle);
    }
};

// An output context: closes its file (when it opened one) and frees the context.
inline void closeOutput(AVFormatContext *context)
{
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

using FramePtr = std::unique_ptr<AVFrame, Deleter<av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, Deleter<av_packet_free>>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, Deleter<avcodec_free_context>>;
using SwsPtr = std::unique_ptr<SwsContext, Deleter<sws_freeContext>>;
// A format context opened by FFmpeg itself (not through the capture backend).
using FormatContextPtr = std::unique_ptr<AVFormatContext, Deleter<avformat_close_input>>;
using SwrPtr = std::unique_ptr<SwrContext, Deleter<swr_free>>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, Deleter<av_audio_fifo_free>>;
using FifoPtr = std::unique_ptr<AVFifo, Deleter<av_fifo_freep2>>;
using BufferPtr = std::unique_ptr<uint8_t, Deleter<av_free>>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, Deleter<closeOutput>>;
// A pool of equal buffers; it goes when the last buffer taken from it is back.
using BufferPoolPtr = std::unique_ptr<AVBufferPool, Deleter<av_buffer_pool_uninit>>;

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
