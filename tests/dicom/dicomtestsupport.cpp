#include "tests/dicom/dicomtestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DicomTest {

quint16 freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    quint16 port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

static bool canConnect(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

bool waitForPort(quint16 port, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (canConnect(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

Peer::~Peer()
{
    stop();
}

bool Peer::start(const QString &program, const QStringList &args, quint16 port)
{
    stop();
    log_.clear();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(program, args);
    if (!process_->waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (process_->state() != QProcess::Running)
            return false;
        if (canConnect(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void Peer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    log_ += QString::fromLocal8Bit(process_->readAll());
    process_.reset();
}

QString Peer::output()
{
    if (process_)
        log_ += QString::fromLocal8Bit(process_->readAll());
    return log_;
}

QString run(const QString &program, const QStringList &args, int *exitCode, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()) +
           QString::fromUtf8(process.readAllStandardError());
}

QString dcmdump(const QString &file)
{
    return run(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"), file});
}

QString dumpValue(const QString &file, const QString &tag)
{
    const QString out = run(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"),
                                                        QStringLiteral("+P"), tag, file});
    // "(gggg,eeee) VR value  # length, vm Name": the value is bracketed text,
    // a number, or "(no value available)".
    const QRegularExpression line(QStringLiteral("^\\([0-9a-fA-F,]+\\) \\w\\w (.*?) +# "),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(out);
    if (!m.hasMatch())
        return QString();
    QString value = m.captured(1);
    if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')))
        return value.mid(1, value.size() - 2);
    if (value.startsWith(QLatin1String("(no value")))
        return QString();
    return value;
}

QStringList dciodvfyErrors(const QString &file, QStringList *warnings)
{
    const QString out = run(QStringLiteral("dciodvfy"), {file});
    QStringList errors;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors << line;
        else if (warnings && line.startsWith(QLatin1String("Warning")))
            *warnings << line;
    }
    return errors;
}

bool makeVideo(const QString &path, double seconds, const QString &size)
{
    int code = -1;
    run(QStringLiteral("ffmpeg"),
        {"-nostdin",   "-loglevel",
         "error",      "-y",
         "-f",         "lavfi",
         "-i",         QStringLiteral("testsrc2=size=%1:rate=30").arg(size),
         "-f",         "lavfi",
         "-i",         "sine=frequency=440:sample_rate=48000",
         "-t",         QString::number(seconds),
         "-c:v",       "libx264",
         "-profile:v", "high",
         "-preset",    "ultrafast",
         "-pix_fmt",   "yuv420p",
         "-c:a",       "aac",
         "-b:a",       "64k",
         "-shortest",  path},
        &code);
    return code == 0 && QFileInfo(path).size() > 0;
}

bool makeImage(const QString &path)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.fillRect(40, 40, 120, 80, Qt::yellow);
    painter.fillRect(180, 120, 100, 90, Qt::red);
    painter.end();
    return image.save(path, nullptr, 90);
}

QString testBinDir()
{
    return QCoreApplication::applicationDirPath();
}

namespace {
QMutex logMutex;
QStringList *logLines = nullptr;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&logMutex);
    if (logLines)
        logLines->append(message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    logLines = new QStringList;
    previous_ = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&logMutex);
    delete logLines;
    logLines = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logLines ? *logLines : QStringList();
}

bool LogCapture::contains(const QString &line) const
{
    return lines().contains(line);
}

} // namespace DicomTest
