// Capture benchmark: the camera capture decodes and converts 1080p30 MJPEG
// from the simulated endoscope; the reference is FFmpeg's command line doing
// the same decode of the same picture:
//   ffmpeg -f lavfi -i <graph> -c:v mjpeg -q:v 5 -f mjpeg - |
//   ffmpeg -f mjpeg -i - -pix_fmt yuv420p -f null -
// Both report processor seconds per second of video.
//
// Usage: capture [seconds]   (20 by default)

#include "capture/backend/simmjpegsource.h"
#include "capture/backend/simulateddevices.h"
#include "capture/videocapture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

namespace {
// User plus system time of all threads, for this process or for its children, depending on who.
// Children count only once they have ended and been waited for.
double cpuSeconds(int who)
{
    rusage usage = {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wraps text as one single-quoted shell word. A quote inside closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void quietLog(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(&quietLog);
    av_log_set_level(AV_LOG_ERROR);
    // Text that is not a number reads as 0 and is raised to the minimum of 2.
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 20;
    const int fps = 30;

    // Set before the camera is opened and before its picture is described for the reference, so
    // both sides work from the same settings.
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_MJPEG", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
    qputenv("ORVEX_SIMULATE_FPS", QByteArray::number(fps));
    qunsetenv("ORVEX_SIMULATE_STOP_AFTER");

    // Checked first, so that a missing program is reported at once and not after the whole capture
    // run.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::fprintf(stderr, "capture: ffmpeg is not installed\n");
        return 1;
    }

    // Ours.
    std::atomic<int> frames{0};
    VideoCapture capture;
    // The direct connection counts in whichever thread emits the signal, hence the atomic counter.
    // A queued one would deliver nothing, as this thread sleeps and runs no event loop.
    QObject::connect(
        &capture, &VideoCapture::newFrame, &capture, [&frames](AVFrame **) { ++frames; },
        Qt::DirectConnection);
    if (!capture.open(QString::fromLatin1(SimulatedDevices::cameraAltName))) {
        std::fprintf(stderr, "capture: the simulated camera did not open\n");
        return 1;
    }
    QThread::msleep(1000); // past the frames read while the stream was probed
    // Baselines: the figures below are differences against these, which keeps start-up and probing
    // out of the result.
    const int framesBefore = frames;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double sourceBefore = SimMjpegSource::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(ulong(seconds) * 1000);
    // Measured rather than taken from the request, since a sleep may last longer than asked.
    const double wall = double(clock.elapsed()) / 1000.0;
    const int ourFrames = frames - framesBefore;
    const double ourTotal = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double ourSource = SimMjpegSource::cpuSeconds() - sourceBefore;
    // Closed before the reference starts, so the two do not compete for the processor.
    capture.close();
    // The simulated camera does its work inside this process, so its share is taken off to leave
    // decoding and converting.
    const double ourDecode = ourTotal - ourSource;
    // Video time comes from the frames that arrived, 600 frames being 20 s, so a lost frame does
    // not make the cost per second look lower.
    const double ourVideo = double(ourFrames) / fps;

    // The reference: the same picture, encoded by one ffmpeg and decoded by another.
    SimulatedDevices::Camera camera = SimulatedDevices::camera();
    const QString graph =
        QString::fromLatin1(SimulatedDevices::cameraGraph(camera, "yuvj420p", true));
    const int refFrames = seconds * fps;
    // The braces put only the decoding ffmpeg under "time"; the encoder feeding the pipe stays
    // outside. TIMEFORMAT makes the shell print just user and system seconds, with three decimals.
    // Both are bash features, so plain sh would not do.
    const QString script =
        QStringLiteral("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i %1 -frames:v %2 "
                       "-c:v mjpeg -q:v 5 -f mjpeg - | ")
            .arg(shellQuote(graph))
            .arg(refFrames) +
        QStringLiteral("{ TIMEFORMAT='%3U %3S'; time ffmpeg -nostdin -hide_banner -loglevel "
                       "error -f mjpeg -framerate ") +
        QString::number(fps) + QStringLiteral(" -i - -pix_fmt yuv420p -f null - ; }");
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess reference;
    reference.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    // The exit code is that of the pipe's last part, the decoder. Waiting also makes the
    // children's processor time available to the reading below.
    if (!reference.waitForFinished((seconds + 60) * 1000) || reference.exitCode() != 0) {
        std::fprintf(stderr, "capture: the ffmpeg reference failed: %s\n",
                     reference.readAllStandardError().constData());
        return 1;
    }
    const double refTotal = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    // The timing is the last line of the error output, after any messages from ffmpeg: "1.200
    // 0.050" adds up to 1.25 s. Anything but two fields gives -1, which shows as a negative cost.
    const QList<QByteArray> times =
        reference.readAllStandardError().trimmed().split('\n').last().split(' ');
    const double refDecode =
        times.size() == 2 ? times.at(0).toDouble() + times.at(1).toDouble() : -1;
    const double refVideo = double(refFrames) / fps;

    std::printf(
        "capture: 1080p30 MJPEG from the simulated camera, decoded and converted to YUV 4:2:0\n");
    std::printf("  ours      %d frames in %.1f s: %.3f CPU s per video s for decode+convert "
                "(camera %.3f, process %.3f)\n",
                ourFrames, wall, ourDecode / ourVideo, ourSource / ourVideo, ourTotal / ourVideo);
    std::printf("  ffmpeg    %d frames: %.3f CPU s per video s for the decode "
                "(encoder + decoder %.3f)\n",
                refFrames, refDecode / refVideo, refTotal / refVideo);
    // A ratio below 1 means less processor time than ffmpeg. The first sets decode and convert
    // against the timed decoder, the second this whole process against everything the shell ran,
    // encoder included.
    std::printf("  ratio ours/ffmpeg: decode %.2f, camera+decode %.2f\n",
                (ourDecode / ourVideo) / (refDecode / refVideo),
                (ourTotal / ourVideo) / (refTotal / refVideo));
    std::printf("compare: MJPEG decode+convert, 1080p30 | ours %.3f CPU-s/s | reference %.3f "
                "CPU-s/s | ratio %.2f\n",
                ourDecode / ourVideo, refDecode / refVideo,
                (ourDecode / ourVideo) / (refDecode / refVideo));
    std::printf("compare: camera+decode, 1080p30 | ours %.3f CPU-s/s | reference %.3f CPU-s/s | "
                "ratio %.2f\n",
                ourTotal / ourVideo, refTotal / refVideo,
                (ourTotal / ourVideo) / (refTotal / refVideo));
    return 0;
}
