#pragma once

#include "capture/backend/simulateddevices.h"
#include "capture/ffmpegptr.h"

extern "C" {
#include <libavformat/avio.h>
}

// The simulated camera in its MJPEG mode: the lavfi picture is encoded to
// JPEG here and fed as a byte stream to FFmpeg's MJPEG demuxer, so the
// capture reads real MJPEG packets and decodes them with the MJPEG decoder,
// as it does with a UVC camera.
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
    static int readPacket(void *opaque, uint8_t *buffer, int size);
    int read(uint8_t *buffer, int size);
    // Encodes the next picture into jpeg_; a negative code at the end.
    int nextPicture();
    int makePicture();

    ffmpeg::FormatContextPtr source_;
    ffmpeg::CodecContextPtr encoder_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr raw_;
    ffmpeg::PacketPtr jpeg_;
    int offset_ = 0;
    int status_ = 0;
    AVIOContext *io_ = nullptr;
};
