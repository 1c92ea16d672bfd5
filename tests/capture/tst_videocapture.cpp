// The camera capture on the simulated endoscope: frames, rate, the frame
// hand-over, MJPEG, a camera that stops, and a grab thread that hangs.

#include "capture/backend/capturebackend.h"
#include "capture/videocapture.h"
#include "tests/capture/fileinput.h"
#include "tests/capture/logcapture.h"
#include "tests/capture/stuckinput.h"
#include "tests/support/testhome.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <mutex>
#include <set>

#include <atomic>
#include <vector>

namespace {
// Runs VideoCapture from open to close against a simulated camera, or against an input that a test
// installs under "dshow", and checks the frames, log lines and error signals that come out.
// Environment variables choose the picture size, rate, MJPEG and stop time, so a test sets them
// before it calls open. Frames reach the helper receivers on the emitting grab thread while the
// test polls through waitFor, which is why their counters sit behind a mutex or are atomic. The
// tests close or destroy the capture before they read those counters in bulk. The knobs and the
// installed input are reset after each test.
const QString simulatedCamera = QStringLiteral("sim#vid_4e45&pid_5501#camera");

// Counts frames on the grab thread (direct connection) and checks what it can
// without keeping them.
class FrameWatcher : public QObject
{
public:
    void attach(VideoCapture *capture)
    {
        // A direct connection runs see() inside the emit, so the frame is looked at before the
        // emitter gets the pointer back. The argument is a pointer to the frame pointer, which
        // lets see() notice that an earlier receiver took the frame.
        connect(
            capture, &VideoCapture::newFrame, this, [this](AVFrame **frame) { see(*frame); },
            Qt::DirectConnection);
        // The queued slot runs on the watcher's own thread and needs its event loop, which
        // QTest::qWait keeps turning.
        connect(
            capture, &VideoCapture::sig_error, this,
            [this] {
                // Stored before the counter goes up, so code that sees errors above zero also
                // finds the time filled in.
                errorAfterLastFrameMs = sinceLastFrame.elapsed();
                ++errors;
            },
            Qt::QueuedConnection);
    }

    void see(const AVFrame *frame)
    {
        std::lock_guard<std::mutex> locker(lock);
        // Null means a receiver connected earlier kept the frame. It is counted apart and leaves
        // the picture fields and the last timestamp alone.
        if (!frame) {
            ++nullFrames;
            return;
        }
        ++frames;
        if (frame->format != AV_PIX_FMT_YUV420P)
            ++wrongFormat;
        width = frame->width;
        height = frame->height;
        // Equal timestamps count as backwards too. A frame without a timestamp is not compared,
        // and since it is stored as the last one, the frame after it is not compared either.
        if (frame->pts != AV_NOPTS_VALUE && lastPts != AV_NOPTS_VALUE && frame->pts <= lastPts)
            ++ptsBackwards;
        lastPts = frame->pts;
        // A sample of the luma plane: the picture must change over time.
        quint32 sum = 0;
        const int rows = frame->height;
        // Every 7th row and 5th column go into a rolling hash; a 320x240 picture gives 35 rows of
        // 64 samples, 2240 in all. The unsigned sum wraps harmlessly, and linesize, not width,
        // steps between rows.
        for (int y = 0; y < rows; y += 7) {
            const uint8_t *row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < frame->width; x += 5)
                sum = sum * 31 + row[x];
        }
        // The first frame has nothing to differ from, so N frames give at most N - 1 changes.
        if (frames > 1 && sum != lastSum)
            ++changes;
        lastSum = sum;
        sinceLastFrame.start();
    }

    int frameCount()
    {
        // The mutex is not recursive: calling this while holding lock would deadlock, so tests
        // take the lock themselves only after their last call here.
        std::lock_guard<std::mutex> locker(lock);
        return frames;
    }

    std::mutex lock;
    int frames = 0;
    int nullFrames = 0;
    int wrongFormat = 0;
    int width = 0;
    int height = 0;
    int ptsBackwards = 0;
    int changes = 0;
    int64_t lastPts = AV_NOPTS_VALUE;
    quint32 lastSum = 0;
    QElapsedTimer sinceLastFrame;
    std::atomic<int> errors{0};
    // Stays -1 until an error signal has been delivered.
    std::atomic<qint64> errorAfterLastFrameMs{-1};
};

// Keeps every frame it is handed (takes it over by nulling the pointer).
class FrameKeeper : public QObject
{
public:
    ~FrameKeeper()
    {
        // Taking a frame over made the keeper its owner, so each one is freed here. av_frame_free
        // nulls just the loop's copy of the pointer; the entries in the vector are stale
        // afterwards.
        for (AVFrame *frame : kept)
            av_frame_free(&frame);
    }
    void attach(VideoCapture *capture)
    {
        connect(
            capture, &VideoCapture::newFrame, this,
            [this](AVFrame **frame) {
                // Runs on the emitting thread while the test thread calls count().
                std::lock_guard<std::mutex> locker(lock);
                kept.push_back(*frame);
                *frame = nullptr;
            },
            Qt::DirectConnection);
    }
    int count()
    {
        std::lock_guard<std::mutex> locker(lock);
        return int(kept.size());
    }
    std::mutex lock;
    std::vector<AVFrame *> kept;
};

// The capture input with a recorded mode list, opening the simulated camera
// whatever the URL; it notes how it was asked to open.
class ModeInput : public InputFormat
{
public:
    explicit ModeInput(QStringList modes) : modes_(std::move(modes)) {}
    // Serves two kinds of call: a request for the mode list, which prints the modes and fails on
    // purpose, and a real open, which notes its settings and is passed on to the backend.
    int openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const override
    {
        if (options && av_dict_get(*options, "list_options", nullptr, 0)) {
            // The modes leave this call through the FFmpeg log alone, so the caller has to pick
            // them up from there.
            for (const QString &line : modes_)
                av_log(nullptr, AV_LOG_INFO, "%s\n", line.toUtf8().constData());
            // Frees the context and nulls the caller's pointer, as avformat_open_input does when
            // it fails.
            avformat_close_input(ps);
            return AVERROR_EXIT;
        }
        // The settings are noted before the call below, which receives the same dictionary and may
        // change it. A later real open overwrites them.
        url_ = url;
        framerate_ = value(options, "framerate");
        probesize_ = value(options, "probesize");
        scanAllPmts_ = value(options, "scan_all_pmts");
        // The codec asked for is read from the context the caller prepared; without a context it
        // counts as none.
        codec_ = *ps ? (*ps)->video_codec_id : AV_CODEC_ID_NONE;
        nonBlocking_ = *ps && ((*ps)->flags & AVFMT_FLAG_NONBLOCK);
        // The requested URL is replaced by the simulated camera's. The temporary byte array lives
        // until the call returns.
        return CaptureBackend::instance().openInput(
            ps, QByteArray("video=" + simulatedCamera.toUtf8()).constData(), options);
    }
    void closeInput(AVFormatContext **ps) const override
    {
        CaptureBackend::instance().closeInput(ps);
    }

    // Mutable because openInput is const in the interface yet has to record what it was given.
    mutable QByteArray url_, framerate_, probesize_, scanAllPmts_;
    mutable AVCodecID codec_ = AV_CODEC_ID_NONE;
    mutable bool nonBlocking_ = false;

private:
    static QByteArray value(AVDictionary **options, const char *key)
    {
        // Copies the text out, so the result does not depend on the dictionary's lifetime. A
        // missing key gives an empty array.
        const AVDictionaryEntry *entry = options ? av_dict_get(*options, key, nullptr, 0) : nullptr;
        return entry ? QByteArray(entry->value) : QByteArray();
    }
    QStringList modes_;
};

// Polls about every 20 ms and processes events in between, so queued signals arrive during the
// wait. The condition is tested before the clock, so one that comes true during the last pause
// still counts. Call it without holding a lock that the condition takes.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}
} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, and
// once per row where a matching _data slot exists.
class TestVideoCapture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusesEmptyNameAndSecondOpen();
    void deliversFramesAtTheConfiguredRate_data();
    void deliversFramesAtTheConfiguredRate();
    void receiverKeepsTheFrame_data();
    void receiverKeepsTheFrame();
    void mjpegGoesThroughTheDecoder();
    void opensWithTheChosenModes_data();
    void opensWithTheChosenModes();
    void missingCameraFails();
    void stoppedCameraSignalsOnce_data();
    void stoppedCameraSignalsOnce();
    void closeTerminatesAStuckGrabber();
    void dropsPacketsOfOtherStreams();
};

void TestVideoCapture::init()
{
    // A test may override these before it opens the camera.
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "320x240");
}

void TestVideoCapture::cleanup()
{
    // Installed inputs are locals of the test functions and are already destroyed at this point,
    // so the registration must not keep pointing at them.
    InputFormat::install("dshow", nullptr);
    // Runs after a failed test as well, so one test's knobs do not leak into the next.
    // ORVEX_SIMULATE itself stays set.
    for (const char *knob : {"ORVEX_SIMULATE_SIZE", "ORVEX_SIMULATE_FPS",
                             "ORVEX_SIMULATE_STOP_AFTER", "ORVEX_SIMULATE_MJPEG"})
        qunsetenv(knob);
}

void TestVideoCapture::refusesEmptyNameAndSecondOpen()
{
    // Declared outside the block so that it outlives the capture and still records the line logged
    // by its destructor.
    LogCapture log;
    {
        VideoCapture capture;
        // The hand-over type is known by its name.
        QVERIFY(QMetaType::type("AVFrame**") != QMetaType::UnknownType);
        QCOMPARE(QMetaType::type("AVFrame**"), qMetaTypeId<AVFrame **>());
        // -1 stands for "not open" in all three getters; width is checked again after close.
        QCOMPARE(capture.width(), -1);
        QCOMPARE(capture.height(), -1);
        QCOMPARE(capture.frameRate(), -1);
        QVERIFY(!capture.open(QString()));
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!capture.isOpened());

        QVERIFY(capture.open(simulatedCamera));
        QVERIFY(capture.isOpened());
        // The second open must be refused without logging anything, so the line count has to stay
        // as it is.
        const int lines = log.lines().size();
        QVERIFY(!capture.open(simulatedCamera));
        QCOMPARE(log.lines().size(), lines);
        capture.close();
        QVERIFY(!capture.isOpened());
        capture.close(); // nothing to do
        QCOMPARE(capture.width(), -1);
    }
    QCOMPARE(log.count(QStringLiteral("deconstruct VideoCapture")), 1);
    QVERIFY(log.lines().contains(QStringLiteral("opening camera(grabber), url: video=") +
                                 simulatedCamera));
    QVERIFY(log.lines().contains(QStringLiteral("camera opened successfully")));
    QVERIFY(log.lines().contains(QStringLiteral("camera's codec : rawvideo ----- raw video")));
    // An ordinary close lets the grab thread end by itself; this line would mean it had been
    // killed.
    QCOMPARE(log.count(QStringLiteral("terminated grabber")), 0);
}

void TestVideoCapture::deliversFramesAtTheConfiguredRate_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<int>("fps");
    // An empty size and a rate of 0 mean that the knob is left unset, so the built-in defaults are
    // what gets tested.
    QTest::newRow("default 1920x1080 at 30") << QByteArray() << 0;
    QTest::newRow("640x360 at 15") << QByteArray("640x360") << 15;
}

void TestVideoCapture::deliversFramesAtTheConfiguredRate()
{
    QFETCH(QByteArray, size);
    QFETCH(int, fps);
    // init() has already set 320x240, so the variable must be removed to reach the default size.
    if (size.isEmpty())
        qunsetenv("ORVEX_SIMULATE_SIZE");
    else
        qputenv("ORVEX_SIMULATE_SIZE", size);
    if (fps)
        qputenv("ORVEX_SIMULATE_FPS", QByteArray::number(fps));
    const int expectedWidth = size.isEmpty() ? 1920 : 640;
    const int expectedHeight = size.isEmpty() ? 1080 : 360;
    const int expectedFps = fps ? fps : 30;

    VideoCapture capture;
    FrameWatcher watcher;
    watcher.attach(&capture);
    QVERIFY(capture.open(simulatedCamera));
    QCOMPARE(capture.width(), expectedWidth);
    QCOMPARE(capture.height(), expectedHeight);
    QCOMPARE(capture.frameRate(), expectedFps);

    // Past the frames read while the stream was probed, count for 3 s.
    QVERIFY(waitFor([&] { return watcher.frameCount() > 0; }, 5000));
    QTest::qWait(500);
    const int before = watcher.frameCount();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(3000);
    const int counted = watcher.frameCount() - before;
    // Divides by the time measured, not by the nominal 3 s: 90 frames in 3000 ms give 30.0, and a
    // wait that overruns does not distort the rate.
    const double rate = counted * 1000.0 / double(clock.elapsed());
    capture.close();

    // frameCount() takes this same lock and must not be called from here on.
    std::lock_guard<std::mutex> locker(watcher.lock);
    QCOMPARE(watcher.wrongFormat, 0);
    QCOMPARE(watcher.width, expectedWidth);
    QCOMPARE(watcher.height, expectedHeight);
    QCOMPARE(watcher.ptsBackwards, 0);
    // More than half the frames must differ from the one before, so a frozen picture fails.
    QVERIFY(watcher.changes > watcher.frames / 2);
    // Real-time pacing: about the configured rate (wide bounds for a busy
    // machine; the sanitizers slow every copy of a picture several times).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const double lowest = 0.1;
#else
    // With this factor 30 fps passes from 15 to 36, and 15 fps from 7.5 to 18.
    const double lowest = 0.5;
#endif
    qInfo("%.1f frames per second", rate);
    QVERIFY2(rate >= expectedFps * lowest && rate <= expectedFps * 1.2,
             qPrintable(QStringLiteral("%1 frames per second").arg(rate)));
}

void TestVideoCapture::receiverKeepsTheFrame_data()
{
    // A raw camera's pictures are handed on as decoded; an MJPEG camera's
    // are converted into buffers of a pool, and more kept pictures than
    // the pool holds get buffers of their own.
    QTest::addColumn<bool>("mjpeg");
    QTest::newRow("raw") << false;
    QTest::newRow("MJPEG") << true;
}

void TestVideoCapture::receiverKeepsTheFrame()
{
    QFETCH(bool, mjpeg);
    if (mjpeg)
        qputenv("ORVEX_SIMULATE_MJPEG", "1");
    LogCapture log;
    // Held by pointer so it can be destroyed before the checks, which proves that the kept frames
    // outlive the capture.
    auto capture = std::make_unique<VideoCapture>();
    FrameKeeper keeper;
    keeper.attach(capture.get());
    FrameWatcher after; // connected second: sees the pointer the keeper nulled
    after.attach(capture.get());
    QVERIFY(capture->open(simulatedCamera));
    QVERIFY(waitFor([&] { return keeper.count() >= 12; }, 10000));
    capture.reset(); // closes: the grab thread is gone

    std::lock_guard<std::mutex> locker(keeper.lock);
    QCOMPARE(after.frames, 0);
    // Qt calls direct receivers in the order they connected, so each frame the keeper took must
    // show up here as one null.
    QCOMPARE(after.nullFrames, int(keeper.kept.size()));
    // Every kept frame is whole and ours: reading all of it is clean under
    // AddressSanitizer, and the keeper frees it.
    for (const AVFrame *frame : keeper.kept) {
        QVERIFY(frame);
        QCOMPARE(frame->format, int(AV_PIX_FMT_YUV420P));
        QCOMPARE(frame->width, 320);
        QCOMPARE(frame->height, 240);
        quint64 sum = 0;
        for (int plane = 0; plane < 3; ++plane) {
            // In YUV 4:2:0 both chroma planes have half the width and height: 320x240 luma goes
            // with two planes of 160x120, 115200 bytes read per frame.
            const int rows = plane ? frame->height / 2 : frame->height;
            const int columns = plane ? frame->width / 2 : frame->width;
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < columns; ++x)
                    sum += frame->data[plane][y * frame->linesize[plane] + x];
            }
        }
        QVERIFY(sum > 0);
    }
    // No buffer is handed out twice while a receiver keeps it.
    std::set<const uint8_t *> buffers;
    // All the frames are still held, so two equal addresses would mean that two of them share one
    // buffer.
    for (const AVFrame *frame : keeper.kept)
        buffers.insert(frame->buf[0]->data);
    QCOMPARE(int(buffers.size()), int(keeper.kept.size()));
}

void TestVideoCapture::mjpegGoesThroughTheDecoder()
{
    qputenv("ORVEX_SIMULATE_MJPEG", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "640x360");
    LogCapture log;
    VideoCapture capture;
    FrameWatcher watcher;
    watcher.attach(&capture);
    QVERIFY(capture.open(simulatedCamera));
    QVERIFY(waitFor([&] { return watcher.frameCount() >= 15; }, 10000));
    capture.close();

    QVERIFY(log.lines().contains(QStringLiteral("support MJPEG, ") + simulatedCamera));
    QVERIFY(log.lines().contains(QStringLiteral("camera's codec : mjpeg ----- Motion JPEG")));
    std::lock_guard<std::mutex> locker(watcher.lock);
    QCOMPARE(watcher.wrongFormat, 0);
    QCOMPARE(watcher.width, 640);
    QCOMPARE(watcher.height, 360);
    QVERIFY(watcher.changes > 0);
}

void TestVideoCapture::opensWithTheChosenModes_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QByteArray>("framerate");
    QTest::addColumn<bool>("mjpeg");
    // A mode line without any fps value must fall back to 30.
    QTest::newRow("no rate found -> 30, raw")
        << QStringList{QStringLiteral("  pixel_format=yuyv422  min s=640x480")} << QByteArray("30")
        << false;
    QTest::newRow("25 and 50 -> 50")
        << QStringList{QStringLiteral(
               "  pixel_format=yuyv422  min s=640x480 fps=25 max s=640x480 fps=50")}
        << QByteArray("50") << false;
    QTest::newRow("MJPEG at 30")
        << QStringList{QStringLiteral(
               "  vcodec=mjpeg  min s=1920x1080 fps=30 max s=1920x1080 fps=30")}
        << QByteArray("30") << true;
}

void TestVideoCapture::opensWithTheChosenModes()
{
    QFETCH(QStringList, modes);
    QFETCH(QByteArray, framerate);
    QFETCH(bool, mjpeg);
    ModeInput input(modes);
    InputFormat::install("dshow", &input);
    LogCapture log;
    VideoCapture capture;
    // This name differs from the simulated camera's; ModeInput opens that one anyway, so the test
    // can check the URL exactly as it was requested.
    QVERIFY(capture.open(QStringLiteral("usb#vid_4e45&pid_5501#1-2#video0")));
    capture.close();
    QCOMPARE(input.url_, QByteArray("video=usb#vid_4e45&pid_5501#1-2#video0"));
    QCOMPARE(input.framerate_, framerate);
    // The capture has forgotten its rate after close, while the input keeps what it noted during
    // open.
    QCOMPARE(capture.frameRate(), -1);
    QCOMPARE(input.probesize_, QByteArray("10240000"));
    QCOMPARE(input.scanAllPmts_, QByteArray("1"));
    QVERIFY(input.nonBlocking_);
    QCOMPARE(input.codec_ == AV_CODEC_ID_MJPEG, mjpeg);
    QCOMPARE(log.count(QStringLiteral("support MJPEG,")), mjpeg ? 1 : 0);
}

void TestVideoCapture::missingCameraFails()
{
    LogCapture log;
    VideoCapture capture;
    // No input is installed here, so the simulated backend itself has to reject the unknown name.
    QVERIFY(!capture.open(QStringLiteral("usb#vid_4e45&pid_5501#9-9#video9")));
    QVERIFY(!capture.isOpened());
    QVERIFY(
        log.lines().contains(QStringLiteral("failed: avformat_open_input, Input/output error")));
}

void TestVideoCapture::stoppedCameraSignalsOnce_data()
{
    QTest::addColumn<QByteArray>("mjpeg");
    QTest::newRow("raw") << QByteArray("0");
    QTest::newRow("MJPEG") << QByteArray("1");
}

void TestVideoCapture::stoppedCameraSignalsOnce()
{
    QFETCH(QByteArray, mjpeg);
    qputenv("ORVEX_SIMULATE_MJPEG", mjpeg);
    qputenv("ORVEX_SIMULATE_STOP_AFTER", "1.5");
    LogCapture log;
    VideoCapture capture;
    FrameWatcher watcher;
    watcher.attach(&capture);
    QVERIFY(capture.open(simulatedCamera));
    QVERIFY(waitFor([&] { return watcher.errors > 0; }, 15000));
    QVERIFY(capture.wait(5000)); // the grab thread ended by itself
    // Leaves time, with events processed, for a wrongly repeated signal to arrive before the count
    // is checked.
    QTest::qWait(500);
    QCOMPARE(watcher.errors.load(), 1);
    QCOMPARE(log.count(QStringLiteral("grab frame error!!!!")), 1);
    QVERIFY(watcher.frameCount() > 0);
    // 300 failed reads with a 3 ms pause each came between the last frame and the signal.
    QVERIFY2(watcher.errorAfterLastFrameMs >= 850,
             qPrintable(QString::number(watcher.errorAfterLastFrameMs)));
    QVERIFY(capture.isOpened()); // until close
    capture.close();
    QVERIFY(!capture.isOpened());
}

void TestVideoCapture::closeTerminatesAStuckGrabber()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers do not follow a thread cancelled inside a blocking call:
    // AddressSanitizer reports a stack-buffer-overflow on the dying thread
    // (its stack is still poisoned), ThreadSanitizer a thread that ended
    // inside an interceptor. The plain build runs this case.
    QSKIP("thread termination is not supported under the sanitizers");
#endif
    StuckInput stuck("rawvideo", "video_size=64x48:pixel_format=yuv420p:framerate=30");
    InputFormat::install("dshow", &stuck);
    LogCapture log;
    VideoCapture capture;
    FrameWatcher watcher;
    watcher.attach(&capture);
    QVERIFY(capture.open(QStringLiteral("stuck")));
    // A first frame proves that the grab thread is running before the input is made to hang.
    QVERIFY(waitFor([&] { return watcher.frameCount() > 0; }, 5000));
    stuck.block();
    // close() must meet a thread that is really stuck in a read, or it could end normally and the
    // test would prove nothing.
    QVERIFY(waitFor([&] { return stuck.isBlocked(); }, 10000));

    QElapsedTimer clock;
    clock.start();
    capture.close();
    const qint64 elapsed = clock.elapsed();
    QVERIFY(capture.isFinished());
    // close() has to give the thread about 3 s before killing it: the lower bound allows 10 ms of
    // clock error, the upper one a slow machine.
    QVERIFY2(elapsed >= 2990 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    QCOMPARE(log.count(QStringLiteral("terminated grabber")), 1);
}

void TestVideoCapture::dropsPacketsOfOtherStreams()
{
    const QString file = TestHome::path() + QStringLiteral("/picture-and-sound.mkv");
    QVERIFY(FileInput::makePictureAndSound(file));
    FileInput input(file);
    InputFormat::install("dshow", &input);
    LogCapture log;
    VideoCapture capture;
    FrameWatcher watcher;
    watcher.attach(&capture);
    QVERIFY(capture.open(QStringLiteral("camera with a microphone")));
    QCOMPARE(capture.width(), 160);
    // Both counts must reach 10, which shows that pictures keep coming while packets of the other
    // stream are dropped.
    QVERIFY(waitFor(
        [&] {
            return watcher.frameCount() >= 10 &&
                   log.count(QStringLiteral("Got packet, but not valid stream id!")) >= 10;
        },
        10000));
    capture.close();
    // Dropped packets are no read errors.
    QCOMPARE(watcher.errors.load(), 0);
    QCOMPARE(log.count(QStringLiteral("grab frame error!!!!")), 0);
}

ORVEX_TEST_GUILESS_MAIN(TestVideoCapture)
#include "tst_videocapture.moc"
