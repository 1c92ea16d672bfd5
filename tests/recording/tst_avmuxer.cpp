#include "recording/avmuxer.h"
#include "recording/mp4remuxer.h"
#include "tests/support/ffprobe.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/mp4boxes.h"
#include "tests/support/testhome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
std::mutex logLock;
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> lock(logLock);
    logLines << text;
}
bool logged(const QString &text)
{
    std::lock_guard<std::mutex> lock(logLock);
    for (const QString &line : logLines)
        if (line.contains(text))
            return true;
    return false;
}

// A moving test picture in YUV 4:2:0.
ffmpeg::FramePtr makePicture(int width, int height, int index)
{
    ffmpeg::FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], (y + index * 4) & 0xff, size_t(width));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 128 + plane * 10, size_t(width / 2));
    return frame;
}

// A microphone-like decoder context: 16-bit, 48 kHz stereo unless told.
ffmpeg::CodecContextPtr microphoneContext(int rate = 48000, int channels = 2)
{
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(nullptr));
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    return context;
}

// Feeds pictures at rate and, with a microphone, 20 ms sound frames, in real
// time for the given seconds, the way the capture threads do.
// A burst of pictures at the start (a camera that had some buffered) comes
// with burst > 0: those pictures arrive back to back. A microphone that
// falls silent (unplugged) stops its sound after soundStopsAfter seconds.
// Returns the time the pictures the muxer took span, from the arrival of the
// first to one picture after the arrival of the last, in seconds; -1 when a
// picture was taken over.
// The sound covers exactly that span: it follows the pictures the muxer took
// instead of a clock of its own, because on a busy machine the two threads
// are scheduled late by different amounts, and a microphone thread running on
// alone would record more sound than there are pictures, which a camera and a
// microphone running side by side never do.
// The microphone gives 20 ms frames at micRate with micChannels.
// A process that stands still (a busy machine, a slow disk) comes with
// stallSeconds > 0: after stallAfter seconds of pictures neither pictures nor
// sound come for stallSeconds; then the pictures go on at their time and the
// sound goes on where it stopped, the sound of the stall being lost, as it is
// when a microphone overruns.
double feed(AVMuxer &muxer, int width, int height, int rate, double seconds, bool sound,
            int burst = 0, double soundStopsAfter = 0, int micRate = 48000, int micChannels = 2,
            double stallAfter = 0, double stallSeconds = 0)
{
    const int64_t stallNs = int64_t(stallSeconds * 1e9);
    const int stallFrame = stallSeconds > 0 ? int(stallAfter * rate) : INT_MAX;
    std::atomic<bool> stalled{false};
    const int chunk = micRate / 50;
    // A few moving pictures, made once, shown in turn.
    std::vector<ffmpeg::FramePtr> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.push_back(makePicture(width, height, i));
    const int64_t pictureNs = 1000000000 / rate;
    std::atomic<int64_t> spanNs{0};
    std::atomic<bool> done{false};
    std::thread microphone;
    if (sound)
        microphone = std::thread([&] {
            int64_t sent = 0;
            double phase = 0;
            const int64_t lastDue =
                soundStopsAfter > 0 ? int64_t(soundStopsAfter * micRate) : INT64_MAX;
            for (bool last = false; !last;) {
                last = done;
                const int64_t heardNs = stalled ? spanNs - stallNs : int64_t(spanNs);
                const int64_t due = std::min<int64_t>(heardNs * micRate / 1000000000, lastDue);
                while (sent + chunk <= due) {
                    ffmpeg::FramePtr frame(av_frame_alloc());
                    frame->format = AV_SAMPLE_FMT_S16;
                    frame->sample_rate = micRate;
                    frame->nb_samples = chunk;
                    av_channel_layout_default(&frame->ch_layout, micChannels);
                    av_frame_get_buffer(frame.get(), 0);
                    auto *samples = reinterpret_cast<int16_t *>(frame->data[0]);
                    for (int i = 0; i < chunk; ++i, phase += 2 * M_PI * 440 / micRate)
                        for (int c = 0; c < micChannels; ++c)
                            samples[micChannels * i + c] = int16_t(8000 * std::sin(phase));
                    AVFrame *raw = frame.get();
                    muxer.onAFrame(&raw);
                    sent += chunk;
                }
                if (!last)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    QElapsedTimer clock;
    clock.start();
    int64_t firstNs = -1;
    bool kept = true;
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        qint64 due = i < burst ? 0 : qint64(i - burst) * 1000 / rate;
        if (i >= stallFrame)
            due += stallNs / 1000000;
        // The stall: no picture and no sound until its end.
        while (clock.elapsed() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (i == stallFrame)
            stalled = true;
        AVFrame *picture = pictures[size_t(i) % pictures.size()].get();
        AVFrame *raw = picture;
        const int dropped = muxer.droppedVideoFrames();
        const int64_t arrived = clock.nsecsElapsed();
        muxer.onVFrame(&raw);
        kept = kept && raw == picture; // never taken over
        if (muxer.droppedVideoFrames() == dropped) {
            if (firstNs < 0)
                firstNs = arrived;
            spanNs = arrived - firstNs + pictureNs;
        }
    }
    done = true;
    if (microphone.joinable())
        microphone.join();
    return kept ? double(spanNs) / 1e9 : -1;
}
} // namespace

class TestAVMuxer : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        {
            std::lock_guard<std::mutex> lock(logLock);
            logLines.clear();
        }
        qInstallMessageHandler(captureLog);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void writesHighProfileVideoWithSound()
    {
        const QString path = TestHome::path() + "/full.mp4";
        ffmpeg::CodecContextPtr microphone = microphoneContext();
        AVMuxer muxer;
        muxer.setParams({{"width", 1280}, {"height", 720}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.isRunning());
        QVERIFY(muxer.hasAudioStream());
        const double fed = feed(muxer, 1280, 720, 30, 3.0, true);
        QVERIFY(fed > 0);
        QCOMPARE(muxer.stop(), path);
        QCOMPARE(muxer.stop(), QString()); // already stopped
        // A finished file is a regular MP4, whatever was on disk while it grew.
        const QStringList boxes = Mp4Boxes::topLevel(path);
        QVERIFY2(Mp4Boxes::isRegular(boxes), qPrintable(boxes.join(' ')));
        QVERIFY(!QFile::exists(path + ".regular.mp4"));

        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        const QJsonObject video = FfProbe::stream(probed, "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(video.value("profile").toString(), QStringLiteral("High"));
        QVERIFY2(video.value("level").toInt() <= 41, qPrintable(QString::number(video.value("level").toInt())));
        QCOMPARE(video.value("width").toInt(), 1280);
        QCOMPARE(video.value("height").toInt(), 720);
        QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
        QCOMPARE(FfProbe::stream(probed, "audio").value("codec_name").toString(), QStringLiteral("aac"));
        const double videoSeconds = FfProbe::duration(probed, "video");
        const double audioSeconds = FfProbe::duration(probed, "audio");
        if (!TestHome::underSanitizer()) {
            // The pictures' real time: a busy machine delays and drops some.
            QVERIFY2(std::abs(videoSeconds - fed) < 0.2,
                     qPrintable(QString("%1 %2").arg(videoSeconds).arg(fed)));
            QVERIFY2(std::abs(audioSeconds - videoSeconds) < 0.1,
                     qPrintable(QString("%1 %2").arg(audioSeconds).arg(videoSeconds)));
        }
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
        QVERIFY2(FfProbe::timestampsIncrease(path, &errors), qPrintable(errors));
        QVERIFY(logged("MuxThreadProc exit,"));
        QVERIFY(logged("release ff-resource") == false); // only on release
    }

    // A microphone that falls silent in the middle of a recording: the mux
    // thread stops waiting for its sound after a short gap and goes on with
    // the pictures, so none is lost; the gap is filled with silence and the
    // file keeps both streams for the whole recording.
    void microphoneDropOutLosesNoPicture()
    {
        const QString path = TestHome::path() + "/dropout.mp4";
        ffmpeg::CodecContextPtr microphone = microphoneContext();
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.hasAudioStream());
        const double fed = feed(muxer, 320, 240, 30, 4.0, true, 0, 1.5);
        QVERIFY(fed > 0);
        QCOMPARE(muxer.stop(), path);

        const QJsonObject probed = FfProbe::probe(path);
        if (!TestHome::underSanitizer()) {
            QCOMPARE(muxer.droppedVideoFrames(), 0);
            QCOMPARE(muxer.videoFramesIn(), 120);
            const double videoSeconds = FfProbe::duration(probed, "video");
            const double audioSeconds = FfProbe::duration(probed, "audio");
            QVERIFY2(std::abs(videoSeconds - fed) < 0.3,
                     qPrintable(QString("video %1 s, fed %2 s").arg(videoSeconds).arg(fed)));
            QVERIFY2(
                std::abs(audioSeconds - videoSeconds) < 0.2,
                qPrintable(QString("audio %1 s, video %2 s").arg(audioSeconds).arg(videoSeconds)));
        }
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
        QVERIFY2(FfProbe::timestampsIncrease(path, &errors), qPrintable(errors));
        QVERIFY(logged(QString("no sound for %1 ms, silence written").arg(AVMuxer::SoundGapMs)));
    }

    // The process stands still for two seconds in the middle of a recording
    // and the microphone's sound of that time is lost, while the pictures,
    // stamped with their arrival, jump ahead. Silence takes the lost sound's
    // place, so the sound stays with the pictures, and the mux thread does
    // not keep them waiting for sound: every picture after the stall is in
    // the file.
    void stallLosesNoPictureAndKeepsSync()
    {
        const QString path = TestHome::path() + "/stall.mp4";
        ffmpeg::CodecContextPtr microphone = microphoneContext();
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.hasAudioStream());
        // One second, the stall, then three seconds more: 120 pictures.
        const double fed = feed(muxer, 320, 240, 30, 4.0, true, 0, 0, 48000, 2, 1.0, 2.0);
        QVERIFY(fed > 0);
        QCOMPARE(muxer.stop(), path);

        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        if (!TestHome::underSanitizer()) {
            QCOMPARE(muxer.droppedVideoFrames(), 0);
            QCOMPARE(muxer.videoFramesIn(), 120);
            QCOMPARE(FfProbe::stream(probed, "video").value("nb_frames").toString(),
                     QStringLiteral("120"));
            const double videoSeconds = FfProbe::duration(probed, "video");
            const double audioSeconds = FfProbe::duration(probed, "audio");
            QVERIFY2(std::abs(videoSeconds - fed) < 0.3,
                     qPrintable(QString("video %1 s, fed %2 s").arg(videoSeconds).arg(fed)));
            QVERIFY2(
                std::abs(audioSeconds - videoSeconds) < 0.3,
                qPrintable(QString("audio %1 s, video %2 s").arg(audioSeconds).arg(videoSeconds)));
        }
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
        QVERIFY2(FfProbe::timestampsIncrease(path, &errors), qPrintable(errors));
        QVERIFY(logged("silence written"));
    }

    // Whatever the microphone gives, the file's sound is AAC at 48 kHz in two
    // channels (the only AAC a hospital archive takes in a video object), and
    // it spans the pictures' time.
    void soundIs48kHzStereo_data()
    {
        QTest::addColumn<int>("micRate");
        QTest::addColumn<int>("micChannels");
        QTest::newRow("44.1 kHz mono") << 44100 << 1;
        QTest::newRow("48 kHz stereo") << 48000 << 2;
        QTest::newRow("32 kHz mono") << 32000 << 1;
    }
    void soundIs48kHzStereo()
    {
        QFETCH(int, micRate);
        QFETCH(int, micChannels);
        const QString path =
            TestHome::path() + QString("/sound-%1-%2.mp4").arg(micRate).arg(micChannels);
        ffmpeg::CodecContextPtr microphone = microphoneContext(micRate, micChannels);
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.hasAudioStream());
        const double fed = feed(muxer, 320, 240, 30, 2.0, true, 0, 0, micRate, micChannels);
        QVERIFY(fed > 0);
        QCOMPARE(muxer.stop(), path);

        const QJsonObject probed = FfProbe::probe(path);
        const QJsonObject sound = FfProbe::stream(probed, "audio");
        QCOMPARE(sound.value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(sound.value("sample_rate").toString(), QStringLiteral("48000"));
        QCOMPARE(sound.value("channels").toInt(), 2);
        if (!TestHome::underSanitizer()) {
            const double videoSeconds = FfProbe::duration(probed, "video");
            const double audioSeconds = FfProbe::duration(probed, "audio");
            QVERIFY2(
                std::abs(audioSeconds - videoSeconds) < 0.1,
                qPrintable(QString("audio %1 s, video %2 s").arg(audioSeconds).arg(videoSeconds)));
        }
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
    }

    // The lowest level from 4.1 up whose macroblocks per picture, per second
    // and picture sides hold the stream; a stream at a limit still fits it.
    void levelFor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("level");
        QTest::newRow("640x360 at 30") << 640 << 360 << 30 << "4.1";
        QTest::newRow("720p60") << 1280 << 720 << 60 << "4.1";
        QTest::newRow("1080p30") << 1920 << 1080 << 30 << "4.1";
        QTest::newRow("1080p25") << 1920 << 1080 << 25 << "4.1";
        // 8160 macroblocks: 30 of them a second are 244800, 31 are 252960.
        QTest::newRow("1080p31") << 1920 << 1080 << 31 << "4.2";
        QTest::newRow("1080p50") << 1920 << 1080 << 50 << "4.2";
        QTest::newRow("1080p60") << 1920 << 1080 << 60 << "4.2";
        // 4.2 allows 8704 macroblocks a picture, 5.0 22080.
        QTest::newRow("2048x1080 at 30") << 2048 << 1080 << 30 << "4.2";
        QTest::newRow("2064x1080 at 30") << 2064 << 1080 << 30 << "5.0";
        QTest::newRow("1080p64") << 1920 << 1080 << 64 << "4.2";
        QTest::newRow("1080p65") << 1920 << 1080 << 65 << "5.0";
        QTest::newRow("1080p120") << 1920 << 1080 << 120 << "5.1";
        QTest::newRow("2560x1440 at 30") << 2560 << 1440 << 30 << "5.0";
        QTest::newRow("2160p30") << 3840 << 2160 << 30 << "5.1";
        QTest::newRow("2160p25") << 3840 << 2160 << 25 << "5.1";
        // 34560 macroblocks: 5.1 holds 28 of them a second, 5.2 60.
        QTest::newRow("4096x2160 at 24") << 4096 << 2160 << 24 << "5.1";
        QTest::newRow("4096x2160 at 30") << 4096 << 2160 << 30 << "5.2";
        QTest::newRow("2160p60") << 3840 << 2160 << 60 << "5.2";
        QTest::newRow("4320p30") << 7680 << 4320 << 30 << "6.0";
        QTest::newRow("4320p60") << 7680 << 4320 << 60 << "6.1";
        QTest::newRow("4320p120") << 7680 << 4320 << 120 << "6.2";
        // Few macroblocks, but a side longer than 4.1 (256 of them) or 4.2
        // (263) allows.
        QTest::newRow("4112x64 at 30") << 4112 << 64 << 30 << "4.2";
        QTest::newRow("4224x64 at 30") << 4224 << 64 << 30 << "5.0";
    }
    void levelFor()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        QFETCH(QString, level);
        QCOMPARE(QString::fromLatin1(AVMuxer::levelFor(width, height, fps)), level);
    }

    // The encoder writes the level levelFor chose: 1080p above 30 pictures a
    // second exceeds Level 4.1's macroblock rate and is Level 4.2, a 4K
    // picture is Level 5.1; everything smaller stays at 4.1.
    void levelFollowsPictureRate_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("level");
        QTest::newRow("1080p30") << 1920 << 1080 << 30 << 41;
        QTest::newRow("1080p60") << 1920 << 1080 << 60 << 42;
        QTest::newRow("1080p50") << 1920 << 1080 << 50 << 42;
        QTest::newRow("720p60") << 1280 << 720 << 60 << 41;
        QTest::newRow("2160p30") << 3840 << 2160 << 30 << 51;
    }
    void levelFollowsPictureRate()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        QFETCH(int, level);
        const QString path = TestHome::path() + QString("/level-%1-%2.mp4").arg(height).arg(fps);
        AVMuxer muxer;
        muxer.setParams({{"width", width}, {"height", height}, {"fps", fps}});
        muxer.open(path, nullptr);
        QVERIFY(muxer.isRunning());
        QVERIFY(feed(muxer, width, height, fps, 0.5, false) > 0);
        QCOMPARE(muxer.stop(), path);
        const QJsonObject video = FfProbe::stream(FfProbe::probe(path), "video");
        QCOMPARE(video.value("profile").toString(), QStringLiteral("High"));
        QCOMPARE(video.value("level").toInt(), level);
    }

    // While a file grows, what is on disk is fragments: a copy taken at any
    // moment, and that copy cut off at any byte, turns into a regular MP4
    // holding what was written up to its last whole packet.
    void growingFileIsRecoverable()
    {
        const QString path = TestHome::path() + "/growing.mp4";
        ffmpeg::CodecContextPtr microphone = microphoneContext();
        AVMuxer muxer;
        muxer.setParams({{"width", 640}, {"height", 360}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.isRunning());
        const double first = feed(muxer, 640, 360, 30, 4.0, true);
        QVERIFY(first > 0);
        // As if the program died here: the file as the disk has it now.
        const QString crashed = TestHome::path() + "/crashed.mp4";
        QVERIFY(QFile::copy(path, crashed));
        QVERIFY(feed(muxer, 640, 360, 30, 1.0, true) > 0);
        QCOMPARE(muxer.stop(), path);

        const QStringList grown = Mp4Boxes::topLevel(crashed);
        QVERIFY2(grown.contains("moof"), qPrintable(grown.join(' ')));
        const QString recovered = TestHome::path() + "/recovered.mp4";
        const Mp4Remuxer::Result whole = Mp4Remuxer::remux(crashed, recovered);
        QVERIFY2(whole.ok, qPrintable(whole.reason));
        QVERIFY(whole.audioPackets > 0);
        QVERIFY2(Mp4Boxes::isRegular(Mp4Boxes::topLevel(recovered)),
                 qPrintable(Mp4Boxes::topLevel(recovered).join(' ')));
        const QJsonObject probed = FfProbe::probe(recovered);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        QCOMPARE(FfProbe::stream(probed, "video").value("profile").toString(),
                 QStringLiteral("High"));
        const double seconds = FfProbe::duration(probed, "video");
        // Fragments are a second long: at most the last one and the
        // encoder's few pictures in flight are missing.
        if (!TestHome::underSanitizer())
            QVERIFY2(seconds > first - 2.0 && seconds <= first + 0.1,
                     qPrintable(QString("%1 of %2 s").arg(seconds).arg(first)));
        QCOMPARE(FfProbe::stream(probed, "video").value("nb_frames").toString().toInt(),
                 whole.videoPackets);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(recovered, &errors), qPrintable(errors));

        // The same copy cut off at bytes in the header, in the first
        // fragment, and in later ones, none on a box boundary on purpose.
        QFile source(crashed);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        int lastPictures = 0;
        for (const double share : {0.0005, 0.03, 0.31, 0.5, 0.77, 0.999}) {
            const int cut = int(bytes.size() * share) | 1;
            const QString truncated = TestHome::path() + QString("/cut-%1.mp4").arg(cut);
            QFile out(truncated);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(bytes.left(cut)), qint64(cut));
            out.close();
            const QString target = truncated + ".out.mp4";
            const Mp4Remuxer::Result part = Mp4Remuxer::remux(truncated, target);
            const QString where = QString("cut at %1 of %2").arg(cut).arg(bytes.size());
            if (!part.ok) {
                // Only a cut before the first picture leaves nothing.
                QVERIFY2(share < 0.05, qPrintable(where + ": " + part.reason));
                QVERIFY2(!QFile::exists(target), qPrintable(where));
                continue;
            }
            QVERIFY2(part.videoPackets >= lastPictures, qPrintable(where));
            QVERIFY2(part.videoPackets <= whole.videoPackets, qPrintable(where));
            lastPictures = part.videoPackets;
            QVERIFY2(Mp4Boxes::isRegular(Mp4Boxes::topLevel(target)), qPrintable(where));
            QCOMPARE(FfProbe::stream(FfProbe::probe(target), "video")
                         .value("nb_frames")
                         .toString()
                         .toInt(),
                     part.videoPackets);
            QVERIFY2(FfProbe::decodesCleanly(target, &errors), qPrintable(where + ": " + errors));
        }
        QVERIFY(lastPictures > whole.videoPackets / 2);

        // The finished file is regular and holds more than the copy did.
        QVERIFY(Mp4Boxes::isRegular(Mp4Boxes::topLevel(path)));
        QVERIFY(FfProbe::duration(FfProbe::probe(path), "video") > seconds);
    }

    // A disk that takes no more in the middle of a file: the first failed
    // write ends it with the system's reason, is logged once, and the file
    // holds what was written before.
    void writeFailureEndsTheFile()
    {
        const QString path = TestHome::path() + "/full-disk.mp4";
        ffmpeg::CodecContextPtr microphone = microphoneContext();
        AVMuxer muxer;
        muxer.setParams({{"width", 640}, {"height", 360}, {"fps", 30}});
        muxer.open(path, microphone.get());
        QVERIFY(muxer.isRunning());
        QVERIFY(feed(muxer, 640, 360, 30, 1.0, true) > 0);
        const qint64 before = QFileInfo(path).size();
        FileSizeLimit limit(rlim_t(before + 40000));
        QVERIFY(limit.isActive());
        for (int second = 0; second < 30 && !muxer.writeFailed(); ++second)
            feed(muxer, 640, 360, 30, 1.0, true);
        QVERIFY(muxer.writeFailed());
        QCOMPARE(muxer.writeError(), QString::fromLocal8Bit(strerror(EFBIG)));
        // Pictures that come after the failure are not written any more.
        feed(muxer, 640, 360, 30, 0.5, true);
        limit.lift();
        QCOMPARE(muxer.stop(), path);
        QCOMPARE(muxer.writeError(), QString::fromLocal8Bit(strerror(EFBIG)));
        {
            std::lock_guard<std::mutex> lock(logLock);
            QCOMPARE(logLines.filter("av_interleaved_write_frame failed").size(), 1);
        }
        QVERIFY(logged("record file write failed,"));

        const QStringList boxes = Mp4Boxes::topLevel(path);
        QVERIFY2(Mp4Boxes::isRegular(boxes), qPrintable(boxes.join(' ')));
        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        QVERIFY(FfProbe::duration(probed, "video") > 1.0);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
    }

    void withoutMicrophoneOnlyVideo()
    {
        const QString path = TestHome::path() + "/silent.mp4";
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, nullptr);
        QVERIFY(feed(muxer, 320, 240, 30, 1.2, false) > 0);
        muxer.stop();
        const QJsonObject probed = FfProbe::probe(path);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 0);
        QVERIFY(FfProbe::decodesCleanly(path));
    }

    // A camera delivering 25 pictures a second after 30 were asked for: the
    // rate change is logged and the file still plays in real time.
    void slowerCameraPlaysInRealTime()
    {
        const QString path = TestHome::path() + "/slow.mp4";
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, nullptr);
        const double fed = feed(muxer, 320, 240, 25, 2.0, false);
        QVERIFY(fed > 0);
        muxer.stop();
        if (TestHome::underSanitizer())
            return;
        QVERIFY(logged("----- fps changed: 30 to 2")); // 24 or 25 by the time it is measured
        const double seconds = FfProbe::duration(FfProbe::probe(path), "video");
        QVERIFY2(std::abs(seconds - fed) < 0.25,
                 qPrintable(QString("%1 %2").arg(seconds).arg(fed)));
    }

    // Every picture the muxer takes is in the file, whatever the camera's
    // picture is like: one of the encoder's size (the muxer keeps a reference
    // to it), one of another size (fitted: cut off or completed with black)
    // or one whose buffers FFmpeg does not own (copied). Once the file is
    // finished the muxer holds none of the camera's buffers any more.
    void everyPictureTakenIsInTheFile_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("owned");
        QTest::newRow("the encoder's size") << 320 << 240 << true;
        QTest::newRow("larger") << 352 << 288 << true;
        QTest::newRow("smaller") << 160 << 120 << true;
        QTest::newRow("buffers not owned by FFmpeg") << 320 << 240 << false;
    }
    void everyPictureTakenIsInTheFile()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, owned);
        const QString path = TestHome::path() + "/taken.mp4";
        std::vector<ffmpeg::FramePtr> pictures;
        for (int i = 0; i < 4; ++i)
            pictures.push_back(makePicture(width, height, i));
        // The same pictures seen through frames without buffers of their own.
        std::vector<ffmpeg::FramePtr> borrowed;
        for (const ffmpeg::FramePtr &picture : pictures) {
            ffmpeg::FramePtr view(av_frame_alloc());
            view->format = picture->format;
            view->width = picture->width;
            view->height = picture->height;
            for (int plane = 0; plane < 3; ++plane) {
                view->data[plane] = picture->data[plane];
                view->linesize[plane] = picture->linesize[plane];
            }
            borrowed.push_back(std::move(view));
        }
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, nullptr);
        QVERIFY(muxer.isRunning());
        QElapsedTimer clock;
        clock.start();
        const int fed = 45;
        for (int i = 0; i < fed; ++i) {
            while (clock.elapsed() < qint64(i) * 1000 / 30)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            AVFrame *picture = (owned ? pictures : borrowed)[size_t(i) % pictures.size()].get();
            AVFrame *raw = picture;
            muxer.onVFrame(&raw);
            QCOMPARE(raw, picture); // never taken over
        }
        QCOMPARE(muxer.stop(), path);
        for (const ffmpeg::FramePtr &picture : pictures)
            QCOMPARE(av_buffer_get_ref_count(picture->buf[0]), 1);

        if (!TestHome::underSanitizer()) {
            QCOMPARE(muxer.droppedVideoFrames(), 0);
            QCOMPARE(muxer.videoFramesIn(), fed);
        }
        const QJsonObject probed = FfProbe::probe(path);
        const QJsonObject video = FfProbe::stream(probed, "video");
        QCOMPARE(video.value("nb_frames").toString().toInt(), muxer.videoFramesIn());
        QCOMPARE(video.value("width").toInt(), 320);
        QCOMPARE(video.value("height").toInt(), 240);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
    }

    // Pictures arriving back to back (a camera catching up) still give a
    // file with increasing time stamps.
    void burstOfPictures()
    {
        const QString path = TestHome::path() + "/burst.mp4";
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}, {"fps", 30}});
        muxer.open(path, nullptr);
        QVERIFY(feed(muxer, 320, 240, 30, 1.5, false, 12) > 0);
        muxer.stop();
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(path, &errors), qPrintable(errors));
        QVERIFY2(FfProbe::timestampsIncrease(path, &errors), qPrintable(errors));
    }

    void unknownExtensionFails()
    {
        AVMuxer muxer;
        muxer.open(TestHome::path() + "/clip.nosuchformat", nullptr);
        QVERIFY(!muxer.isRunning());
        QVERIFY(logged("avformat_alloc_output_context2 failed,"));
        QVERIFY(logged("release ff-resource"));
        QCOMPARE(muxer.stop(), QString());
        QVERIFY(!QFile::exists(TestHome::path() + "/clip.nosuchformat"));
    }

    void openTwiceIsRefused()
    {
        AVMuxer muxer;
        muxer.setParams({{"width", 320}, {"height", 240}});
        muxer.open(TestHome::path() + "/once.mp4", nullptr);
        muxer.open(TestHome::path() + "/twice.mp4", nullptr);
        QVERIFY(logged("is capturing now"));
        muxer.stop();
        QVERIFY(!QFile::exists(TestHome::path() + "/twice.mp4"));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestAVMuxer)
#include "tst_avmuxer.moc"
