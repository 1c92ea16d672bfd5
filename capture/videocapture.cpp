#include "capture/videocapture.h"

#include "capture/avformatopeninput.h"
#include "capture/devicestore.h"

#include "capture/capturethread.h"
#include "capture/streamdecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <QDebug>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>

namespace {
constexpr int defaultFrameRate = 30;
constexpr int queryPauseMs = 500;
constexpr int probeSize = 10240000;
constexpr int toleratedReadErrors = 300;
constexpr int readErrorPauseMs = 3;
constexpr int packetPauseMs = 10;
constexpr int closeTimeoutMs = 3000;
constexpr int closePollMs = 5;
} // namespace

VideoCapture::VideoCapture()
{
    FrameHandOver::registerType();
}

VideoCapture::~VideoCapture()
{
    if (opened_)
        close();
    qDebug().noquote() << "deconstruct VideoCapture";
}

bool VideoCapture::open(const QString &name)
{
    // A capture opens once, and only a named camera.
    if (opened_ || name.isEmpty())
        return false;

    // A fresh input context; reads must not block the grab loop.
    InputContext input;
    if (!input.allocate()) {
        qDebug().noquote() << "failed: avformat_alloc_context";
        return false;
    }
    input->flags |= AVFMT_FLAG_NONBLOCK;
    frameRate_ = defaultFrameRate;

    // The camera's capture modes; then give the device the time its input
    // needs to release it.
    const InputFormat *format = InputFormat::find("dshow");
    QMap<QString, int> modes;
    DeviceStore::queryVideoOptions(name, modes);
    const int releaseMs = format ? format->modeQueryReleaseMs() : queryPauseMs;
    if (releaseMs > 0)
        QThread::msleep(ulong(releaseMs));

    // The URL of the camera and the input that opens it.
    char url[512];
    std::snprintf(url, sizeof url, "video=%s", name.toUtf8().constData());
    input.setFormat(format);

    // Ask for MJPEG when the camera offers it, and take its frame rate.
    if (modes.contains(QStringLiteral("mjpeg"))) {
        input->video_codec_id = AV_CODEC_ID_MJPEG;
        qDebug().noquote() << "support MJPEG," << name;
    }
    if (modes.contains(QStringLiteral("fps")))
        frameRate_ = modes.value(QStringLiteral("fps"));

    // The opening options: frame rate and how much input is probed.
    ffmpeg::Dictionary options;
    options.set("framerate", int64_t(frameRate_));
    options.set("probesize", int64_t(probeSize));
    options.set("scan_all_pmts", int64_t(1));

    // No input can open the camera without its format.
    if (!format) {
        qDebug().noquote() << "failed: av_find_input_format";
        return false;
    }

    // The blocking opening runs on a worker thread.
    qDebug().noquote() << "opening camera(grabber), url:" << url;
    const int result = AVFormatOpenInput::openInputAsync(input.slot(), url, format, options.slot());

    if (result < 0) {
        qDebug().noquote() << "failed: avformat_open_input," << ffmpeg::errorText(result);
        return false;
    }

    qDebug().noquote() << "camera opened successfully";
    options.reset();

    // Stream information, the video stream and its decoder.
    int streamIndex = -1;
    ffmpeg::CodecContextPtr decoder =
        openStreamDecoder(input.get(), AVMEDIA_TYPE_VIDEO, "camera", &streamIndex);
    if (!decoder)
        return false;

    // One converter for the whole opening.
    ffmpeg::SwsPtr converter(sws_getContext(decoder->width, decoder->height, decoder->pix_fmt,
                                            decoder->width, decoder->height, AV_PIX_FMT_YUV420P,
                                            SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    ffmpeg::PacketPtr packet(av_packet_alloc());
    const int pictureBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, decoder->width,
                                                      decoder->height, pictureAlign_);
    poolCount_.made = 0;
    ffmpeg::BufferPoolPtr pictures(
        pictureBytes > 0 ? av_buffer_pool_init2(size_t(pictureBytes) + AV_INPUT_BUFFER_PADDING_SIZE,
                                                &poolCount_, &VideoCapture::allocatePooled, nullptr)
                         : nullptr);
    if (!converter || !packet || !pictures) {
        qDebug().noquote() << "failed: sws_getContext";
        return false;
    }

    // Keep what was opened and start the grab thread.
    width_ = decoder->width;
    height_ = decoder->height;
    sourceFormat_ = decoder->pix_fmt;
    decoder_ = std::move(decoder);
    streamIndex_ = streamIndex;
    input_.setFormat(format);
    std::swap(*input_.slot(), *input.slot());
    converter_ = std::move(converter);
    pictures_ = std::move(pictures);
    pictureBytes_ = pictureBytes + AV_INPUT_BUFFER_PADDING_SIZE;
    packet_ = std::move(packet);
    opened_ = true;
    stopped_ = false;
    start(QThread::HighestPriority);
    return true;
}

void VideoCapture::run()
{
    struct LeaveMark
    {
        std::atomic<bool> &left;
        ~LeaveMark() { left.store(true, std::memory_order_release); }
    } leaveMark{runLeft_};
    // The grab thread runs first among the program's threads.
    setPriority(QThread::HighestPriority);
    int errors = 0;
    // Read, decode and hand over packets until the camera closes; too many
    // read errors in a row end the capture with sig_error().
    while (opened_) {
        AVPacket *packet = packet_.get();
        const int result = av_read_frame(input_.get(), packet);
        if (result < 0) {
            QThread::msleep(readErrorPauseMs);
            av_packet_unref(packet);
            if (++errors > toleratedReadErrors) {
                stopped_ = true;
                emit sig_error();
                qDebug().noquote() << "grab frame error!!!!";
                break;
            }
            continue;
        }
        errors = 0;
        if (packet->stream_index != streamIndex_) {
            qDebug().noquote() << "Got packet, but not valid stream id!";
            av_packet_unref(packet);
            continue;
        }
        ffmpeg::FramePtr frame = decode(packet);
        av_packet_unref(packet);
        if (frame) {
            // The hand-over: a receiver may take the frame by nulling the pointer.
            AVFrame *handed = frame.release();
            emit newFrame(&handed);
            frame.reset(handed);
        }
        QThread::msleep(packetPauseMs);
    }
}

AVBufferRef *VideoCapture::allocatePooled(void *count, size_t size)
{
    // A null answer leaves the pool as it is; decode() then allocates.
    PoolCount *pooled = static_cast<PoolCount *>(count);
    if (pooled->made >= PooledPictures)
        return nullptr;
    AVBufferRef *buffer = av_buffer_alloc(size);
    if (buffer)
        ++pooled->made;
    return buffer;
}

ffmpeg::FramePtr VideoCapture::decode(AVPacket *packet)
{
    ffmpeg::FramePtr decoded(av_frame_alloc());
    if (!decoded)
        return nullptr;
    // Decode one picture from the packet.
    avcodec_send_packet(decoder_.get(), packet);
    if (avcodec_receive_frame(decoder_.get(), decoded.get()) < 0) {
        qDebug().noquote() << "decode packet failed";
        return nullptr;
    }
    // A picture that is already YUV 4:2:0 of the camera's size is handed on
    // as it is (a reference to the decoder's buffer): converting it would
    // be a copy.
    if (decoded->format == AV_PIX_FMT_YUV420P && decoded->format == sourceFormat_ &&
        decoded->width == width_ && decoded->height == height_ && decoded->buf[0])
        return decoded;
    // A YUV 4:2:0 picture of the camera's size, from the pool, receives the conversion.
    ffmpeg::FramePtr output(av_frame_alloc());
    if (!output) {
        qDebug().noquote() << "av_frame_alloc failed";
        return nullptr;
    }
    output->format = AV_PIX_FMT_YUV420P;
    output->width = width_;
    output->height = height_;
    av_frame_copy_props(output.get(), decoded.get());
    output->buf[0] = av_buffer_pool_get(pictures_.get());
    if (!output->buf[0])
        output->buf[0] = av_buffer_alloc(size_t(pictureBytes_)); // the pool is at its limit
    if (!output->buf[0] ||
        av_image_fill_arrays(output->data, output->linesize, output->buf[0]->data,
                             AV_PIX_FMT_YUV420P, width_, height_, pictureAlign_) < 0) {
        qDebug().noquote() << "av_frame_get_buffer failed";
        return nullptr;
    }
    // The converter was made for the size and format of the opening; a
    // picture in another one (the camera changed its mode) cannot go
    // through it and is dropped.
    if (decoded->width != width_ || decoded->height != height_ ||
        decoded->format != sourceFormat_ ||
        sws_scale(converter_.get(), decoded->data, decoded->linesize, 0, decoded->height,
                  output->data, output->linesize) <= 0) {
        qDebug().noquote() << "sws_scale failed";
        return nullptr;
    }
    return output;
}

void VideoCapture::close()
{
    if (!opened_)
        return;
    opened_ = false;
    // The grab loop ends after its current step; a read stuck inside
    // FFmpeg is cut off after 3 seconds.
    finishCaptureThread(this, closeTimeoutMs, closePollMs);
    runLeft_.load(std::memory_order_acquire);
    // Free what the opening made.
    decoder_.reset();
    input_.reset();
    converter_.reset();
    pictures_.reset();
    packet_.reset();
    width_ = -1;
    height_ = -1;
    streamIndex_ = -1;
}
