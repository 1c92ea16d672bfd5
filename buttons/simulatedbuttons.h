#pragma once

#include "buttons/hidtransport.h"

#include <QString>

#include <memory>

// A simulated camera head, so tests of the whole program can press its
// buttons: one HID interface with the camera head's ids (vendor 0x4E45,
// product 0x5501) whose reports are the bytes written to a FIFO. The test
// makes the FIFO (mkfifo) before it starts the program and writes 'S', 'V' or
// 'W' to press key 1, 2 or 3; every byte is one report, so several bytes
// written at once are several presses, read one per poll. The FIFO is opened
// when the button reader opens its devices (in the program, once a camera has
// opened: the log line "set video dev:" follows) and stays open until they are
// opened again or the reader goes; a writer may close it and open it again
// meanwhile. Bytes still unread when the reader closes it while no writer
// holds it open are lost, as with any pipe.
//
// ORVEX_SIMULATE_BUTTONS=<path> names the FIFO. It is read when the button
// reader is made (once, when the main window is built) and counts only while
// the simulated devices are on ("-simulate" or ORVEX_SIMULATE=1).
class SimulatedButtons : public HidTransport
{
public:
    // The product string: the simulated camera's name, because a real head
    // and its camera are one USB device with one product string. The button
    // reader takes the release number of the head whose product string is the
    // chosen camera's name, so the window shows it beside the simulated camera
    // as it does beside a real one.
    static const char *const productName; // "Simulated Endoscope"
    static constexpr unsigned short releaseNumber = 0x0100;

    // The FIFO named by ORVEX_SIMULATE_BUTTONS while the simulated devices are
    // on; empty otherwise.
    static QString fifoPath();

    explicit SimulatedButtons(const QString &fifoPath);

    bool init() override { return true; }
    void exit() override {}
    // The one interface, with the FIFO's path as its path, when the ids asked
    // for are the camera head's (0 matches any id, as in hidapi).
    QList<HidDeviceInfo> enumerate(unsigned short vendorId, unsigned short productId) override;
    // The interface at the FIFO's path; null for any other path or when the
    // FIFO cannot be opened (for example when it does not exist). Its read()
    // gives one byte when one is waiting, 0 when none is, -1 on an error.
    std::unique_ptr<HidDevice> open(const QString &path) override;

private:
    QString fifo_;
};

// The transport of the program's button reader: hidapi, and the simulated
// camera head beside it when SimulatedButtons::fifoPath() names a FIFO. Real
// camera heads are found as before either way.
std::unique_ptr<HidTransport> createCameraHeadTransport();
