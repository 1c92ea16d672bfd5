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
    : m_transport(transport), m_panel(panel)
{}

SwitchDevice::~SwitchDevice() = default;

bool SwitchDevice::matches(const HidCollectionCaps &caps)
{
    return caps.usagePage == kUsagePage && caps.usage == kUsage &&
           caps.featureReportByteLength == kFeatureReportByteLength;
}

QVector<SwitchDevice::Interface> SwitchDevice::interfaces()
{
    const QVector<HidTransport::DeviceInfo> devices = m_transport.enumerate();
    QVector<Interface> result;
    QVector<QByteArray> seen;
    for (const HidTransport::DeviceInfo &device : devices) {
        if (seen.contains(device.path))
            continue;
        seen.append(device.path);
        const ReportDescriptor descriptor(m_transport.reportDescriptor(device.path));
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
    m_found = false;
    const QVector<Interface> list = interfaces();
    for (int i = 0; i < kMaxInterfaces && i < list.size(); ++i) {
        const std::unique_ptr<HidTransport::Handle> probe = m_transport.open(list[i].path);
        if (!probe)
            continue;
        if (matches(list[i].caps)) {
            m_index = i;
            m_found = true;
        }
    }

    if (!m_found) {
        m_handle.reset();
        m_panel.setSettingEnabled(false);
        m_panel.appendLog(disconnectedText());
        return;
    }

    m_handle.reset();
    const QVector<Interface> again = interfaces();
    if (m_index < again.size()) {
        m_handle = m_transport.open(again[m_index].path);
        if (m_handle && !matches(again[m_index].caps))
            m_handle.reset();
    }
    m_panel.setSettingEnabled(true);
    readConfiguration();
}

void SwitchDevice::readConfiguration()
{
    quint8 mode[kModeReportLength] = {kModeReportId, kModeReportLength, 0};
    if (getFeature(mode, sizeof mode)) {
        // Only the two known modes are shown; any other value leaves the choice.
        if (mode[2] == 0 || mode[2] == 1)
            m_panel.setOutputMode(mode[2]);
    }

    QThread::msleep(kReportPauseMs);

    quint8 keys[kKeysReportLength] = {kKeysReportId, kKeysReportLength};
    if (!getFeature(keys, sizeof keys)) {
        m_panel.appendLog(QStringLiteral("Setting command fail\uFF01%1\r\n").arg(lastError()));
        return;
    }
    m_panel.appendLog(QStringLiteral("Getting command success\uFF01\r\n"));
    for (int key = 0; key < kKeys; ++key) {
        const quint8 modifiers = keys[2 + 2 * key];
        const quint8 code = keys[3 + 2 * key];
        m_panel.setKeyIndex(key, KeyTable::indexOfCode(code));
        m_panel.setKeyModifiers(key, modifiers & 0x0F);
    }
}

void SwitchDevice::writeConfiguration()
{
    const int choice = m_panel.outputMode();
    const quint8 mode[kModeReportLength] = {kModeReportId, kModeReportLength, quint8(choice)};
    // The switch answers the mode report without fail; its result is not used.
    sendFeature(mode, sizeof mode);

    QThread::msleep(kReportPauseMs);

    quint8 keys[kKeysReportLength] = {kKeysReportId, kKeysReportLength};
    for (int key = 0; key < kKeys; ++key) {
        const int index = m_panel.keyIndex(key);
        keys[2 + 2 * key] = m_panel.keyModifiers(key) & 0x0F;
        keys[3 + 2 * key] = KeyTable::code(index < 0 ? 0 : index);
    }
    if (sendFeature(keys, sizeof keys))
        m_panel.appendLog(QStringLiteral("Setting command success\uFF01\r\n"));
    else
        m_panel.appendLog(QStringLiteral("Setting command Fail\uFF01%1\r\n").arg(lastError()));
}

void SwitchDevice::deviceChanged(Event event)
{
    if ((event == Event::Arrival && !m_found) || (event == Event::RemoveComplete && m_found))
        searchDevice();
}

void SwitchDevice::close()
{
    m_handle.reset();
}

bool SwitchDevice::getFeature(quint8 *data, int length)
{
    m_noHandleError = !m_handle;
    return m_handle && m_transport.getFeatureReport(*m_handle, data, length);
}

bool SwitchDevice::sendFeature(const quint8 *data, int length)
{
    m_noHandleError = !m_handle;
    return m_handle && m_transport.sendFeatureReport(*m_handle, data, length);
}

int SwitchDevice::lastError() const
{
    // Without an open handle nothing reached the system: report a bad handle.
    return m_noHandleError ? EBADF : m_transport.lastError();
}
