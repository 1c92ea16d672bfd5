#include "recording/avrecorder.h"

#include "capture/audiocapture.h"
#include "capture/videocapture.h"
#include "core/settings.h"
#include "recording/avmuxer.h"
#include "recording/imagefile.h"
#include "recording/recordingjournal.h"
#include "recording/segmentrecovery.h"
#include "recording/videoduration.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstring>

std::atomic<bool> AVRecorder::recording{false};

namespace {
using Clock = std::chrono::steady_clock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

void sleepMs(qint64 ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Hands memory that is free again back to the system. The encoder of a
// segment and the pictures it held are freed on several threads; the C
// library keeps such memory in per-thread pools of its own, so a finished
// segment would otherwise leave the process as large as it was while
// recording.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The seconds of video the first segments of a recording hold on the disk.
double keptSeconds(const QString &recordPath, int segments)
{
    double total = 0;
    for (int i = 0; i < segments; ++i) {
        const double seconds = VideoDuration::seconds(AVRecorder::segmentPath(recordPath, i));
        if (seconds > 0)
            total += seconds;
    }
    return total;
}

// Tries the lock for at most limit: neither the grab thread nor the live
// view ever waits long for the newest picture.
bool lockWithin(std::recursive_mutex &lock, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!lock.try_lock()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
} // namespace

AVRecorder::AVRecorder(QObject *parent) : QObject(parent)
{
    // The sound state reaches the user-interface thread queued.
    qRegisterMetaType<AVRecorder::SoundState>("AVRecorder::SoundState");
}

AVRecorder::~AVRecorder()
{
    quitting = true;
    recording = false;
    stopMuxer();
    closeAudio();
    {
        std::unique_lock<std::mutex> lock(requestLock);
        if (worker.joinable()) {
            lock.unlock();
            worker.join();
        }
    }
    // The last segment is finished and the last images are written before
    // the recorder goes: nothing recorded is lost at exit.
    {
        std::unique_lock<std::mutex> lock(taskLock);
        tasksDone.wait(lock, [this] { return tasksRunning == 0; });
    }
    if (videoCapture) {
        disconnect(videoCapture.get(), nullptr, this, nullptr);
        videoCapture->close();
        videoCapture->wait();
        videoCapture.reset();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(frameLock);
        newestFrame.reset();
    }
    std::lock_guard<std::mutex> lock(converterLock);
    rgbConverter.reset();
}

template <typename Capture> void AVRecorder::retire(std::unique_ptr<Capture> capture)
{
    // Stopping a capture thread may take seconds: a pool task does it, and
    // the capture goes with the task once its thread has ended.
    std::shared_ptr<Capture> owned(std::move(capture));
    runTask([owned = std::move(owned)] {
        owned->close();
        owned->wait();
    });
}

int AVRecorder::open(const QString &device)
{
    if (device.isEmpty())
        return -1;
    if (videoCapture || opening)
        return -2;
    // The camera opens in a local event loop: whatever the user does
    // meanwhile may call close(), which then only marks the opening as
    // unwanted. The capture belongs to this stack frame until it is opened.
    opening = true;
    closeWhileOpening = false;
    auto capture = std::make_unique<VideoCapture>();
    const bool opened = capture->open(device);
    opening = false;
    if (closeWhileOpening) {
        closeWhileOpening = false;
        qDebug() << "camera closed while it opened";
        retire(std::move(capture));
        return -4;
    }
    if (capture->isOpened()) {
        cameraWidth = capture->width();
        cameraHeight = capture->height();
        cameraRate = capture->frameRate() > 0 ? capture->frameRate() : 30;
        ffmpeg::SwsPtr converter(sws_getContext(cameraWidth, cameraHeight, AV_PIX_FMT_YUV420P,
                                                cameraWidth, cameraHeight, AV_PIX_FMT_RGB24,
                                                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
        if (!converter) {
            qDebug() << "sws_getContext error!";
            capture->close();
            capture.reset();
            cameraWidth = cameraHeight = 0;
            return -3;
        }
        {
            std::lock_guard<std::mutex> lock(converterLock);
            rgbConverter = std::move(converter);
        }
        connect(capture.get(), &VideoCapture::newFrame, this, &AVRecorder::on_VideoFrame,
                Qt::DirectConnection);
        connect(capture.get(), &VideoCapture::sig_error, this, &AVRecorder::on_AVCaptrueFailed);
    }
    // A camera that did not open stays, as before, until close().
    videoCapture = std::move(capture);
    return opened ? 0 : -4;
}

void AVRecorder::close()
{
    if (opening) {
        // The opening's frame still uses its capture; it closes it itself.
        closeWhileOpening = true;
        return;
    }
    std::unique_ptr<VideoCapture> capture = std::move(videoCapture);
    cameraWidth = cameraHeight = 0;
    if (capture) {
        disconnect(capture.get(), nullptr, this, nullptr);
        retire(std::move(capture));
    }
    std::lock_guard<std::mutex> lock(converterLock);
    rgbConverter.reset();
}

bool AVRecorder::isRecording()
{
    return recording;
}

QSize AVRecorder::frameSize() const
{
    return videoCapture && cameraWidth > 0 ? QSize(cameraWidth, cameraHeight) : QSize();
}

AVFrame *AVRecorder::takeFrame()
{
    if (!lockWithin(frameLock, std::chrono::milliseconds(10)))
        return nullptr;
    std::unique_lock<std::recursive_mutex> lock(frameLock, std::adopt_lock);
    return newestFrame.release();
}

void AVRecorder::on_VideoFrame(AVFrame **frame)
{
    if (!frame || !*frame)
        return;
    {
        // The muxer of a stopping recording still gets pictures while the
        // stop waits for the minimum length.
        std::lock_guard<std::mutex> lock(muxLock);
        if (muxer)
            muxer->onVFrame(frame);
    }
    if (!lockWithin(frameLock, std::chrono::milliseconds(20)))
        return; // the grab thread frees the frame
    std::unique_lock<std::recursive_mutex> lock(frameLock, std::adopt_lock);
    // Taken over: the grab thread sees a null pointer and frees nothing.
    newestFrame.reset(*frame);
    *frame = nullptr;
}

void AVRecorder::on_AudioFrame(AVFrame **frame)
{
    std::lock_guard<std::mutex> lock(audioLock);
    if (audioMuxer)
        audioMuxer->onAFrame(frame);
}

void AVRecorder::on_AVCaptrueFailed()
{
    QObject *source = sender();
    if (qobject_cast<VideoCapture *>(source))
        emit failed(-1);
    else if (qobject_cast<AudioCapture *>(source))
        emit failed(-2);
}

void AVRecorder::snapshot(const QString &path)
{
    if (path.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(requestLock);
        if (path == snapshotPath) {
            qDebug() << "snap interval time is too short";
            return;
        }
        snapshotPath = path;
        snapshotRequested = true;
    }
    startThread();
}

int AVRecorder::startRecord(const QString &path, const QString &patient)
{
    if (!videoCapture)
        return -11;
    {
        std::lock_guard<std::mutex> lock(muxLock);
        if (muxer || recording)
            return -12;
        segmentsFinishing.clear();
    }
    if (path.isEmpty())
        return -13;

    int result = 0;
    if (!audioCapture) {
        const QString device = Settings::read(QStringLiteral("lastAudioDevice"), QString());
        if (device.isEmpty()) {
            result = 1;
        } else {
            auto capture = std::make_unique<AudioCapture>();
            // Sound reaches the muxer of the running segment through the
            // recorder, which knows when a muxer comes and goes.
            connect(capture.get(), &AudioCapture::newFrame, this, &AVRecorder::on_AudioFrame,
                    Qt::DirectConnection);
            // A lost microphone and its return, while the recording runs.
            connect(
                capture.get(), &AudioCapture::deliveringChanged, this,
                [this](bool delivering) {
                    std::lock_guard<std::mutex> lock(soundLock);
                    if (recording)
                        setSoundState(delivering ? WithSound : MicrophoneLost);
                },
                Qt::DirectConnection);
            const bool opened = capture->open(device);
            std::lock_guard<std::mutex> lock(muxLock);
            audioCapture = std::move(capture);
            result = opened ? 0 : -2;
        }
    } else {
        disconnect(audioCapture.get(), &AudioCapture::newFrame, nullptr, nullptr);
        disconnect(audioCapture.get(), &AudioCapture::sig_error, nullptr, nullptr);
        connect(audioCapture.get(), &AudioCapture::newFrame, this, &AVRecorder::on_AudioFrame,
                Qt::DirectConnection);
    }

    recordPath = path;
    recordPatient = patient;
    segmentIndex = 0;
    segmentStartMs = -1;
    {
        std::lock_guard<std::mutex> lock(soundLock);
        recording = true;
        if (result == 1)
            setSoundState(NoMicrophoneChosen);
        else if (result < 0)
            setSoundState(MicrophoneNotOpened);
        else
            setSoundState(audioCapture->isDelivering() ? WithSound : MicrophoneLost);
    }
    startThread();
    return result;
}

void AVRecorder::stopRecord()
{
    recording = false;
    stopMuxer();
    closeAudio();
}

QString AVRecorder::segmentPath(const QString &recordPath, int index)
{
    if (index == 0)
        return recordPath;
    const QString number = QString::asprintf("-%03d", index);
    // The number goes before the file name's last dot, or at the end when
    // the name has none after its first character.
    const int nameStart = int(std::max(recordPath.lastIndexOf(QLatin1Char('/')),
                                       recordPath.lastIndexOf(QLatin1Char('\\')))) +
                          1;
    const int dot = recordPath.lastIndexOf(QLatin1Char('.'));
    if (dot > nameStart)
        return recordPath.left(dot) + number + recordPath.mid(dot);
    return recordPath + number;
}

void AVRecorder::limitMemoryPools()
{
#ifdef __GLIBC__
    // By default the C library gives threads up to eight pools per core. Each
    // recording starts new threads (grab, mux, encoder), which land on other
    // pools than the last recording's; the freed memory stays scattered over
    // all of them, and the process grew by 10-30 MiB over a few recordings.
    // Two pools keep it at the size of one recording; a recording allocates
    // a few blocks a picture, so the threads hardly ever wait for each other.
    mallopt(M_ARENA_MAX, 2);
#endif
}

qint64 AVRecorder::segmentLength()
{
    bool ok = false;
    const qint64 override = qEnvironmentVariable("ORVEX_SEGMENT_MS").toLongLong(&ok);
    return ok && override > 0 ? override : SegmentMs;
}

bool AVRecorder::hasWork() const
{
    return !quitting && (recording || snapshotRequested || thumbnailRequested);
}

void AVRecorder::startThread()
{
    std::lock_guard<std::mutex> lock(requestLock);
    if (workerRunning || quitting)
        return;
    if (worker.joinable())
        worker.join(); // it has seen no more work and is leaving
    workerRunning = true;
    worker = std::thread(&AVRecorder::run, this);
}

void AVRecorder::run()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(requestLock);
            if (!hasWork()) {
                workerRunning = false;
                return;
            }
        }
        sleepMs(20);

        while (!quitting && (snapshotRequested || thumbnailRequested)) {
            ffmpeg::FramePtr clone;
            {
                std::lock_guard<std::recursive_mutex> lock(frameLock);
                if (newestFrame)
                    clone.reset(av_frame_clone(newestFrame.get()));
            }
            if (!clone) {
                sleepMs(3);
                continue;
            }
            QString snapshotFile;
            {
                std::lock_guard<std::mutex> lock(requestLock);
                if (snapshotRequested) {
                    snapshotFile = snapshotPath;
                    snapshotRequested = false;
                }
            }
            if (!snapshotFile.isEmpty())
                saveImage(clone.get(), snapshotFile, 1.0);
            if (thumbnailRequested.exchange(false))
                saveImage(clone.get(), thumbnailPath, 0.5);
        }

        if (recording) {
            const qint64 started = segmentStartMs;
            if (segmentWriteFailed()) {
                // The disk took no more: the recording ends here, its
                // segment is finished up to the failure and reported.
                recording = false;
                stopMuxer();
                closeAudio();
            } else if (started < 0 || nowMs() - started >= segmentLength())
                startSegment();
            else
                sleepMs(5);
        } else {
            segmentStartMs = -1;
            sleepMs(5);
        }
    }
}

void AVRecorder::startSegment()
{
    stopMuxer();
    // The recording's own path, read once for the file name and a failure report.
    const QString firstPath = recordPath;
    const QString file = segmentPath(firstPath, segmentIndex);
    const QString thumbnail = file + QStringLiteral("-thumbnail.") +
                              Settings::read(QStringLiteral("ImageFormat"), QStringLiteral("png"));
    // The journal is on the disk before the file is made, so no segment is
    // ever without one. A journal that cannot be written costs the recording
    // nothing but its recovery after a crash.
    QString journalFailure;
    if (!RecordingJournal::write({file, recordPatient, QDateTime::currentDateTime(), thumbnail},
                                 &journalFailure))
        qDebug().noquote() << "recording journal not written:" << file << journalFailure;
    QString failure;
    bool openFailed = false;
    std::unique_ptr<AVMuxer> unopened;
    // The segments made before this one, and the tasks finishing them.
    int earlierSegments = 0;
    std::vector<std::shared_future<void>> finishing;
    {
        std::lock_guard<std::mutex> lock(muxLock);
        if (!recording) {
            RecordingJournal::remove(file);
            return; // stopped meanwhile: no new file
        }
        earlierSegments = segmentIndex;
        ++segmentIndex;
        segmentFile = file;
        segmentRecordPath = firstPath;
        segmentPatient = recordPatient;
        muxer = std::make_unique<AVMuxer>();
        AVCodecContext *audioInput = nullptr;
        if (audioCapture && audioCapture->isOpened()) {
            connect(audioCapture.get(), &AudioCapture::sig_error, this,
                    &AVRecorder::on_AVCaptrueFailed, Qt::UniqueConnection);
            audioInput = audioCapture->codecContext();
        }
        muxer->setParams({{QStringLiteral("width"), cameraWidth},
                          {QStringLiteral("height"), cameraHeight},
                          {QStringLiteral("fps"), cameraRate}});
        muxer->open(file, audioInput);
        if (!muxer->isRunning()) {
            // The file cannot be made: the recording ends here rather than
            // going on as one that writes nothing.
            openFailed = true;
            failure = muxer->openError();
            recording = false;
            unopened = std::move(muxer);
            finishing = segmentsFinishing;
        } else {
            segmentStartMs = nowMs();
            if (audioInput) {
                std::lock_guard<std::mutex> audio(audioLock);
                audioMuxer = muxer.get();
            }
        }
    }
    if (openFailed) {
        qDebug().noquote() << "record file open failed:" << file << failure;
        // There is no file: nothing is announced and nothing is left to
        // recover; the user is told why.
        unopened.reset();
        RecordingJournal::remove(file);
        closeAudio();
        // The earlier segments were kept: the report waits until they are
        // finished and tells how much they hold.
        runTask([this, firstPath, failure, earlierSegments, finishing] {
            for (const std::shared_future<void> &segment : finishing)
                segment.wait();
            emit recordFailed(firstPath, failure, keptSeconds(firstPath, earlierSegments));
        });
        return;
    }
    thumbnailPath = thumbnail;
    thumbnailRequested = true;
}

bool AVRecorder::segmentWriteFailed()
{
    std::lock_guard<std::mutex> lock(muxLock);
    return muxer && muxer->writeFailed();
}

void AVRecorder::stopMuxer()
{
    const qint64 started = segmentStartMs;
    if (started >= 0) {
        const qint64 elapsed = nowMs() - started;
        if (elapsed < MinimumRecordMs) {
            qDebug() << "Recording just started, stop will wait for(ms)"
                     << MinimumRecordMs - elapsed;
            sleepMs(MinimumRecordMs - elapsed);
        }
    }
    std::shared_ptr<AVMuxer> finished;
    QString path;
    QString firstPath;
    QString patient;
    int segments = 0;
    std::vector<std::shared_future<void>> earlier;
    const auto done = std::make_shared<std::promise<void>>();
    {
        std::lock_guard<std::mutex> lock(muxLock);
        finished = std::move(muxer);
        path = segmentFile;
        firstPath = segmentRecordPath;
        patient = segmentPatient;
        if (finished) {
            segments = segmentIndex;
            earlier = segmentsFinishing;
            segmentsFinishing.push_back(done->get_future().share());
        }
    }
    if (!finished)
        return;
    runTask([this, finished = std::move(finished), path, firstPath, patient, segments, earlier,
             done]() mutable {
        // Stopping wakes a microphone thread that waits for room in this
        // muxer; once it no longer points here, no sound call is under way.
        finished->stop();
        {
            std::lock_guard<std::mutex> audio(audioLock);
            if (audioMuxer == finished.get())
                audioMuxer = nullptr;
        }
        // A file that could not be written completely is finished up to
        // the failure and announced like any other; the user is told why.
        const QString writeError = finished->writeError();
        finished.reset(); // the file is complete before it is announced
        // A failed write may have left part of a fragment at the end.
        if (!writeError.isEmpty())
            SegmentRecovery::cutPartialEnd(path);
        // An anonymous segment gets no row: finished, it needs no journal.
        if (patient.isEmpty())
            RecordingJournal::remove(path);
        releaseFreedMemory();
        emit saved(false, path);
        if (!writeError.isEmpty()) {
            // The failure ends the recording, so this is its last segment:
            // what it kept is told with what the earlier ones hold.
            for (const std::shared_future<void> &segment : earlier)
                segment.wait();
            emit recordFailed(firstPath, writeError, keptSeconds(firstPath, segments));
        }
        done->set_value();
    });
}

void AVRecorder::setSoundState(SoundState state)
{
    if (soundState_.exchange(state) == state)
        return;
    qDebug().noquote() << "recording sound:"
                       << QString::fromLatin1(
                              QMetaEnum::fromType<SoundState>().valueToKey(int(state)));
    emit soundStateChanged(state);
}

void AVRecorder::closeAudio()
{
    // Without its microphone the recording has ended (every caller ended it).
    {
        std::lock_guard<std::mutex> lock(soundLock);
        setSoundState(NotRecording);
    }
    std::unique_ptr<AudioCapture> capture;
    {
        std::lock_guard<std::mutex> lock(muxLock);
        capture = std::move(audioCapture);
    }
    if (!capture)
        return;
    disconnect(capture.get(), nullptr, this, nullptr);
    retire(std::move(capture));
}

void AVRecorder::saveImage(const AVFrame *frame, const QString &path, double scale)
{
    if (!frame || path.isEmpty() || scale <= 0)
        return;
    const bool fullSize = std::abs(scale - 1.0) < 0.01;
    const int width = fullSize ? frame->width : int(frame->width * scale);
    const int height = fullSize ? frame->height : int(frame->height * scale);
    ffmpeg::FramePtr rgb(av_frame_alloc());
    if (!rgb) {
        qDebug() << "av_frame_alloc failed when take snap";
        return;
    }
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = width;
    rgb->height = height;
    if (width <= 0 || height <= 0 || av_frame_get_buffer(rgb.get(), 32) < 0)
        return;

    int converted = -1;
    {
        std::lock_guard<std::mutex> lock(converterLock);
        ffmpeg::SwsPtr temporary;
        SwsContext *converter = nullptr;
        if (fullSize && rgbConverter && frame->width == cameraWidth &&
            frame->height == cameraHeight) {
            converter = rgbConverter.get();
        } else {
            temporary.reset(sws_getContext(
                frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
            converter = temporary.get();
        }
        if (converter)
            converted = sws_scale(converter, frame->data, frame->linesize, 0, frame->height,
                                  rgb->data, rgb->linesize);
    }
    if (converted <= 0)
        return;

    QImage image(width, height, QImage::Format_RGB888);
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), rgb->data[0] + row * rgb->linesize[0], size_t(width) * 3);
    rgb.reset();

    runTask([this, image, path] {
        const bool thumbnail = path.contains(QLatin1String(".mp4-thumbnail."));
        QString reason;
        if (writeImageFile(image, path, &reason)) {
            if (!thumbnail)
                emit saved(true, path);
            qDebug().noquote() << "save image success:" << path;
        } else {
            qDebug().noquote() << "image save failed." << path << reason;
            if (!thumbnail)
                emit snapshotFailed(path, reason);
        }
    });
}

void AVRecorder::runTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(taskLock);
        ++tasksRunning;
    }
    // A short-lived thread of its own rather than the shared pool: these
    // tasks wait for files and threads, and the destructor waits for them.
    // Whatever the task holds (a capture, a muxer) is freed before the task
    // counts as done, so the destructor's wait covers it.
    std::thread([this, task = std::move(task)]() mutable {
        task();
        task = nullptr;
        std::lock_guard<std::mutex> lock(taskLock);
        --tasksRunning;
        tasksDone.notify_all();
    }).detach();
}
