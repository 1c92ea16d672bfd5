/*
 * Writes the input to a scratch file, since VideoHeader reads from a path, and asks for the
 * derived values only when the header was read; the file is removed after either outcome.
 */
#include "dicom/videoheader.h"
#include "fuzz/fuzztargets.h"

#include <QFile>

namespace fuzz {

int videoHeader(const std::uint8_t *data, std::size_t size)
{
    const QString name = QFile::decodeName(scratchDir()) + QStringLiteral("/recording.mp4");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    VideoHeader header;
    if (header.read(name)) {
        header.cineRate();
        header.frameTime();
        header.transferSyntax();
        header.profileName();
        header.levelName();
    }
    QFile::remove(name);
    return 0;
}

} // namespace fuzz
