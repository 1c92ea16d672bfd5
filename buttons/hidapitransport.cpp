/*
 * Puts the hidapi C library behind the HidTransport and HidDevice interfaces. enumerate() copies
 * hidapi's linked list into Qt values, and open() takes a path from such a listing and returns an
 * object that owns the handle. Custom deleters on unique_ptr give both the list and the handles
 * back to hidapi.
 */
#include "buttons/hidtransport.h"

#include <hidapi.h>

namespace {

// A null pointer becomes an empty QString, because fromWCharArray() would read through it in
// search of the terminator.
QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

struct HidCloser {
    void operator()(hid_device *device) const { hid_close(device); }
};

class HidapiDevice : public HidDevice
{
public:
    explicit HidapiDevice(hid_device *device) : device_(device) {}
    bool setNonblocking(bool nonblocking) override
    {
        return hid_set_nonblocking(device_.get(), nonblocking ? 1 : 0) == 0;
    }
    int read(unsigned char *data, std::size_t length) override
    {
        // hidapi's result already follows the HidDevice::read() contract, so it passes through
        // unchanged.
        return hid_read(device_.get(), data, length);
    }

private:
    std::unique_ptr<hid_device, HidCloser> device_;
};

struct EnumerationFree {
    void operator()(hid_device_info *list) const { hid_free_enumeration(list); }
};

class HidapiTransport : public HidTransport
{
public:
    bool init() override { return hid_init() == 0; }
    void exit() override { hid_exit(); }

    QList<HidDeviceInfo> enumerate(unsigned short vendorId, unsigned short productId) override
    {
        QList<HidDeviceInfo> result;
        // The entries belong to this list and die with it on return, so the loop copies every
        // string. A null list, meaning no match or a failure, gives an empty result.
        std::unique_ptr<hid_device_info, EnumerationFree> list(hid_enumerate(vendorId, productId));
        for (const hid_device_info *entry = list.get(); entry; entry = entry->next) {
            HidDeviceInfo info;
            info.path = QString::fromLocal8Bit(entry->path);
            info.serialNumber = fromWide(entry->serial_number);
            info.vendorId = entry->vendor_id;
            info.productId = entry->product_id;
            info.releaseNumber = entry->release_number;
            info.manufacturer = fromWide(entry->manufacturer_string);
            info.product = fromWide(entry->product_string);
            info.usagePage = entry->usage_page;
            info.usage = entry->usage;
            info.interfaceNumber = entry->interface_number;
            result << info;
        }
        return result;
    }

    std::unique_ptr<HidDevice> open(const QString &path) override
    {
        // Undoes the fromLocal8Bit() of enumerate(); the two conversions must stay a pair for a
        // listed path to open.
        hid_device *device = hid_open_path(path.toLocal8Bit().constData());
        if (!device)
            return nullptr;
        return std::make_unique<HidapiDevice>(device);
    }
};

} // namespace

std::unique_ptr<HidTransport> createHidapiTransport()
{
    return std::make_unique<HidapiTransport>();
}
