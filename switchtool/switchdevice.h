#pragma once

#include "switchtool/hidtransport.h"
#include "switchtool/reportdescriptor.h"

#include <QByteArray>
#include <QVector>

#include <memory>

class SwitchPanel;

// Finds the switch's configuration interface among the HID interfaces, keeps one
// handle to it open, and reads and writes the switch's configuration with
// feature reports 4 (output mode) and 5 (the four keys). Every message goes to
// the panel's log.
class SwitchDevice
{
public:
    enum class Event
    {
        Arrival,
        RemoveComplete
    };

    // The identification of the configuration interface.
    static constexpr quint16 kUsagePage = 0x0B;
    static constexpr quint16 kUsage = 0;
    static constexpr int kFeatureReportByteLength = 10;
    // Interface indexes looked at by a detection.
    static constexpr int kMaxInterfaces = 60;
    // The pause between the two reports of a read or a write, in milliseconds.
    static constexpr int kReportPauseMs = 100;

    SwitchDevice(HidTransport &transport, SwitchPanel &panel);
    ~SwitchDevice();

    SwitchDevice(const SwitchDevice &) = delete;
    SwitchDevice &operator=(const SwitchDevice &) = delete;

    // Detection: looks for the switch, opens it, enables "Setting" and reads its
    // configuration; or disables "Setting" and logs the disconnect.
    void searchDevice();
    // Reads reports 4 and 5 into the panel.
    void readConfiguration();
    // Writes the panel's choice into the switch ("Setting").
    void writeConfiguration();
    // A HID interface arrived or was removed.
    void deviceChanged(Event event);
    // Closes the handle (the dialog's window is going away).
    void close();

    bool isFound() const { return found_; }
    // The interface index of the switch found by the last detection; -1 if none.
    int foundIndex() const { return found_ ? index_ : -1; }
    bool hasHandle() const { return handle_ != nullptr; }
    // The pause between the two reports; kReportPauseMs unless a test or a
    // fuzz run that plays the switch itself needs no pause.
    void setReportPauseMs(int ms) { reportPauseMs_ = ms; }

    // An interface as detection sees it: one per top-level collection of a HID
    // device, the way Windows lists them.
    struct Interface
    {
        QByteArray path;
        HidCollectionCaps caps;
    };
    // The interfaces present now, in enumeration order.
    QVector<Interface> interfaces();
    static bool matches(const HidCollectionCaps &caps);

private:
    bool getFeature(quint8 *data, int length);
    bool sendFeature(const quint8 *data, int length);
    int lastError() const;

    HidTransport &transport_;
    SwitchPanel &panel_;
    std::unique_ptr<HidTransport::Handle> handle_;
    int index_ = -1;
    int reportPauseMs_ = kReportPauseMs;
    bool found_ = false;
    // Set when a report could not even be attempted because no handle is open.
    bool noHandleError_ = false;
};
