/*
 * Turns libudev's hidraw events into two Qt signals. The constructor builds context, monitor and
 * socket notifier in that order; if a step fails the object stays usable but silent, and isValid()
 * tells so by looking at the notifier, which is created last. When the socket becomes readable,
 * readEvents() drains it and actionFor() decides which signal, if any, each event causes.
 */
#include "switchtool/udevmonitor.h"

#include <QDebug>
#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

namespace {

struct DeviceUnref
{
    void operator()(udev_device *device) const { udev_device_unref(device); }
};

} // namespace

void UdevMonitor::UdevUnref::operator()(udev *context) const
{
    udev_unref(context);
}

void UdevMonitor::MonitorUnref::operator()(udev_monitor *monitor) const
{
    udev_monitor_unref(monitor);
}

UdevMonitor::UdevMonitor(QObject *parent) : QObject(parent)
{
    udev_.reset(udev_new());
    if (!udev_) {
        qDebug() << "udev context unavailable, device changes are not seen";
        return;
    }
    // "udev" events come after udev has applied its rules, so the node's access
    // rights are in place when an arrival is reported.
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_.get()) < 0) {
        qDebug() << "udev monitor unavailable, device changes are not seen";
        monitor_.reset();
        return;
    }
    // Watching the descriptor with a notifier lets the event loop wait for events, with no polling
    // or extra thread.
    notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_.get()),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
}

UdevMonitor::~UdevMonitor()
{
    // The notifier goes before the socket it watches.
    notifier_.reset();
}

UdevMonitor::Action UdevMonitor::actionFor(const char *action)
{
    // strcmp() must not be given null, so an event without an action counts as Other, as do
    // actions like "change".
    if (!action)
        return Action::Other;
    if (std::strcmp(action, "add") == 0)
        return Action::Arrival;
    if (std::strcmp(action, "remove") == 0)
        return Action::Removal;
    return Action::Other;
}

void UdevMonitor::readEvents()
{
    // The socket is non-blocking: take every queued event.
    for (;;) {
        std::unique_ptr<udev_device, DeviceUnref> device(
            udev_monitor_receive_device(monitor_.get()));
        // Null ends the loop: no further event could be read.
        if (!device)
            return;
        switch (actionFor(udev_device_get_action(device.get()))) {
        case Action::Arrival:
            emit deviceArrived();
            break;
        case Action::Removal:
            emit deviceRemoved();
            break;
        case Action::Other:
            break;
        }
    }
}
