// Records the simulated 1080p30 camera and microphone with the recorder and,
// in the same run, lets the ffmpeg command line encode the same sources with
// the same encoder settings to MP4. Prints the frames we dropped, the CPU
// seconds per second of video of both and their ratio, and peak memory.
//
//   bench/record [seconds]      (default 60)

#include "core/settings.h"
#include "capture/backend/simulateddevices.h"
#include "recording/avmuxer.h"
#include "recording/avrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> droppedFrames{0};

// Our per-frame log lines are counted, not printed: the reference prints none.
void countingHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("buf full, video frame dropped")))
        ++droppedFrames;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Bytes this process has handed to write() so far (/proc/self/io "wchar").
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

long peakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

double videoSeconds(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration",
                            "-of", "json", path});
    probe.waitForFinished(60000);
    const QJsonObject json = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    return json.value("streams").toArray().at(0).toObject().value("duration").toString().toDouble();
}
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
    qputenv("ORVEX_SIMULATE_FPS", "30");
    avdevice_register_all();
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 60;
    Settings::write("lastAudioDevice", QString::fromLatin1(SimulatedDevices::microphoneAltName));

    // Ours.
    qInstallMessageHandler(countingHandler);
    const QString ours = home.filePath("ours.mp4");
    double ourCpu = 0;
    qint64 finishMs = 0;
    qint64 writtenBefore = 0;
    qint64 writtenAfter = 0;
    {
        AVRecorder recorder;
        if (recorder.open(QString::fromLatin1(SimulatedDevices::cameraAltName)) != 0) {
            fprintf(stderr, "record: the simulated camera did not open\n");
            return 1;
        }
        QEventLoop loop;
        QElapsedTimer finishing;
        QObject::connect(&recorder, &AVRecorder::saved, &loop, [&](bool isImage, const QString &) {
            if (!isImage) {
                finishMs = finishing.elapsed();
                loop.quit();
            }
        });
        const double before = cpuSeconds(RUSAGE_SELF);
        writtenBefore = bytesWritten();
        if (recorder.startRecord(ours) != 0) {
            fprintf(stderr, "record: recording did not start with sound\n");
            return 1;
        }
        QTimer::singleShot(seconds * 1000, [&] {
            finishing.start();
            recorder.stopRecord();
        });
        loop.exec();
        ourCpu = cpuSeconds(RUSAGE_SELF) - before;
        writtenAfter = bytesWritten();
    }
    qInstallMessageHandler(nullptr);
    const long ourPeak = peakKiB(RUSAGE_SELF);

    // The reference: the same sources and encoder settings through ffmpeg,
    // once as we encode (High profile) and once with "ultrafast" alone
    // (Baseline), to show what the High profile costs.
    SimulatedDevices::Camera camera = SimulatedDevices::camera();
    const QString graph = QString::fromLatin1(SimulatedDevices::cameraGraph(camera, SimulatedDevices::rawPixelFormat, true));
    auto runFfmpeg = [&](const QString &output, bool highProfile, double *cpu, long *peak) {
        QStringList arguments{"-v", "error", "-nostdin", "-f", "lavfi", "-i", graph, "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000:samples_per_frame=960,"
                              "aformat=sample_fmts=s16:channel_layouts=stereo,arealtime",
                              "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264",
                              "-preset", "ultrafast", "-tune", "zerolatency"};
        if (highProfile)
            arguments << "-x264-params" << "8x8dct=1" << "-profile:v" << "high" << "-level"
                      << AVMuxer::levelFor(camera.width, camera.height, camera.fps);
        arguments << "-bf" << "2" << "-g" << "30" << "-b:v"
                  << QString::number(qint64(camera.width) * camera.height * 4) << "-c:a" << "aac"
                  << "-b:a" << "128000" << "-ar" << QString::number(AVMuxer::SoundRate) << "-y"
                  << output;
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start("ffmpeg", arguments);
        ffmpeg.waitForFinished(-1);
        *cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
        *peak = peakKiB(RUSAGE_CHILDREN);
    };
    const QString reference = home.filePath("ffmpeg.mp4");
    double referenceCpu = 0;
    long referencePeak = 0;
    runFfmpeg(reference, true, &referenceCpu, &referencePeak);
    const QString baseline = home.filePath("ffmpeg-baseline.mp4");
    double baselineCpu = 0;
    long baselinePeak = 0;
    runFfmpeg(baseline, false, &baselineCpu, &baselinePeak);

    const double ourVideo = videoSeconds(ours);
    const double referenceVideo = videoSeconds(reference);
    const double ourRate = ourVideo > 0 ? ourCpu / ourVideo : 0;
    const double referenceRate = referenceVideo > 0 ? referenceCpu / referenceVideo : 0;
    printf("record: %d s of %dx%d at %d fps with sound\n", seconds, camera.width, camera.height, camera.fps);
    printf("  frames dropped by us (\"buf full, video frame dropped\"): %d (target 0)\n", droppedFrames.load());
    printf("  ours:   %.1f s of video, %.2f CPU s, %.3f CPU s per s of video, peak %ld MiB\n", ourVideo,
           ourCpu, ourRate, ourPeak / 1024);
    printf("  ffmpeg: %.1f s of video, %.2f CPU s, %.3f CPU s per s of video, peak %ld MiB\n", referenceVideo,
           referenceCpu, referenceRate, referencePeak / 1024);
    printf("  ratio ours/ffmpeg: %.2f (target <= 1.20)\n", referenceRate > 0 ? ourRate / referenceRate : 0.0);
    // Finishing a segment (stop until saved) grows with its length: the
    // rewrite as a regular MP4 copies the whole file.
    const double ourBytes = double(QFileInfo(ours).size());
    printf("  finishing: %lld ms for %.1f s of video, about %.1f s for a 30-minute segment\n",
           finishMs, ourVideo, ourVideo > 0 ? finishMs / 1000.0 * 1800.0 / ourVideo : 0.0);
    printf("  disk bytes written per byte of video: %.2f\n",
           ourBytes > 0 && writtenBefore >= 0 ? (writtenAfter - writtenBefore) / ourBytes : 0.0);
    const double baselineVideo = videoSeconds(baseline);
    const double baselineRate = baselineVideo > 0 ? baselineCpu / baselineVideo : 0;
    printf("  High profile cost: ffmpeg without the 8x8 transform (ultrafast alone) %.3f CPU s per s of video; ratio %.2f\n",
           baselineRate, baselineRate > 0 ? referenceRate / baselineRate : 0.0);
    return 0;
}
