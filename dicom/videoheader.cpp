#include "dicom/videoheader.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/rational.h>
}

#include <cmath>
#include <memory>

namespace {
struct InputCloser
{
    void operator()(AVFormatContext *ctx) const { avformat_close_input(&ctx); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
struct OptionsFree
{
    void operator()(AVDictionary **options) const { av_dict_free(options); }
};
} // namespace

bool VideoHeader::read(const QString &file)
{
    *this = VideoHeader();
    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(file);
    // Only the MP4 reader, and only the file itself: probing would take a
    // playlist or a concatenation script that merely carries the .mp4 name for
    // its own kind and follow it to other files or network addresses.
    const AVInputFormat *mp4 = av_find_input_format("mp4");
    AVDictionary *rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    const std::unique_ptr<AVDictionary *, OptionsFree> options(&rawOptions);
    if (!mp4 || avformat_open_input(&raw, name.constData(), mp4, &rawOptions) < 0) {
        qDebug().noquote() << "cannot open video file:" << file;
        return false;
    }
    InputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        qDebug().noquote() << "cannot read stream info:" << file;
        return false;
    }
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        qDebug().noquote() << "no video stream:" << file;
        return false;
    }
    const AVStream *stream = input->streams[index];
    codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    profile = stream->codecpar->profile;
    columns = stream->codecpar->width;
    rows = stream->codecpar->height;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameRate = av_q2d(rate);
    level = stream->codecpar->level > 0 ? stream->codecpar->level : 0;
    frames = stream->nb_frames;
    if (frames <= 0 && frameRate > 0) {
        double seconds = 0;
        if (stream->duration > 0)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
        else if (input->duration > 0)
            seconds = double(input->duration) / AV_TIME_BASE;
        frames = qint64(std::llround(seconds * frameRate));
    }
    return columns > 0 && rows > 0 && frameRate > 0 && frames > 0;
}

QString VideoHeader::cineRate() const
{
    return QString::number(qMax<qint64>(1, std::llround(frameRate)));
}

QString VideoHeader::frameTime() const
{
    // DS allows 16 characters.
    return frameRate > 0 ? QString::number(1000.0 / frameRate, 'g', 10) : QString();
}

VideoHeader::Syntax VideoHeader::transferSyntax() const
{
    // Both H.264 syntaxes name High Profile: its decoders take Main and
    // Constrained Baseline streams too, nothing else.
    if (codec != QLatin1String("h264"))
        return {QString(), Refusal::Codec};
    if (profile != FF_PROFILE_H264_CONSTRAINED_BASELINE && profile != FF_PROFILE_H264_MAIN &&
        profile != FF_PROFILE_H264_HIGH)
        return {QString(), Refusal::Profile};
    if (columns > 1920 || rows > 1080)
        return {QString(), Refusal::Size};
    const qint64 fps = std::llround(frameRate);
    if (fps > 60)
        return {QString(), Refusal::Rate};
    int judged = level;
    if (judged == 0) {
        // Macroblocks (16x16 pixels) a second: Level 4.1 allows 245760,
        // 4.2 522240; a picture within 1920x1080 fits either's picture limit.
        const qint64 rate = qint64((columns + 15) / 16) * ((rows + 15) / 16) * fps;
        judged = rate <= 245760 ? 41 : rate <= 522240 ? 42 : 0;
    }
    if (judged > 0 && judged <= 41)
        return {QStringLiteral("1.2.840.10008.1.2.4.102"), Refusal::None};
    if (judged == 42)
        return {QStringLiteral("1.2.840.10008.1.2.4.104"), Refusal::None};
    return {QString(), Refusal::Rate};
}

QString VideoHeader::profileName() const
{
    const AVCodecDescriptor *descriptor =
        avcodec_descriptor_get_by_name(codec.toLatin1().constData());
    const char *name = descriptor ? avcodec_profile_name(descriptor->id, profile) : nullptr;
    return name ? QString::fromLatin1(name) : QString::number(profile);
}

QString VideoHeader::levelName() const
{
    if (level <= 0)
        return QString();
    // Level 1b is signalled as 9 where it has no number of its own.
    if (level == 9)
        return QStringLiteral("1b");
    return QStringLiteral("%1.%2").arg(level / 10).arg(level % 10);
}
