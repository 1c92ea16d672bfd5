#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <memory>

// The seam between the switch detection and the operating system's HID layer:
// enumeration of the HID interfaces, opening one, its report descriptor, feature
// reports and the error code of the last failed call. The program uses
// HidapiTransport; tests use a fake.
class HidTransport
{
public:
    // One entry of the system's HID enumeration.
    struct DeviceInfo
    {
        QByteArray path;
        quint16 usagePage = 0;
        quint16 usage = 0;
    };

    // An open interface; destroying it closes it.
    class Handle
    {
    public:
        virtual ~Handle();
    };

    virtual ~HidTransport();

    // The HID interfaces present now, in the system's order.
    virtual QVector<DeviceInfo> enumerate() = 0;

    // Opens the interface for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<Handle> open(const QByteArray &path) = 0;

    // The report descriptor of the interface at path; empty when unavailable.
    virtual QByteArray reportDescriptor(const QByteArray &path) = 0;

    // Gets the feature report whose id is data[0] into data (length bytes,
    // report id included). False on failure; lastError() then gives the code.
    virtual bool getFeatureReport(Handle &handle, quint8 *data, int length) = 0;

    // Sends the feature report in data (length bytes, report id in data[0]).
    virtual bool sendFeatureReport(Handle &handle, const quint8 *data, int length) = 0;

    // The system error code of the last failed call.
    virtual int lastError() const = 0;
};
