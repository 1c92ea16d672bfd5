// The microphone capture on the simulated microphone: decoded frames and
// their hand-over, the failing microphone, read errors and a hanging thread.

#include "capture/audiocapture.h"
#include "capture/backend/capturebackend.h"
#include "tests/capture/fileinput.h"
#include "tests/capture/logcapture.h"
#include "tests/capture/stuckinput.h"
#include "tests/support/testhome.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QElapsedTimer>
#include <mutex>

#include <atomic>
#include <functional>
#include <vector>

namespace {
const QString simulatedMicrophone = QStringLiteral("sim#audio#mic");

// Passes every opening on to the capture backend and counts them.
class CountingInput : public InputFormat
{
public:
    int openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const override
    {
        ++openings;
        if (*ps)
            ++withContext;
        return CaptureBackend::instance().openInput(ps, url, options);
    }
    void closeInput(AVFormatContext **ps) const override
    {
        CaptureBackend::instance().closeInput(ps);
    }
    // Mutable because openInput is const, atomic so that an opening may be counted on another
    // thread than the test's.
    mutable std::atomic<int> openings{0};
    mutable std::atomic<int> withContext{0};
};

// Keeps every frame (takes it over) and counts sig_error.
class Receiver : public QObject
{
public:
    // Frees the frames taken over with keep. av_frame_free only nulls the loop's copy of the
    // pointer; the vector itself goes right after.
    ~Receiver()
    {
        for (AVFrame *frame : kept)
            av_frame_free(&frame);
    }
    void attach(AudioCapture *capture, bool keep)
    {
        // The connection is direct because the emitter looks at its frame pointer after the
        // signal: the slot must have taken the frame by then. So the slot runs on the emitting
        // thread, and frames and kept need the lock.
        connect(
            capture, &AudioCapture::newFrame, this,
            [this, keep](AVFrame **frame) {
                std::lock_guard<std::mutex> locker(lock);
                ++frames;
                // With keep the frame changes owner: its pointer is stored and the emitter's is
                // set to null. Without keep the frame is only counted and stays the emitter's to
                // free.
                if (keep) {
                    kept.push_back(*frame);
                    *frame = nullptr;
                }
            },
            Qt::DirectConnection);
        // Queued, so errors grows on the receiver's thread and only while that thread handles
        // events, as it does inside waitFor.
        connect(
            capture, &AudioCapture::sig_error, this, [this] { ++errors; }, Qt::QueuedConnection);
    }
    int frameCount()
    {
        std::lock_guard<std::mutex> locker(lock);
        return frames;
    }
    std::mutex lock;
    int frames = 0;
    std::vector<AVFrame *> kept;
    std::atomic<int> errors{0};
};

// Polls the condition until it holds or the time is up. It is checked before the clock, so a
// condition that already holds succeeds even with 0 milliseconds.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        // qWait handles events while it waits, which a plain sleep would not: queued signals such
        // as sig_error arrive here.
        QTest::qWait(20);
    }
    return true;
}
} // namespace

// QTest runs init before and cleanup after every test slot, so each test starts with the simulated
// devices on and no input of its own installed.
class TestAudioCapture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusesEmptyNameAndSecondOpen();
    void deliversDecodedFrames();
    void failingMicrophoneIsTriedTenTimes();
    void readErrorsSignalAgainAndAgain();
    void stoppingSimulatedMicrophoneFailsItsReads();
    void closeTerminatesAStuckThread();
    void dropsPacketsOfOtherStreams();
};

void TestAudioCapture::init()
{
    qputenv("ORVEX_SIMULATE", "1");
}

void TestAudioCapture::cleanup()
{
    // The tests install the address of a local input. QTest calls cleanup after a failed check
    // too, so that address is not left behind for the next test.
    InputFormat::install("dshow", nullptr);
    qunsetenv("ORVEX_SIMULATE_MIC_FAIL");
    qunsetenv("ORVEX_SIMULATE_MIC_STOP_AFTER");
}

void TestAudioCapture::refusesEmptyNameAndSecondOpen()
{
    LogCapture log;
    {
        // The inner scope destroys the capture while the log is still collecting, so the lines of
        // its closing and its destructor can be checked below.
        AudioCapture capture;
        QVERIFY(!capture.open(QString()));
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!capture.isOpened());
        QVERIFY(!capture.codecContext());
        QVERIFY(capture.open(simulatedMicrophone));
        // The second opening must be refused without a word, so the number of lines before it is
        // compared with the number after it.
        const int lines = log.lines().size();
        QVERIFY(!capture.open(simulatedMicrophone));
        QCOMPARE(log.lines().size(), lines);
    }
    QCOMPARE(log.count(QStringLiteral("micphone closed.")), 1);
    QCOMPARE(log.count(QStringLiteral("deconstruct AudioCapture")), 1);
    QVERIFY(log.indexOf(QStringLiteral("micphone closed.")) <
            log.indexOf(QStringLiteral("deconstruct AudioCapture")));
}

void TestAudioCapture::deliversDecodedFrames()
{
    LogCapture log;
    // Held by pointer so that the test can destroy the capture before it looks at the frames and
    // the log.
    auto capture = std::make_unique<AudioCapture>();
    Receiver receiver;
    receiver.attach(capture.get(), true);
    QVERIFY(capture->open(simulatedMicrophone));
    QVERIFY(capture->isOpened());
    const AVCodecContext *decoder = capture->codecContext();
    QVERIFY(decoder);
    QCOMPARE(decoder->sample_rate, 48000);
    QCOMPARE(decoder->ch_layout.nb_channels, 2);
    QCOMPARE(decoder->sample_fmt, AV_SAMPLE_FMT_S16);
    QVERIFY(waitFor([&] { return receiver.frameCount() >= 20; }, 10000));
    // Ends the capture first: no more frames are added to kept while they are examined, and the
    // closing line is in the log.
    capture.reset();

    QVERIFY(log.lines().contains(QStringLiteral("opening microphone(grabber), url: audio=") +
                                 simulatedMicrophone));
    QVERIFY(log.lines().contains(QStringLiteral("microphone opened successfully")));
    QVERIFY(log.lines().contains(
        QStringLiteral("microphone's codec : pcm_s16le ----- PCM signed 16-bit little-endian")));
    QCOMPARE(log.count(QStringLiteral("micphone closed.")), 1);

    // The decoder's frames, unchanged, now owned by the receiver: a tone.
    std::lock_guard<std::mutex> locker(receiver.lock);
    QVERIFY(receiver.kept.size() >= 20);
    for (const AVFrame *frame : receiver.kept) {
        QCOMPARE(frame->format, int(AV_SAMPLE_FMT_S16));
        QCOMPARE(frame->sample_rate, 48000);
        QCOMPARE(frame->ch_layout.nb_channels, 2);
        QVERIFY(frame->nb_samples > 0);
        // S16 is the interleaved format: the samples of both channels alternate in data[0], so a
        // frame holds nb_samples * 2 values and data[1] is not used.
        const auto *samples = reinterpret_cast<const int16_t *>(frame->data[0]);
        int loudest = 0;
        for (int i = 0; i < frame->nb_samples * 2; ++i)
            loudest = qMax(loudest, qAbs(int(samples[i])));
        // A 16-bit sample reaches 32767. A peak above 1000 in every frame tells a tone from
        // silence.
        QVERIFY(loudest > 1000);
    }
}

void TestAudioCapture::failingMicrophoneIsTriedTenTimes()
{
    qputenv("ORVEX_SIMULATE_MIC_FAIL", "1");
    CountingInput counting;
    InputFormat::install("dshow", &counting);
    LogCapture log;
    AudioCapture capture;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!capture.open(simulatedMicrophone));
    // Ten attempts at 20 ms or more each, so a failing open takes at least 200 ms.
    QVERIFY(clock.elapsed() >= 10 * 20);
    QVERIFY(!capture.isOpened());
    QCOMPARE(counting.openings.load(), 10);
    // Only the first attempt has the context made by open: a failed one frees it.
    QCOMPARE(counting.withContext.load(), 1);
    QVERIFY(log.lines().contains(
        QStringLiteral("failed: avformat_open_input, Device or resource busy")));
    QCOMPARE(log.count(QStringLiteral("microphone opened successfully")), 0);
}

void TestAudioCapture::readErrorsSignalAgainAndAgain()
{
    // Raw PCM has no header, so the demuxer must be told rate and channels. The input is declared
    // before the capture and therefore destroyed after it: the capture can still close through it.
    StuckInput input("s16le", "sample_rate=48000:ch_layout=stereo");
    InputFormat::install("dshow", &input);
    LogCapture log;
    AudioCapture capture;
    Receiver receiver;
    receiver.attach(&capture, false);
    QVERIFY(capture.open(QStringLiteral("alsa#Device#0")));
    // Sound has to flow before the input ends, otherwise the errors could not be told from an
    // opening that never delivered.
    QVERIFY(waitFor([&] { return receiver.frameCount() > 0; }, 5000));
    input.end(); // unplugged
    // 301 failed reads (3 ms each) per signal; reading goes on.
    QVERIFY(waitFor([&] { return receiver.errors >= 2; }, 15000));
    QVERIFY(capture.isRunning());
    capture.close();
    QVERIFY(log.count(QStringLiteral("grab frame error(audio)!!!!")) >= 2);
}

void TestAudioCapture::stoppingSimulatedMicrophoneFailsItsReads()
{
    // The simulated microphone unplugged after one second: its sound ends
    // and the reads fail until the capture takes it as lost, as with a real
    // one. Opened again a second later (as a plugged-in microphone is found
    // again), it delivers through the same decoder.
    qputenv("ORVEX_SIMULATE_MIC_STOP_AFTER", "1");
    LogCapture log;
    AudioCapture capture;
    Receiver receiver;
    receiver.attach(&capture, false);
    std::mutex lock;
    QList<bool> changes;
    int framesAtLoss = -1;
    int framesAtReturn = -1;
    // Direct, so the frame count is taken at the moment of the change and not when the test's
    // thread gets to its events.
    connect(
        &capture, &AudioCapture::deliveringChanged, &receiver,
        [&](bool delivering) {
            std::lock_guard<std::mutex> locker(lock);
            changes << delivering;
            (delivering ? framesAtReturn : framesAtLoss) = receiver.frameCount();
        },
        Qt::DirectConnection);
    // Copies the list under the lock. The slot stores the frame counts under the same lock, so
    // once two changes are seen here, both counts have been set.
    auto changed = [&] {
        std::lock_guard<std::mutex> locker(lock);
        return changes;
    };
    QVERIFY(capture.open(simulatedMicrophone));
    const AVCodecContext *decoder = capture.codecContext();
    QVERIFY(capture.isDelivering());
    QVERIFY(waitFor([&] { return receiver.errors >= 1; }, 30000));
    QVERIFY(waitFor([&] { return changed().size() >= 2; }, 30000));
    // Only the first two changes are compared, lost and then back; the list may have grown since.
    QCOMPARE(changed().mid(0, 2), QList<bool>({false, true}));
    // About one second of 20 ms frames (50), and none after the end until
    // the microphone came back.
    QVERIFY2(framesAtLoss > 0 && framesAtLoss <= 51, qPrintable(QString::number(framesAtLoss)));
    // Equal counts mean that no frame came between the loss and the return.
    QCOMPARE(framesAtReturn, framesAtLoss);
    QVERIFY(waitFor([&] { return receiver.frameCount() > framesAtReturn; }, 30000));
    // The same pointer as before the loss: whoever holds codecContext() can keep it across a
    // reopening.
    QCOMPARE(capture.codecContext(), decoder);
    QVERIFY(capture.isRunning());
    capture.close();
    QVERIFY(log.count(QStringLiteral("grab frame error(audio)!!!!")) >= 1);
    QVERIFY(log.indexOf(QStringLiteral("microphone lost")) <
            log.indexOf(QStringLiteral("microphone reopened")));
}

void TestAudioCapture::closeTerminatesAStuckThread()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers do not follow a thread cancelled inside a blocking call:
    // AddressSanitizer reports a stack-buffer-overflow on the dying thread
    // (its stack is still poisoned), ThreadSanitizer a thread that ended
    // inside an interceptor. The plain build runs this case.
    QSKIP("thread termination is not supported under the sanitizers");
#endif
    StuckInput stuck("s16le", "sample_rate=48000:ch_layout=stereo");
    InputFormat::install("dshow", &stuck);
    LogCapture log;
    AudioCapture capture;
    Receiver receiver;
    receiver.attach(&capture, false);
    QVERIFY(capture.open(QStringLiteral("alsa#Device#0")));
    QVERIFY(waitFor([&] { return receiver.frameCount() > 0; }, 5000));
    stuck.block();
    // isBlocked turns true only inside the sleeping read, so close below surely meets a thread
    // that is stuck and not one about to notice the request to stop.
    QVERIFY(waitFor([&] { return stuck.isBlocked(); }, 10000));

    QElapsedTimer clock;
    clock.start();
    capture.close();
    const qint64 elapsed = clock.elapsed();
    QVERIFY(capture.isFinished());
    // close waits about 3 s for the thread before it terminates it; 2990 leaves 10 ms for timer
    // precision. The stuck read would last 3000 * 10 ms = 30 s, so staying below 8 s shows that
    // close did not sit it out.
    QVERIFY2(elapsed >= 2990 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    QCOMPARE(log.count(QStringLiteral("terminated grabber")), 1);
    QVERIFY(log.indexOf(QStringLiteral("terminated grabber")) <
            log.indexOf(QStringLiteral("micphone closed.")));
}

void TestAudioCapture::dropsPacketsOfOtherStreams()
{
    // Picture first: the microphone takes the first sound stream.
    const QString file = TestHome::path() + QStringLiteral("/picture-and-sound.mkv");
    // Needs the ffmpeg command on the machine; without it the test fails here.
    QVERIFY(FileInput::makePictureAndSound(file));
    FileInput input(file);
    InputFormat::install("dshow", &input);
    LogCapture log;
    AudioCapture capture;
    Receiver receiver;
    receiver.attach(&capture, false);
    QVERIFY(capture.open(QStringLiteral("microphone of a camera")));
    // 8000 Hz is the rate of the tone in the file. The simulated microphone has 48000, so this
    // also shows that the file was opened.
    QCOMPARE(capture.codecContext()->sample_rate, 8000);
    QVERIFY(waitFor(
        [&] {
            // Both must happen in the same run: sound is decoded while picture packets, which lie
            // between the sound packets, are dropped with a message.
            return receiver.frameCount() >= 10 &&
                   log.count(QStringLiteral("Got packet, but not valid stream id!")) >= 5;
        },
        10000));
    capture.close();
    // A dropped packet is no read error and must not count towards a lost microphone.
    QCOMPARE(receiver.errors.load(), 0);
}

ORVEX_TEST_GUILESS_MAIN(TestAudioCapture)
#include "tst_audiocapture.moc"
