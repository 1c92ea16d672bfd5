/*
 * Turns an opened input into a ready decoder in steps that each need the result of the one before;
 * the first failure ends the sequence with null. The input stays the caller's, while the returned
 * owner frees the decoder context, also on the failing paths here.
 */
#include "capture/streamdecoder.h"

#include <QDebug>

ffmpeg::CodecContextPtr openStreamDecoder(AVFormatContext *input, AVMediaType type,
                                          const char *label, int *streamIndex)
{
    int code = avformat_find_stream_info(input, nullptr);
    if (code < 0) {
        qDebug().noquote() << "failed: avformat_find_stream_info," << ffmpeg::errorText(code);
        return nullptr;
    }

    *streamIndex = -1;
    // The index is stored before the decoder is opened, so it can be valid although the result is
    // null: callers have to check the returned pointer.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == type) {
            *streamIndex = int(i);
            break;
        }
    }
    if (*streamIndex < 0) {
        qDebug().noquote() << "failed: no codec_type stream of"
                           << (type == AVMEDIA_TYPE_VIDEO ? "AVMEDIA_TYPE_VIDEO"
                                                          : "AVMEDIA_TYPE_AUDIO")
                           << "found";
        return nullptr;
    }

    const AVCodecParameters *parameters = input->streams[*streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    // The descriptor serves the log only. It is looked up apart from the decoder, so the codec can
    // be named even when no decoder for it exists.
    if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get(parameters->codec_id))
        qDebug().noquote() << QString::fromLatin1(label) + QStringLiteral("'s codec :")
                           << descriptor->name << "-----" << descriptor->long_name;
    if (!codec) {
        qDebug().noquote() << "failed: avcodec_find_decodec";
        return nullptr;
    }
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        qDebug().noquote() << "failed: avcodec_alloc_context3";
        return nullptr;
    }
    // Has to precede avcodec_open2, which sets the decoder up from the stream's parameters held in
    // the context.
    code = avcodec_parameters_to_context(decoder.get(), parameters);
    if (code < 0) {
        qDebug().noquote() << "failed: avcodec_parameters_to_context," << ffmpeg::errorText(code);
        return nullptr;
    }
    code = avcodec_open2(decoder.get(), codec, nullptr);
    if (code < 0) {
        qDebug().noquote() << "failed: avcodec_open2," << ffmpeg::errorText(code);
        return nullptr;
    }
    return decoder;
}
