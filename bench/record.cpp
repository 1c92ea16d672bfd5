// Records the simulated 1080p30 camera and microphone with the recorder and,
// in the same run, lets the ffmpeg command line encode the same sources with
// the same encoder settings to MP4. Prints the frames we dropped, the CPU
// seconds per second of video of both and their ratio, and peak memory.
// With several rounds ours and ffmpeg take turns, so a load that comes and
// goes on the machine meets both alike.
//
//   bench/record [seconds] [rounds]     (default 60 s, 1 round)
//   bench/record --ours [seconds]       ours alone, for a profiler (perf,
//       heaptrack) that should see no ffmpeg
//   bench/record --long [seconds]       (default 1860) memory over a long
//       recording: our resident memory sampled every 10 s, then ffmpeg's
//       over at most 2 minutes of the same recording.

#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "recording/avmuxer.h"
#include "recording/avrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {
std::atomic<int> droppedFrames{0};
std::atomic<int> framesIn{0};

// Our per-frame log lines are counted, not printed: the reference prints none.
void countingHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("buf full, video frame dropped")))
        ++droppedFrames;
    else if (text.startsWith(QLatin1String("add video frame, current:")))
        ++framesIn;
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

// Minor page faults and context switches (voluntary, forced) so far.
struct Switches
{
    long faults = 0;
    long waits = 0;
    long preempted = 0;
};

Switches switches(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return {usage.ru_minflt, usage.ru_nvcsw, usage.ru_nivcsw};
}

Switches since(const Switches &before, int who)
{
    const Switches now = switches(who);
    return {now.faults - before.faults, now.waits - before.waits, now.preempted - before.preempted};
}

long peakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"), -1 when unknown.
long statusKiB(const QString &pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel's high-water mark becomes the current size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void compare(const char *what, double ours, double reference, const char *unit)
{
    printf("compare: %s | ours %.3f %s | reference %.3f %s | ratio %.2f\n", what, ours, unit,
           reference, unit, reference > 0 ? ours / reference : 0.0);
}

QJsonObject videoStream(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                 "stream=duration,nb_read_packets", "-of", "json", path});
    probe.waitForFinished(600000);
    const QJsonObject json = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    return json.value("streams").toArray().at(0).toObject();
}

double videoSeconds(const QString &path)
{
    return videoStream(path).value("duration").toString().toDouble();
}

int videoPictures(const QString &path)
{
    return videoStream(path).value("nb_read_packets").toString().toInt();
}

// The ffmpeg command line that encodes the simulated sources as we do: High
// profile at our level, our bit rate, group of pictures and B-frames, AAC at
// our rate; highProfile false leaves "ultrafast" alone (Baseline).
QStringList ffmpegArguments(const SimulatedDevices::Camera &camera, int seconds, bool highProfile,
                            const QString &output)
{
    const QString graph = QString::fromLatin1(
        SimulatedDevices::cameraGraph(camera, SimulatedDevices::rawPixelFormat, true));
    QStringList arguments{"-v",
                          "error",
                          "-nostdin",
                          "-f",
                          "lavfi",
                          "-i",
                          graph,
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=48000:samples_per_frame=960,"
                          "aformat=sample_fmts=s16:channel_layouts=stereo,arealtime",
                          "-t",
                          QString::number(seconds),
                          "-pix_fmt",
                          "yuv420p",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-tune",
                          "zerolatency"};
    if (highProfile)
        arguments << "-x264-params"
                  << "8x8dct=1"
                  << "-profile:v"
                  << "high"
                  << "-level" << AVMuxer::levelFor(camera.width, camera.height, camera.fps);
    arguments << "-bf"
              << "2"
              << "-g"
              << "30"
              << "-b:v" << QString::number(qint64(camera.width) * camera.height * 4) << "-c:a"
              << "aac"
              << "-b:a"
              << "128000"
              << "-ar" << QString::number(AVMuxer::SoundRate) << "-y" << output;
    return arguments;
}

struct Run
{
    double cpu = 0;    // CPU seconds
    double video = 0;  // seconds of video in the file
    long peakKiB = 0;  // resident peak while recording
    long idleKiB = 0;  // resident with the camera open, before recording (ours)
    long afterKiB = 0; // resident once the file is saved (ours)
    int dropped = 0;   // pictures dropped (ours)
    int framesIn = 0;  // pictures taken into the file (ours)
    int pictures = 0;  // pictures in the file
    qint64 finishMs = 0;
    double finishCpu = 0; // CPU seconds from the stop until the file is saved (ours)
    double writtenPerByte = 0;
    Switches switches; // page faults and context switches while recording
};

// Opens the simulated camera and lets it deliver for a second, so idle
// means the camera running.
bool openCamera(AVRecorder &recorder)
{
    if (recorder.open(QString::fromLatin1(SimulatedDevices::cameraAltName)) != 0) {
        fprintf(stderr, "record: the simulated camera did not open\n");
        return false;
    }
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    return true;
}

// Our recorder for seconds; the camera is opened before the clock starts.
Run recordOurs(const QString &path, int seconds)
{
    Run run;
    droppedFrames = 0;
    framesIn = 0;
    AVRecorder recorder;
    if (!openCamera(recorder))
        return run;
    QEventLoop loop;
    QElapsedTimer finishing;
    QObject::connect(&recorder, &AVRecorder::saved, &loop, [&](bool isImage, const QString &) {
        if (!isImage) {
            run.finishMs = finishing.elapsed();
            loop.quit();
        }
    });
    run.idleKiB = statusKiB(QStringLiteral("self"), "VmRSS");
    resetPeak();
    const double before = cpuSeconds(RUSAGE_SELF);
    const Switches switchesBefore = switches(RUSAGE_SELF);
    const qint64 writtenBefore = bytesWritten();
    if (recorder.startRecord(path) != 0) {
        fprintf(stderr, "record: recording did not start with sound\n");
        return run;
    }
    double atStop = 0;
    QTimer::singleShot(seconds * 1000, [&] {
        finishing.start();
        atStop = cpuSeconds(RUSAGE_SELF);
        recorder.stopRecord();
    });
    loop.exec();
    run.cpu = cpuSeconds(RUSAGE_SELF) - before;
    run.finishCpu = cpuSeconds(RUSAGE_SELF) - atStop;
    run.switches = since(switchesBefore, RUSAGE_SELF);
    run.peakKiB = statusKiB(QStringLiteral("self"), "VmHWM");
    run.afterKiB = statusKiB(QStringLiteral("self"), "VmRSS");
    const qint64 written = bytesWritten() - writtenBefore;
    run.dropped = droppedFrames;
    run.framesIn = framesIn;
    const double bytes = double(QFileInfo(path).size());
    run.writtenPerByte = bytes > 0 && writtenBefore >= 0 ? written / bytes : 0.0;
    return run;
}

// The ffmpeg command line; its peak is sampled while it runs.
Run recordFfmpeg(const QStringList &arguments)
{
    Run run;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const Switches switchesBefore = switches(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", arguments);
    ffmpeg.waitForStarted(-1);
    const QString pid = QString::number(ffmpeg.processId());
    while (!ffmpeg.waitForFinished(200))
        run.peakKiB = std::max(run.peakKiB, statusKiB(pid, "VmHWM"));
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    run.switches = since(switchesBefore, RUSAGE_CHILDREN);
    if (run.peakKiB <= 0)
        run.peakKiB = peakKiB(RUSAGE_CHILDREN);
    return run;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// Samples a process's resident memory every 10 s while it records.
struct Curve
{
    std::vector<long> kib;
    void sample(const QString &pid, const QElapsedTimer &clock, const char *who)
    {
        const long now = statusKiB(pid, "VmRSS");
        if (now <= 0)
            return;
        kib.push_back(now);
        // Mapped files are mostly the shared libraries (Qt's, for ours).
        printf("  %-6s %6lld s  %8.1f MiB (files %.1f)  load %.2f\n", who, clock.elapsed() / 1000,
               now / 1024.0, statusKiB(pid, "RssFile") / 1024.0, loadAverage());
        fflush(stdout);
    }
    long peak() const { return kib.empty() ? 0 : *std::max_element(kib.begin(), kib.end()); }
};

// Ours records for seconds with its resident memory sampled every 10 s,
// then ffmpeg records the same for a shorter while (its memory settles in
// seconds) so the two levels can be compared; one after the other, so
// neither slows the other down. The default of 31 minutes crosses one
// change of segment (every 30 minutes), where one segment's file is
// finished while the next one's encoder already runs.
int longRun(const QString &folder, int seconds)
{
    const SimulatedDevices::Camera camera = SimulatedDevices::camera();
    const QString ours = folder + "/ours-long.mp4";
    droppedFrames = 0;
    framesIn = 0;
    AVRecorder recorder;
    if (!openCamera(recorder))
        return 1;
    const long idleKiB = statusKiB(QStringLiteral("self"), "VmRSS");
    printf("record --long: %d s of %dx%d at %d fps with sound, a new segment every %lld s\n",
           seconds, camera.width, camera.height, camera.fps, AVRecorder::segmentLength() / 1000);
    printf("  ours idle with the camera open: %.1f MiB\n", idleKiB / 1024.0);
    fflush(stdout);
    resetPeak();
    if (recorder.startRecord(ours) != 0) {
        fprintf(stderr, "record: recording did not start with sound\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    Curve oursCurve;
    QEventLoop loop;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { oursCurve.sample(QStringLiteral("self"), clock, "ours"); });
    sampler.start(10000);
    // Every segment is announced once its file is finished; the run ends
    // when all the files made so far are, after the stop.
    bool stopping = false;
    int segmentsSaved = 0;
    auto segmentFiles = [&] {
        int count = 0;
        while (QFileInfo::exists(AVRecorder::segmentPath(ours, count)))
            ++count;
        return count;
    };
    QObject::connect(&recorder, &AVRecorder::saved, &loop, [&](bool isImage, const QString &path) {
        if (isImage)
            return;
        ++segmentsSaved;
        printf("  segment saved at %lld s: %s\n", clock.elapsed() / 1000,
               qPrintable(QFileInfo(path).fileName()));
        fflush(stdout);
        if (stopping && segmentsSaved >= segmentFiles())
            loop.quit();
    });
    QTimer::singleShot(seconds * 1000, [&] {
        sampler.stop();
        oursCurve.sample(QStringLiteral("self"), clock, "ours");
        stopping = true;
        recorder.stopRecord();
    });
    loop.exec();
    const long afterKiB = statusKiB(QStringLiteral("self"), "VmRSS");
    int pictures = 0;
    for (int index = 0; index < segmentFiles(); ++index)
        pictures += videoPictures(AVRecorder::segmentPath(ours, index));
    printf("  ours after the stop: %.1f MiB; peak %.1f MiB (the kernel's high-water mark)\n",
           afterKiB / 1024.0, statusKiB(QStringLiteral("self"), "VmHWM") / 1024.0);
    printf("  pictures: %d taken in, %d in %d segment file(s), %d dropped\n", framesIn.load(),
           pictures, segmentFiles(), droppedFrames.load());
    fflush(stdout);

    const int referenceSeconds = std::min(seconds, 120);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg",
                 ffmpegArguments(camera, referenceSeconds, true, folder + "/ffmpeg-long.mp4"));
    ffmpeg.waitForStarted(-1);
    const QString ffmpegPid = QString::number(ffmpeg.processId());
    clock.restart();
    Curve ffmpegCurve;
    while (!ffmpeg.waitForFinished(10000))
        ffmpegCurve.sample(ffmpegPid, clock, "ffmpeg");

    if (oursCurve.kib.size() < 3)
        return 0;
    // Flat: the last sample before the stop against the one a minute in.
    const size_t lastBeforeStop = oursCurve.kib.size() - 2;
    const size_t settled = std::min<size_t>(6, lastBeforeStop);
    printf("compare: memory growth from minute 1 to the end of a long recording | ours %.1f MiB | "
           "target 0 MiB\n",
           (oursCurve.kib[lastBeforeStop] - oursCurve.kib[settled]) / 1024.0);
    compare("resident memory while recording, peak of the 10 s samples", oursCurve.peak() / 1024.0,
            ffmpegCurve.peak() / 1024.0, "MiB");
    printf("compare: memory kept after the stop above idle | ours %.1f MiB | target 0 MiB\n",
           (afterKiB - idleKiB) / 1024.0);
    printf("compare: pictures dropped over a long recording | ours %d pictures | target 0 "
           "pictures\n",
           droppedFrames.load());
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // As the program does, before any thread starts.
    AVRecorder::limitMemoryPools();
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
    qputenv("ORVEX_SIMULATE_FPS", "30");
    avdevice_register_all();
    QCoreApplication app(argc, argv);
    Settings::write("lastAudioDevice", QString::fromLatin1(SimulatedDevices::microphoneAltName));
    // Our per-frame log lines are counted, not printed: the reference prints none.
    qInstallMessageHandler(countingHandler);

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--long")) {
        const int seconds = arguments.size() > 1 ? arguments.at(1).toInt() : 1860;
        return longRun(home.path(), seconds);
    }
    if (arguments.value(0) == QLatin1String("--ours")) {
        const int seconds = arguments.size() > 1 ? arguments.at(1).toInt() : 60;
        const Run our = recordOurs(home.filePath("ours.mp4"), seconds);
        printf("record --ours: %.2f CPU s, peak %ld MiB, %d pictures taken in, %d dropped\n",
               our.cpu, our.peakKiB / 1024, our.framesIn, our.dropped);
        return 0;
    }
    const int seconds = arguments.size() > 0 ? arguments.at(0).toInt() : 60;
    const int rounds = std::max(1, arguments.size() > 1 ? arguments.at(1).toInt() : 1);
    const SimulatedDevices::Camera camera = SimulatedDevices::camera();
    printf("record: %d s of %dx%d at %d fps with sound, %d round(s), ours and ffmpeg in turn\n",
           seconds, camera.width, camera.height, camera.fps, rounds);

    std::vector<Run> oursRuns;
    std::vector<Run> ffmpegRuns;
    for (int round = 1; round <= rounds; ++round) {
        const double loadBefore = loadAverage();
        const QString ours = home.filePath(QStringLiteral("ours-%1.mp4").arg(round));
        Run our = recordOurs(ours, seconds);
        our.video = videoSeconds(ours);
        our.pictures = videoPictures(ours);
        const QString reference = home.filePath(QStringLiteral("ffmpeg-%1.mp4").arg(round));
        Run theirs = recordFfmpeg(ffmpegArguments(camera, seconds, true, reference));
        theirs.video = videoSeconds(reference);
        oursRuns.push_back(our);
        ffmpegRuns.push_back(theirs);
        const double ourRate = our.video > 0 ? our.cpu / our.video : 0;
        const double theirRate = theirs.video > 0 ? theirs.cpu / theirs.video : 0;
        printf("round %d (load %.2f before, %.2f after):\n", round, loadBefore, loadAverage());
        printf("  ours:   %.1f s of video, %.2f CPU s, %.3f CPU s per s of video, peak %ld MiB\n",
               our.video, our.cpu, ourRate, our.peakKiB / 1024);
        printf("  ours resident: %ld MiB with the camera open before, %ld MiB after the file was "
               "saved\n",
               our.idleKiB / 1024, our.afterKiB / 1024);
        printf("  ffmpeg: %.1f s of video, %.2f CPU s, %.3f CPU s per s of video, peak %ld MiB\n",
               theirs.video, theirs.cpu, theirRate, theirs.peakKiB / 1024);
        printf("  ratio ours/ffmpeg: CPU %.2f (target <= 1.00), memory %.2f (target <= 1.20)\n",
               theirRate > 0 ? ourRate / theirRate : 0.0,
               theirs.peakKiB > 0 ? double(our.peakKiB) / theirs.peakKiB : 0.0);
        printf("  pictures: %d taken in, %d in the file, %d dropped (\"buf full, video frame "
               "dropped\", target 0)\n",
               our.framesIn, our.pictures, our.dropped);
        // Finishing a segment (stop until saved) grows with its length: the
        // rewrite as a regular MP4 copies the whole file.
        printf("  finishing (the last pictures, the rewrite as a regular MP4): %.2f CPU s, %lld ms "
               "for %.1f s of video, about %.1f s for a 30-minute segment\n",
               our.finishCpu, our.finishMs, our.video,
               our.video > 0 ? our.finishMs / 1000.0 * 1800.0 / our.video : 0.0);
        printf("  disk bytes written per byte of video: %.2f\n", our.writtenPerByte);
        // Where CPU goes besides the work itself: fresh memory (each minor
        // fault clears a page) and threads handing work to each other.
        printf("  per s of video, ours / ffmpeg: %.0f / %.0f page faults, %.0f / %.0f waits, "
               "%.0f / %.0f preemptions\n",
               our.video > 0 ? our.switches.faults / our.video : 0.0,
               theirs.video > 0 ? theirs.switches.faults / theirs.video : 0.0,
               our.video > 0 ? our.switches.waits / our.video : 0.0,
               theirs.video > 0 ? theirs.switches.waits / theirs.video : 0.0,
               our.video > 0 ? our.switches.preempted / our.video : 0.0,
               theirs.video > 0 ? theirs.switches.preempted / theirs.video : 0.0);
        fflush(stdout);
    }

    // The figures of all rounds together.
    double ourCpu = 0, ourVideo = 0, theirCpu = 0, theirVideo = 0;
    long ourPeak = 0, theirPeak = 0;
    int dropped = 0;
    for (size_t i = 0; i < oursRuns.size(); ++i) {
        ourCpu += oursRuns[i].cpu;
        ourVideo += oursRuns[i].video;
        theirCpu += ffmpegRuns[i].cpu;
        theirVideo += ffmpegRuns[i].video;
        ourPeak = std::max(ourPeak, oursRuns[i].peakKiB);
        theirPeak = std::max(theirPeak, ffmpegRuns[i].peakKiB);
        dropped += oursRuns[i].dropped;
    }

    // What the High profile costs: ffmpeg with "ultrafast" alone (Baseline).
    const QString baseline = home.filePath("ffmpeg-baseline.mp4");
    const Run plain = recordFfmpeg(ffmpegArguments(camera, seconds, false, baseline));
    const double baselineVideo = videoSeconds(baseline);
    const double baselineRate = baselineVideo > 0 ? plain.cpu / baselineVideo : 0;
    const double theirRate = theirVideo > 0 ? theirCpu / theirVideo : 0;
    printf("  High profile cost: ffmpeg without the 8x8 transform (ultrafast alone) %.3f CPU s per "
           "s of video; ratio %.2f\n",
           baselineRate, baselineRate > 0 ? theirRate / baselineRate : 0.0);
    compare("CPU per second of 1080p30 video", ourVideo > 0 ? ourCpu / ourVideo : 0, theirRate,
            "CPU-s/s");
    compare("peak memory while recording", ourPeak / 1024.0, theirPeak / 1024.0, "MiB");
    printf("compare: pictures dropped | ours %d pictures | target 0 pictures\n", dropped);
    printf("load average at the end: %.2f\n", loadAverage());
    return 0;
}
