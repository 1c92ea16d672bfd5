/*
 * Asks a V4L2 camera for its capture modes and writes each one as a line of text. describeNode
 * opens the node and wraps the descriptor in a callback; describe walks the formats and their
 * sizes through that callback, and modeLine adds the frame rates of each size. Every enumeration
 * counts an index up from 0 until the driver refuses it, so a failing call means the end of a list
 * and not an error. The "vcodec=mjpeg" and "fps=" spellings are the ones
 * DeviceStore::parseVideoOptions searches for.
 */
#include "capture/backend/v4l2modes.h"

#include <QFile>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// A frame rate as the listing writes it: "30", "29.97", "7.5".
QString rateText(double fps)
{
    // Six significant digits without trailing zeros: 30000/1001 gives "29.97" and 30.0 gives "30".
    return QString::number(fps, 'g', 6);
}

double rateOf(const v4l2_fract &interval)
{
    // An interval is seconds per frame, so the rate is its inverse: 1/30 gives 30. A zero
    // numerator gives 0, which rates() skips.
    return interval.numerator ? double(interval.denominator) / double(interval.numerator) : 0.0;
}

// The lowest and highest frame rate of one size; false when the driver lists none.
bool rates(const V4l2Modes::Ioctl &ioctl, quint32 pixelFormat, quint32 width, quint32 height,
           double *lowest, double *highest)
{
    bool found = false;
    // The cap bounds the loop should a driver never refuse an index.
    for (quint32 index = 0; index < 1000; ++index) {
        v4l2_frmivalenum interval = {};
        interval.index = index;
        interval.pixel_format = pixelFormat;
        interval.width = width;
        interval.height = height;
        if (ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
            break;
        double low = 0;
        double high = 0;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            low = high = rateOf(interval.discrete);
        } else {
            // The longest interval is the lowest rate: a range from 1/30 to 1/5 second gives low 5
            // and high 30.
            low = rateOf(interval.stepwise.max);
            high = rateOf(interval.stepwise.min);
        }
        if (low <= 0 || high <= 0)
            continue;
        *lowest = found ? std::min(*lowest, low) : low;
        *highest = found ? std::max(*highest, high) : high;
        found = true;
        // A stepwise or continuous entry describes the whole range by itself, so there is no next
        // index to ask for.
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    return found;
}

// Pairs the lowest rate of the smallest size with the highest rate of the largest. A discrete size
// passes the same size twice, so 640x480 at 5 to 30 fps reads "min s=640x480 fps=5 max s=640x480
// fps=30". A size without listed rates keeps its "s=" part and loses only "fps=".
QString modeLine(const V4l2Modes::Ioctl &ioctl, quint32 pixelFormat, quint32 minWidth,
                 quint32 minHeight, quint32 maxWidth, quint32 maxHeight)
{
    QString line = QStringLiteral("  ") + V4l2Modes::formatText(pixelFormat);
    double low = 0;
    double high = 0;
    double lowMax = 0;
    double highMax = 0;
    const bool minRates = rates(ioctl, pixelFormat, minWidth, minHeight, &low, &high);
    const bool maxRates = rates(ioctl, pixelFormat, maxWidth, maxHeight, &lowMax, &highMax);
    line += QStringLiteral("  min s=%1x%2").arg(minWidth).arg(minHeight);
    if (minRates)
        line += QStringLiteral(" fps=") + rateText(low);
    line += QStringLiteral(" max s=%1x%2").arg(maxWidth).arg(maxHeight);
    if (maxRates)
        line += QStringLiteral(" fps=") + rateText(highMax);
    return line;
}
} // namespace

QString V4l2Modes::formatText(quint32 pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return QStringLiteral("vcodec=mjpeg");
    case V4L2_PIX_FMT_H264:
        return QStringLiteral("vcodec=h264");
    case V4L2_PIX_FMT_YUYV:
        return QStringLiteral("pixel_format=yuyv422");
    case V4L2_PIX_FMT_UYVY:
        return QStringLiteral("pixel_format=uyvy422");
    case V4L2_PIX_FMT_NV12:
        return QStringLiteral("pixel_format=nv12");
    case V4L2_PIX_FMT_YUV420:
        return QStringLiteral("pixel_format=yuv420p");
    case V4L2_PIX_FMT_RGB24:
        return QStringLiteral("pixel_format=rgb24");
    case V4L2_PIX_FMT_BGR24:
        return QStringLiteral("pixel_format=bgr24");
    case V4L2_PIX_FMT_GREY:
        return QStringLiteral("pixel_format=gray");
    default:
        break;
    }
    QString fourcc;
    for (int shift = 0; shift < 32; shift += 8) {
        // The code's first character sits in the lowest byte. Blanks, quotes and unprintable bytes
        // become '_' so that the value stays one word: 'Y', '1', '6', ' ' ends up as "y16_".
        const char c = char((pixelFormat >> shift) & 0xff);
        fourcc += (c > ' ' && c < 127 && c != '"') ? QLatin1Char(c) : QLatin1Char('_');
    }
    return QStringLiteral("pixel_format=") + fourcc.toLower();
}

QStringList V4l2Modes::describe(const Ioctl &ioctl)
{
    // These two lines come out even when the camera lists no format, so describeNode's result is
    // empty only when the open fails.
    QStringList lines{QStringLiteral("DirectShow video device options (from video devices)"),
                      QStringLiteral(" Pin \"Capture\" (alternative pin name \"0\")")};
    for (quint32 index = 0; index < 256; ++index) {
        v4l2_fmtdesc format = {};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (ioctl(VIDIOC_ENUM_FMT, &format) != 0)
            break;
        for (quint32 sizeIndex = 0; sizeIndex < 1000; ++sizeIndex) {
            v4l2_frmsizeenum size = {};
            size.index = sizeIndex;
            size.pixel_format = format.pixelformat;
            // A format whose first size is refused gets no line at all.
            if (ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                lines << modeLine(ioctl, format.pixelformat, size.discrete.width,
                                  size.discrete.height, size.discrete.width, size.discrete.height);
            } else {
                lines << modeLine(ioctl, format.pixelformat, size.stepwise.min_width,
                                  size.stepwise.min_height, size.stepwise.max_width,
                                  size.stepwise.max_height);
                break;
            }
        }
    }
    return lines;
}

QStringList V4l2Modes::describeNode(const QString &node)
{
    const QByteArray path = QFile::encodeName(node);
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringList();
    const QStringList lines = describe([fd](unsigned long request, void *argument) {
        int result;
        do {
            // A signal can interrupt the call; without the retry, describe would take that failure
            // for the end of a list and drop the remaining modes.
            result = ::ioctl(fd, request, argument);
        } while (result != 0 && errno == EINTR);
        return result;
    });
    ::close(fd);
    return lines;
}
