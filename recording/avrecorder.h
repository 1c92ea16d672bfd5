#pragma once

#include "capture/ffmpegptr.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioCapture;
class AVMuxer;
class VideoCapture;

// The one owner of the camera and, while recording, of the microphone and the
// muxer of the running segment. Keeps the newest camera picture for the live
// views, writes snapshots, recordings cut into segments and their thumbnails,
// and announces every finished file with saved().
class AVRecorder : public QObject
{
    Q_OBJECT
public:
    // What the running recording does with sound.
    enum SoundState
    {
        NotRecording,
        WithSound,
        NoMicrophoneChosen,  // recording without sound: no microphone is chosen
        MicrophoneNotOpened, // recording without sound: the microphone did not open
        MicrophoneLost       // recording with silence until the lost microphone is back
    };
    Q_ENUM(SoundState)

    static constexpr qint64 SegmentMs = 1800000;
    static constexpr qint64 MinimumRecordMs = 1000;

    explicit AVRecorder(QObject *parent = nullptr);
    ~AVRecorder() override;

    // 0 ok, -1 empty name, -2 a camera is already open (or opening), -3
    // converter failure, -4 the camera did not open (or close() came while
    // it opened). Waits in a local event loop while the camera opens.
    int open(const QString &device);
    // Hands the camera to a pool task that closes it; returns at once.
    // During an opening (called from that opening's event loop) it makes
    // the opening close its camera and answer -4.
    void close();
    // A camera is being opened.
    bool isOpening() const { return opening; }

    static bool isRecording();
    // The camera's size, invalid without camera.
    QSize frameSize() const;
    // Hands the newest picture over to the caller, who owns it from then on
    // (and usually wraps it in an ffmpeg::FramePtr), or null.
    AVFrame *takeFrame();

    void snapshot(const QString &path);
    // 0 with sound, 1 without (no microphone chosen), -2 without (microphone
    // did not open), -11 no camera, -12 already recording, -13 empty path.
    // patient (a uuid, empty for an anonymous recording) goes into each
    // segment's journal (RecordingJournal), so a segment the program could
    // not finish is entered for him at the next start. The journal of an
    // anonymous segment goes when the segment is finished; that of a
    // patient's when his row is entered.
    int startRecord(const QString &path, const QString &patient = QString());
    void stopRecord();
    // The running recording's sound; any thread.
    SoundState soundState() const { return soundState_; }

    // The name of segment index (0: the recording's own path).
    static QString segmentPath(const QString &recordPath, int index);
    // The segment length: 30 minutes, or ORVEX_SEGMENT_MS for tests.
    static qint64 segmentLength();
    // Run once by main() before any thread starts: the C library keeps
    // fewer memory pools, so the memory of a finished recording is reused by
    // the next one instead of staying behind.
    static void limitMemoryPools();

signals:
    void saved(bool isImage, QString path);
    void failed(int type);
    // A snapshot could not be written (a read-only or full drive, a folder
    // without permission); reason is the system's text where it gave one.
    // Emitted once per snapshot on a pool thread; thumbnails are only logged.
    void snapshotFailed(QString path, QString reason);
    // A recording's file could not be made: the recording has ended
    // (isRecording() is false) and its microphone is closed; there is no
    // file, so saved() does not follow for it. recordPath is the path
    // startRecord was given, also when a later segment failed. A file that
    // fails while it is written (a full disk, a removed medium) ends the
    // recording too: the segment is finished up to the failure, announced
    // by saved(), then this follows with the system's reason. savedSeconds
    // is how much of the recording was kept: the seconds its finished
    // segments hold, read from their files once every earlier segment is
    // finished (0 when nothing was kept). Emitted once, on a task thread.
    void recordFailed(QString recordPath, QString reason, double savedSeconds);
    // The running recording's sound changed (see soundState); from the
    // thread that saw it (the user-interface, recorder or microphone thread).
    void soundStateChanged(AVRecorder::SoundState state);

public slots:
    void on_VideoFrame(AVFrame **frame);
    // On the microphone thread: the sound goes to the running segment.
    void on_AudioFrame(AVFrame **frame);
    void on_AVCaptrueFailed();

private:
    void run();
    // Starts the recorder thread unless it runs; a finishing thread that saw
    // no more work is replaced.
    void startThread();
    bool hasWork() const;
    void startSegment();
    void stopMuxer();
    // The running segment's file could not be written.
    bool segmentWriteFailed();
    void saveImage(const AVFrame *frame, const QString &path, double scale);
    // Runs task on a worker thread and counts it, so destruction can wait.
    void runTask(std::function<void()> task);
    void closeAudio();
    // Sets the sound state; the caller holds soundLock.
    void setSoundState(SoundState state);
    // Closes and deletes a camera or microphone capture on a pool task.
    template <typename Capture> void retire(std::unique_ptr<Capture> capture);

    // When the running segment started (steady clock, ms); -1 when none runs.
    std::atomic<qint64> segmentStartMs{-1};
    std::atomic<bool> quitting{false};
    std::atomic<bool> snapshotRequested{false};
    QString snapshotPath; // guarded by requestLock
    std::atomic<bool> thumbnailRequested{false};
    int segmentIndex = 0;
    QString recordPath;
    QString recordPatient;
    QString segmentFile;
    QString segmentPatient;    // guarded by muxLock
    QString segmentRecordPath; // the recording's own path; guarded by muxLock
    QString thumbnailPath;
    // The tasks finishing the segments of the running recording stopped so
    // far, each done once its segment is announced (guarded by muxLock). A
    // failure is reported after them, with what they kept.
    std::vector<std::shared_future<void>> segmentsFinishing;

    std::unique_ptr<VideoCapture> videoCapture;
    // GUI thread only: open() waits in a local event loop, and a close()
    // from that loop must not free the capture the opening still uses.
    bool opening = false;
    bool closeWhileOpening = false;
    std::unique_ptr<AudioCapture> audioCapture; // guarded by muxLock
    int cameraWidth = 0;
    int cameraHeight = 0;
    int cameraRate = 30;

    std::mutex muxLock;
    // The muxer of the running segment. A stopping segment's muxer moves to
    // the task that finishes it, which deletes it.
    std::unique_ptr<AVMuxer> muxer;
    // The muxer that takes the microphone's sound (not an owner: it points at
    // a muxer owned above or by its finishing task); a stopped muxer leaves it
    // before it is deleted.
    std::mutex audioLock;
    AVMuxer *audioMuxer = nullptr;

    std::mutex converterLock;
    ffmpeg::SwsPtr rgbConverter;

    // The newest camera picture, taken over from the grab thread during its
    // emission; takeFrame() hands it on, a newer picture replaces (frees) it.
    std::recursive_mutex frameLock;
    ffmpeg::FramePtr newestFrame;

    std::mutex requestLock; // the request flags, the paths and the thread
    std::thread worker;
    bool workerRunning = false;

    std::mutex taskLock;
    std::condition_variable tasksDone;
    int tasksRunning = 0;

    // The state changes of the microphone thread are taken only while the
    // recording runs, so none outlives its end.
    std::mutex soundLock;
    std::atomic<SoundState> soundState_{NotRecording};

    static std::atomic<bool> recording;
};
