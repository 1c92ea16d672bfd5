#pragma once

#include <QList>
#include <QString>

// V4L2 cameras as sysfs and /dev show them, below a root folder ("/" on a
// running system, a fixture tree in tests).
class V4l2Devices
{
public:
    struct Device
    {
        QString name;    // the USB product string, else the node's name; no ':'
        QString altName; // "usb#vid_xxxx&pid_xxxx#<usb port>#videoN"
        QString node;    // root + "/dev/videoN"
        QString vendorId;
        QString productId;
        QString port;      // the USB device's sysfs name, e.g. "1-2.3"
        QString videoName; // "videoN"
    };

    // Every video-capture node in the order of its number. Nodes without the
    // video-capture capability (a UVC camera's metadata node) and nodes
    // that are not on USB are left out.
    static QList<Device> scan(const QString &root);

    // The capture node that belongs to an alternative name or a friendly
    // name now: same USB ids and port, preferring the same node number (the
    // node number can change when the camera is plugged in again).
    static bool resolve(const QString &root, const QString &name, Device *device);

    // Whether the node captures video: asked from the driver when the node can
    // be opened, otherwise from udev's record of it, otherwise by the node's
    // index (0 is the capture node of a UVC interface).
    static bool isCaptureNode(const QString &root, const QString &sysDir, const QString &node);
};
