#pragma once

#include "capture/ffmpegptr.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Writes one MP4 file: camera pictures (H.264) and microphone sound (AAC).
// Pictures and samples arrive on the capture threads and wait in two bounded
// FIFOs; the mux thread encodes them, interleaves the packets by time stamp
// and writes them, and on stop drains the encoders and writes the trailer.
// The picture FIFO holds references to the camera's pictures, not copies:
// a waiting picture costs its own buffer only, and only while it waits.
// A full picture FIFO drops the picture (the camera thread never waits more
// than 30 µs); a full sound FIFO makes the microphone thread wait. The mux
// thread waits for sound only while the microphone delivers: after
// SoundGapMs without sound it fills the gap with silence and goes on with the
// pictures, so a microphone that drops out costs no picture.
// An MP4 is written in fragments while it grows, so a crash loses at most the
// last second; stop() turns it into a regular MP4 before it returns.
class AVMuxer : public QObject
{
    Q_OBJECT
public:
    static constexpr int FifoDepth = 30;
    static constexpr int SoundGapMs = 500;
    // Sound that arrives this much later than its place on the clock was lost
    // (a stalled process, a microphone overrun): silence takes its place.
    static constexpr int SoundLagMs = 400;
    // The sound of every file: 48 kHz (stereo), whatever the microphone gives.
    static constexpr int SoundRate = 48000;

    // The H.264 level the video of that size and rate is encoded at: the
    // lowest from "4.1" up whose picture size and macroblock rate hold it
    // (1080p30 "4.1", 1080p60 "4.2", 2160p30 "5.1"; "6.2" at most).
    static const char *levelFor(int width, int height, int fps);

    explicit AVMuxer(QObject *parent = nullptr);
    ~AVMuxer() override;

    // "width", "height", "fps", "audioBitrate" (integers); absent keys keep their value.
    void setParams(const QVariantMap &params);
    // Sets up the file and starts the mux thread; audioInput (borrowed, may be
    // null) is the microphone's decoder context. Logs "is capturing now" and
    // does nothing while running.
    void open(const QString &path, AVCodecContext *audioInput);
    // Stops, waits for the mux thread to finish the file, rewrites it as a
    // regular MP4 and returns its path ("" when the muxer was not running).
    QString stop();

    bool isRunning() const { return !stopped; }
    // Why the last open() could not make the file: the system's text (for
    // example "Read-only file system") where it gave one, else empty.
    QString openError() const { return openError_; }
    // Writing the file failed (a full disk, a removed medium, a read-only
    // file system): the mux thread has finished the file up to the failure
    // and takes nothing more; stop() still has to be called. writeError() is
    // the system's text, valid once writeFailed() is true.
    bool writeFailed() const { return writeFailed_; }
    QString writeError() const { return writeFailed_ ? writeError_ : QString(); }
    bool hasAudioStream() const { return hasAudio; }
    int videoFramesIn() const { return videoInCount; }
    int droppedVideoFrames() const { return videoDropped; }

public slots:
    // On the camera's grab thread: copies the picture, never takes it over.
    void onVFrame(AVFrame **frame);
    // On the microphone thread: resamples and copies, never takes it over.
    void onAFrame(AVFrame **frame);

private:
    bool setupOutput();
    bool setupVideoStream();
    bool setupAudioStream();
    void release();
    // The video encoder, the output and the queued pictures; onVFrame()
    // takes nothing once they are gone.
    void freeVideo();
    void run();
    bool takeVideo(bool finishing);
    bool takeAudio(bool finishing);
    // A picture for the FIFO: a new reference to picture's buffers when it
    // has the encoder's format and size, else a copy fitted to it.
    ffmpeg::FramePtr pictureFor(const AVFrame *picture) const;
    // Sends frame (null: end of stream) when send is set, then receives and
    // writes at most one packet. Returns the receive result, or a failed send.
    int encodeOne(AVCodecContext *encoder, AVFrame *frame, bool audio, bool flushing,
                  bool send = true);
    void drain();
    // Appends samples of silence to the sound FIFO, waiting for room (the
    // audio lock is held by lock). False when the muxer stopped meanwhile.
    bool writeSilence(std::unique_lock<std::mutex> &lock, int64_t samples);
    // Writes the file's ending and closes it (on the mux thread).
    void finishFile();
    // Rewrites a fragmented MP4 as a regular one (in stop(), after the mux
    // thread); when that fails (no room for the copy) the fragmented file,
    // which plays too, stays.
    void rewriteRegular();
    static bool isMp4(const AVOutputFormat *format);

    std::atomic<bool> stopped{true};
    std::mutex videoLock;
    std::mutex audioLock;
    std::condition_variable videoSpace;
    std::condition_variable videoData;
    std::condition_variable audioSpace;
    std::condition_variable audioData;

    int fps = 30;
    int width = 1920;
    int height = 1080;
    bool hasAudio = false;
    int audioBitrate = 128000;
    QString path;
    QString openError_;
    bool fragmented = false; // the file is written in fragments
    // Set by the mux thread after writeError_, read by any thread.
    std::atomic<bool> writeFailed_{false};
    QString writeError_;

    ffmpeg::OutputContextPtr output;
    int videoStreamIndex = -1;
    int audioStreamIndex = -1;
    ffmpeg::CodecContextPtr videoEncoder;
    ffmpeg::CodecContextPtr audioEncoder;
    ffmpeg::SwrPtr resampler;
    AVCodecContext *audioInput = nullptr;

    // The pictures waiting for the encoder, oldest first, at most FifoDepth;
    // each references the camera's buffers and carries its time stamp
    // (encoder time base). Under the video lock.
    int pictureSize = 0;
    std::deque<ffmpeg::FramePtr> videoFifo;
    std::atomic<bool> videoReady{false}; // the encoder is open and pictures are taken

    int audioFrameSize = 1024;
    ffmpeg::AudioFifoPtr audioFifo;
    // One audio frame of silence for the gaps of a quiet microphone.
    ffmpeg::FramePtr silence;
    // When sound last arrived (start clock, ns); under the audio lock.
    int64_t lastSoundNs = 0;
    bool soundMissing = false; // the mux thread is filling a gap with silence
    // Samples of silence written in place of sound that had not come; sound
    // that then comes ahead of the clock drops up to as many, so the sound
    // keeps to the pictures' time. Under the audio lock.
    int64_t silenceOwed = 0;
    // The sound's clock: when the first sample was heard (start clock, ns;
    // -1 before any) and how many samples, sound and silence, have gone into
    // the FIFO since. A stall of the process loses the microphone's sound
    // while the pictures, stamped with their arrival, jump ahead; sound that
    // comes more than SoundLagMs behind this clock is preceded by silence for
    // the time that was lost. Under the audio lock.
    int64_t soundOriginNs = -1;
    int64_t soundQueued = 0;
    // The sound's account for the log (samples at the file's rate); under
    // the audio lock.
    int64_t soundGiven = 0;
    int64_t soundSilence = 0;
    int64_t soundDropped = 0;
    ffmpeg::FramePtr convertedAudio;
    int convertedCapacity = 0;

    int64_t lastVideoTs = 0;
    int64_t lastAudioTs = 0;
    bool videoFinished = false;
    bool audioFinished = false;
    int64_t audioSequence = 0;

    QElapsedTimer startClock;
    int64_t firstPictureNs = -1;
    int64_t lastPictureTs = -1;
    int measuredRate = 0;
    std::atomic<int> videoInCount{0};
    std::atomic<int> videoDropped{0};
    int audioInCount = 0;
    int videoOutCount = 0;
    int audioOutCount = 0;

    std::thread muxThread;
};
