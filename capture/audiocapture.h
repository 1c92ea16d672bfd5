#pragma once

#include "capture/backend/inputformat.h"
#include "capture/ffmpegptr.h"
#include "capture/framehandover.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// The microphone during a recording: opened through the capture input, read
// and decoded on a thread of its own. Each decoded frame leaves unchanged
// through newFrame (see capture/framehandover.h for who frees it). A
// microphone whose reads keep failing (unplugged) is taken as lost: its
// input is reopened once a second on the capture thread, as a plugged-in
// one is found again, and its sound goes on through the same decoder (a
// muxer borrows it) when the reopened input has the same sound format.
class AudioCapture : public QThread
{
    Q_OBJECT
public:
    // Pause between two reopenings of a lost microphone.
    static constexpr int ReopenPauseMs = 1000;

    AudioCapture();
    ~AudioCapture() override;

    // Opens the microphone (alternative name) on the calling thread, up to ten
    // attempts, and starts the capture thread. False when already opened, when
    // the identifier is empty, or when any step fails (logged).
    bool open(const QString &name);
    // Stops the capture thread (forcibly after 3 seconds) and frees everything.
    void close();

    bool isOpened() const { return opened_; }
    // False from the loss of the microphone until a reopened input has
    // delivered sound again; true otherwise.
    bool isDelivering() const { return delivering_; }
    // The decoder; borrowed, valid until close.
    AVCodecContext *codecContext() const { return decoder_.get(); }

signals:
    // One per decoded frame, from the capture thread; connect directly.
    void newFrame(AVFrame **frame);
    // After 301 failed reads in a row, and again after every further 301 and
    // every reopening that failed.
    void sig_error();
    // From the capture thread: the microphone was lost (false) or delivers
    // again after a loss (true); connect directly or queued.
    void deliveringChanged(bool delivering);

protected:
    void run() override;

private:
    // Opens the microphone again into input_ after a loss; true when it
    // opened with the sound format of the decoder. Capture thread only.
    bool reopen();
    void setDelivering(bool delivering);

    std::atomic<bool> opened_{false};
    std::atomic<bool> delivering_{true};
    QByteArray url_;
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
