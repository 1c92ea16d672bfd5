/*
 * Runs a simulated MJPEG camera behind an ordinary AVFormatContext. A producer thread reads raw
 * lavfi pictures, encodes them and queues the JPEGs; FFmpeg's demuxer pulls them as bytes through
 * a custom I/O callback that blocks while the queue is empty. One mutex and condition variable
 * guard the queue and the two end flags. A context from open must be closed through closeInput,
 * which finds it in a process-wide set and destroys the source after the context.
 */
#include "capture/backend/simmjpegsource.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <atomic>
#include <ctime>
#include <mutex>

#include <QSet>

namespace {
constexpr int ioBufferSize = 64 * 1024;
// JPEG quality scale of the encoder (2 best .. 31 worst); 5 looks like a
// good camera.
constexpr int jpegQuality = 5;
// Encoded pictures waiting for the reader, as in a driver's buffer ring.
constexpr size_t maxQueuedPictures = 4;

std::mutex &sourcesLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by all sources and added to from each producer thread, hence atomic.
std::atomic<int64_t> sourceCpuNanoseconds{0};

// Counts only the calling thread's processor time, so waiting for the next picture's moment adds
// almost nothing.
int64_t threadCpuNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The contexts opened by SimMjpegSource::open, so closeInput recognises them.
QSet<AVFormatContext *> &openedContexts()
{
    static QSet<AVFormatContext *> contexts;
    return contexts;
}
} // namespace

SimMjpegSource::~SimMjpegSource()
{
    {
        std::lock_guard<std::mutex> locker(lock_);
        stopping_ = true;
    }
    // Sent after the flag is set under the lock, so a reader waiting in read() sees it and
    // returns. The join must come before the I/O context and the members go, because the producer
    // still uses them.
    changed_.notify_all();
    if (producer_.joinable())
        producer_.join(); // at most one picture interval: the source is paced
    if (io_) {
        // The buffer is taken from the context, not from the pointer allocated in start(), since
        // FFmpeg may have replaced it while probing.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int SimMjpegSource::open(AVFormatContext **ps, const SimulatedDevices::Camera &camera,
                         AVDictionary **options)
{
    // Owns the source until release() below, so each earlier return stops the thread and frees the
    // I/O context.
    std::unique_ptr<SimMjpegSource> source(new SimMjpegSource);
    int result = source->start(camera);
    const AVInputFormat *demuxer = av_find_input_format("mjpeg");
    if (result >= 0 && !demuxer)
        result = AVERROR_DEMUXER_NOT_FOUND;
    if (result >= 0 && !*ps && !(*ps = avformat_alloc_context()))
        result = AVERROR(ENOMEM);
    if (result < 0) {
        // Keeps the avformat_open_input contract: on failure a context passed in by the caller is
        // freed and *ps becomes null.
        avformat_close_input(ps);
        return result;
    }

    (*ps)->pb = source->io_;
    (*ps)->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *ownOptions = nullptr;
    if (!options)
        options = &ownOptions;
    // A bare JPEG stream carries no timing, so the demuxer has to be told the rate from which it
    // derives timestamps.
    av_dict_set_int(options, "framerate", camera.fps, 0);
    result = avformat_open_input(ps, "", demuxer, options);
    av_dict_free(&ownOptions);
    if (result < 0)
        return result; // FFmpeg freed the context; the source goes with this scope

    (*ps)->opaque = source.release();
    std::lock_guard<std::mutex> locker(sourcesLock());
    openedContexts().insert(*ps);
    return result;
}

bool SimMjpegSource::closeInput(AVFormatContext **ps)
{
    if (!*ps)
        return false;
    {
        std::lock_guard<std::mutex> locker(sourcesLock());
        // Removal is both the test and the claim: a context that is not in the set is left alone,
        // and opaque is read as a source only after a hit.
        if (!openedContexts().remove(*ps))
            return false;
    }
    // Declared before the close so that it is destroyed after it, at return; the demuxer never
    // outlives the I/O context it reads from.
    std::unique_ptr<SimMjpegSource> source(static_cast<SimMjpegSource *>((*ps)->opaque));
    (*ps)->opaque = nullptr;
    avformat_close_input(ps); // leaves the custom I/O context to the source
    return true;
}

int SimMjpegSource::start(const SimulatedDevices::Camera &camera)
{
    const AVInputFormat *lavfi = av_find_input_format("lavfi");
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!lavfi || !codec)
        return AVERROR_DEMUXER_NOT_FOUND;

    AVFormatContext *source = nullptr;
    int result = avformat_open_input(
        &source, SimulatedDevices::cameraGraph(camera, "yuvj420p", true).constData(), lavfi,
        nullptr);
    if (result < 0) {
        // The second try leaves out the clock text, which needs the drawtext filter and a font.
        result = avformat_open_input(
            &source, SimulatedDevices::cameraGraph(camera, "yuvj420p", false).constData(), lavfi,
            nullptr);
    }
    if (result < 0)
        return result;
    source_.reset(source);
    // encodeNext treats packet bytes as picture planes, which holds only for raw video.
    if (source->nb_streams < 1 || source->streams[0]->codecpar->codec_id != AV_CODEC_ID_RAWVIDEO)
        return AVERROR_STREAM_NOT_FOUND;

    encoder_.reset(avcodec_alloc_context3(codec));
    frame_.reset(av_frame_alloc());
    raw_.reset(av_packet_alloc());
    if (!encoder_ || !frame_ || !raw_)
        return AVERROR(ENOMEM);
    encoder_->width = camera.width;
    encoder_->height = camera.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder_->time_base = AVRational{1, camera.fps};
    // With this flag the encoder works at a constant quality, taken from global_quality in lambda
    // units: 5 * 118 = 590.
    encoder_->flags |= AV_CODEC_FLAG_QSCALE;
    encoder_->global_quality = FF_QP2LAMBDA * jpegQuality;
    result = avcodec_open2(encoder_.get(), codec, nullptr);
    if (result < 0)
        return result;

    frame_->format = AV_PIX_FMT_YUVJ420P;
    frame_->width = camera.width;
    frame_->height = camera.height;

    auto *buffer = static_cast<uint8_t *>(av_malloc(ioBufferSize));
    if (!buffer)
        return AVERROR(ENOMEM);
    io_ = avio_alloc_context(buffer, ioBufferSize, 0, this, &SimMjpegSource::readPacket, nullptr,
                             nullptr);
    // On failure the buffer still belongs to this function; after success it is freed through io_
    // in the destructor.
    if (!io_) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // Started last, when everything the thread uses is ready. From here on the source, encoder,
    // frame and raw packet belong to the producer; after an earlier return there is no thread to
    // join.
    producer_ = std::thread(&SimMjpegSource::produce, this);
    return 0;
}

int SimMjpegSource::readPacket(void *opaque, uint8_t *buffer, int size)
{
    return static_cast<SimMjpegSource *>(opaque)->read(buffer, size);
}

int SimMjpegSource::read(uint8_t *buffer, int size)
{
    std::unique_lock<std::mutex> locker(lock_);
    while (!current_ || offset_ >= current_->size) {
        // The wait releases the lock, so the producer can queue a picture meanwhile.
        changed_.wait(locker, [this] { return !pictures_.empty() || ended_ || stopping_; });
        // Tested before the flags matter: pictures still queued when the camera ends are delivered
        // first, and only then does the reader get the end of file.
        if (pictures_.empty())
            return AVERROR_EOF; // the camera stopped (the stop knob)
        current_ = std::move(pictures_.front());
        pictures_.pop_front();
        offset_ = 0;
    }
    // Hands out at most the rest of one picture. A 100000-byte JPEG read with size 65536 gives
    // 65536 bytes, then 34464, and the next call moves on to another picture.
    const int count = qMin(size, current_->size - offset_);
    memcpy(buffer, current_->data + offset_, size_t(count));
    offset_ += count;
    return count;
}

double SimMjpegSource::cpuSeconds()
{
    return double(sourceCpuNanoseconds.load()) / 1e9;
}

void SimMjpegSource::produce()
{
    int64_t accounted = threadCpuNanoseconds();
    for (;;) {
        {
            std::lock_guard<std::mutex> locker(lock_);
            if (stopping_)
                break;
        }
        // Paced in real time: this waits for the picture's moment.
        ffmpeg::PacketPtr jpeg;
        // Called without the lock, so the reader can drain the queue during the wait and the
        // encoding.
        const int result = encodeNext(&jpeg);
        const int64_t now = threadCpuNanoseconds();
        sourceCpuNanoseconds += now - accounted;
        accounted = now;
        std::lock_guard<std::mutex> locker(lock_);
        if (result < 0) {
            ended_ = true;
            changed_.notify_all();
            break;
        }
        if (!jpeg)
            continue;
        // The oldest queued picture makes room for the new one. The picture being read was already
        // moved to current_, so dropping never cuts a JPEG in the middle of the stream.
        if (pictures_.size() >= maxQueuedPictures)
            pictures_.pop_front();
        pictures_.push_back(std::move(jpeg));
        changed_.notify_all();
    }
}

int SimMjpegSource::encodeNext(ffmpeg::PacketPtr *jpeg)
{
    // At the end of the lavfi stream (the stop knob) the camera is gone.
    int result = av_read_frame(source_.get(), raw_.get());
    // Nothing ready yet: returning 0 with a null packet makes produce() try again, while any other
    // error ends the camera.
    if (result == AVERROR(EAGAIN))
        return 0;
    if (result < 0)
        return AVERROR_EOF;
    // Points the frame's planes into raw_ without copying and returns the bytes the picture needs,
    // for 1920x1080 in 4:2:0 1920 * 1080 * 3 / 2 = 3110400. A shorter packet is not encoded, as
    // the planes would reach past its end.
    result = av_image_fill_arrays(frame_->data, frame_->linesize, raw_->data, AV_PIX_FMT_YUVJ420P,
                                  frame_->width, frame_->height, 1);
    if (result >= 0 && raw_->size >= result) {
        frame_->pts = raw_->pts;
        ffmpeg::PacketPtr packet(av_packet_alloc());
        result = packet ? avcodec_send_frame(encoder_.get(), frame_.get()) : AVERROR(ENOMEM);
        if (result >= 0)
            result = avcodec_receive_packet(encoder_.get(), packet.get());
        if (result >= 0)
            *jpeg = std::move(packet);
    }
    // Must follow the encoding, because the frame's planes point into this packet; it also runs
    // when encoding failed, before the next read reuses raw_.
    av_packet_unref(raw_.get());
    // A picture that could not be encoded is skipped.
    return 0;
}
