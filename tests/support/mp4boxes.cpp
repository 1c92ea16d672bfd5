/*
 * Walks an MP4 file's top-level boxes from header to header, skipping over their contents, and
 * judges the file's layout from the resulting list of box types.
 */
#include "tests/support/mp4boxes.h"

#include <QFile>

namespace Mp4Boxes {

QStringList topLevel(const QString &path)
{
    QStringList boxes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const qint64 end = file.size();
    qint64 at = 0;
    while (at + 8 <= end) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        auto byteAt = [&](int i) { return quint64(quint8(header.at(i))); };
        quint64 size = (byteAt(0) << 24) | (byteAt(1) << 16) | (byteAt(2) << 8) | byteAt(3);
        boxes << QString::fromLatin1(header.mid(4, 4));
        // Size 1 means that the real size follows as 64 bits in bytes 8 to 15, big-endian like the
        // short one.
        if (size == 1 && header.size() == 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | byteAt(i);
        } else if (size == 0) {
            break; // runs to the end of the file
        }
        // A box is at least as long as its 8-byte header; a size of 0 here would keep the walk on
        // the same spot for ever.
        if (size < 8)
            break;
        at += qint64(size);
    }
    return boxes;
}

bool isRegular(const QStringList &boxes)
{
    return boxes.count(QStringLiteral("moov")) == 1 && boxes.contains(QStringLiteral("mdat")) &&
           !boxes.contains(QStringLiteral("moof"));
}

} // namespace Mp4Boxes
