#pragma once

#include "switchtool/hidtransport.h"

#include <QString>

// The HID layer of the program: hidapi's hidraw backend for enumeration, opening
// and feature reports, and the report descriptor from sysfs (hidapi does not give
// a feature report's length).
class HidapiTransport : public HidTransport
{
public:
    // sysfsRoot is where sysfs is mounted ("/sys").
    explicit HidapiTransport(const QString &sysfsRoot = QStringLiteral("/sys"));
    ~HidapiTransport() override;

    HidapiTransport(const HidapiTransport &) = delete;
    HidapiTransport &operator=(const HidapiTransport &) = delete;

    QVector<DeviceInfo> enumerate() override;
    std::unique_ptr<Handle> open(const QByteArray &path) override;
    QByteArray reportDescriptor(const QByteArray &path) override;
    bool getFeatureReport(Handle &handle, quint8 *data, int length) override;
    bool sendFeatureReport(Handle &handle, const quint8 *data, int length) override;
    int lastError() const override;

    // The sysfs file holding the report descriptor of the hidraw node at path
    // ("/dev/hidrawN"); empty for any other path.
    static QString descriptorFile(const QString &sysfsRoot, const QByteArray &path);

private:
    QString sysfsRoot_;
    bool initialised_ = false;
    int lastError_ = 0;
};
