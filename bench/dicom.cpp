// DICOM benchmark, ours against DCMTK's command line tools in one run:
//  1. converting and sending 100 JPEG photos: ZDicom::storeImages against
//     img2dcm (one call per photo) + one storescu call, both to the same
//     storescp on loopback; prints the wall times and their ratio;
//  2. sending MP4 videos of about 300 MB and 2 GB (storeVideo = convertVideo +
//     C-STORE), each in a child process, against storescu sending the same
//     converted object: the peak memory of both, ours also above an idle
//     child of the same program, and the wall times. Ours and storescu run
//     alternately, several rounds; the best time and the highest peak count.
//
// Every compared figure ends in one "compare:" line that scripts/bench
// collects.
//
// usage: dicom [--photos N] [--video-mb M[,M...]] [--rounds R]
//   --photos 0 leaves the photos out, --video-mb 0 the videos.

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

// Binds to port 0, left so by the zeroed address, which makes the kernel pick an unused loopback
// port; getsockname then reads back its number. The socket is closed before returning, so the
// number is not reserved: storescp binds it itself later. Returns 0 when bind or getsockname
// fails.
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

// Polls by connecting, up to 200 tries with a pause of 50 ms after each failed one, so it gives up
// after about 10 seconds. Each try takes a new socket, since one whose connect failed cannot be
// relied on for another attempt. The successful probe is closed at once, without any DICOM
// exchange.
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

// Returns the tool's exit code, or -1 when it could not start or crashed, so callers need only
// test for 0. Standard output is dropped to keep the figures readable, while the tool's errors
// still reach the terminal. The wait has no time limit.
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

// Holds the result of one run, and in benchVideo also the running best time and highest peak over
// the rounds. The exit code counts as failed until a run sets it.
struct ChildRun
{
    double peakMiB = 0; // peak resident memory
    double seconds = 0; // wall time
    int exitCode = -1;
};

// Runs a child process to its end: its peak resident memory and wall time.
ChildRun runChild(const QString &program, const QStringList &args)
{
    ChildRun result;
    QElapsedTimer timer;
    timer.start();
    // A plain fork rather than QProcess, because wait4 below reports the resource usage of exactly
    // this child. RUSAGE_CHILDREN would give the highest peak among all children waited for so
    // far, mixing ours with storescu.
    const pid_t pid = fork();
    if (pid == 0) {
        QList<QByteArray> bytes;
        bytes << QFile::encodeName(program);
        for (const QString &a : args)
            bytes << a.toLocal8Bit();
        // The pointers lead into the byte arrays above, which therefore have to stay alive and
        // unchanged until execvp has taken over.
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        // execvp finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        // A bare name such as storescu is looked up in PATH; a path with a slash, as for this
        // program itself, is used as it stands.
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and the stdio buffers
        // inherited from the parent, which would otherwise print pending output a second time. The
        // parent sees 127 as an ordinary nonzero exit code.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.seconds = timer.nsecsElapsed() / 1e9;
    // A child ended by a signal has no exit code and is reported as -1, which the callers treat as
    // a failure.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so 65536 becomes 64 MiB.
    result.peakMiB = usage.ru_maxrss / 1024.0;
    return result;
}

// Keeps the first three fields, the averages over 1, 5 and 15 minutes: "0.52 0.58 0.59 1/467 1234"
// gives "0.52 0.58 0.59". They are printed with each round so that a figure taken on a busy
// machine can be recognised.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

// One summary line per compared figure, in the form scripts/bench collects.
void compare(const QString &what, double ours, double reference, const char *unit)
{
    // A ratio below 1 means ours needed less: 3 s against 4 s prints 0.75. A reference of zero
    // prints 0.00 instead of dividing by it.
    printf("compare: %s | ours %.2f %s | reference %.2f %s | ratio %.2f\n", qPrintable(what), ours,
           unit, reference, unit, reference > 0 ? ours / reference : 0.0);
}

// For figures held against a fixed limit instead of a measured reference, hence no ratio.
void compareTarget(const QString &what, double ours, double target, const char *unit)
{
    printf("compare: %s | ours %.2f %s | target %.2f %s\n", qPrintable(what), ours, unit, target,
           unit);
}

// The picture depends on the index alone, so each run of the benchmark works on the same photos.
// The index shifts the gradient's hues and the position of the rectangles; index 10, for example,
// starts at hue 370 % 360 = 10.
void makePhoto(const QString &path, int index)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((index * 91) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    // The remainders keep the rectangles inside the picture: the left edge is at most 1799 and the
    // width 120, the top at most 999 and the height 80, within 1920x1080.
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + index * 13) % 1800, (i * 53) % 1000, 120, 80,
                         QColor::fromHsv((i * 29) % 360, 255, 255));
    // Painting has to be finished before the image is saved.
    painter.end();
    image.save(path, "jpg", 90);
}

// The titles match the command lines used elsewhere: storescp is started as PACS, and storescu
// calls PACS as ORVEX, so both senders present themselves alike.
PacsEndpoint loopback(quint16 port)
{
    PacsEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = port;
    endpoint.aet = QStringLiteral("PACS");
    endpoint.ourae = QStringLiteral("ORVEX");
    return endpoint;
}

// Used by the parent for the reference object and by the video child for its own, so both videos
// carry the same patient data.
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
    // The result crosses the process boundary as the exit code, which benchVideo reads from
    // ChildRun.
    return ZDicom::sendVideo(loopback(port), file, patient()).ok ? 0 : 1;
}

// An MP4 of about megabytes MB: clip repeated, copied without coding.
bool loopVideo(const QString &clip, qint64 clipBytes, int megabytes, const QString &target)
{
    // Rounds to the nearest whole number of clips, at least one. With a clip of 66 MB, 300 MB
    // gives 4.55 + 0.5, cut to 5 clips or about 330 MB.
    const qint64 loops = qMax<qint64>(1, qint64(megabytes * 1e6 / double(clipBytes) + 0.5));
    // -stream_loop counts the repetitions after the first pass, hence loops - 1: five clips need
    // the value 4.
    return runTool(QStringLiteral("ffmpeg"),
                   {"-nostdin", "-loglevel", "error", "-y", "-stream_loop",
                    QString::number(loops - 1), "-i", clip, "-c", "copy", target}) == 0;
}

// The video part for one size: false when a send failed.
bool benchVideo(const QDir &dir, const QString &clip, int megabytes, int rounds, quint16 port)
{
    const QString video = dir.filePath(QStringLiteral("B-1_video.mp4"));
    const QString object = dir.filePath(QStringLiteral("video.dcm"));
    if (!loopVideo(clip, QFileInfo(clip).size(), megabytes, video)) {
        fprintf(stderr, "ffmpeg could not make the video\n");
        return false;
    }
    // The size really reached, which can differ from the one asked for, goes into the printed
    // labels.
    const double videoMB = QFileInfo(video).size() / 1e6;
    // Converted once and outside the timing. storescu only sends this finished object, whereas the
    // child converts and sends in each round.
    bool ok = ZDicom::convertVideo(video, object, patient()).ok;
    if (!ok)
        fprintf(stderr, "convertVideo failed for the reference object\n");
    const QString self = QCoreApplication::applicationFilePath();
    const QString storescu = QStringLiteral("storescu");
    const QStringList storescuArgs{
        QStringLiteral("-R"),        QStringLiteral("-xn"),  QStringLiteral("-aet"),
        QStringLiteral("ORVEX"),     QStringLiteral("-aec"), QStringLiteral("PACS"),
        QStringLiteral("127.0.0.1"), QString::number(port),  object};
    ChildRun idle;
    ChildRun ours;
    ChildRun reference;
    // Start value for the minimum below, replaced by the first round's time. The peaks start at 0
    // because they are collected as a maximum.
    ours.seconds = reference.seconds = 1e30;
    // Stops after the first failed round, and runs none at all when the reference object could not
    // be made.
    for (int round = 0; ok && round < rounds; ++round) {
        // The idle child is measured anew in each round, next to the two senders, so the baseline
        // is taken under the same conditions.
        const ChildRun i = runChild(self, {QStringLiteral("--idle")});
        const ChildRun o =
            runChild(self, {QStringLiteral("--video-child"), video, QString::number(port)});
        const ChildRun r = runChild(storescu, storescuArgs);
        printf("video: %.0f MB round %d: ours %.2f s %.0f MiB (idle %.0f MiB), storescu %.2f s "
               "%.0f MiB, load %s%s\n",
               videoMB, round + 1, o.seconds, o.peakMiB, i.peakMiB, r.seconds, r.peakMiB,
               qPrintable(loadAverage()), o.exitCode == 0 && r.exitCode == 0 ? "" : " (FAILED)");
        // Shows each round as it ends, even when the output goes to a pipe and is buffered in
        // blocks.
        fflush(stdout);
        ok = o.exitCode == 0 && r.exitCode == 0;
        idle.peakMiB = qMax(idle.peakMiB, i.peakMiB);
        ours.peakMiB = qMax(ours.peakMiB, o.peakMiB);
        reference.peakMiB = qMax(reference.peakMiB, r.peakMiB);
        ours.seconds = qMin(ours.seconds, o.seconds);
        reference.seconds = qMin(reference.seconds, r.seconds);
        // The peer keeps what it received; the next round needs the room.
        const QDir received(dir.filePath(QStringLiteral("received")));
        // Each round leaves two objects, ours and storescu's, so a 2 GB video takes about 4 GB
        // until they are removed here.
        for (const QString &name : received.entryList(QDir::Files))
            QFile::remove(received.filePath(name));
    }
    // Done before the result is looked at, so that a failed size also frees its space; the next
    // size uses the same two file names.
    QFile::remove(video);
    QFile::remove(object);
    if (!ok)
        return false;
    const QString what = QStringLiteral("video %1 MB").arg(videoMB, 0, 'f', 0);
    // The highest peak of ours minus the highest idle peak: 90 MiB against 40 MiB would print 50.
    // This takes out what the program and its libraries occupy before any work.
    compareTarget(what + QStringLiteral(" storeVideo peak memory above the idle process"),
                  ours.peakMiB - idle.peakMiB, 64, "MiB");
    compare(what + QStringLiteral(" peak memory, storeVideo vs storescu"), ours.peakMiB,
            reference.peakMiB, "MiB");
    compare(what + QStringLiteral(" time, storeVideo (convert + send) vs storescu"), ours.seconds,
            reference.seconds, "s");
    fflush(stdout);
    return true;
}

// The engine's diagnostics would drown the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings and worse still reach the error output, so a failed send can be explained.
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    // Installed before the application object so that messages from its construction are filtered
    // too, in the child modes as well.
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child modes are settled before any option is read or any folder or peer is created, so
    // the child's memory and time hold little besides the sending itself.
    if (args.size() == 4 && args.at(1) == QLatin1String("--video-child"))
        return videoChild(args.at(2), quint16(args.at(3).toUInt()));
    // The same program doing nothing: what the video child needs before it
    // starts working.
    if (args.size() == 2 && args.at(1) == QLatin1String("--idle"))
        return 0;

    int photos = 100;
    QList<int> videoSizes{300, 2000};
    int rounds = 2;
    // Runs only while a value can follow, so an option given last without one is ignored, as are
    // unknown arguments.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--photos")) {
            // Text that is not a number becomes 0 and leaves the photos out.
            photos = args.at(i + 1).toInt();
        } else if (args.at(i) == QLatin1String("--video-mb")) {
            videoSizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(','))) {
                // Entries that are zero or not numbers are dropped: "300,x,2000" gives 300 and
                // 2000, and "0" leaves the list empty, which also skips making the clip.
                if (size.toInt() > 0)
                    videoSizes << size.toInt();
            }
        } else if (args.at(i) == QLatin1String("--rounds")) {
            // At least one round is needed, or the best times would keep their huge start value.
            rounds = qMax(1, args.at(i + 1).toInt());
        }
    }

    // Deleted with its contents when main returns. It is declared before the storescp process, so
    // on an early return that process is destroyed, and thereby killed, first.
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
    // A started process need not have opened its port yet, so the first send waits until a
    // connection succeeds.
    if (!storescp.waitForStarted() || !listening(port)) {
        fprintf(stderr, "storescp did not start\n");
        return 1;
    }
    // Asks the peer to end and kills it only if it is still there after 10 seconds; the last wait
    // collects the killed process.
    auto stopPeer = [&storescp]() {
        storescp.terminate();
        if (!storescp.waitForFinished(10000)) {
            storescp.kill();
            storescp.waitForFinished();
        }
    };

    // Both flags decide the exit code. A failed video size is booked under ours, even if storescu
    // was the one that failed.
    bool ours = true;
    bool reference = true;
    if (photos > 0) {
        // The photos: ours against img2dcm plus storescu.
        QStringList files;
        for (int i = 0; i < photos; ++i) {
            const QString path =
                dir.filePath(QStringLiteral("photos/B-1_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            // The photos are made before the timer starts, so drawing and encoding them counts for
            // neither side. The number is padded to four digits, as in B-1_0007.jpg.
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
        ours = ZDicom::storeImages(loopback(port), files, patient()).ok;
        const double oursSeconds = timer.nsecsElapsed() / 1e9;

        // The reference time covers all img2dcm calls, including the start of a process per photo,
        // and the single storescu call after them.
        timer.restart();
        QStringList converted;
        for (const QString &f : files) {
            const QString out = dir.filePath(QStringLiteral("ref/") + QFileInfo(f).baseName() +
                                             QStringLiteral(".dcm"));
            // A failed conversion marks the reference as failed but does not end the loop; the
            // time is still printed, with a note.
            if (runTool(QStringLiteral("img2dcm"), {f, out}) != 0)
                reference = false;
            converted << out;
        }
        // -xy makes storescu propose JPEG baseline, so the photos travel compressed as img2dcm
        // left them.
        QStringList storescuArgs{QStringLiteral("-xy"),   QStringLiteral("-aet"),
                                 QStringLiteral("ORVEX"), QStringLiteral("-aec"),
                                 QStringLiteral("PACS"),  QStringLiteral("127.0.0.1"),
                                 QString::number(port)};
        storescuArgs << converted;
        if (runTool(QStringLiteral("storescu"), storescuArgs) != 0)
            reference = false;
        const double referenceSeconds = timer.nsecsElapsed() / 1e9;

        printf("photos: ours (storeImages, JPEG decompressed to Explicit VR Little Endian): %.2f "
               "s%s\n",
               oursSeconds, ours ? "" : " (FAILED)");
        printf("photos: reference (img2dcm per photo + one storescu, JPEG kept): %.2f s%s\n",
               referenceSeconds, reference ? "" : " (FAILED)");
        printf("photos: ratio ours/reference = %.2f\n", oursSeconds / referenceSeconds);
        compare(QStringLiteral("%1 photos convert and send time, storeImages vs img2dcm + storescu")
                    .arg(photos),
                oursSeconds, referenceSeconds, "s");
        fflush(stdout);
    }

    // The videos: H.264 of random pictures does not compress, so one second of
    // lossless 1280x720 noise (about 66 MB) repeated makes any size quickly.
    if (!videoSizes.isEmpty()) {
        const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
        // /dev/urandom never ends, so -frames:v 30 is what stops ffmpeg; at 30 frames per second
        // it makes the one second. -qp 0 selects lossless coding, which keeps the noise from being
        // smoothed away.
        if (runTool(QStringLiteral("ffmpeg"),
                    {"-nostdin", "-loglevel",    "error",     "-y",       "-f",   "rawvideo",
                     "-pix_fmt", "yuv420p",      "-s",        "1280x720", "-r",   "30",
                     "-i",       "/dev/urandom", "-frames:v", "30",       "-c:v", "libx264",
                     "-preset",  "ultrafast",    "-qp",       "0",        clip}) != 0) {
            fprintf(stderr, "ffmpeg could not make the video clip\n");
            stopPeer();
            return 1;
        }
        // A size that fails does not keep the following ones from being measured.
        for (int megabytes : qAsConst(videoSizes)) {
            if (!benchVideo(dir, clip, megabytes, rounds, port))
                ours = false;
        }
    }
    // The peer writes into the temporary folder, so it is stopped before that folder is deleted on
    // return.
    stopPeer();
    return ours && reference ? 0 : 1;
}
