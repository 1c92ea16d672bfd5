/*
 * Copies the packets of one MP4 into a new MP4 and, when asked, puts the new file over the old
 * one. remux() opens the source, mirrors its audio and video streams in an output context, then
 * moves packets across one at a time until the source ends or turns out damaged. The order of
 * header, packets, trailer and close is fixed, and the written flag carries success through it.
 * remuxInPlace() builds on remux() and touches the original only by the final rename.
 */
#include "recording/mp4remuxer.h"

#include "capture/ffmpegptr.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

Mp4Remuxer::Result Mp4Remuxer::remux(const QString &source, const QString &target)
{
    Result result;
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(target);

    AVFormatContext *opened = nullptr;
    int status = avformat_open_input(&opened, sourceName.constData(), nullptr, nullptr);
    if (status < 0) {
        result.reason = ffmpeg::errorText(status);
        // Only unreadable content counts as nothing to recover, not an I/O error:
        // SegmentRecovery::finish() deletes the source when this flag is set.
        result.nothingInSource = status == AVERROR_INVALIDDATA;
        return result;
    }
    ffmpeg::FormatContextPtr input(opened);
    status = avformat_find_stream_info(input.get(), nullptr);
    if (status < 0) {
        result.reason = ffmpeg::errorText(status);
        result.nothingInSource = status == AVERROR_INVALIDDATA;
        return result;
    }

    AVFormatContext *made = nullptr;
    avformat_alloc_output_context2(&made, nullptr, "mp4", targetName.constData());
    if (!made) {
        result.reason = QStringLiteral("no MP4 muxer");
        return result;
    }
    ffmpeg::OutputContextPtr output(made);

    // Input stream index -> output stream index; -1 for streams left out.
    std::vector<int> mapped(input->nb_streams, -1);
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters *parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO &&
            parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream *stream = avformat_new_stream(output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) {
            result.reason = QStringLiteral("stream setup failed");
            return result;
        }
        // The tag belongs to the source's container; zero lets the muxer pick its own.
        stream->codecpar->codec_tag = 0;
        // This is only a wish: avformat_write_header() may choose another time base, so packets
        // are rescaled later.
        stream->time_base = input->streams[i]->time_base;
        // With video, data and audio as inputs 0, 1 and 2, mapped becomes 0, -1, 1.
        mapped[i] = stream->index;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0)
            videoIndex = int(i);
    }
    // An index cut off before it described the picture leaves a video
    // stream that nothing can be read from.
    if (videoIndex >= 0) {
        const AVCodecParameters *video = input->streams[videoIndex]->codecpar;
        if (video->codec_id == AV_CODEC_ID_NONE || video->width <= 0 || video->height <= 0)
            videoIndex = -1;
    }
    // Decided before avio_open(), so a source without video never creates the target.
    if (videoIndex < 0) {
        result.reason = QStringLiteral("no video stream");
        result.nothingInSource = true;
        return result;
    }

    status = avio_open(&output->pb, targetName.constData(), AVIO_FLAG_WRITE);
    if (status < 0) {
        result.reason = ffmpeg::errorText(status);
        return result;
    }
    bool written = false;
    status = avformat_write_header(output.get(), nullptr);
    if (status >= 0) {
        written = true;
        ffmpeg::PacketPtr packet(av_packet_alloc());
        while (packet) {
            status = av_read_frame(input.get(), packet.get());
            // written stays true here, so the packets copied so far still get their trailer.
            if (status < 0)
                break; // the end, or where the file was cut off
            // A packet the file holds only part of ends what can be recovered.
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                av_packet_unref(packet.get());
                break;
            }
            const int from = packet->stream_index;
            if (from < 0 || from >= int(mapped.size()) || mapped[size_t(from)] < 0) {
                av_packet_unref(packet.get());
                continue;
            }
            const bool video = from == videoIndex;
            AVStream *to = output->streams[mapped[size_t(from)]];
            // A timestamp of 40 in 1/1000 units becomes 3600 in 1/90000 units.
            av_packet_rescale_ts(packet.get(), input->streams[from]->time_base, to->time_base);
            packet->stream_index = to->index;
            // The byte offset was that of the source and means nothing in the target.
            packet->pos = -1;
            // This call takes over the packet's reference and leaves it blank, also on failure, so
            // no unref follows.
            status = av_interleaved_write_frame(output.get(), packet.get());
            if (status < 0) {
                result.reason = ffmpeg::errorText(status);
                written = false;
                break;
            }
            ++(video ? result.videoPackets : result.audioPackets);
        }
        if (written) {
            // The trailer writes the index; without it the copied media cannot be played.
            status = av_write_trailer(output.get());
            if (status < 0) {
                result.reason = ffmpeg::errorText(status);
                written = false;
            }
        }
        if (written) {
            // Data the system could not write shows when the file is closed.
            status = avio_closep(&output->pb);
            if (status < 0) {
                result.reason = ffmpeg::errorText(status);
                written = false;
            }
        }
    } else {
        result.reason = ffmpeg::errorText(status);
    }
    output.reset();
    // Written with no video packets means only sound, or nothing, was copied.
    if (!written || result.videoPackets == 0) {
        if (written) {
            result.reason = QStringLiteral("no picture in the file");
            result.nothingInSource = true;
        }
        QFile::remove(target);
        return result;
    }
    result.ok = true;
    return result;
}

Mp4Remuxer::Result Mp4Remuxer::remuxInPlace(const QString &path)
{
    // The name keeps ".mp4" at its end, so the muxer is known by the name too.
    const QString temporary = path + QStringLiteral(".regular.mp4");
    Result result = remux(path, temporary);
    if (!result.ok)
        return result;
    // Both names are in one folder, so the rename replaces path in one step; if it fails, path
    // keeps its old content.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        result.ok = false;
        result.reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temporary);
    }
    return result;
}
