/*
 * Takes the stream parameters of a video from its container and derives from them the texts and
 * the transfer syntax for a DICOM header. read() fills the fields, and the other methods compute
 * from those fields alone, so they mean something only after a successful read(). transferSyntax()
 * checks codec, profile, size, frame rate and level in this order and reports the first one that
 * does not fit.
 */
#include "dicom/videoheader.h"

#include "recording/avmuxer.h"
#include "recording/mp4input.h"

#include <QDebug>

#include <cmath>

bool VideoHeader::read(const QString &file)
{
    *this = VideoHeader();
    Mp4Input::Failure failure = Mp4Input::Failure::None;
    const ffmpeg::FormatContextPtr input = Mp4Input::open(file, true, &failure);
    if (failure == Mp4Input::Failure::Open) {
        qDebug().noquote() << "cannot open video file:" << file;
        return false;
    }
    if (!input) {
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
    // The average rate is 0/0 where the container does not give one; the stream's base rate stands
    // in then. Both parts are checked because av_q2d divides by the denominator.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameRate = av_q2d(rate);
    // FFmpeg marks an unknown level with a negative number, which becomes the 0 that
    // transferSyntax() and levelName() test for.
    level = stream->codecpar->level > 0 ? stream->codecpar->level : 0;
    frames = stream->nb_frames;
    // Without a frame count in the container the number is estimated: 10 seconds at 29.97 frames a
    // second give 299.7, rounded to 300. The stream's duration counts in its own time base, the
    // container's in microseconds.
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
    // Rounded, 29.97 becomes 30; a rate below 0.5 would become 0 and is raised to 1.
    return QString::number(qMax<qint64>(1, std::llround(frameRate)));
}

// Ten significant digits stay within that limit: 30000/1001 frames a second give 33.36666667,
// eleven characters.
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
    // Rounding comes before the limit, so 59.94 counts as 60 and passes, while 60.5 counts as 61
    // and is refused.
    const qint64 fps = std::llround(frameRate);
    if (fps > 60)
        return {QString(), Refusal::Rate};
    int judged = level;
    if (judged == 0) {
        // A stream that names no level is judged by the level the recorder
        // would encode it at: a picture within 1920x1080 fits 4.1's and
        // 4.2's picture limits, so their macroblock rates decide.
        const QByteArray fitting = AVMuxer::levelFor(columns, rows, int(fps));
        // An answer other than these two leaves 0, which passes neither test below and ends as
        // Refusal::Rate, as a named level of 51 does.
        judged = fitting == "4.1" ? 41 : fitting == "4.2" ? 42 : 0;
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
    // A codec or profile unknown to FFmpeg has no name; the profile's number is shown instead.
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
