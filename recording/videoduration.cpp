#include "recording/videoduration.h"

#include "capture/ffmpegptr.h"

#include <QDebug>

#include <algorithm>
#include <memory>

namespace {
struct OptionsFree
{
    void operator()(AVDictionary **options) const { av_dict_free(options); }
};

// The file opened as an MP4, or null. Only the MP4 reader, and only the file
// itself: with probing, a playlist or a concatenation script that merely
// carries the .mp4 name would be read as its own kind and followed to other
// files or network addresses.
ffmpeg::FormatContextPtr openMp4(const QString &file)
{
    const AVInputFormat *mp4 = av_find_input_format("mp4");
    AVDictionary *rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    const std::unique_ptr<AVDictionary *, OptionsFree> options(&rawOptions);
    AVFormatContext *opened = nullptr;
    const QByteArray path = file.toLocal8Bit();
    const int error = mp4 ? avformat_open_input(&opened, path.constData(), mp4, &rawOptions)
                          : AVERROR_DEMUXER_NOT_FOUND;
    if (error < 0) {
        qDebug() << "file open failed.s" << file << ffmpeg::errorText(error);
        return nullptr;
    }
    return ffmpeg::FormatContextPtr(opened);
}
} // namespace

QString VideoDuration::text(const QString &file)
{
    const ffmpeg::FormatContextPtr context = openMp4(file);
    if (!context)
        return QString();
    const int64_t seconds = context->duration / 1000000;
    if (seconds <= 0)
        return QString();
    // Hours as a 64-bit number: a header may claim any length.
    return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                             int((seconds / 60) % 60), int(seconds % 60));
}

double VideoDuration::seconds(const QString &file)
{
    const ffmpeg::FormatContextPtr context = openMp4(file);
    if (!context)
        return -1;
    // A file written in fragments has no length in its header; its streams
    // have the length of the fragments read when it was opened.
    double longest = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    if (longest > 0)
        return longest;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    return -1;
}
