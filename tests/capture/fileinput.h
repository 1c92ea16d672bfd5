#pragma once

#include "capture/backend/inputformat.h"

#include <QProcess>
#include <QString>

// A capture input that opens one media file whatever device is asked for,
// e.g. a device with a picture and a sound stream.
class FileInput : public InputFormat
{
public:
    explicit FileInput(QString path) : path_(std::move(path)) {}

    int openInput(AVFormatContext **ps, const char *, AVDictionary **options) const override
    {
        if (options && (av_dict_get(*options, "list_options", nullptr, 0) ||
                        av_dict_get(*options, "list_devices", nullptr, 0))) {
            avformat_close_input(ps);
            return AVERROR_EXIT;
        }
        return avformat_open_input(ps, path_.toUtf8().constData(), nullptr, options);
    }

    // Writes 20 s of MJPEG picture (stream 0) and PCM sound (stream 1) with
    // FFmpeg's command line; false when that fails.
    static bool makePictureAndSound(const QString &path)
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=160x120:rate=25:duration=20"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:sample_rate=8000:duration=20"),
                      QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-c:a"),
                      QStringLiteral("pcm_s16le"), path});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
               ffmpeg.exitCode() == 0;
    }

private:
    QString path_;
};
