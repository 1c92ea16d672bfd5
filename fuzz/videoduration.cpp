#include "recording/videoduration.h"
#include "fuzz/fuzztargets.h"

#include <QFile>

extern "C" {
#include <libavutil/log.h>
}

namespace fuzz {

int videoDuration(const std::uint8_t *data, std::size_t size)
{
    // FFmpeg's own complaints about the damaged files would drown the fuzzer's output.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet)
    // The grid reads durations only of files named "*.mp4"; the name takes part
    // in FFmpeg's choice of reader.
    const QString name = QFile::decodeName(scratchDir()) + QStringLiteral("/video.mp4");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    VideoDuration::text(name);
    VideoDuration::seconds(name);
    QFile::remove(name);
    return 0;
}

} // namespace fuzz
