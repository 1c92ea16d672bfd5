// The recorder on the simulated camera and microphone: recordings with and
// without sound, segments, the minimum length, snapshots and thumbnails.

#include "app/utilhelper.h"
#include "core/settings.h"
#include "recording/avmuxer.h"
#include "recording/avrecorder.h"
#include "recording/recordingjournal.h"
#include "tests/support/ffprobe.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/readonlyroot.h"
#include "tests/support/testhome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace {
const QString camera = QStringLiteral("sim#vid_4e45&pid_5501#camera");
const QString microphone = QStringLiteral("sim#audio#mic");

std::mutex logLock;
QStringList logLines;
QList<std::chrono::steady_clock::time_point> logTimes; // when each line came
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> lock(logLock);
    logLines << text;
    logTimes << std::chrono::steady_clock::now();
    if (qEnvironmentVariableIsSet("ORVEX_TEST_VERBOSE"))
        fprintf(stderr, "%s\n", qPrintable(text));
}
int loggedCount(const QString &text)
{
    std::lock_guard<std::mutex> lock(logLock);
    int n = 0;
    for (const QString &line : logLines)
        n += line.contains(text);
    return n;
}
// When the first line containing text was logged; false when there is none.
bool loggedAt(const QString &text, std::chrono::steady_clock::time_point *when)
{
    std::lock_guard<std::mutex> lock(logLock);
    for (int i = 0; i < logLines.size(); ++i) {
        if (logLines.at(i).contains(text)) {
            *when = logTimes.at(i);
            return true;
        }
    }
    return false;
}
// The log line after the first one containing text; empty when there is none.
QString loggedLineAfter(const QString &text)
{
    std::lock_guard<std::mutex> lock(logLock);
    for (int i = 0; i + 1 < logLines.size(); ++i)
        if (logLines.at(i).contains(text))
            return logLines.at(i + 1);
    return QString();
}

// Decodes the file with ffmpeg and fails the test with ffmpeg's words.
#define VERIFY_DECODES(path)                                                                       \
    do {                                                                                           \
        QString errors;                                                                            \
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(QString(path) + ": " + errors)); \
        QVERIFY2(FfProbe::timestampsIncrease(path, &errors), qPrintable(QString(path) + ": " + errors)); \
    } while (false)

// The seconds a failure said were kept against the file's length as read
// by ffprobe (the sound may run a little past the pictures).
#define VERIFY_ABOUT(told, probed)                                                                 \
    QVERIFY2(std::abs((told) - (probed)) <= 0.25,                                                  \
             qPrintable(QString("told %1 s, the file holds %2 s").arg(told).arg(probed)))

// The recorder's saved() as a window receives it: queued to this thread
// (QSignalSpy would be called on the recorder's worker threads).
class SavedLog : public QObject
{
public:
    explicit SavedLog(AVRecorder *recorder)
    {
        connect(recorder, &AVRecorder::saved, this,
                [this](bool isImage, const QString &path) { entries.append({isImage, path}); },
                Qt::QueuedConnection);
    }
    int count() const { return entries.size(); }
    QList<QPair<bool, QString>> entries;
};

// The recorder's failure reports as a window receives them: path and reason.
class FailureLog : public QObject
{
public:
    explicit FailureLog(AVRecorder *recorder)
    {
        connect(
            recorder, &AVRecorder::snapshotFailed, this,
            [this](const QString &path, const QString &reason) {
                snapshots.append({path, reason});
            },
            Qt::QueuedConnection);
        connect(
            recorder, &AVRecorder::recordFailed, this,
            [this](const QString &path, const QString &reason, double seconds) {
                recordings.append({path, reason});
                savedSeconds.append(seconds);
                recordingWhenTold = AVRecorder::isRecording();
            },
            Qt::QueuedConnection);
    }
    QList<QPair<QString, QString>> snapshots;
    QList<QPair<QString, QString>> recordings;
    // What each recording failure said was kept of the recording.
    QList<double> savedSeconds;
    bool recordingWhenTold = true;
};

// Waits (processing events) until the recorder has announced count files.
bool waitForSaved(SavedLog &log, int count, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (log.count() < count && clock.elapsed() < timeoutMs)
        QTest::qWait(50);
    return log.count() >= count;
}

QStringList savedPaths(const SavedLog &log, bool images)
{
    QStringList paths;
    for (const auto &entry : log.entries)
        if (entry.first == images)
            paths << entry.second;
    return paths;
}

void record(AVRecorder &recorder, const QString &path, int ms, int expectedResult)
{
    QCOMPARE(recorder.startRecord(path), expectedResult);
    QTest::qWait(ms);
    recorder.stopRecord();
}
} // namespace

class TestAVRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        avdevice_register_all();
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        qInstallMessageHandler(captureLog);
        folder = TestHome::path() + "/records";
        QVERIFY(QDir().mkpath(folder));
    }
    void init()
    {
        Settings::write("lastAudioDevice", microphone);
        qunsetenv("ORVEX_SIMULATE_MIC_FAIL");
        qunsetenv("ORVEX_SEGMENT_MS");
        std::lock_guard<std::mutex> lock(logLock);
        logLines.clear();
        logTimes.clear();
    }

    void resultsWithoutCamera()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(QString()), -1);
        QCOMPARE(recorder.startRecord(folder + "/none.mp4"), -11);
        QVERIFY(!recorder.frameSize().isValid());
        QCOMPARE(recorder.open("sim#no-such-device"), -4);
        QCOMPARE(recorder.open(camera), -2); // the failed capture stays until close
        recorder.close();
    }

    // close() from the event loop in which open() waits for the camera (a
    // menu, a key or a closing window of the user interface): the opening
    // keeps its camera until it returns, then closes it and answers -4; the
    // recorder is free for the next camera.
    void closeWhileOpening()
    {
        qputenv("ORVEX_SIMULATE_OPEN_DELAY_MS", "1500");
        AVRecorder recorder;
        bool closedDuringOpen = false;
        QTimer::singleShot(0, &recorder, [&] {
            closedDuringOpen = recorder.isOpening();
            recorder.close();
            recorder.close(); // twice changes nothing
            QCOMPARE(recorder.open(camera), -2);
        });
        const int result = recorder.open(camera);
        qunsetenv("ORVEX_SIMULATE_OPEN_DELAY_MS");
        QVERIFY(closedDuringOpen);
        QCOMPARE(result, -4);
        QVERIFY(!recorder.isOpening());
        QVERIFY(!recorder.frameSize().isValid());
        QCOMPARE(recorder.startRecord(folder + "/closed.mp4"), -11);

        QCOMPARE(recorder.open(camera), 0);
        QCOMPARE(recorder.frameSize(), QSize(640, 360));
        AVFrame *frame = nullptr;
        const auto takeOne = [&] {
            if (!frame)
                frame = recorder.takeFrame();
            return frame != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(takeOne(), 30000);
        av_frame_free(&frame);
        recorder.close();
    }

    // Sound and pictures of a recording span the same time. At a size the
    // encoder keeps up with on a busy machine; at full size the encoder can
    // fall behind, and what that costs is measured by bench/record.
    void soundKeepsStepWithPictures()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QString path = folder + "/in-step.mp4";
        QCOMPARE(recorder.startRecord(path), 0);
        QTest::qWait(3000);
        recorder.stopRecord();
        QVERIFY(waitForSaved(saved, 1));
        QCOMPARE(savedPaths(saved, false), QStringList{path});

        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        if (TestHome::underSanitizer())
            return;
        const double videoSeconds = FfProbe::duration(probed, "video");
        const double audioSeconds = FfProbe::duration(probed, "audio");
        // The sound never outlasts the pictures. It may end early: when the
        // encoder falls behind, the full sound FIFO makes the microphone wait
        // while the pictures, up to a FIFO of them, keep their time stamps; the
        // sound of the difference comes too late for the file. The muxer test
        // checks the exact match with sound and pictures fed in step.
        const double sampleRate =
            FfProbe::stream(probed, "audio").value("sample_rate").toString().toDouble();
        QVERIFY(sampleRate > 0);
        const double heldBack =
            std::max(0.0, AVMuxer::FifoDepth / 30.0 - AVMuxer::FifoDepth * 1024 / sampleRate);
        QVERIFY2(audioSeconds - videoSeconds < 0.1 && videoSeconds - audioSeconds < heldBack + 0.1,
                 qPrintable(QString("audio %1 s, video %2 s, up to %3 s held back")
                                .arg(audioSeconds)
                                .arg(videoSeconds)
                                .arg(heldBack)));
    }

    // A recording of about five seconds at full size, with sound.
    void recordingWithSound()
    {
        qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        QCOMPARE(recorder.frameSize(), QSize(1920, 1080));
        SavedLog saved(&recorder);
        const QString path = folder + "/with-sound.mp4";
        QCOMPARE(recorder.startRecord(path), 0);
        QVERIFY(AVRecorder::isRecording());
        QCOMPARE(recorder.startRecord(folder + "/again.mp4"), -12);
        QTest::qWait(5000);
        const auto stopped = std::chrono::steady_clock::now();
        recorder.stopRecord();
        // The recording runs from the first picture the muxer took: setting
        // up the encoders before it takes longer on a busy machine.
        std::chrono::steady_clock::time_point first;
        QVERIFY(loggedAt("add video frame, current: 1", &first));
        const double recorded = std::chrono::duration<double>(stopped - first).count();
        QVERIFY(!AVRecorder::isRecording());
        QVERIFY(waitForSaved(saved, 1));
        QTest::qWait(300);
        QCOMPARE(savedPaths(saved, false), QStringList{path});
        QCOMPARE(savedPaths(saved, true), QStringList{}); // thumbnails never announce themselves

        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        const QJsonObject video = FfProbe::stream(probed, "video");
        QCOMPARE(video.value("profile").toString(), QStringLiteral("High"));
        QVERIFY(video.value("level").toInt() <= 41);
        QCOMPARE(video.value("width").toInt(), 1920);
        QCOMPARE(video.value("height").toInt(), 1080);
        QCOMPARE(FfProbe::stream(probed, "audio").value("codec_name").toString(), QStringLiteral("aac"));
        // The sound a hospital archive takes in a video object: 48 kHz stereo.
        QCOMPARE(FfProbe::stream(probed, "audio").value("sample_rate").toString(),
                 QStringLiteral("48000"));
        QCOMPARE(FfProbe::stream(probed, "audio").value("channels").toInt(), 2);
        const double videoSeconds = FfProbe::duration(probed, "video");
        const double audioSeconds = FfProbe::duration(probed, "audio");
        if (!TestHome::underSanitizer()) {
            QVERIFY2(std::abs(videoSeconds - recorded) < 0.5,
                     qPrintable(QString("video %1 s of %2 s").arg(videoSeconds).arg(recorded)));
            // All the sound the muxer was given is in the file, with the
            // silence that stood in for sound lost while the machine was too
            // busy, less the late sound that silence had replaced; up to the
            // part of a frame left at the stop. Whether sound and pictures
            // span the same time at this size depends on how busy the machine
            // is (soundKeepsStepWithPictures checks it where the encoder keeps
            // up).
            // The sound is counted in its samples, AAC frames of 1024: the
            // stream's duration also counts the lead-in the MP4 gives the
            // sound so that it starts with the pictures, and that grows with
            // the gaps between the first pictures on a busy machine.
            const QStringList account =
                loggedLineAfter("audio samples (given silence dropped):")
                    .split(' ', Qt::SkipEmptyParts);
            QCOMPARE(account.size(), 3);
            const double expected =
                (account.at(0).toDouble() + account.at(1).toDouble() - account.at(2).toDouble()) /
                48000.0;
            const double inFile =
                FfProbe::stream(probed, "audio").value("nb_frames").toString().toDouble() * 1024 /
                48000.0;
            QVERIFY2(std::abs(inFile - expected) < 0.1,
                     qPrintable(QString("audio %1 s of %2 s (%3)")
                                    .arg(inFile)
                                    .arg(expected)
                                    .arg(account.join(' '))));
            QVERIFY2(audioSeconds >= inFile, qPrintable(QString::number(audioSeconds)));
        }
        VERIFY_DECODES(path);

        // Its thumbnail: half size, named after the segment.
        const QImage thumbnail(path + "-thumbnail.png");
        QCOMPARE(thumbnail.size(), QSize(960, 540));
        // Every picture the muxer took went into the file. Whether a machine
        // encodes 1080p at 30 pictures a second without dropping any depends on
        // how busy it is: bench/record measures that ("frames dropped by us").
        const QStringList taken =
            loggedLineAfter("video frame(collect encode):").split(' ', Qt::SkipEmptyParts);
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken.at(1), taken.at(0));
        QCOMPARE(video.value("nb_frames").toString(), taken.at(0));
    }

    void soundChoices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("result");
        QTest::newRow("no microphone chosen") << "" << false << 1;
        QTest::newRow("microphone fails") << microphone << true << -2;
    }
    void soundChoices()
    {
        QFETCH(QString, device);
        QFETCH(bool, failing);
        QFETCH(int, result);
        Settings::write("lastAudioDevice", device);
        if (failing)
            qputenv("ORVEX_SIMULATE_MIC_FAIL", "1");
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QString path = folder + QString("/silent%1.mp4").arg(result);
        record(recorder, path, 1500, result);
        QVERIFY(waitForSaved(saved, 1));
        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 0);
        VERIFY_DECODES(path);
        QCOMPARE(recorder.startRecord(QString()), -13);
    }

    void shortRecordingWaitsForOneSecond()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QString path = folder + "/short.mp4";
        QCOMPARE(recorder.startRecord(path), 0);
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        recorder.stopRecord();
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 550 && waited < 1500, qPrintable(QString::number(waited)));
        QVERIFY(loggedCount("Recording just started, stop will wait for(ms)") == 1);
        QVERIFY(waitForSaved(saved, 1));
        QCOMPARE(savedPaths(saved, false), QStringList{path});
        VERIFY_DECODES(path);
        QVERIFY(FfProbe::duration(FfProbe::probe(path), "video") > 0.7);
    }

    void segments()
    {
        qputenv("ORVEX_SEGMENT_MS", "1500");
        Settings::write("ImageFormat", "jpg");
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QString path = folder + "/exam.mp4";
        record(recorder, path, 3900, 0);
        QVERIFY(waitForSaved(saved, 3));
        QTest::qWait(500);
        const QStringList expected{path, folder + "/exam-001.mp4", folder + "/exam-002.mp4"};
        QStringList videos = savedPaths(saved, false);
        videos.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(videos, sortedExpected);
        QCOMPARE(savedPaths(saved, true), QStringList{});
        for (const QString &segment : expected) {
            VERIFY_DECODES(segment);
            QCOMPARE(FfProbe::count(FfProbe::probe(segment), "audio"), 1);
            QCOMPARE(QImage(segment + "-thumbnail.jpg").size(), QSize(320, 180));
        }
        QVERIFY(!QFile::exists(folder + "/exam-003.mp4"));
        Settings::write("ImageFormat", "png");
    }

    // A segment whose file cannot be written (its folder is gone, or the name
    // has no known format) is still announced, by its own name. The recording
    // ends there and says so once, with the system's reason where it gave one.
    // Every segment has a journal beside it, listed in the home folder,
    // from before its file exists: what the next start needs to finish and
    // enter it. A patient's journal stays after the segment is announced,
    // until his row is entered; an anonymous one goes with the segment.
    void journalBesideEachSegment()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QString clip = folder + "/journal.mp4";
        const QString patient = QStringLiteral("0b9e5a34-1f0c-4f5e-8d1a-3c2b1a0f9e8d");
        const QString journal = RecordingJournal::journalPath(clip);
        const QDateTime before = QDateTime::currentDateTime();
        QCOMPARE(recorder.startRecord(clip, patient), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(clip), 30000);
        QVERIFY(QFile::exists(journal));
        RecordingJournal::Entry entry;
        QVERIFY(RecordingJournal::read(journal, &entry));
        QCOMPARE(entry.file, clip);
        QCOMPARE(entry.patient, patient);
        QVERIFY2(entry.started >= before.addMSecs(-1) &&
                     entry.started <= QDateTime::currentDateTime(),
                 qPrintable(entry.started.toString(Qt::ISODateWithMs)));
        QCOMPARE(entry.thumbnail, clip + "-thumbnail.png");
        QCOMPARE(RecordingJournal::listed(), QStringList{journal});
        QTest::qWait(1200); // the recording's length
        recorder.stopRecord();
        QTRY_COMPARE_WITH_TIMEOUT(savedPaths(saved, false), QStringList{clip}, 30000);
        QVERIFY(QFile::exists(journal));
        QCOMPARE(RecordingJournal::listed(), QStringList{journal});
        RecordingJournal::remove(clip); // as the camera page does after the row
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(RecordingJournal::listed(), QStringList());
        QVERIFY(!QFile::exists(RecordingJournal::listPath()));

        const QString anonymous = folder + "/journal-anonymous.mp4";
        record(recorder, anonymous, 1200, 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedPaths(saved, false), (QStringList{clip, anonymous}), 30000);
        QVERIFY(!QFile::exists(RecordingJournal::journalPath(anonymous)));
        QCOMPARE(RecordingJournal::listed(), QStringList());
        QVERIFY(QFile::remove(clip));
        QVERIFY(QFile::remove(anonymous));
    }

    // A segment whose file cannot be made is told once with the reason and
    // never announced: there is no file, so no row may point at one. The
    // next recording is announced as usual, and no journal is left.
    void unwritableSegmentIsNotAnnounced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("muxerLog");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder gone")
            << "gone/clip.mp4"
            << "can not open output file handle!" << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("unknown format") << "clip.nosuchformat"
                                        << "avformat_alloc_output_context2 failed," << QString();
    }
    void unwritableSegmentIsNotAnnounced()
    {
        QFETCH(QString, name);
        QFETCH(QString, muxerLog);
        QFETCH(QString, reason);
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        FailureLog failures(&recorder);
        const QString path = folder + "/" + name;
        QCOMPARE(recorder.startRecord(path), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount(muxerLog) == 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(failures.recordings.size(), 1, 30000);
        QCOMPARE(failures.recordings.first().first, path);
        QCOMPARE(failures.recordings.first().second, reason);
        QCOMPARE(failures.savedSeconds, QList<double>{0.0});
        QVERIFY(!failures.recordingWhenTold);
        recorder.stopRecord();
        const QString after = folder + "/after-unwritable.mp4";
        record(recorder, after, 1200, 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedPaths(saved, false), QStringList{after}, 30000);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(RecordingJournal::journalPath(path)));
        QVERIFY(!QFile::exists(RecordingJournal::journalPath(after)));
        QCOMPARE(RecordingJournal::listed(), QStringList());
        QCOMPARE(failures.recordings.size(), 1);
        QVERIFY(failures.snapshots.isEmpty());
        QVERIFY(QFile::remove(after));
    }

    // A record folder on a read-only drive: each snapshot and each recording
    // is told once with the system's reason, nothing is written, the camera
    // goes on and the next recording into a writable folder works.
    void readOnlyFolderIsReported()
    {
        const QString day = QStringLiteral("day");
        ReadOnlyRoot root({day});
        if (!root.isValid())
            QSKIP("no read-only file system can be made here (root without mount rights)");
        const QString target = root.path() + "/" + day;
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        FailureLog failures(&recorder);

        const QStringList snapshots{target + "/snap.png", target + "/snap.jpg"};
        for (int i = 0; i < snapshots.size(); ++i) {
            recorder.snapshot(snapshots.at(i));
            QTRY_COMPARE_WITH_TIMEOUT(failures.snapshots.size(), i + 1, 30000);
            QCOMPARE(failures.snapshots.at(i), qMakePair(snapshots.at(i), root.reason()));
        }

        const QString clip = target + "/clip.mp4";
        QCOMPARE(recorder.startRecord(clip), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failures.recordings.size(), 1, 30000);
        QCOMPARE(failures.recordings.first(), qMakePair(clip, root.reason()));
        QCOMPARE(failures.savedSeconds, QList<double>{0.0});
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(savedPaths(saved, true), QStringList());
        QCOMPARE(root.files(), QStringList());

        // The camera still delivers and the recorder records again.
        AVFrame *frame = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                frame = recorder.takeFrame();
                return frame != nullptr;
            },
            30000));
        av_frame_free(&frame);
        const QString after = folder + "/after-readonly.mp4";
        record(recorder, after, 1200, 0);
        // The clip that could not be made is never announced.
        QTRY_COMPARE_WITH_TIMEOUT(savedPaths(saved, false), QStringList{after}, 30000);
        VERIFY_DECODES(after);
        QCOMPARE(failures.recordings.size(), 1);
        QCOMPARE(failures.snapshots.size(), 2);
    }

    // A disk that fills up during a recording: the recording ends at the
    // first failed write, its file plays up to there and is announced, and
    // the failure is told once with the system's reason; the camera goes on.
    void fullDiskEndsTheRecording()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        FailureLog failures(&recorder);
        const QString clip = folder + "/full-disk.mp4";
        QCOMPARE(recorder.startRecord(clip), 0);
        // Some seconds reach the disk before it is full. A fragment (a second
        // of this camera) is about 115 KB and goes to the disk whole, so the
        // room left holds a few of them: at least one more fragment is
        // complete before a write fails.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(clip).size() > 100000, 30000);
        FileSizeLimit limit(rlim_t(QFileInfo(clip).size() + 400000));
        QVERIFY(limit.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(failures.recordings.size(), 1, 30000);
        limit.lift();
        QCOMPARE(failures.recordings.first(),
                 qMakePair(clip, QString::fromLocal8Bit(strerror(EFBIG))));
        QVERIFY(!failures.recordingWhenTold);
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(savedPaths(saved, false), QStringList{clip});
        QCOMPARE(loggedCount("av_interleaved_write_frame failed"), 1);

        const QJsonObject probed = FfProbe::probe(clip);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        QVERIFY(FfProbe::duration(probed, "video") > 1.0);
        VERIFY_DECODES(clip);
        // What was kept is told: the file's length.
        QCOMPARE(failures.savedSeconds.size(), 1);
        VERIFY_ABOUT(failures.savedSeconds.first(), FfProbe::duration(probed, "video"));

        // The camera still delivers and the recorder records again.
        const QString after = folder + "/after-full-disk.mp4";
        record(recorder, after, 1200, 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedPaths(saved, false), (QStringList{clip, after}), 30000);
        VERIFY_DECODES(after);
        QCOMPARE(failures.recordings.size(), 1);
    }

    // A later segment whose file cannot be made (a folder has its name): the
    // recording ends, and the failure is told once the earlier segment is
    // finished, with the seconds it holds.
    void laterSegmentFailureTellsWhatWasKept()
    {
        qputenv("ORVEX_SEGMENT_MS", "1500");
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        FailureLog failures(&recorder);
        const QString clip = folder + "/kept-first.mp4";
        QVERIFY(QDir().mkpath(AVRecorder::segmentPath(clip, 1)));
        QCOMPARE(recorder.startRecord(clip), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failures.recordings.size(), 1, 30000);
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(failures.recordings.first().first, clip);
        QCOMPARE(failures.recordings.first().second, QString::fromLocal8Bit(std::strerror(EISDIR)));
        QCOMPARE(savedPaths(saved, false), QStringList{clip});
        const double seconds = FfProbe::duration(FfProbe::probe(clip), "video");
        QVERIFY2(seconds > 1.0, qPrintable(QString::number(seconds)));
        VERIFY_ABOUT(failures.savedSeconds.first(), seconds);
        recorder.stopRecord();
        QVERIFY(QDir(AVRecorder::segmentPath(clip, 1)).removeRecursively());
        QVERIFY(QFile::remove(clip));
    }

    void segmentNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << "/r/1001_240614093500.mp4" << 0 << "/r/1001_240614093500.mp4";
        QTest::newRow("second") << "/r/1001_240614093500.mp4" << 1 << "/r/1001_240614093500-001.mp4";
        QTest::newRow("twelfth") << "/r/a.b.mp4" << 12 << "/r/a.b-012.mp4";
        QTest::newRow("no dot") << "/r/clip" << 1 << "/r/clip-001";
        QTest::newRow("leading dot only") << "/r/.clip" << 2 << "/r/.clip-002";
        QTest::newRow("dot in folder only") << "/r/St.John/clip" << 1 << "/r/St.John/clip-001";
    }
    void segmentNames()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(AVRecorder::segmentPath(path, index), name);
    }

    void snapshots()
    {
        AVRecorder recorder;
        QCOMPARE(recorder.open(camera), 0);
        SavedLog saved(&recorder);
        const QStringList files{folder + "/snap.png", folder + "/snap.bmp", folder + "/snap.jpg"};
        for (int i = 0; i < files.size(); ++i) {
            recorder.snapshot(files.at(i));
            QVERIFY(waitForSaved(saved, i + 1));
        }
        QCOMPARE(savedPaths(saved, true), files);
        const QList<QByteArray> formats{"png", "bmp", "jpeg"};
        for (int i = 0; i < files.size(); ++i) {
            QImageReader reader(files.at(i));
            QCOMPARE(reader.format(), formats.at(i));
            QCOMPARE(reader.size(), QSize(640, 360));
        }
        // The same path again is refused.
        recorder.snapshot(files.last());
        QCOMPARE(loggedCount("snap interval time is too short"), 1);
        QTest::qWait(300);
        QCOMPARE(saved.count(), 3);
    }

    void takeFrameHandsOverTheNewestPicture()
    {
        AVRecorder recorder;
        QVERIFY(recorder.takeFrame() == nullptr);
        QCOMPARE(recorder.open(camera), 0);
        AVFrame *frame = nullptr;
        QElapsedTimer clock;
        clock.start();
        while (!frame && clock.elapsed() < 5000) {
            QTest::qWait(20);
            frame = recorder.takeFrame();
        }
        QVERIFY(frame);
        QCOMPARE(frame->width, 640);
        QCOMPARE(frame->format, int(AV_PIX_FMT_YUV420P));
        av_frame_free(&frame);
        recorder.close();
        QVERIFY(!recorder.frameSize().isValid());
    }

    void hubOpensThroughTheRecorder()
    {
        UtilHelper *hub = UtilHelper::instance();
        QSignalSpy connected(hub, &UtilHelper::cameraConnected);
        QCOMPARE(hub->openCamera("sim:no:such"), -4); // opened as "sim_no_such"
        QVERIFY(loggedCount("sim_no_such") > 0);
        QCOMPARE(connected.takeFirst().at(0).toBool(), false);
        // The same identifier again reports success without touching the device.
        QCOMPARE(hub->openCamera("sim:no:such"), 0);
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        hub->closeCamera();
        QCOMPARE(connected.takeFirst().at(0).toBool(), false);
        QCOMPARE(hub->currentCamera(), QString());
        QCOMPARE(hub->openCamera(camera), 0);
        QCOMPARE(hub->recorder()->frameSize(), QSize(640, 360));
        hub->closeCamera();
        QCOMPARE(hub->openCamera(QString()), -1);
    }

private:
    QString folder;
};

ORVEX_TEST_GUILESS_MAIN(TestAVRecorder)
#include "tst_avrecorder.moc"
