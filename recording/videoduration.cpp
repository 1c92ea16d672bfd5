#include "recording/videoduration.h"

#include "capture/ffmpegptr.h"

#include <QDebug>

#include <memory>

namespace {
struct OptionsFree
{
    void operator()(AVDictionary **options) const { av_dict_free(options); }
};
} // namespace

QString VideoDuration::text(const QString &file)
{
    // Only the MP4 reader, and only the file itself: with probing, a playlist
    // or a concatenation script that merely carries the .mp4 name would be
    // read as its own kind and followed to other files or network addresses.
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
        return QString();
    }
    const ffmpeg::FormatContextPtr context(opened);
    const int64_t seconds = context->duration / 1000000;
    if (seconds <= 0)
        return QString();
    // Hours as a 64-bit number: a header may claim any length.
    return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                             int((seconds / 60) % 60), int(seconds % 60));
}
