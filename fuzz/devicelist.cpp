#include "capture/devicestore.h"
#include "fuzz/fuzztargets.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace {
QStringList lines(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}
} // namespace

namespace fuzz {

int deviceList(const std::uint8_t *data, std::size_t size)
{
    DeviceStore store;
    store.parseDeviceList(lines(data, size));
    // The look-ups the program makes with what the listing gave.
    for (const DeviceInfo *info : store.list()) {
        store.displayName(info->altName, info->kind);
        store.nameFor(info->name, info->kind);
    }
    // A second listing replaces the first.
    store.parseDeviceList(lines(data, size / 2));
    return 0;
}

int modeText(const std::uint8_t *data, std::size_t size)
{
    QMap<QString, int> options;
    DeviceStore::parseVideoOptions(lines(data, size), options);
    return 0;
}

} // namespace fuzz
