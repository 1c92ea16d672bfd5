#include "recording/videoduration.h"

#include "capture/ffmpegptr.h"
#include "recording/mp4input.h"

#include <QDebug>

#include <algorithm>

namespace {
// The file opened as an MP4 (Mp4Input), or null.
ffmpeg::FormatContextPtr openMp4(const QString &file)
{
    int error = 0;
    ffmpeg::FormatContextPtr context = Mp4Input::open(file, false, nullptr, &error);
    if (!context)
        qDebug() << "file open failed.s" << file << ffmpeg::errorText(error);
    return context;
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
