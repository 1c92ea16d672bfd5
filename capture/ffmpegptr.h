#pragma once

// Owners for FFmpeg handles: every handle the capture code obtains lives in
// one of these, so no path can forget to free it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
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

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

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
