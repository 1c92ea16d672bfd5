#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>

// One entry of a HID enumeration.
struct HidDeviceInfo {
    QString path;
    QString serialNumber;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    unsigned short releaseNumber = 0;
    QString manufacturer;
    QString product;
    unsigned short usagePage = 0;
    unsigned short usage = 0;
    int interfaceNumber = -1;
};

// An open HID interface; destroying it closes it.
class HidDevice
{
public:
    virtual ~HidDevice() = default;
    virtual bool setNonblocking(bool nonblocking) = 0;
    // Reads one report into data (at most length bytes): the number of bytes
    // read, 0 when none is waiting (non-blocking), -1 on error.
    virtual int read(unsigned char *data, std::size_t length) = 0;
};

// The HID layer under the camera button reader: hidapi on the hidraw backend
// in the program (with the simulated camera head beside it when a test asks
// for one), a fake in the tests.
class HidTransport
{
public:
    virtual ~HidTransport() = default;
    virtual bool init() = 0;
    virtual void exit() = 0;
    virtual QList<HidDeviceInfo> enumerate(unsigned short vendorId, unsigned short productId) = 0;
    // The device at path, or null when it cannot be opened.
    virtual std::unique_ptr<HidDevice> open(const QString &path) = 0;
};

// hidapi (hidraw) alone. The program's button reader uses it through
// createCameraHeadTransport() (buttons/simulatedbuttons.h), which adds the
// simulated camera head when a test asks for one.
std::unique_ptr<HidTransport> createHidapiTransport();
