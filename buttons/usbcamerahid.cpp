/*
 * Turns bytes polled from the camera head's HID interfaces into key codes. update() drops the old
 * handles, opens what the transport lists now and starts timer_ only if something opened; each
 * tick then runs onTimeRead(). Both work on devices_ under lock_.
 */
#include "buttons/usbcamerahid.h"

#include "buttons/simulatedbuttons.h"

#include <QDebug>

UsbCameraHID::UsbCameraHID(QObject *parent, std::unique_ptr<HidTransport> hidTransport)
    : QObject(parent),
      transport_(hidTransport ? std::move(hidTransport) : createCameraHeadTransport())
{
    transport_->init();
    connect(&timer_, &QTimer::timeout, this, &UsbCameraHID::onTimeRead);
}

UsbCameraHID::~UsbCameraHID()
{
    QMutexLocker locker(&lock_);
    // The handles have to go while the transport is still up, so this comes before exit().
    devices_.clear(); // closes every handle
    timer_.stop();
    transport_->exit();
}

int UsbCameraHID::keyCode(unsigned char byte)
{
    switch (byte) {
    case 'S':
        return 1;
    case 'V':
        return 2;
    case 'W':
        return 3;
    default:
        return -1;
    }
}

unsigned short UsbCameraHID::update(const QString &productName)
{
    qDebug().noquote() << "Usb HID update: " + productName;
    QMutexLocker locker(&lock_);
    timer_.stop();
    devices_.clear();

    const QList<HidDeviceInfo> entries = transport_->enumerate(VendorId, ProductId);
    qDebug() << "traverse hid devices list...";
    int number = 0;
    for (const HidDeviceInfo &entry : entries) {
        ++number;
        qDebug().noquote().nospace() << "hid device " << number;
        qDebug().noquote().nospace() << "    path=" << entry.path << ", serial_number=" << entry.serialNumber;
        qDebug().noquote().nospace() << "    release_number=" << entry.releaseNumber
                                     << ", manufacturer_str=" << entry.manufacturer;
        qDebug().noquote().nospace() << "    product_string:" << entry.product;
        qDebug().noquote().nospace() << "    usage_page=" << entry.usagePage << ", usage=" << entry.usage;
        qDebug().noquote().nospace() << "    interface_num=" << entry.interfaceNumber;
        // Checked again, so an entry that a transport lists beyond the requested ids is not
        // opened.
        if (entry.vendorId != VendorId || entry.productId != ProductId)
            continue;
        std::unique_ptr<HidDevice> device = transport_->open(entry.path);
        if (!device)
            continue;
        // Reached only for a device that opened. If several match, the last one's number stays.
        if (productName.isEmpty() || productName == entry.product)
            releaseNumber_ = entry.releaseNumber;
        // A blocking read would hold up the timer's thread, and lock_ with it, until a button is
        // pressed.
        device->setNonblocking(true);
        devices_[entry.path] = std::move(device);
    }
    // With no device the timer stays stopped, and polling() returns false.
    if (!devices_.empty())
        timer_.start(10);
    return releaseNumber_;
}

void UsbCameraHID::onTimeRead()
{
    // The codes are handed on only after the lock is released: a receiver may
    // run an event loop (a modal box) in which update() takes the lock again
    // and replaces the devices this loop walks.
    QList<int> codes;
    {
        QMutexLocker locker(&lock_);
        for (auto &[path, device] : devices_) {
            unsigned char byte = 0;
            // No report and a read error are treated alike: the device is skipped for this tick
            // and stays in devices_ until the next update().
            if (device->read(&byte, 1) <= 0)
                continue;
            qDebug() << "hid read" << static_cast<const void *>(device.get()) << byte;
            codes << keyCode(byte);
        }
    }
    // Codes go out in path order, the order of the map, and an unknown byte is sent as -1.
    for (int code : qAsConst(codes))
        emit cameraKey_pressed(code);
}
