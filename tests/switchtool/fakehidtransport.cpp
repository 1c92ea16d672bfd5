/*
 * Stands in for the HID layer with a list of devices in memory that a test fills and changes. The
 * report calls look their device up again by the path kept in the handle, so a device removed
 * while a handle is open makes the next get or send fail with ENODEV. Opening, closing,
 * enumerating and the report calls leave timed entries in one log, in the order they happened.
 * Failures leave their error code in lastError_, which a later success does not reset.
 */
#include "tests/switchtool/fakehidtransport.h"

#include <cerrno>
#include <cstring>

namespace {

// Counts itself in openHandles for as long as it lives, and its destruction is what logs the
// Close. It refers to the transport, which therefore has to outlive it.
class FakeHandle : public HidTransport::Handle
{
public:
    FakeHandle(FakeHidTransport &transport, const QByteArray &path)
        : transport_(transport), path_(path)
    {
        ++transport_.openHandles;
    }
    ~FakeHandle() override
    {
        --transport_.openHandles;
        transport_.record(FakeHidTransport::Call::Close, path_);
    }
    const QByteArray &path() const { return path_; }

private:
    FakeHidTransport &transport_;
    QByteArray path_;
};

} // namespace

FakeHidTransport::FakeHidTransport()
{
    clock_.start();
}

void FakeHidTransport::record(Call::Kind kind, const QByteArray &path, const QByteArray &data)
{
    // Times are milliseconds since the transport was constructed.
    calls.append(Call{kind, path, data, clock_.elapsed()});
}

QVector<FakeHidTransport::Call> FakeHidTransport::reportCalls() const
{
    QVector<Call> result;
    for (const Call &call : calls) {
        if (call.kind == Call::Get || call.kind == Call::Send)
            result.append(call);
    }
    return result;
}

int FakeHidTransport::count(Call::Kind kind) const
{
    int n = 0;
    for (const Call &call : calls)
        n += call.kind == kind;
    return n;
}

FakeHidTransport::Device *FakeHidTransport::device(const QByteArray &path)
{
    // The result points into devices, so adding or removing a device makes it invalid; the first
    // entry with the path wins.
    for (Device &d : devices) {
        if (d.path == path)
            return &d;
    }
    return nullptr;
}

QVector<HidTransport::DeviceInfo> FakeHidTransport::enumerate()
{
    // Runs before the list is read, so a device that the hook adds or removes already shows in
    // this enumeration. The first call gets 0.
    if (beforeEnumerate)
        beforeEnumerate(enumerations_);
    ++enumerations_;
    record(Call::Enumerate, QByteArray());
    QVector<DeviceInfo> result;
    for (const Device &d : devices) {
        // A path with two usages is listed twice; one with no usages is not listed but can still
        // be opened.
        for (const auto &usage : d.usages)
            result.append(DeviceInfo{d.path, usage.first, usage.second});
    }
    return result;
}

std::unique_ptr<HidTransport::Handle> FakeHidTransport::open(const QByteArray &path)
{
    record(Call::Open, path);
    const Device *d = device(path);
    if (!d || !d->openable) {
        lastError_ = d ? EACCES : ENOENT;
        return nullptr;
    }
    return std::make_unique<FakeHandle>(*this, path);
}

QByteArray FakeHidTransport::reportDescriptor(const QByteArray &path)
{
    const Device *d = device(path);
    return d ? d->descriptor : QByteArray();
}

bool FakeHidTransport::getFeatureReport(Handle &handle, quint8 *data, int length)
{
    // The cast requires a handle that came from open() of this class.
    const QByteArray path = static_cast<FakeHandle &>(handle).path();
    const quint8 id = data[0];
    Device *d = device(path);
    if (!d) {
        record(Call::Get, path);
        lastError_ = ENODEV;
        return false;
    }
    // A planned failure wins over a stored report with the same id.
    if (d->getFailures.contains(id)) {
        record(Call::Get, path);
        lastError_ = d->getFailures.value(id);
        return false;
    }
    if (!d->featureReports.contains(id)) {
        // A device stalls a request for a report it does not have.
        record(Call::Get, path);
        lastError_ = EPIPE;
        return false;
    }
    const QByteArray report = d->featureReports.value(id);
    // Copies the shorter of the two lengths: a stored report of 3 bytes read with length 8 leaves
    // bytes 3 to 7 as the caller set them, and the log entry holds all 8.
    std::memcpy(data, report.constData(), size_t(qMin(length, report.size())));
    record(Call::Get, path, QByteArray(reinterpret_cast<const char *>(data), length));
    return true;
}

bool FakeHidTransport::sendFeatureReport(Handle &handle, const quint8 *data, int length)
{
    const QByteArray path = static_cast<FakeHandle &>(handle).path();
    const QByteArray report(reinterpret_cast<const char *>(data), length);
    // Logged before the checks, so a failed send also appears with its data.
    record(Call::Send, path, report);
    Device *d = device(path);
    if (!d) {
        lastError_ = ENODEV;
        return false;
    }
    if (d->sendFailures.contains(data[0])) {
        lastError_ = d->sendFailures.value(data[0]);
        return false;
    }
    d->featureReports.insert(data[0], report);
    return true;
}
