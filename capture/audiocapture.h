#pragma once

#include "capture/backend/inputformat.h"
#include "capture/ffmpegptr.h"
#include "capture/framehandover.h"

#include <QString>
#include <QThread>

#include <atomic>

// The microphone during a recording: opened through the capture input, read
// and decoded on a thread of its own. Each decoded frame leaves unchanged
// through newFrame (see capture/framehandover.h for who frees it). Never
// reopened.
class AudioCapture : public QThread
{
    Q_OBJECT
public:
    AudioCapture();
    ~AudioCapture() override;

    // Opens the microphone (alternative name) on the calling thread, up to ten
    // attempts, and starts the capture thread. False when already opened, when
    // the identifier is empty, or when any step fails (logged).
    bool open(const QString &name);
    // Stops the capture thread (forcibly after 3 seconds) and frees everything.
    void close();

    bool isOpened() const { return opened_; }
    // The decoder; borrowed, valid until close.
    AVCodecContext *codecContext() const { return decoder_.get(); }

signals:
    // One per decoded frame, from the capture thread; connect directly.
    void newFrame(AVFrame **frame);
    // After 301 failed reads in a row, and again after every further 301.
    void sig_error();

protected:
    void run() override;

private:
    std::atomic<bool> opened_{false};
    // Set when run() is left (also when the thread is cancelled); read by
    // close after the thread has ended, so everything the thread did to this
    // object visibly happens before close frees it.
    std::atomic<bool> runLeft_{false};
    int streamIndex_ = -1;
    ffmpeg::CodecContextPtr decoder_;
    InputContext input_;
    // The read loop's packet; owned here so a terminated thread leaves nothing behind.
    ffmpeg::PacketPtr packet_;
};
