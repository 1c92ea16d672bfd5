#pragma once

#include "capture/backend/simulateddevices.h"
#include "capture/ffmpegptr.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The simulated camera in its MJPEG mode: a thread of the source makes the
// lavfi picture in real time and encodes it to JPEG, as a camera's encoder
// does, and the pictures are fed as a byte stream to FFmpeg's MJPEG demuxer.
// So the capture reads real MJPEG packets and decodes them with the MJPEG
// decoder, as with a UVC camera; a reader that falls behind loses the oldest
// pictures, as with a driver's buffer ring.
class SimMjpegSource
{
public:
    ~SimMjpegSource();
    SimMjpegSource(const SimMjpegSource &) = delete;
    SimMjpegSource &operator=(const SimMjpegSource &) = delete;

    // avformat_open_input contract; the opened context owns the source
    // until closeInput.
    static int open(AVFormatContext **ps, const SimulatedDevices::Camera &camera,
                    AVDictionary **options);

    // Closes *ps when it was opened by open() and returns true; false for
    // any other context (left alone).
    static bool closeInput(AVFormatContext **ps);

    // Processor time all sources have spent making and encoding pictures, so
    // a benchmark can tell the camera's work from the capture's.
    static double cpuSeconds();

private:
    SimMjpegSource() = default;
    int start(const SimulatedDevices::Camera &camera);
    void produce();
    // Encodes the next picture; null packet when none came out, negative at the end.
    int encodeNext(ffmpeg::PacketPtr *jpeg);
    static int readPacket(void *opaque, uint8_t *buffer, int size);
    int read(uint8_t *buffer, int size);

    // Used by the producer thread only (and by start before it runs).
    ffmpeg::FormatContextPtr source_;
    ffmpeg::CodecContextPtr encoder_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr raw_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<ffmpeg::PacketPtr> pictures_; // encoded, not yet read
    bool ended_ = false;
    bool stopping_ = false;
    ffmpeg::PacketPtr current_; // the picture being read
    int offset_ = 0;

    std::thread producer_;
    AVIOContext *io_ = nullptr;
};
