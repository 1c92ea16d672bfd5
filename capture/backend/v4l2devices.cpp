/*
 * Finds USB cameras among the video4linux nodes and maps a saved identifier or name back to a
 * current node. A scan reads sysfs, climbs to the USB device for ids, port and product name, and
 * keeps the nodes that can capture. Whether a node captures is asked of the driver first, then of
 * udev's database, then guessed from the node's index. All paths start at a caller-given root, and
 * nothing is cached: each resolve scans again.
 */
#include "capture/backend/v4l2devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {
// A file that cannot be opened reads as empty, so callers treat missing and blank alike. Trimming
// removes the newline that ends sysfs values.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// Driver answer: 1 capture, 0 no capture, -1 the node cannot be asked.
int queryDriver(const QString &node)
{
    struct stat info = {};
    const QByteArray path = QFile::encodeName(node);
    // Only a character device is opened. An ordinary file in its place gives -1, which sends
    // isCaptureNode on to udev's data.
    if (::stat(path.constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return -1;
    // Opened for reading only if read-write access fails; the capability query needs no more.
    int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    v4l2_capability capability = {};
    const int result = ::ioctl(fd, VIDIOC_QUERYCAP, &capability);
    ::close(fd);
    if (result != 0)
        return -1;
    // capabilities describes the whole physical device, device_caps just this node. A camera's
    // metadata node would pass as a capture node if the first were used where the driver fills in
    // the second.
    const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                          : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) ? 1 : 0;
}

// udev's v4l_id result for the node: 1 capture, 0 no capture, -1 unknown.
int queryUdev(const QString &root, const QString &sysDir)
{
    // The number names the udev record: "81:0" leads to /run/udev/data/c81:0.
    const QString dev = readText(sysDir + QStringLiteral("/dev")); // "81:0"
    if (dev.isEmpty())
        return -1;
    QFile file(root + QStringLiteral("/run/udev/data/c") + dev);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The surrounding colons make the test match a whole entry of the list, as in ":capture:".
        if (line.startsWith("E:ID_V4L_CAPABILITIES="))
            return line.contains(":capture:") ? 1 : 0;
    }
    return -1;
}

// Walks up from the node's sysfs folder to the USB device that holds it:
// its ids, its port and its product string (may be empty).
bool findUsbDevice(const QString &sysDir, QString *vendor, QString *product, QString *port,
                   QString *productName)
{
    // The class entry is a symlink, so it is resolved first; climbing from the link itself would
    // lead through the class folder and not through the device's parents.
    QDir dir(QFileInfo(sysDir).canonicalFilePath());
    if (dir.path().isEmpty())
        return false;
    for (int depth = 0; depth < 12 && !dir.isRoot(); ++depth) {
        // The nearest folder with both ids wins, since hubs further up have ids too. An interface
        // folder such as 1-2:1.0 has none, its parent 1-2 does, and that folder name becomes the
        // port.
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor"))) &&
            QFileInfo::exists(dir.filePath(QStringLiteral("idProduct")))) {
            *vendor = readText(dir.filePath(QStringLiteral("idVendor"))).toLower();
            *product = readText(dir.filePath(QStringLiteral("idProduct"))).toLower();
            *port = dir.dirName();
            *productName = readText(dir.filePath(QStringLiteral("product")));
            return !vendor->isEmpty() && !product->isEmpty();
        }
        if (!dir.cdUp())
            break;
    }
    return false;
}

// The camera's friendly name: the USB product string as a camera names itself,
// else the driver's node name, where UVC often doubles it ("Cam: Cam"). No
// quote (the listing quotes names) and no colon (a device URL separator).
QString friendlyName(const QString &productName, const QString &nodeName)
{
    QString name = productName.simplified();
    if (name.isEmpty()) {
        name = nodeName.simplified();
        const int colon = name.indexOf(QLatin1String(": "));
        // For "Cam: Cam" the colon is at 3, and left(3) and mid(5) are both "Cam", so one is kept.
        // Names with differing halves stay whole.
        if (colon > 0 && name.left(colon) == name.mid(colon + 2))
            name = name.left(colon);
    }
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    name.replace(QLatin1Char(':'), QLatin1Char(' '));
    // Runs again because a replaced colon can leave two spaces: "A: B" becomes "A  B", then "A B".
    return name.simplified();
}
} // namespace

// Each fallback runs only while the answer is negative, so a clear "no capture" from the driver is
// final. The last step takes index 0, the device's first node, as the capture node.
bool V4l2Devices::isCaptureNode(const QString &root, const QString &sysDir, const QString &node)
{
    int answer = queryDriver(node);
    if (answer < 0)
        answer = queryUdev(root, sysDir);
    if (answer < 0)
        answer = readText(sysDir + QStringLiteral("/index")) == QLatin1String("0") ? 1 : 0;
    return answer == 1;
}

QList<V4l2Devices::Device> V4l2Devices::scan(const QString &root)
{
    QList<Device> devices;
    const QDir classDir(root + QStringLiteral("/sys/class/video4linux"));
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QStringList names = classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Sorts by number, so video10 comes after video2. Names of another form are skipped in the
    // loop.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString &videoName : qAsConst(names)) {
        if (!nodeName.match(videoName).hasMatch())
            continue;
        const QString sysDir = classDir.filePath(videoName);
        Device device;
        device.videoName = videoName;
        device.node = root + QStringLiteral("/dev/") + videoName;
        QString productName;
        // Comes before the capture test, so nodes without a USB parent are never opened.
        if (!findUsbDevice(sysDir, &device.vendorId, &device.productId, &device.port, &productName))
            continue;
        if (!isCaptureNode(root, sysDir, device.node))
            continue;
        device.name = friendlyName(productName, readText(sysDir + QStringLiteral("/name")));
        if (device.name.isEmpty())
            device.name = videoName;
        // Gives for example "usb#vid_1234&pid_5678#1-2#video0". resolve() relies on these four
        // parts and their order.
        device.altName = QStringLiteral("usb#vid_%1&pid_%2#%3#%4")
                             .arg(device.vendorId, device.productId, device.port, videoName);
        devices.append(device);
    }
    return devices;
}

// Tries the exact identifier, then the same camera on the same port, then the display name. The
// first hit in scan order wins, so of two cameras with one name the lower node number is taken.
// *device is written only on success.
bool V4l2Devices::resolve(const QString &root, const QString &name, Device *device)
{
    const QList<Device> devices = scan(root);
    for (const Device &candidate : devices) {
        if (candidate.altName == name) {
            *device = candidate;
            return true;
        }
    }
    // The same camera on the same port under another node number.
    const QStringList parts = name.split(QLatin1Char('#'));
    if (parts.size() == 4 && parts.at(0) == QLatin1String("usb")) {
        for (const Device &candidate : devices) {
            // The closing '#' ends the port, so port 1-2 does not match an identifier for 1-2.1.
            // An identifier saved with video0 still finds the camera when it comes back as video2.
            const QString prefix =
                QStringLiteral("usb#vid_%1&pid_%2#%3#")
                    .arg(candidate.vendorId, candidate.productId, candidate.port);
            if (name.startsWith(prefix)) {
                *device = candidate;
                return true;
            }
        }
    }
    for (const Device &candidate : devices) {
        if (candidate.name == name) {
            *device = candidate;
            return true;
        }
    }
    return false;
}
