/*
 * Judges from the box structure of an MP4 whether a segment still needs work, and has Mp4Remuxer
 * do that work. finish() runs in a fixed order: an old copy is removed, the file checked and
 * remuxed to a copy, the copy synced and renamed over the file, the folder synced, the thumbnail
 * made. isRegular() and cutPartialEnd() step through the top-level boxes with nextBox(), which
 * relies on the open file's position. Nothing is kept in memory between calls; progress shows only
 * in the files.
 */
#include "recording/segmentrecovery.h"

#include "capture/ffmpegptr.h"
#include "recording/imagefile.h"
#include "recording/mp4remuxer.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString systemReason()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Writes what the system still holds of a file or folder to the disk.
bool syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// One box header of an MP4: its type and where the next box starts; false
// at the end of the file or of the range.
bool nextBox(QFile &file, qint64 end, QByteArray *type, qint64 *next)
{
    // The position must be at a box header on entry. The size counts from there, header included:
    // a box of 24 bytes at offset 100 gives next = 124. next may lie beyond end, which callers
    // check themselves.
    const qint64 start = file.pos();
    if (start + 8 > end)
        return false;
    const QByteArray header = file.read(8);
    if (header.size() != 8)
        return false;
    // The size is big-endian: the bytes 0, 0, 1, 0 give 256.
    quint64 size = (quint64(uchar(header[0])) << 24) | (quint64(uchar(header[1])) << 16) |
                   (quint64(uchar(header[2])) << 8) | quint64(uchar(header[3]));
    *type = header.mid(4, 4);
    // A size of 1 says that the real one follows the type as a 64-bit number.
    if (size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() != 8)
            return false;
        size = 0;
        for (char byte : large)
            size = (size << 8) | uchar(byte);
    } else if (size == 0) {
        size = quint64(end - start); // to the end
    }
    // A smaller size would not even cover the header just read, and a walk following it could stay
    // on the same spot.
    if (size < 8)
        return false;
    *next = start + qint64(size);
    return true;
}
} // namespace

QString SegmentRecovery::copyPath(const QString &file)
{
    // The same name as a clean finish uses, so a copy left by either is ours.
    return file + QStringLiteral(".regular.mp4");
}

bool SegmentRecovery::isRegular(const QString &file)
{
    QFile mp4(file);
    if (!mp4.open(QIODevice::ReadOnly))
        return false;
    const qint64 end = mp4.size();
    bool index = false;
    QByteArray type;
    qint64 next = 0;
    while (nextBox(mp4, end, &type, &next)) {
        if (type == "moof")
            return false;
        if (type == "moov") {
            // An index cut off by the end of the file indexes nothing.
            if (next > end)
                return false;
            // A fragmented file announces its fragments ("mvex") in its index.
            const qint64 moovEnd = next;
            QByteArray child;
            qint64 childNext = 0;
            // nextBox() left the position right behind the header of "moov", where its first child
            // starts.
            while (nextBox(mp4, moovEnd, &child, &childNext)) {
                if (child == "mvex")
                    return false;
                if (!mp4.seek(childNext))
                    break;
            }
            // The walk goes on after a good index, as a later "moof" still makes the file
            // fragmented.
            index = true;
        }
        if (next >= end || !mp4.seek(next))
            break;
    }
    // Without any "moov" this is false, so finish() tries to remux the file.
    return index;
}

bool SegmentRecovery::cutPartialEnd(const QString &file)
{
    QFile mp4(file);
    if (!mp4.open(QIODevice::ReadWrite))
        return false;
    const qint64 end = mp4.size();
    qint64 keep = 0; // the end of the last whole box that is not a lone fragment header
    QByteArray type;
    qint64 next = 0;
    while (nextBox(mp4, end, &type, &next) && next <= end) {
        // A "moof" counts only once the box after it is whole. With "moov" ending at 1000, "moof"
        // at 1500 and a media box that claims to reach 9000 in a file of 6000 bytes, keep stays
        // 1000.
        if (type != "moof")
            keep = next;
        if (next >= end || !mp4.seek(next))
            break;
    }
    // Nothing is cut in two cases: no whole box was found (false), or the file already ends at a
    // box to keep (true).
    if (keep <= 0 || keep >= end)
        return keep > 0;
    qDebug().noquote() << "cut the unfinished end off:" << file << "from" << end << "to" << keep
                       << "bytes";
    return mp4.resize(keep);
}

bool SegmentRecovery::writeThumbnail(const QString &video, const QString &path)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(video).constData(), nullptr, nullptr) < 0)
        return false;
    ffmpeg::FormatContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return false;
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return false;
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    bool decoded = false;
    bool ended = false;
    while (!decoded) {
        if (!ended) {
            if (av_read_frame(input.get(), packet.get()) < 0) {
                ended = true;
                // A null packet starts draining: the decoder now gives out frames it had held
                // back.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == index;
                if (ours)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                // Packets of other streams gave the decoder nothing new, so there is no frame to
                // ask for.
                if (!ours)
                    continue;
            }
        }
        // EAGAIN means the decoder wants more input, so the loop reads on. After the end of the
        // file no more can come, and anything but a frame stops the loop.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            decoded = true;
        else if (ended || received != AVERROR(EAGAIN))
            break;
    }
    // A side of 1 would be halved to 0, which makes no image.
    if (!decoded || frame->width <= 1 || frame->height <= 1)
        return false;

    const int width = frame->width / 2;
    const int height = frame->height / 2;
    QImage image(width, height, QImage::Format_RGB888);
    ffmpeg::SwsPtr converter(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                       AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!converter || image.isNull())
        return false;
    uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage pads each line to a multiple of 4 bytes, so the stride is not simply three times the
    // width: 333 pixels take 999 bytes, but a line has 1000.
    const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, target,
                  stride) <= 0)
        return false;
    return writeImageFile(image, path);
}

SegmentRecovery::Result SegmentRecovery::finish(const QString &file, const QString &thumbnail)
{
    Result result;
    // A copy left by a finish or a recovery that was cut short is ours and
    // incomplete: the file itself is replaced only by a whole copy.
    const QString copy = copyPath(file);
    if (QFileInfo::exists(copy)) {
        if (QFile::remove(copy))
            qDebug().noquote() << "removed an unfinished copy:" << copy;
        else
            qDebug().noquote() << "an unfinished copy could not be removed:" << copy;
    }
    const QFileInfo info(file);
    if (!info.exists()) {
        result.outcome = Missing;
        return result;
    }

    if (!isRegular(file)) {
        // An empty file skips the remuxer; the default result has ok = false and leads to the
        // removal below.
        const Mp4Remuxer::Result copied =
            info.size() > 0 ? Mp4Remuxer::remux(file, copy) : Mp4Remuxer::Result{};
        if (!copied.ok) {
            // Only these two cases may delete the segment. After other failures the outcome keeps
            // its default, Failed, and the file stays for another try.
            if (info.size() == 0 || copied.nothingInSource) {
                // Not one picture reached the disk: there is nothing to keep.
                if (!QFile::remove(file)) {
                    result.reason = QStringLiteral("cannot remove the file");
                    return result;
                }
                result.outcome = Removed;
                result.reason = info.size() == 0 ? QStringLiteral("empty file") : copied.reason;
                return result;
            }
            result.reason = copied.reason;
            return result;
        }
        // The copy is on the disk before it takes the file's place.
        if (!syncPath(copy, false)) {
            // The reason is taken first, since removing the copy may change errno.
            result.reason = systemReason();
            QFile::remove(copy);
            return result;
        }
        if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) !=
            0) {
            result.reason = systemReason();
            QFile::remove(copy);
            return result;
        }
        // The rename itself lasts through a power cut only once the folder is synced. A failure
        // here is not reported, as the file is complete under either content.
        syncPath(info.absolutePath(), true);
        // For a file that was regular already, both counts stay at -1.
        result.videoPackets = copied.videoPackets;
        result.audioPackets = copied.audioPackets;
    }
    result.outcome = Recovered;

    // The video is already in place, so a failed thumbnail is only logged and the outcome stays
    // Recovered.
    if (!thumbnail.isEmpty() && !QFileInfo::exists(thumbnail)) {
        if (writeThumbnail(file, thumbnail))
            qDebug().noquote() << "save image success:" << thumbnail;
        else
            qDebug().noquote() << "image save failed." << thumbnail;
    }
    return result;
}
