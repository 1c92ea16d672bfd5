#include "core/logger.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <mutex>

namespace {
QString &logFilePath()
{
    static QString path;
    return path;
}

std::mutex &logLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void Logger::setFilePath(const QString &path)
{
    logFilePath() = path;
}

QString Logger::filePath()
{
    return logFilePath();
}

void Logger::install()
{
    qInstallMessageHandler(&Logger::messageHandler);
}

QString Logger::formatLine(const QString &text)
{
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
    line += QLatin1Char('\t');
    line += text;
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    return line;
}

void Logger::messageHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> locker(logLock());
    const QString line = formatLine(text);
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);

    const QString &path = logFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return; // this line is lost for the file; the next one tries again
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << line;
    stream.flush();
    file.close();
}
