#pragma once

#include "switchtool/hidtransport.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPair>

#include <functional>

// An in-memory HID layer: devices with a report descriptor and stored feature
// reports, failures on demand, and a record of every call.
class FakeHidTransport : public HidTransport
{
public:
    struct Device
    {
        QByteArray path;
        // The report descriptor; empty when it cannot be read.
        QByteArray descriptor;
        // The (usage page, usage) entries the enumeration lists for the path.
        QVector<QPair<quint16, quint16>> usages{{0, 0}};
        bool openable = true;
        // What the device answers per report id; a sent report replaces it.
        QMap<quint8, QByteArray> featureReports;
        // Report id -> error code of a failing get or send.
        QMap<quint8, int> getFailures;
        QMap<quint8, int> sendFailures;
    };

    struct Call
    {
        enum Kind
        {
            Enumerate,
            Open,
            Close,
            Get,
            Send
        };
        Kind kind;
        QByteArray path;
        // The report as passed in (send) or as returned (get).
        QByteArray data;
        qint64 msecs;
    };

    FakeHidTransport();

    QVector<Device> devices;
    QVector<Call> calls;
    int openHandles = 0;
    // Runs before each enumeration with the number of earlier enumerations.
    std::function<void(int)> beforeEnumerate;

    // The get and send calls only.
    QVector<Call> reportCalls() const;
    int count(Call::Kind kind) const;
    Device *device(const QByteArray &path);

    QVector<DeviceInfo> enumerate() override;
    std::unique_ptr<Handle> open(const QByteArray &path) override;
    QByteArray reportDescriptor(const QByteArray &path) override;
    bool getFeatureReport(Handle &handle, quint8 *data, int length) override;
    bool sendFeatureReport(Handle &handle, const quint8 *data, int length) override;
    int lastError() const override { return lastError_; }

    void record(Call::Kind kind, const QByteArray &path, const QByteArray &data = QByteArray());

private:
    QElapsedTimer clock_;
    int lastError_ = 0;
    int enumerations_ = 0;
};
