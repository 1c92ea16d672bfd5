/*
 * Locates the switch among the HID interfaces and moves its settings between the device and the
 * panel. searchDevice() lists the interfaces, picks a matching one that can be opened, reopens it
 * as the lasting handle and goes straight on to readConfiguration(); deviceChanged() repeats that
 * search when the presence of the switch may have changed. Reading and writing both go through
 * getFeature() and sendFeature(), which refuse without a handle and note that refusal for
 * lastError(). Transport and panel are held by reference, so they must outlive this object.
 */
#include "switchtool/switchdevice.h"

#include "switchtool/keytable.h"
#include "switchtool/switchpanel.h"

#include <QThread>

#include <cerrno>

namespace {

constexpr quint8 kModeReportId = 0x04;
constexpr quint8 kModeReportLength = 0x03;
constexpr quint8 kKeysReportId = 0x05;
constexpr quint8 kKeysReportLength = 0x0A;
constexpr int kKeys = 4;

QString disconnectedText()
{
    return QStringLiteral("Device is disconnected\uFF01\r\n");
}

} // namespace

SwitchDevice::SwitchDevice(HidTransport &transport, SwitchPanel &panel)
    : transport_(transport), panel_(panel)
{}

SwitchDevice::~SwitchDevice() = default;

bool SwitchDevice::matches(const HidCollectionCaps &caps)
{
    return caps.usagePage == kUsagePage && caps.usage == kUsage &&
           caps.featureReportByteLength == kFeatureReportByteLength;
}

QVector<SwitchDevice::Interface> SwitchDevice::interfaces()
{
    const QVector<HidTransport::DeviceInfo> devices = transport_.enumerate();
    QVector<Interface> result;
    QVector<QByteArray> seen;
    for (const HidTransport::DeviceInfo &device : devices) {
        // A device with several collections can be enumerated once per collection under the same
        // path; its descriptor already yields them all, so later repeats are skipped.
        if (seen.contains(device.path))
            continue;
        seen.append(device.path);
        const ReportDescriptor descriptor(transport_.reportDescriptor(device.path));
        if (descriptor.isValid() && !descriptor.collections().isEmpty()) {
            for (const HidCollectionCaps &caps : descriptor.collections())
                result.append(Interface{device.path, caps});
            continue;
        }
        // Without a readable descriptor the report lengths are unknown; the
        // interfaces still take their places in the order.
        for (const HidTransport::DeviceInfo &entry : devices) {
            if (entry.path != device.path)
                continue;
            // The lengths stay 0, so matches() rejects such an entry.
            HidCollectionCaps caps;
            caps.usagePage = entry.usagePage;
            caps.usage = entry.usage;
            result.append(Interface{entry.path, caps});
        }
    }
    return result;
}

void SwitchDevice::searchDevice()
{
    found_ = false;
    const QVector<Interface> list = interfaces();
    for (int i = 0; i < kMaxInterfaces && i < list.size(); ++i) {
        // The probe only tests that the interface opens; its handle closes at the end of each
        // pass.
        const std::unique_ptr<HidTransport::Handle> probe = transport_.open(list[i].path);
        if (!probe)
            continue;
        if (matches(list[i].caps)) {
            // The loop does not stop here, so with several matches the last one wins.
            index_ = i;
            found_ = true;
        }
    }

    if (!found_) {
        handle_.reset();
        panel_.setSettingEnabled(false);
        panel_.appendLog(disconnectedText());
        return;
    }

    handle_.reset();
    // The list is built anew, so index_ may now be out of range or point at another interface;
    // both are checked before the handle is kept.
    const QVector<Interface> again = interfaces();
    if (index_ < again.size()) {
        handle_ = transport_.open(again[index_].path);
        if (handle_ && !matches(again[index_].caps))
            handle_.reset();
    }
    panel_.setSettingEnabled(true);
    readConfiguration();
}

void SwitchDevice::readConfiguration()
{
    // The request carries the report id in byte 0 and the length in byte 1; the mode is read from
    // byte 2 of the reply.
    quint8 mode[kModeReportLength] = {kModeReportId, kModeReportLength, 0};
    if (getFeature(mode, sizeof mode)) {
        // Only the two known modes are shown; any other value leaves the choice.
        if (mode[2] == 0 || mode[2] == 1)
            panel_.setOutputMode(mode[2]);
    }

    QThread::msleep(unsigned(reportPauseMs_));

    quint8 keys[kKeysReportLength] = {kKeysReportId, kKeysReportLength};
    if (!getFeature(keys, sizeof keys)) {
        panel_.appendLog(QStringLiteral("Setting command fail\uFF01%1\r\n").arg(lastError()));
        return;
    }
    panel_.appendLog(QStringLiteral("Getting command success\uFF01\r\n"));
    for (int key = 0; key < kKeys; ++key) {
        // Each key takes a pair, modifiers then usage id: key 0 uses bytes 2 and 3, key 3 bytes 8
        // and 9.
        const quint8 modifiers = keys[2 + 2 * key];
        const quint8 code = keys[3 + 2 * key];
        panel_.setKeyIndex(key, KeyTable::indexOfCode(code));
        panel_.setKeyModifiers(key, modifiers & 0x0F);
    }
}

void SwitchDevice::writeConfiguration()
{
    const int choice = panel_.outputMode();
    const quint8 mode[kModeReportLength] = {kModeReportId, kModeReportLength, quint8(choice)};
    // The switch answers the mode report without fail; its result is not used.
    sendFeature(mode, sizeof mode);

    QThread::msleep(unsigned(reportPauseMs_));

    quint8 keys[kKeysReportLength] = {kKeysReportId, kKeysReportLength};
    for (int key = 0; key < kKeys; ++key) {
        const int index = panel_.keyIndex(key);
        keys[2 + 2 * key] = panel_.keyModifiers(key) & 0x0F;
        // No selection (-1) is written as entry 0, "Not Use".
        keys[3 + 2 * key] = KeyTable::code(index < 0 ? 0 : index);
    }
    if (sendFeature(keys, sizeof keys))
        panel_.appendLog(QStringLiteral("Setting command success\uFF01\r\n"));
    else
        panel_.appendLog(QStringLiteral("Setting command Fail\uFF01%1\r\n").arg(lastError()));
}

void SwitchDevice::deviceChanged(Event event)
{
    // Arrivals are ignored while the switch is found, and removals while it is not. Removal of
    // some other HID interface still triggers a full search.
    if ((event == Event::Arrival && !found_) || (event == Event::RemoveComplete && found_))
        searchDevice();
}

void SwitchDevice::close()
{
    handle_.reset();
}

bool SwitchDevice::getFeature(quint8 *data, int length)
{
    noHandleError_ = !handle_;
    return handle_ && transport_.getFeatureReport(*handle_, data, length);
}

bool SwitchDevice::sendFeature(const quint8 *data, int length)
{
    noHandleError_ = !handle_;
    return handle_ && transport_.sendFeatureReport(*handle_, data, length);
}

int SwitchDevice::lastError() const
{
    // Without an open handle nothing reached the system: report a bad handle.
    return noHandleError_ ? EBADF : transport_.lastError();
}
