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

// Whether the reason why the log file cannot be opened has been said.
bool &openFailureSaid()
{
    static bool said = false;
    return said;
}

void writeToStandardOutput(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

void Logger::setFilePath(const QString &path)
{
    logFilePath() = path;
    openFailureSaid() = false;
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
    writeToStandardOutput(line);

    const QString &path = logFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        // This line is lost for the file; the next one tries again. The
        // reason is said once, on standard output (for example an installed
        // program whose folder the user may not write).
        if (!openFailureSaid()) {
            openFailureSaid() = true;
            writeToStandardOutput(formatLine(QStringLiteral("log file cannot be opened: %1 (%2)")
                                                 .arg(path, file.errorString())));
        }
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << line;
    stream.flush();
    file.close();
}
