#pragma once

#include "capture/backend/inputformat.h"
#include "capture/ffmpegptr.h"
#include "capture/framehandover.h"

#include <QString>
#include <QThread>

#include <atomic>

// The camera: opened through the capture input, read, decoded and converted
// to planar YUV 4:2:0 on a thread of its own. Each picture leaves through
// newFrame (see capture/framehandover.h for who frees it). Never reopened:
// the owner deletes it and makes a new one for the next camera.
class VideoCapture : public QThread
{
    Q_OBJECT
public:
    VideoCapture();
    ~VideoCapture() override;

    // Opens the camera (alternative name) and starts the grab thread. Blocks
    // the caller while processing its events. False when already opened, when
    // the name is empty, or when any step fails (logged).
    bool open(const QString &name);
    // Stops the grab thread (forcibly after 3 seconds) and frees everything.
    void close();

    bool isOpened() const { return opened_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int frameRate() const { return opened_ ? frameRate_ : -1; }

signals:
    // One per picture, from the grab thread; connect directly.
    void newFrame(AVFrame **frame);
    // Once, from the grab thread, when it gave up after 301 failed reads.
    void sig_error();

protected:
    void run() override;

private:
    // Decodes one packet and converts the picture; null when none came out.
    ffmpeg::FramePtr decode(AVPacket *packet);

    std::atomic<bool> stopped_{false};
    std::atomic<bool> opened_{false};
    // Set when run() is left (also when the thread is cancelled); read by
    // close after the thread has ended, so everything the thread did to this
    // object visibly happens before close frees it.
    std::atomic<bool> runLeft_{false};
    int width_ = -1;
    int height_ = -1;
    int frameRate_ = 30;
    int streamIndex_ = -1;
    ffmpeg::CodecContextPtr decoder_;
    InputContext input_;
    ffmpeg::SwsPtr converter_;
    // The buffers of the converted pictures: they come back when the live
    // view, the muxer and the encoder are done with them, so the grab loop
    // does not allocate a picture's worth of memory for every picture. The
    // pool keeps at most PooledPictures buffers: pictures beyond them (while
    // the muxer's FIFO holds many) get buffers of their own, which are freed
    // when done, so a busy moment does not keep its memory for good.
    static constexpr int PooledPictures = 8;
    struct PoolCount
    {
        int made = 0; // grab thread only (the pool asks for buffers there)
    };
    static AVBufferRef *allocatePooled(void *count, size_t size);
    ffmpeg::BufferPoolPtr pictures_;
    PoolCount poolCount_;
    int pictureBytes_ = 0;
    int pictureAlign_ = 64;
    AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
    // The grab loop's packet; owned here so a terminated grab thread leaves
    // nothing behind.
    ffmpeg::PacketPtr packet_;
};
