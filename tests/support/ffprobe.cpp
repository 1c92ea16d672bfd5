#include "tests/support/ffprobe.h"

#include <QJsonDocument>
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
    return probed.value("format").toObject().value("duration").toString().toDouble();
}

double duration(const QJsonObject &probed, const QString &codecType)
{
    return stream(probed, codecType).value("duration").toString().toDouble();
}

bool decodesCleanly(const QString &path, QString *errors)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(120000))
        return false;
    const QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (errors)
        *errors = text;
    return process.exitCode() == 0 && text.isEmpty();
}

} // namespace FfProbe
