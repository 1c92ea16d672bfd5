#pragma once

#include "buttons/hidtransport.h"

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

// Reads the push buttons of the camera head: every matching HID interface
// (vendor 0x4E45, product 0x5501) is polled every 10 ms for one byte, and each
// byte becomes a button code on cameraKey_pressed: "S" 1, "V" 2, "W" 3,
// anything else -1. The main window forwards the codes to the hub.
class UsbCameraHID : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned short VendorId = 0x4E45;
    static constexpr unsigned short ProductId = 0x5501;

    // Uses createCameraHeadTransport() (hidapi, and the simulated camera head
    // when a test asks for it) unless a transport is given (the tests give a
    // fake).
    explicit UsbCameraHID(QObject *parent = nullptr, std::unique_ptr<HidTransport> transport = {});
    ~UsbCameraHID() override;

    // Reopens every matching interface. Returns the release number of the
    // device whose product string equals productName (any, when empty), or
    // the number found by an earlier call when none matches.
    unsigned short update(const QString &productName);

    // The code emitted for a report's first byte.
    static int keyCode(unsigned char byte);

    bool polling() const { return timer_.isActive(); }

public slots:
    // Reads one byte from every device under the lock, then emits the codes
    // with the lock released.
    void onTimeRead();

signals:
    void cameraKey_pressed(int key);

private:
    std::unique_ptr<HidTransport> transport_;
    QTimer timer_;
    QMutex lock_;
    unsigned short releaseNumber_ = 0;
    std::map<QString, std::unique_ptr<HidDevice>> devices_;
};
