/*
 * Implements HidTransport with hidapi for enumeration, opening and feature reports, and reads
 * report descriptors from sysfs files. The constructor initialises hidapi; if that fails,
 * enumerate() gives an empty list and open() fails with ENODEV. A path from enumerate() leads to a
 * handle through open(), and that handle serves the feature report calls. Failures of open() and
 * of those calls leave their code in lastError_, which a later success does not reset.
 */
#include "switchtool/hidapitransport.h"

#include <QFile>
#include <QRegularExpression>

#include <hidapi.h>

#include <cerrno>

namespace {

struct HidDeviceCloser
{
    void operator()(hid_device *device) const { hid_close(device); }
};

// Frees the whole linked list from its head, so it must be given only the pointer that
// hid_enumerate() returned.
struct HidEnumerationFree
{
    void operator()(hid_device_info *list) const { hid_free_enumeration(list); }
};

class HidapiHandle : public HidTransport::Handle
{
public:
    explicit HidapiHandle(hid_device *device) : device_(device) {}
    hid_device *device() const { return device_.get(); }

private:
    // Closes the device when the handle is destroyed, which is how callers of open() close an
    // interface.
    std::unique_ptr<hid_device, HidDeviceCloser> device_;
};

// The kernel's limit for a report descriptor (HID_MAX_DESCRIPTOR_SIZE).
constexpr qint64 kMaxDescriptorSize = 4096;

// errno of a failed hidapi call; hidapi leaves it as the failing system call set
// it. A failure without one is reported as an I/O error.
int failureCode()
{
    return errno != 0 ? errno : EIO;
}

} // namespace

HidapiTransport::HidapiTransport(const QString &sysfsRoot) : sysfsRoot_(sysfsRoot)
{
    initialised_ = hid_init() == 0;
}

HidapiTransport::~HidapiTransport()
{
    // Paired with a successful hid_init() only.
    if (initialised_)
        hid_exit();
}

QVector<HidTransport::DeviceInfo> HidapiTransport::enumerate()
{
    QVector<DeviceInfo> result;
    if (!initialised_)
        return result;
    // Zero for vendor and product matches every device; choosing among them is left to the caller.
    std::unique_ptr<hid_device_info, HidEnumerationFree> list(hid_enumerate(0, 0));
    for (const hid_device_info *info = list.get(); info; info = info->next) {
        if (!info->path)
            continue;
        DeviceInfo entry;
        // A copy of the path, since the list and its strings are freed on return.
        entry.path = QByteArray(info->path);
        entry.usagePage = info->usage_page;
        entry.usage = info->usage;
        result.append(entry);
    }
    return result;
}

std::unique_ptr<HidTransport::Handle> HidapiTransport::open(const QByteArray &path)
{
    if (!initialised_) {
        lastError_ = ENODEV;
        return nullptr;
    }
    // Cleared first, because a successful call need not reset errno and an old value would be
    // taken for this call's failure.
    errno = 0;
    hid_device *device = hid_open_path(path.constData());
    if (!device) {
        lastError_ = failureCode();
        return nullptr;
    }
    return std::make_unique<HidapiHandle>(device);
}

// With "/sys" as root, "/dev/hidraw3" gives "/sys/class/hidraw/hidraw3/device/report_descriptor".
// The pattern is anchored at both ends, so a path with anything before or after the node name
// gives an empty string.
QString HidapiTransport::descriptorFile(const QString &sysfsRoot, const QByteArray &path)
{
    // Only a hidraw node path names a sysfs folder; nothing else from the path is
    // ever put into a file name.
    static const QRegularExpression hidrawPath(
        QRegularExpression::anchoredPattern(QStringLiteral("/dev/(hidraw[0-9]{1,6})")));
    const QRegularExpressionMatch match = hidrawPath.match(QString::fromLatin1(path));
    if (!match.hasMatch())
        return QString();
    return sysfsRoot + QStringLiteral("/class/hidraw/") + match.captured(1) +
           QStringLiteral("/device/report_descriptor");
}

QByteArray HidapiTransport::reportDescriptor(const QByteArray &path)
{
    const QString fileName = descriptorFile(sysfsRoot_, path);
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // sysfs attributes report no size: read until the end.
    QByteArray descriptor;
    while (descriptor.size() <= kMaxDescriptorSize) {
        // Asks for one byte more than the limit, so that a file of exactly 4096 bytes can be told
        // from a longer one.
        const QByteArray chunk = file.read(kMaxDescriptorSize + 1 - descriptor.size());
        if (chunk.isEmpty())
            break;
        descriptor += chunk;
    }
    // An oversized descriptor is dropped as a whole, since a cut one could be misread.
    if (descriptor.size() > kMaxDescriptorSize)
        return QByteArray();
    return descriptor;
}

bool HidapiTransport::getFeatureReport(Handle &handle, quint8 *data, int length)
{
    errno = 0;
    const int result =
        hid_get_feature_report(static_cast<HidapiHandle &>(handle).device(), data, size_t(length));
    if (result < 0) {
        lastError_ = failureCode();
        return false;
    }
    return true;
}

bool HidapiTransport::sendFeatureReport(Handle &handle, const quint8 *data, int length)
{
    errno = 0;
    const int result =
        hid_send_feature_report(static_cast<HidapiHandle &>(handle).device(), data, size_t(length));
    if (result < 0) {
        lastError_ = failureCode();
        return false;
    }
    return true;
}

int HidapiTransport::lastError() const
{
    return lastError_;
}
