#include "capture/audiocapture.h"

#include "capture/capturethread.h"
#include "capture/streamdecoder.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cstdio>

namespace {
constexpr int openAttempts = 10;
constexpr int attemptPauseMs = 20;
constexpr int toleratedReadErrors = 300;
constexpr int readErrorPauseMs = 3;
constexpr int packetPauseMs = 10;
constexpr int closeTimeoutMs = 3000;
constexpr int closePollMs = 5;
constexpr int reopenPollMs = 10;
} // namespace

AudioCapture::AudioCapture()
{
    FrameHandOver::registerType();
}

AudioCapture::~AudioCapture()
{
    close();
    qDebug().noquote() << "deconstruct AudioCapture";
}

bool AudioCapture::open(const QString &name)
{
    // A capture opens once, and only a named microphone.
    if (opened_ || name.isEmpty())
        return false;

    // A fresh input context; reads must not block the grab loop.
    InputContext input;
    if (!input.allocate()) {
        qDebug().noquote() << "failed: avformat_alloc_context";
        return false;
    }
    input->flags |= AVFMT_FLAG_NONBLOCK;

    // The URL of the microphone and the input that opens it.
    char url[512];
    std::snprintf(url, sizeof url, "audio=%s", name.toUtf8().constData());
    const InputFormat *format = InputFormat::find("dshow");
    if (!format) {
        qDebug().noquote() << "failed: av_find_input_format";
        return false;
    }
    input.setFormat(format);

    qDebug().noquote() << "opening microphone(grabber), url:" << url;
    url_ = QByteArray(url);

    // A few attempts, on this thread; a failed attempt frees the context, so the later
    // ones start without one.
    int result = -1;
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        result = format->openInput(input.slot(), url, nullptr);
        QThread::msleep(attemptPauseMs);
        if (result >= 0)
            break;
    }
    if (result < 0) {
        qDebug().noquote() << "failed: avformat_open_input," << ffmpeg::errorText(result);
        return false;
    }

    qDebug().noquote() << "microphone opened successfully";

    // Stream information, the audio stream and its decoder.
    int streamIndex = -1;
    ffmpeg::CodecContextPtr decoder =
        openStreamDecoder(input.get(), AVMEDIA_TYPE_AUDIO, "microphone", &streamIndex);
    if (!decoder)
        return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;

    // Keep what was opened and start the grab thread.
    decoder_ = std::move(decoder);
    streamIndex_ = streamIndex;
    input_.setFormat(format);
    std::swap(*input_.slot(), *input.slot());
    packet_ = std::move(packet);
    delivering_ = true;
    opened_ = true;
    start(QThread::HighestPriority);
    return true;
}

void AudioCapture::run()
{
    struct LeaveMark
    {
        std::atomic<bool> &left;
        ~LeaveMark() { left.store(true, std::memory_order_release); }
    } leaveMark{runLeft_};
    // The grab thread runs first among the program's threads.
    setPriority(QThread::HighestPriority);
    if (!opened_)
        return;
    // Read, decode and hand over sound until the microphone closes; each
    // run of too many read errors is reported with sig_error().
    int errors = 0;
    while (opened_) {
        AVPacket *packet = packet_.get();
        if (av_read_frame(input_.get(), packet) < 0) {
            QThread::msleep(readErrorPauseMs);
            av_packet_unref(packet);
            if (++errors > toleratedReadErrors) {
                emit sig_error();
                qDebug().noquote() << "grab frame error(audio)!!!!";
                errors = 0;
                setDelivering(false);
                // The microphone is gone: it is opened again once a second
                // until it opens (a plugged-in microphone) or the capture
                // closes.
                while (opened_ && !reopen()) {
                    if (opened_)
                        emit sig_error();
                }
            }
            continue;
        }
        errors = 0;
        if (!delivering_)
            setDelivering(true);
        if (packet->stream_index != streamIndex_) {
            qDebug().noquote() << "Got packet, but not valid stream id!";
            av_packet_unref(packet);
            continue;
        }
        ffmpeg::FramePtr frame(av_frame_alloc());
        if (frame) {
            avcodec_send_packet(decoder_.get(), packet);
            if (avcodec_receive_frame(decoder_.get(), frame.get()) < 0) {
                qDebug().noquote() << "decode packet failed";
                frame.reset();
            }
        }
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

bool AudioCapture::reopen()
{
    for (int waited = 0; waited < ReopenPauseMs; waited += reopenPollMs) {
        if (!opened_)
            return false;
        QThread::msleep(reopenPollMs);
    }
    // The lost device is let go first: a microphone plugged in again is a
    // new device behind the same name.
    const InputFormat *format = input_.format();
    input_.reset();
    InputContext input;
    if (!format || !input.allocate())
        return false;
    input->flags |= AVFMT_FLAG_NONBLOCK;
    input.setFormat(format);
    const int result = format->openInput(input.slot(), url_.constData(), nullptr);
    if (result < 0) {
        qDebug().noquote() << "microphone reopen failed," << ffmpeg::errorText(result);
        return false;
    }
    int streamIndex = -1;
    const ffmpeg::CodecContextPtr probe =
        openStreamDecoder(input.get(), AVMEDIA_TYPE_AUDIO, "microphone", &streamIndex);
    if (!probe)
        return false;
    // The running file's sound stream was set up for the decoder's format.
    if (probe->codec_id != decoder_->codec_id || probe->sample_rate != decoder_->sample_rate ||
        probe->sample_fmt != decoder_->sample_fmt ||
        av_channel_layout_compare(&probe->ch_layout, &decoder_->ch_layout) != 0) {
        qDebug().noquote() << "microphone reopened with another sound format";
        return false;
    }
    avcodec_flush_buffers(decoder_.get());
    streamIndex_ = streamIndex;
    std::swap(*input_.slot(), *input.slot());
    qDebug().noquote() << "microphone reopened";
    return true;
}

void AudioCapture::setDelivering(bool delivering)
{
    delivering_ = delivering;
    qDebug().noquote() << (delivering ? "microphone delivers again" : "microphone lost");
    emit deliveringChanged(delivering);
}

void AudioCapture::close()
{
    if (!opened_)
        return;
    // The grab loop ends after its current step; a stuck read is cut off.
    opened_ = false;
    finishCaptureThread(this, closeTimeoutMs, closePollMs);
    runLeft_.load(std::memory_order_acquire);
    // Free what the opening made.
    decoder_.reset();
    input_.reset();
    packet_.reset();
    streamIndex_ = -1;
    qDebug().noquote() << "micphone closed.";
}
