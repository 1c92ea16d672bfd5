#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Reads a media file with FFmpeg's ffprobe, the reference reader the tests
// trust for every recording.
namespace FfProbe {

// ffprobe's JSON ("streams" and "format"); empty when it cannot read the file.
QJsonObject probe(const QString &path);

// The first stream of that type ("video" or "audio"); empty when none.
QJsonObject stream(const QJsonObject &probed, const QString &codecType);

// Number of streams of that type.
int count(const QJsonObject &probed, const QString &codecType);

// Duration in seconds of the file, or of one of its streams.
double duration(const QJsonObject &probed);
double duration(const QJsonObject &probed, const QString &codecType);

// Decodes the whole file with ffmpeg; true when it decodes without an error.
bool decodesCleanly(const QString &path, QString *errors = nullptr);

// True when every stream's packets have strictly increasing decoding time
// stamps (what a muxer or player demands); problem names the first offender.
bool timestampsIncrease(const QString &path, QString *problem = nullptr);

} // namespace FfProbe
