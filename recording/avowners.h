/*
 * Pairs FFmpeg's C free functions with std::unique_ptr, so an object is released when its owner is
 * reset or leaves scope. The deleters hold no state, and unique_ptr does not call them for a null
 * pointer. A separate helper turns FFmpeg error codes into text.
 */
#pragma once

// Owners for the FFmpeg objects of the recording side: each frees its object
// exactly once, on every path.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

struct AVFrameFree {
    // The free function wants the pointer's address so it can null it; here that clears only the
    // by-value parameter.
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct AVPacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct AVCodecContextFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct SwrContextFree {
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct SwsContextFree {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
struct AVAudioFifoFree {
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};
struct AVFifoFree {
    void operator()(AVFifo *fifo) const { av_fifo_freep2(&fifo); }
};
struct AVBufferFree {
    // Fits memory from the av_malloc family only, not new[] or a reference-counted AVBufferRef.
    void operator()(uint8_t *buffer) const { av_free(buffer); }
};
// An output context: closes its file (when it opened one) and frees the context.
struct AVOutputContextFree {
    void operator()(AVFormatContext *context) const
    {
        // The file is closed first because avformat_free_context leaves pb open; formats flagged
        // AVFMT_NOFILE have no pb to close. No trailer is written here.
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using AVFrameUPtr = std::unique_ptr<AVFrame, AVFrameFree>;
using AVPacketUPtr = std::unique_ptr<AVPacket, AVPacketFree>;
using AVCodecContextUPtr = std::unique_ptr<AVCodecContext, AVCodecContextFree>;
using SwrContextUPtr = std::unique_ptr<SwrContext, SwrContextFree>;
using SwsContextUPtr = std::unique_ptr<SwsContext, SwsContextFree>;
using AVAudioFifoUPtr = std::unique_ptr<AVAudioFifo, AVAudioFifoFree>;
using AVFifoUPtr = std::unique_ptr<AVFifo, AVFifoFree>;
using AVBufferUPtr = std::unique_ptr<uint8_t, AVBufferFree>;
using AVOutputContextUPtr = std::unique_ptr<AVFormatContext, AVOutputContextFree>;

// FFmpeg's text for an error code.
inline QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    // The result can be ignored: for an unknown code av_strerror still fills in a generic message.
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
