#include "recording/avmuxer.h"

#include "recording/mp4remuxer.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>

namespace {
// The time base of the video encoder and the requested one of the video
// stream: pictures are stamped with their arrival time in it.
constexpr AVRational videoTimeBase{1, 9000};
constexpr int64_t finishedStream = INT_MAX;

// An audio frame in the encoder's format with room for samples; null when it
// cannot be allocated.
ffmpeg::FramePtr encoderAudioFrame(const AVCodecContext *encoder, int samples)
{
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (!frame)
        return frame;
    frame->format = encoder->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    frame->sample_rate = encoder->sample_rate;
    frame->nb_samples = samples;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        frame.reset();
    return frame;
}
} // namespace

bool AVMuxer::isMp4(const AVOutputFormat *format)
{
    return format && format->name &&
           (std::strcmp(format->name, "mp4") == 0 || std::strcmp(format->name, "mov") == 0);
}

const char *AVMuxer::levelFor(int width, int height, int fps)
{
    // The limits of the H.264 levels from 4.1 up: macroblocks (16x16 pixels)
    // per picture and per second. A picture side may be at most
    // sqrt(8 * picture limit) macroblocks long. 4.1 is the floor: archives
    // take it for every smaller stream too.
    static const struct
    {
        const char *name;
        qint64 perFrame;
        qint64 perSecond;
    } levels[] = {
        {"4.1", 8192, 245760},    {"4.2", 8704, 522240},     {"5.0", 22080, 589824},
        {"5.1", 36864, 983040},   {"5.2", 36864, 2073600},   {"6.0", 139264, 4177920},
        {"6.1", 139264, 8355840}, {"6.2", 139264, 16711680},
    };
    const qint64 across = (qint64(width) + 15) / 16;
    const qint64 down = (qint64(height) + 15) / 16;
    const qint64 macroblocks = across * down;
    const qint64 side = std::max(across, down);
    for (const auto &level : levels) {
        if (macroblocks <= level.perFrame && side * side <= 8 * level.perFrame &&
            macroblocks * fps <= level.perSecond)
            return level.name;
    }
    return levels[std::size(levels) - 1].name;
}

AVMuxer::AVMuxer(QObject *parent) : QObject(parent) {}

AVMuxer::~AVMuxer()
{
    stop();
    release();
    qDebug() << "muxer deconstructed";
}

void AVMuxer::setParams(const QVariantMap &params)
{
    if (params.contains(QStringLiteral("width")))
        width = params.value(QStringLiteral("width")).toInt();
    if (params.contains(QStringLiteral("height")))
        height = params.value(QStringLiteral("height")).toInt();
    if (params.contains(QStringLiteral("fps")))
        fps = params.value(QStringLiteral("fps")).toInt();
    if (params.contains(QStringLiteral("audioBitrate")))
        audioBitrate = params.value(QStringLiteral("audioBitrate")).toInt();
}

void AVMuxer::open(const QString &filePath, AVCodecContext *audioInputContext)
{
    if (!stopped || muxThread.joinable()) {
        qDebug() << "is capturing now";
        return;
    }
    path = filePath;
    audioInput = audioInputContext;
    hasAudio = audioInput != nullptr;

    if (!setupOutput()) {
        release();
        return;
    }

    if (hasAudio) {
        audioFrameSize = audioEncoder->frame_size > 0 ? audioEncoder->frame_size : 1024;
        audioFifo.reset(av_audio_fifo_alloc(audioEncoder->sample_fmt,
                                            audioEncoder->ch_layout.nb_channels,
                                            FifoDepth * audioFrameSize));
        if (!audioFifo)
            qDebug() << "av_audio_fifo_alloc failed";
        convertedCapacity = int(av_rescale_rnd(audioFrameSize, audioEncoder->sample_rate,
                                               audioInput->sample_rate, AV_ROUND_UP));
        convertedAudio = encoderAudioFrame(audioEncoder.get(), convertedCapacity);
        silence = encoderAudioFrame(audioEncoder.get(), audioFrameSize);
        if (silence)
            av_samples_set_silence(silence->extended_data, 0, audioFrameSize,
                                   silence->ch_layout.nb_channels, audioEncoder->sample_fmt);
        if (!audioFifo || !convertedAudio || !silence) {
            // Without its buffers the sound cannot be written; the pictures still can.
            hasAudio = false;
            qDebug() << "file saved will without audio";
        }
    }

    if (videoEncoder) {
        pictureSize = av_image_get_buffer_size(videoEncoder->pix_fmt, width, height, 1);
        videoReady = pictureSize > 0;
    }
    if (!videoReady) {
        release();
        return;
    }

    videoInCount = 0;
    videoDropped = 0;
    audioInCount = 0;
    firstPictureNs = -1;
    lastPictureTs = -1;
    measuredRate = fps;
    startClock.restart();
    lastSoundNs = 0; // the microphone gets its full grace from the start
    soundMissing = false;
    silenceOwed = 0;
    soundOriginNs = -1;
    soundQueued = 0;
    soundGiven = soundSilence = soundDropped = 0;
    // The thread is started here rather than clearing the flag itself, so
    // pictures that arrive before it runs are already kept.
    stopped = false;
    muxThread = std::thread(&AVMuxer::run, this);
}

bool AVMuxer::setupOutput()
{
    videoOutCount = audioOutCount = 0;
    openError_.clear();
    writeFailed_ = false;
    writeError_.clear();
    videoInCount = 0;
    audioInCount = 0;
    AVFormatContext *context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, nullptr, QFile::encodeName(path).constData());
    if (!context) {
        qDebug().noquote() << "avformat_alloc_output_context2 failed," << path;
        return false;
    }
    output.reset(context);

    if (!setupVideoStream()) {
        qDebug().noquote() << "open video stream for output failed," << path;
        return false;
    }
    if (hasAudio && !setupAudioStream()) {
        hasAudio = false;
        audioEncoder.reset();
        resampler.reset();
        qDebug().noquote() << "open audio stream for output failed," << path;
        qDebug() << "file saved will without audio";
    }

    if (!(output->oformat->flags & AVFMT_NOFILE)) {
        const int opened =
            avio_open(&output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            openError_ = ffmpeg::errorText(opened);
            qDebug() << "can not open output file handle!";
            return false;
        }
    }
    // An MP4 is written in fragments, one a group of pictures (a second), so
    // whatever reached the disk before a crash can be recovered; stop()
    // rewrites the finished file as a regular MP4.
    ffmpeg::Dictionary options;
    fragmented = isMp4(output->oformat);
    if (fragmented) {
        options.set("movflags", "frag_keyframe+empty_moov+default_base_moof");
        // Each fragment goes to the system when it is complete, not when
        // the write buffer happens to fill.
        output->flush_packets = 1;
    }
    const int header = avformat_write_header(output.get(), options.slot());
    if (header < 0) {
        openError_ = ffmpeg::errorText(header);
        fputs("can not write the header of the output file!\n", stdout);
        fflush(stdout);
        return false;
    }
    return true;
}

bool AVMuxer::setupVideoStream()
{
    AVStream *stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        qDebug() << "can not new video stream for output!";
        return false;
    }
    videoStreamIndex = stream->index;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        qDebug() << "Can not find the video encoder, id:" << int(AV_CODEC_ID_H264);
        return false;
    }
    stream->time_base = videoTimeBase;
    videoEncoder.reset(avcodec_alloc_context3(codec));
    if (!videoEncoder) {
        qDebug() << "avcodec_alloc_context3 failed";
        return false;
    }
    AVCodecContext *encoder = videoEncoder.get();
    encoder->width = width;
    encoder->height = height;
    // Pictures carry their arrival time, so the file plays in real time
    // whatever rate the camera really delivers; the nominal rate guides the
    // encoder's rate control.
    encoder->time_base = videoTimeBase;
    encoder->framerate = AVRational{fps, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->bit_rate = int64_t(width) * height * 4;
    // High profile at the lowest level that holds the stream: hospital
    // archives take 1080p as "High Profile / Level 4.1", or Level 4.2 when
    // the picture rate needs it; larger pictures get the level they need.
    encoder->profile = FF_PROFILE_H264_HIGH;
    encoder->max_b_frames = 2;
    encoder->gop_size = 30;
    encoder->codec_tag = 0;
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    // "ultrafast" turns the 8x8 transform off, which leaves a Baseline stream.
    av_dict_set(&options, "x264-params", "8x8dct=1", 0);
    av_dict_set(&options, "level", levelFor(width, height, fps), 0);
    const int result = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        qDebug() << "Can not open video encoder, id:" << int(codec->id) << "error code:" << result;
        return false;
    }
    const int copied = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (copied < 0) {
        qDebug() << "Output avcodec_parameters_from_context,error code:" << copied;
        return false;
    }
    return true;
}

bool AVMuxer::setupAudioStream()
{
    AVStream *stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        qDebug() << "can not new audio stream for output!";
        return false;
    }
    audioStreamIndex = stream->index;
    const AVCodecID codecId = output->oformat->audio_codec;
    const AVCodec *codec = avcodec_find_encoder(codecId);
    if (!codec) {
        qDebug() << "Can not find audio encoder, id:" << int(codecId);
        return false;
    }
    audioEncoder.reset(avcodec_alloc_context3(codec));
    if (!audioEncoder) {
        qDebug() << "audio avcodec_alloc_context3 failed";
        return false;
    }
    AVCodecContext *encoder = audioEncoder.get();
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = audioBitrate;
    // 48 kHz stereo: the only AAC that video objects for a hospital archive
    // may carry. The resampler brings any microphone to it.
    encoder->sample_rate = SoundRate;
    if (codec->supported_samplerates) {
        bool hasRate = false;
        for (const int *rate = codec->supported_samplerates; *rate; ++rate)
            hasRate = hasRate || *rate == SoundRate;
        if (!hasRate)
            encoder->sample_rate = codec->supported_samplerates[0];
    }
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&encoder->ch_layout, &stereo);
    if (codec->ch_layouts) {
        bool hasStereo = false;
        for (const AVChannelLayout *layout = codec->ch_layouts; layout->nb_channels; ++layout)
            hasStereo = hasStereo || av_channel_layout_compare(layout, &stereo) == 0;
        if (!hasStereo)
            av_channel_layout_copy(&encoder->ch_layout, &codec->ch_layouts[0]);
    }
    stream->time_base = AVRational{1, encoder->sample_rate};
    encoder->time_base = stream->time_base;
    encoder->codec_tag = 0;
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->sample_fmts) {
        bool supported = false;
        for (const AVSampleFormat *format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE;
             ++format)
            supported = supported || *format == encoder->sample_fmt;
        if (!supported) {
            qDebug() << "Encoder does not support sample format"
                     << av_get_sample_fmt_name(encoder->sample_fmt);
            return false;
        }
    }
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0) {
        qDebug() << "Can not open the audio encoder, id:" << int(codecId)
                 << "error code:" << result;
        return false;
    }
    result = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (result < 0) {
        qDebug() << "Output audio avcodec_parameters_from_context,error code:" << result;
        return false;
    }

    // The microphone may not name its channel order; take the usual one for its count.
    AVChannelLayout inputLayout;
    if (audioInput->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
        !audioInput->ch_layout.nb_channels)
        av_channel_layout_default(&inputLayout, audioInput->ch_layout.nb_channels > 0
                                                    ? audioInput->ch_layout.nb_channels
                                                    : 1);
    else
        av_channel_layout_copy(&inputLayout, &audioInput->ch_layout);
    SwrContext *swr = nullptr;
    result = swr_alloc_set_opts2(&swr, &encoder->ch_layout, encoder->sample_fmt,
                                 encoder->sample_rate, &inputLayout, audioInput->sample_fmt,
                                 audioInput->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (result < 0 || !swr) {
        qDebug() << "swr_alloc failed";
        return false;
    }
    resampler.reset(swr);
    if (swr_init(swr) < 0) {
        qDebug() << "swr_init failed";
        return false;
    }
    return true;
}

void AVMuxer::freeVideo()
{
    {
        std::lock_guard<std::mutex> lock(videoLock);
        videoFifo.clear();
        videoReady = false;
    }
    output.reset();
    videoEncoder.reset();
}

void AVMuxer::release()
{
    resampler.reset();
    freeVideo();
    audioEncoder.reset();
    audioFifo.reset();
    convertedAudio.reset();
    silence.reset();
    qDebug() << "release ff-resource";
}

QString AVMuxer::stop()
{
    if (!muxThread.joinable())
        return QString();
    stopped = true;
    // The mux thread may wait for data and the capture threads for space;
    // every wait also checks the flag, so one wake-up under the lock suffices.
    {
        std::lock_guard<std::mutex> video(videoLock);
        videoData.notify_all();
        videoSpace.notify_all();
    }
    if (hasAudio) {
        std::lock_guard<std::mutex> audio(audioLock);
        audioData.notify_all();
        audioSpace.notify_all();
    }
    muxThread.join();
    // The file is closed: the video encoder and the pictures go before the
    // rewrite, which at the end of a long segment reads the whole file while
    // the next segment's encoder is already running. The sound side stays
    // until release(): a microphone thread may still be inside onAFrame().
    freeVideo();
    rewriteRegular();
    return path;
}

void AVMuxer::onVFrame(AVFrame **frame)
{
    // After a failed write the file takes nothing more.
    if (!frame || !*frame || stopped || writeFailed_)
        return;
    const AVFrame *picture = *frame;
    // The reference (or, for a picture of another size, the copy) is made
    // before the lock: the mux thread never waits for it.
    ffmpeg::FramePtr element = videoReady ? pictureFor(picture) : nullptr;
    std::unique_lock<std::mutex> lock(videoLock);
    if (!videoReady)
        return;
    auto hasRoom = [this] { return int(videoFifo.size()) < FifoDepth; };
    if (!hasRoom())
        videoSpace.wait_for(lock, std::chrono::microseconds(30),
                            [&] { return stopped || hasRoom(); });
    if (stopped)
        return;
    if (!element) {
        ++videoDropped;
        qDebug() << "video frame dropped, out of memory";
        return;
    }
    if (!hasRoom()) {
        ++videoDropped;
        qDebug() << "buf full, video frame dropped" << FifoDepth - int(videoFifo.size())
                 << pictureSize;
        return;
    }

    const int count = ++videoInCount;
    const qint64 elapsedMs = startClock.elapsed();
    if (count > 10 && elapsedMs > 0) {
        const int measured = int(count / (elapsedMs / 1000.0));
        if (measured >= 20 && measured != measuredRate) {
            qDebug() << "----- fps changed:" << measuredRate << "to" << measured;
            measuredRate = measured;
        }
    }
    qDebug() << "add video frame, current:" << count;

    // The picture's time stamp: its arrival since the first picture, always
    // later than the one before.
    const int64_t now = startClock.nsecsElapsed();
    if (firstPictureNs < 0)
        firstPictureNs = now;
    int64_t stamp = av_rescale_q(now - firstPictureNs, AVRational{1, 1000000000}, videoTimeBase);
    if (stamp <= lastPictureTs)
        stamp = lastPictureTs + 1;
    lastPictureTs = stamp;
    element->pts = stamp;
    videoFifo.push_back(std::move(element));
    videoData.notify_one();
}

ffmpeg::FramePtr AVMuxer::pictureFor(const AVFrame *picture) const
{
    ffmpeg::FramePtr element(av_frame_alloc());
    if (!element)
        return element;
    element->format = AV_PIX_FMT_YUV420P;
    element->width = width;
    element->height = height;
    // Only the picture's buffers go along: none of its other properties
    // (a picture type, side data) may steer the encoder.
    const bool fits = picture->format == AV_PIX_FMT_YUV420P && picture->width == width &&
                      picture->height == height && picture->buf[0] && !picture->extended_buf &&
                      picture->extended_data == picture->data;
    if (fits) {
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            if (picture->buf[i]) {
                element->buf[i] = av_buffer_ref(picture->buf[i]);
                if (!element->buf[i])
                    return nullptr;
            }
            element->data[i] = picture->data[i];
            element->linesize[i] = picture->linesize[i];
        }
        return element;
    }
    // Another size (or a picture that cannot be shared): copied into the
    // encoder's size, cut off or completed with black.
    if (av_frame_get_buffer(element.get(), 0) < 0)
        return nullptr;
    const ptrdiff_t linesizes[4] = {element->linesize[0], element->linesize[1],
                                    element->linesize[2], 0};
    av_image_fill_black(element->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, width,
                        height);
    const int planeWidth[3] = {width, (width + 1) / 2, (width + 1) / 2};
    const int planeHeight[3] = {height, (height + 1) / 2, (height + 1) / 2};
    for (int plane = 0; plane < 3; ++plane) {
        if (!picture->data[plane])
            continue;
        const int copyWidth = std::min(planeWidth[plane], std::abs(picture->linesize[plane]));
        const int rows =
            std::min(planeHeight[plane], plane == 0 ? picture->height : (picture->height + 1) / 2);
        for (int row = 0; row < rows; ++row)
            std::memcpy(element->data[plane] + row * element->linesize[plane],
                        picture->data[plane] + row * picture->linesize[plane], size_t(copyWidth));
    }
    return element;
}

void AVMuxer::onAFrame(AVFrame **frame)
{
    if (stopped || writeFailed_ || !hasAudio || !frame || !*frame)
        return;
    const AVFrame *input = *frame;
    ++audioInCount;
    qDebug() << "input audio frame count:" << audioInCount;

    const int64_t needed =
        av_rescale_rnd(swr_get_delay(resampler.get(), input->sample_rate) + input->nb_samples,
                       audioEncoder->sample_rate, input->sample_rate, AV_ROUND_UP);
    if (needed > convertedCapacity) {
        qDebug() << "audio newFrame realloc";
        ffmpeg::FramePtr larger(av_frame_alloc());
        if (!larger) {
            qDebug() << "av_samples_alloc failed";
            return;
        }
        larger->format = audioEncoder->sample_fmt;
        av_channel_layout_copy(&larger->ch_layout, &audioEncoder->ch_layout);
        larger->sample_rate = audioEncoder->sample_rate;
        larger->nb_samples = int(needed);
        if (av_frame_get_buffer(larger.get(), 0) < 0) {
            qDebug() << "av_samples_alloc failed";
            return;
        }
        convertedAudio = std::move(larger);
        convertedCapacity = int(needed);
    }
    const int converted =
        swr_convert(resampler.get(), convertedAudio->data, convertedCapacity,
                    const_cast<const uint8_t **>(input->extended_data), input->nb_samples);
    if (converted < 0) {
        qDebug() << "swr_convert error";
        return;
    }
    if (converted == 0)
        return;

    std::unique_lock<std::mutex> lock(audioLock);
    const int64_t now = startClock.nsecsElapsed();
    lastSoundNs = now;
    soundGiven += converted;
    const int rate = audioEncoder->sample_rate;
    // The samples just converted end now; the first ones set the clock.
    if (soundOriginNs < 0)
        soundOriginNs = now - av_rescale(converted, 1000000000, rate);
    // How far this sound is behind its place on the clock (negative: ahead).
    const int64_t lag = av_rescale(now - soundOriginNs, rate, 1000000000) - soundQueued - converted;
    int late = 0;
    if (lag > av_rescale(SoundLagMs, rate, 1000)) {
        // Sound was lost (the process stood still, the microphone overran):
        // silence stands in for it, so the sound stays with the pictures and
        // the mux thread does not hold them back waiting for sound that
        // never comes.
        qDebug() << "sound lost for" << av_rescale(lag, 1000, rate) << "ms, silence written";
        if (!writeSilence(lock, lag))
            return;
    } else if (lag < 0 && silenceOwed > 0) {
        // Sound that silence already stood in for comes after all: as much of
        // it as is ahead of the clock is dropped.
        late = int(std::min<int64_t>({silenceOwed, -lag, int64_t(converted)}));
        silenceOwed -= late;
        soundDropped += late;
    }
    const int fresh = converted - late;
    if (fresh == 0)
        return;
    audioSpace.wait(lock, [&] {
        return stopped || writeFailed_ || av_audio_fifo_space(audioFifo.get()) >= fresh;
    });
    if (stopped || writeFailed_)
        return;
    const AVSampleFormat format = AVSampleFormat(convertedAudio->format);
    const int channels = convertedAudio->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const size_t skip =
        size_t(late) * size_t(av_get_bytes_per_sample(format)) * size_t(planar ? 1 : channels);
    std::vector<uint8_t *> planes(size_t(planar ? channels : 1));
    for (size_t plane = 0; plane < planes.size(); ++plane)
        planes[plane] = convertedAudio->extended_data[plane] + skip;
    const int written =
        av_audio_fifo_write(audioFifo.get(), reinterpret_cast<void **>(planes.data()), fresh);
    if (written < fresh)
        qDebug() << "av_audio_fifo_write" << written << fresh;
    if (written > 0)
        soundQueued += written;
    audioData.notify_one();
}

bool AVMuxer::writeSilence(std::unique_lock<std::mutex> &lock, int64_t samples)
{
    while (samples > 0) {
        audioSpace.wait(lock, [&] {
            return stopped || writeFailed_ || av_audio_fifo_space(audioFifo.get()) > 0;
        });
        if (stopped || writeFailed_)
            return false;
        const int chunk = int(std::min<int64_t>(
            {samples, int64_t(av_audio_fifo_space(audioFifo.get())), int64_t(audioFrameSize)}));
        const int written = av_audio_fifo_write(
            audioFifo.get(), reinterpret_cast<void **>(silence->extended_data), chunk);
        if (written <= 0)
            return false;
        samples -= written;
        soundQueued += written;
        silenceOwed += written;
        soundSilence += written;
        audioData.notify_one();
    }
    return true;
}

void AVMuxer::run()
{
    bool finishing = false;
    audioSequence = 0;
    lastVideoTs = lastAudioTs = 0;
    videoFinished = false;
    audioFinished = !hasAudio;
    const AVRational videoStreamBase = output->streams[videoStreamIndex]->time_base;
    const AVRational audioStreamBase =
        hasAudio ? output->streams[audioStreamIndex]->time_base : AVRational{1, 1};

    while (!writeFailed_) {
        if (stopped) {
            finishing = true;
            std::scoped_lock both(videoLock, audioLock);
            if (videoFinished && audioFinished)
                break;
            const bool pictureLeft = !videoFinished && !videoFifo.empty();
            const bool soundLeft =
                !audioFinished && av_audio_fifo_size(audioFifo.get()) >= audioFrameSize;
            if (!pictureLeft && !soundLeft) {
                qDebug() << "both video and audio fifo buf are empty, break";
                break;
            }
        }
        // Sound when the pictures are ahead of it; ties and the start go to the pictures.
        const bool chooseAudio =
            !audioFinished && (videoFinished || av_compare_ts(lastVideoTs, videoStreamBase,
                                                              lastAudioTs, audioStreamBase) > 0);
        if (chooseAudio)
            takeAudio(finishing);
        else if (!videoFinished)
            takeVideo(finishing);
    }

    if (writeFailed_) {
        // A microphone thread waiting for room in the sound FIFO goes on.
        std::lock_guard<std::mutex> audio(audioLock);
        audioSpace.notify_all();
    } else {
        drain();
    }
    finishFile();
    qDebug().noquote() << "MuxThreadProc exit," << path;
    qDebug() << "video frame(collect encode):";
    qDebug() << videoInCount << videoOutCount;
    qDebug() << "audio frame(collect encode):";
    qDebug() << audioInCount << audioOutCount;
    if (hasAudio) {
        // The sound's account in samples at the file's rate: what the
        // microphone gave, the silence that stood in for lost sound, and the
        // late sound dropped because silence had already taken its place.
        std::lock_guard<std::mutex> audio(audioLock);
        qDebug() << "audio samples (given silence dropped):";
        qDebug() << soundGiven << soundSilence << soundDropped;
    }
}

void AVMuxer::finishFile()
{
    const int trailer = av_write_trailer(output.get());
    // Closing hands the last bytes to the system; a failure shows here.
    const int closed = output->pb ? avio_closep(&output->pb) : 0;
    const int ending = trailer < 0 ? trailer : closed;
    if (ending < 0) {
        qDebug().noquote() << "av_write_trailer failed," << path << ffmpeg::errorText(ending);
        if (!writeFailed_) {
            writeError_ = ffmpeg::errorText(ending);
            writeFailed_ = true;
        }
    }
}

void AVMuxer::rewriteRegular()
{
    if (!fragmented)
        return;
    QElapsedTimer clock;
    clock.start();
    const Mp4Remuxer::Result regular = Mp4Remuxer::remuxInPlace(path);
    if (regular.ok)
        qDebug().noquote() << "segment rewritten as a regular MP4 in" << clock.elapsed() << "ms,"
                           << path;
    else
        qDebug().noquote() << "rewriting the segment failed, it stays fragmented," << path
                           << regular.reason;
}

bool AVMuxer::takeVideo(bool finishing)
{
    ffmpeg::FramePtr picture;
    {
        std::unique_lock<std::mutex> lock(videoLock);
        if (finishing) {
            if (videoFifo.empty()) {
                qDebug() << "video wirte done";
                videoFinished = true;
                lastVideoTs = finishedStream;
                return false;
            }
        } else {
            videoData.wait(lock, [this] { return stopped || !videoFifo.empty(); });
            if (videoFifo.empty()) {
                videoFinished = true;
                lastVideoTs = finishedStream;
                return false;
            }
        }
        picture = std::move(videoFifo.front());
        videoFifo.pop_front();
        videoSpace.notify_one();
    }
    // The encoder copies the picture (or keeps its own reference): the
    // camera's buffer goes back as soon as no one else holds it.
    encodeOne(videoEncoder.get(), picture.get(), false, false);
    return true;
}

bool AVMuxer::takeAudio(bool finishing)
{
    ffmpeg::FramePtr frame;
    {
        std::unique_lock<std::mutex> lock(audioLock);
        if (finishing) {
            if (av_audio_fifo_size(audioFifo.get()) < audioFrameSize) {
                qDebug() << "audio write done";
                audioFinished = true;
                lastAudioTs = finishedStream;
                return false;
            }
        } else {
            // Wait for sound while the microphone delivers, but never longer
            // than a gap: the pictures wait behind the sound in the queue.
            constexpr int64_t gapNs = int64_t(SoundGapMs) * 1000000;
            while (!stopped && av_audio_fifo_size(audioFifo.get()) < audioFrameSize) {
                const int64_t quietNs = startClock.nsecsElapsed() - lastSoundNs;
                if (quietNs >= gapNs)
                    break;
                audioData.wait_for(lock, std::chrono::nanoseconds(gapNs - quietNs));
            }
            const int buffered = av_audio_fifo_size(audioFifo.get());
            if (buffered < audioFrameSize) {
                if (stopped) {
                    audioFinished = true;
                    lastAudioTs = finishedStream;
                    return false;
                }
                // The microphone has gone quiet (unplugged, or it gave up):
                // complete the frame with silence, so the sound keeps pace
                // with the pictures and the file stays whole.
                if (!soundMissing)
                    qDebug() << "no sound for" << SoundGapMs << "ms, silence written";
                soundMissing = true;
                const int written = av_audio_fifo_write(
                    audioFifo.get(), reinterpret_cast<void **>(silence->extended_data),
                    audioFrameSize - buffered);
                if (written > 0) {
                    silenceOwed += written;
                    soundQueued += written;
                    soundSilence += written;
                    // A microphone that never spoke: its clock starts with this silence.
                    if (soundOriginNs < 0)
                        soundOriginNs =
                            startClock.nsecsElapsed() -
                            av_rescale(soundQueued, 1000000000, audioEncoder->sample_rate);
                }
            } else {
                soundMissing = false;
            }
        }
        frame.reset(av_frame_alloc());
        if (!frame)
            return false;
        frame->nb_samples = audioFrameSize;
        av_channel_layout_copy(&frame->ch_layout, &audioEncoder->ch_layout);
        frame->format = audioEncoder->sample_fmt;
        frame->sample_rate = audioEncoder->sample_rate;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        av_audio_fifo_read(audioFifo.get(), reinterpret_cast<void **>(frame->data), audioFrameSize);
        audioSpace.notify_one();
    }
    frame->pts = audioSequence * audioFrameSize;
    ++audioSequence;
    encodeOne(audioEncoder.get(), frame.get(), true, false);
    return true;
}

int AVMuxer::encodeOne(AVCodecContext *encoder, AVFrame *frame, bool audio, bool flushing,
                       bool send)
{
    const char *const kind = audio ? "audio" : "video";
    const int sent = send ? avcodec_send_frame(encoder, frame) : 0;
    if (sent < 0) {
        qDebug().noquote() << (flushing ? "flush " : "") + QString::fromLatin1(kind) +
                                  " avcodec_send_frame failed, ret:"
                           << sent;
        if (flushing)
            return sent;
    }
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVERROR(ENOMEM);
    const int received = avcodec_receive_packet(encoder, packet.get());
    const QString prefix =
        (flushing ? QStringLiteral("flush ") : QString()) + QString::fromLatin1(kind);
    if (received == AVERROR(EAGAIN)) {
        qDebug().noquote() << prefix + " EAGAIN avcodec_receive_packet";
        return received;
    }
    if (received == AVERROR_EOF) {
        qDebug().noquote() << prefix + " encoder finished";
        if (audio) {
            audioFinished = true;
            lastAudioTs = finishedStream;
        } else {
            videoFinished = true;
            lastVideoTs = finishedStream;
        }
        return received;
    }
    if (received < 0) {
        qDebug().noquote() << prefix + " avcodec_receive_packet failed, ret:" << received;
        return received;
    }

    AVStream *stream = output->streams[audio ? audioStreamIndex : videoStreamIndex];
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
    if (audio) {
        lastAudioTs = packet->pts;
        qDebug() << "m_nACurPts:" << lastAudioTs;
    } else {
        lastVideoTs = packet->pts;
        qDebug() << "m_nVCurPts:" << lastVideoTs;
    }
    const int written = av_interleaved_write_frame(output.get(), packet.get());
    if (written < 0) {
        // The first failure ends the file: a full or removed disk does not
        // heal by trying every packet again.
        qDebug().noquote() << prefix + " av_interleaved_write_frame failed, ret:" << written;
        qDebug().noquote() << "record file write failed," << path << ffmpeg::errorText(written);
        writeError_ = ffmpeg::errorText(written);
        writeFailed_ = true;
    } else if (audio) {
        ++audioOutCount;
        qDebug().noquote() << (flushing ? "flush write audio packet id:" : "write audio packet id:")
                           << audioOutCount;
    } else {
        ++videoOutCount;
        qDebug().noquote() << (flushing ? "flush Write video packet id:" : "write video packet id:")
                           << videoOutCount;
    }
    return received;
}

void AVMuxer::drain()
{
    lastVideoTs = lastAudioTs = 0;
    videoFinished = false;
    audioFinished = !hasAudio;
    bool videoFlushSent = false;
    bool audioFlushSent = false;
    // Without sound the video encoder is asked until its second end of stream.
    int remaining = 2;
    const AVRational videoStreamBase = output->streams[videoStreamIndex]->time_base;
    const AVRational audioStreamBase =
        hasAudio ? output->streams[audioStreamIndex]->time_base : AVRational{1, 1};
    while (true) {
        const bool chooseAudio = hasAudio && !audioFinished &&
                                 (videoFinished || av_compare_ts(lastVideoTs, videoStreamBase,
                                                                 lastAudioTs, audioStreamBase) > 0);
        AVCodecContext *encoder = chooseAudio ? audioEncoder.get() : videoEncoder.get();
        bool &flushSent = chooseAudio ? audioFlushSent : videoFlushSent;
        const int result = encodeOne(encoder, nullptr, chooseAudio, true, !flushSent);
        flushSent = true;
        if (writeFailed_)
            break;
        if (result == AVERROR(EAGAIN) || result >= 0)
            continue;
        if (result == AVERROR_EOF) {
            if (--remaining == 0)
                break;
            if (!hasAudio)
                videoFinished = false; // asked once more
            continue;
        }
        break;
    }
}
