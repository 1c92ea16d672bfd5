/*
 * Runs the ffprobe and ffmpeg command-line tools as child processes and turns their output into
 * values a test can compare. probe() parses the JSON once, and stream(), count() and duration()
 * only look things up in that object, so one run serves many checks. decodesCleanly() and
 * timestampsIncrease() each start a process of their own on the file.
 */
#include "tests/support/ffprobe.h"

#include <QJsonDocument>
#include <QMap>
#include <QProcess>

namespace FfProbe {

QJsonObject probe(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QJsonObject stream(const QJsonObject &probed, const QString &codecType)
{
    for (const QJsonValue &value : probed.value("streams").toArray())
        if (value.toObject().value("codec_type").toString() == codecType)
            return value.toObject();
    return {};
}

int count(const QJsonObject &probed, const QString &codecType)
{
    int n = 0;
    for (const QJsonValue &value : probed.value("streams").toArray())
        n += value.toObject().value("codec_type").toString() == codecType;
    return n;
}

double duration(const QJsonObject &probed)
{
    // ffprobe writes durations as JSON strings, so "6.04" is read as text and then converted. A
    // missing field ends as 0.0, and so does an empty probe.
    return probed.value("format").toObject().value("duration").toString().toDouble();
}

double duration(const QJsonObject &probed, const QString &codecType)
{
    return stream(probed, codecType).value("duration").toString().toDouble();
}

bool decodesCleanly(const QString &path, QString *errors)
{
    QProcess process;
    // Frames keep their own time stamps: the recordings are stamped with the
    // pictures' arrival times, which no constant output rate matches.
    process.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-fps_mode",
                                             "passthrough", "-enc_time_base", "-1", "-f", "null", "-"});
    if (!process.waitForFinished(120000))
        return false;
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitCode() != 0)
        text += QStringLiteral(" (ffmpeg exit code %1)").arg(process.exitCode());
    if (errors)
        *errors = text;
    // A message counts as a failure even with exit code 0, since ffmpeg can report damaged data
    // and still finish.
    return process.exitCode() == 0 && text.isEmpty();
}

bool timestampsIncrease(const QString &path, QString *problem)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "packet=stream_index,dts",
                                              "-of", "csv=p=0", path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    QMap<int, qint64> last;
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(',');
        if (fields.size() < 2)
            continue;
        const int stream = fields.at(0).toInt();
        const qint64 dts = fields.at(1).toLongLong();
        // Packets of different streams interleave, so each is compared only with the last one of
        // its own stream: "0,512" then "1,0" passes, a second "0,512" fails.
        if (last.contains(stream) && dts <= last.value(stream)) {
            if (problem)
                *problem = QStringLiteral("stream %1: %2 after %3").arg(stream).arg(dts).arg(last.value(stream));
            return false;
        }
        last[stream] = dts;
    }
    // A file without packets has proved nothing, so it does not pass.
    return !last.isEmpty();
}

} // namespace FfProbe
