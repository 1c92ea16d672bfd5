// DICOM benchmark, ours against DCMTK's command line tools in one run:
//  1. converting and sending 100 JPEG photos: ZDicom::storeImages against
//     img2dcm (one call per photo) + one storescu call, both to the same
//     storescp on loopback; prints the wall times and their ratio;
//  2. the peak memory of sending a 300 MB MP4 (storeVideo = convertVideo +
//     C-STORE), measured in a child process, next to storescu sending the
//     converted object.
//
// usage: dicom [--photos N] [--video-mb M]

#include "dicom/dicomstudy.h"
#include "dicom/zdicom.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

quint16 freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool listening(quint16 port)
{
    for (int i = 0; i < 200; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
            return true;
        QThread::msleep(50);
    }
    return false;
}

int runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Peak resident memory in MiB of a child process run to its end.
double childPeakMiB(const QString &program, const QStringList &args, int *exitCode)
{
    const pid_t pid = fork();
    if (pid == 0) {
        QList<QByteArray> bytes;
        bytes << QFile::encodeName(program);
        for (const QString &a : args)
            bytes << a.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss / 1024.0;
}

void makePhoto(const QString &path, int index)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((index * 91) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + index * 13) % 1800, (i * 53) % 1000, 120, 80,
                         QColor::fromHsv((i * 29) % 360, 255, 255));
    painter.end();
    image.save(path, "jpg", 90);
}

PacsEndpoint loopback(quint16 port)
{
    PacsEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = port;
    endpoint.aet = QStringLiteral("PACS");
    endpoint.ourae = QStringLiteral("ORVEX");
    return endpoint;
}

DicomAttributes patient()
{
    DicomPatient bench;
    bench.idNumber = QStringLiteral("BENCH-1");
    bench.lastName = QStringLiteral("Patient");
    bench.firstName = QStringLiteral("Bench");
    bench.sex = QStringLiteral("M");
    bench.birthDate = QStringLiteral("1980-01-01");
    bench.age = QStringLiteral("46");
    return DicomStudy::patientAttributes(bench);
}

// The child side of the memory measurement.
int videoChild(const QString &file, quint16 port)
{
    return ZDicom::storeVideo(loopback(port), file, patient()) ? 0 : 1;
}

// The engine's diagnostics would drown the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--video-child"))
        return videoChild(args.at(2), quint16(args.at(3).toUInt()));

    int photos = 100;
    int videoMb = 300;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--photos"))
            photos = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--video-mb"))
            videoMb = args.at(i + 1).toInt();
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/orvex-bench-dicom-XXXXXX"));
    if (!work.isValid())
        return 1;
    const QDir dir(work.path());
    dir.mkpath(QStringLiteral("photos"));
    dir.mkpath(QStringLiteral("ref"));
    dir.mkpath(QStringLiteral("received"));

    const quint16 port = freePort();
    QProcess storescp;
    storescp.setProcessChannelMode(QProcess::MergedChannels);
    storescp.setStandardOutputFile(QProcess::nullDevice());
    storescp.start(QStringLiteral("storescp"),
                   {QStringLiteral("+xa"), QStringLiteral("-aet"), QStringLiteral("PACS"),
                    QStringLiteral("-od"), dir.filePath(QStringLiteral("received")),
                    QString::number(port)});
    if (!storescp.waitForStarted() || !listening(port)) {
        fprintf(stderr, "storescp did not start\n");
        return 1;
    }
    auto stopPeer = [&storescp]() {
        storescp.terminate();
        if (!storescp.waitForFinished(10000)) {
            storescp.kill();
            storescp.waitForFinished();
        }
    };

    // The photos: ours against img2dcm plus storescu.
    QStringList files;
    for (int i = 0; i < photos; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("photos/B-1_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        makePhoto(path, i);
        files << path;
    }
    printf("photos: %d JPEG files of 1920x1080, %.1f MB in all\n", photos, [&files]() {
        qint64 total = 0;
        for (const QString &f : files)
            total += QFileInfo(f).size();
        return total / 1e6;
    }());

    QElapsedTimer timer;
    timer.start();
    const bool ours = ZDicom::storeImages(loopback(port), files, patient());
    const double oursSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    QStringList converted;
    bool reference = true;
    for (const QString &f : files) {
        const QString out =
            dir.filePath(QStringLiteral("ref/") + QFileInfo(f).baseName() + QStringLiteral(".dcm"));
        if (runTool(QStringLiteral("img2dcm"), {f, out}) != 0)
            reference = false;
        converted << out;
    }
    QStringList storescuArgs{QStringLiteral("-xy"),   QStringLiteral("-aet"),
                             QStringLiteral("ORVEX"), QStringLiteral("-aec"),
                             QStringLiteral("PACS"),  QStringLiteral("127.0.0.1"),
                             QString::number(port)};
    storescuArgs << converted;
    if (runTool(QStringLiteral("storescu"), storescuArgs) != 0)
        reference = false;
    const double referenceSeconds = timer.nsecsElapsed() / 1e9;

    printf("photos: ours (storeImages, JPEG decompressed to Explicit VR Little Endian): %.2f s%s\n",
           oursSeconds, ours ? "" : " (FAILED)");
    printf("photos: reference (img2dcm per photo + one storescu, JPEG kept): %.2f s%s\n",
           referenceSeconds, reference ? "" : " (FAILED)");
    printf("photos: ratio ours/reference = %.2f\n", oursSeconds / referenceSeconds);
    fflush(stdout);

    // The video's peak memory. A video of about videoMb MB: H.264 of random pictures does not
    // compress.
    const QString video = dir.filePath(QStringLiteral("B-1_video.mp4"));
    // Lossless H.264 of noise takes about 2.2 MB per 1280x720 picture.
    const int frames = int(videoMb * 1e6 / 2.2e6) + 1;
    if (runTool(QStringLiteral("ffmpeg"), {"-nostdin",  "-loglevel",
                                           "error",     "-y",
                                           "-f",        "rawvideo",
                                           "-pix_fmt",  "yuv420p",
                                           "-s",        "1280x720",
                                           "-r",        "30",
                                           "-i",        "/dev/urandom",
                                           "-frames:v", QString::number(frames),
                                           "-c:v",      "libx264",
                                           "-preset",   "ultrafast",
                                           "-qp",       "0",
                                           video}) != 0) {
        fprintf(stderr, "ffmpeg could not make the video\n");
        stopPeer();
        return 1;
    }
    const double videoMB = QFileInfo(video).size() / 1e6;
    int code = -1;
    const double oursPeak =
        childPeakMiB(app.applicationFilePath(),
                     {QStringLiteral("--video-child"), video, QString::number(port)}, &code);
    printf("video: %.1f MB MP4: peak memory of storeVideo (convertVideo + C-STORE): %.0f MiB%s\n",
           videoMB, oursPeak, code == 0 ? "" : " (FAILED)");

    const QString object = dir.filePath(QStringLiteral("video.dcm"));
    if (ZDicom::convertVideo(video, object, patient())) {
        QFile::remove(video);
        const double refPeak =
            childPeakMiB(QStringLiteral("storescu"),
                         {QStringLiteral("-R"), QStringLiteral("-xn"), QStringLiteral("-aet"),
                          QStringLiteral("ORVEX"), QStringLiteral("-aec"), QStringLiteral("PACS"),
                          QStringLiteral("127.0.0.1"), QString::number(port), object},
                         &code);
        printf("video: reference storescu sending the converted object: %.0f MiB%s\n", refPeak,
               code == 0 ? "" : " (FAILED)");
        printf("video: ratio ours/reference = %.2f\n", oursPeak / refPeak);
    }
    stopPeer();
    return ours && reference ? 0 : 1;
}
