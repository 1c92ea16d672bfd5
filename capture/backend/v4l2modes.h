#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A V4L2 camera's capture modes (pixel formats, frame sizes, frame
// intervals) printed in the listing's mode line format, e.g.
//   "  vcodec=mjpeg  min s=1920x1080 fps=30 max s=1920x1080 fps=30"
//   "  pixel_format=yuyv422  min s=640x480 fps=5 max s=640x480 fps=30"
class V4l2Modes
{
public:
    // ioctl(fd, request, argument) on the open camera.
    using Ioctl = std::function<int(unsigned long request, void *argument)>;

    // The mode lines, asked through ioctl (VIDIOC_ENUM_FMT,
    // VIDIOC_ENUM_FRAMESIZES, VIDIOC_ENUM_FRAMEINTERVALS).
    static QStringList describe(const Ioctl &ioctl);

    // The same for a device node; empty when it cannot be opened.
    static QStringList describeNode(const QString &node);

    // "vcodec=mjpeg", "pixel_format=yuyv422", ... for a V4L2 pixel format.
    static QString formatText(quint32 pixelFormat);
};
