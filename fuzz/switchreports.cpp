/*
 * Takes SwitchDevice through a search, a write, a read and a removal against an imitated HID
 * transport and an imitated panel. One ByteReader feeds the transport's answers, so what a byte
 * means depends on the calls made before it. The transport turns an exhausted input into failed
 * reports, while the panel traps on a value outside its ranges, which is how a bad value taken
 * from a report shows itself.
 */
#include "fuzz/bytereader.h"
#include "fuzz/fuzztargets.h"
#include "switchtool/hidtransport.h"
#include "switchtool/switchdevice.h"
#include "switchtool/switchpanel.h"

#include <cerrno>
#include <cstring>

namespace {

// One or two HID interfaces whose report descriptors and feature report
// answers come from the input.
class InputTransport : public HidTransport
{
public:
    explicit InputTransport(fuzz::ByteReader &input) : input_(input) {}

    QVector<DeviceInfo> enumerate() override
    {
        std::uint8_t count = 0;
        input_.byte(&count);
        QVector<DeviceInfo> devices;
        // Gives one to three entries on at most two paths: a count byte of 5 makes three, hidraw0,
        // hidraw1 and hidraw0 again, so one path can come with several usage pages. With no input
        // left count stays 0 and one entry is still returned.
        for (int i = 0; i < 1 + count % 3; ++i) {
            DeviceInfo info;
            info.path = QByteArray("/dev/hidraw") + QByteArray::number(i % 2);
            std::uint8_t page = 0;
            input_.byte(&page);
            info.usagePage = page;
            devices.append(info);
        }
        return devices;
    }

    std::unique_ptr<Handle> open(const QByteArray &) override
    {
        std::uint8_t answer = 0;
        // Only 0xff refuses; an exhausted input still opens, unlike the feature reports below,
        // which fail on it.
        if (input_.byte(&answer) && answer == 0xff)
            return nullptr;
        return std::make_unique<Handle>();
    }

    QByteArray reportDescriptor(const QByteArray &) override
    {
        std::uint8_t length = 0;
        input_.byte(&length);
        // The length byte is cut to what is left: a length of 200 with 50 bytes remaining gives
        // 50.
        const std::size_t taken = std::min<std::size_t>(length, input_.remaining());
        const QByteArray descriptor(reinterpret_cast<const char *>(input_.current()), int(taken));
        input_.skip(taken);
        return descriptor;
    }

    bool getFeatureReport(Handle &, quint8 *data, int length) override
    {
        std::uint8_t answer = 0;
        if (!input_.byte(&answer) || answer == 0xff) {
            error_ = EIO;
            return false;
        }
        // The device fills the buffer; a short answer leaves the rest as it was.
        const std::size_t taken = std::min<std::size_t>(std::size_t(length), input_.remaining());
        std::memcpy(data, input_.current(), taken);
        input_.skip(taken);
        return true;
    }

    bool sendFeatureReport(Handle &, const quint8 *, int) override
    {
        std::uint8_t answer = 0;
        if (!input_.byte(&answer) || answer == 0xff) {
            error_ = EPIPE;
            return false;
        }
        return true;
    }

    int lastError() const override { return error_; }

private:
    // Held by reference, so the reader must outlive the transport.
    fuzz::ByteReader &input_;
    int error_ = 0;
};

// A panel that keeps what it is given, with the checks the dialog relies on.
class CheckingPanel : public SwitchPanel
{
public:
    void setSettingEnabled(bool) override {}
    void appendLog(const QString &text) override { log_ += text; }
    int outputMode() const override { return mode_; }
    void setOutputMode(int mode) override
    {
        if (mode != 0 && mode != 1)
            __builtin_trap(); // the dialog has two radio buttons
        mode_ = mode;
    }
    quint8 keyModifiers(int key) const override { return modifiers_[checkedKey(key)]; }
    void setKeyModifiers(int key, quint8 modifiers) override
    {
        if (modifiers > 0x0F)
            __builtin_trap(); // four boxes
        modifiers_[checkedKey(key)] = modifiers;
    }
    int keyIndex(int key) const override { return indexes_[checkedKey(key)]; }
    void setKeyIndex(int key, int index) override
    {
        if (index < -1 || index >= 97)
            __builtin_trap(); // the key lists hold the key table's entries
        indexes_[checkedKey(key)] = index;
    }

private:
    static int checkedKey(int key)
    {
        // Checked before the index is used, as the arrays hold four keys, 0 to 3.
        if (key < 0 || key > 3)
            __builtin_trap();
        return key;
    }

    QString log_;
    int mode_ = 0;
    quint8 modifiers_[4] = {};
    int indexes_[4] = {};
};

} // namespace

namespace fuzz {

int switchReports(const std::uint8_t *data, std::size_t size)
{
    ByteReader input(data, size);
    InputTransport transport(input);
    CheckingPanel panel;
    SwitchDevice device(transport, panel);
    device.setReportPauseMs(0);
    // The steps draw on the same reader one after the other; swapping them changes which bytes
    // each one gets from a stored input.
    device.searchDevice();
    device.writeConfiguration();
    device.readConfiguration();
    device.deviceChanged(SwitchDevice::Event::RemoveComplete);
    device.close();
    return 0;
}

} // namespace fuzz
