#pragma once

#include <QObject>

#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

// Watches the hidraw subsystem through libudev and reports HID interfaces that
// arrive or go away. Events are read on the thread that owns the monitor, from
// its event loop.
class UdevMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Action
    {
        Arrival,
        Removal,
        Other
    };

    explicit UdevMonitor(QObject *parent = nullptr);
    ~UdevMonitor() override;

    // True when the monitor is receiving events.
    bool isValid() const { return notifier_ != nullptr; }

    // The meaning of a udev action ("add", "remove", ...).
    static Action actionFor(const char *action);

signals:
    void deviceArrived();
    void deviceRemoved();

private:
    void readEvents();

    struct UdevUnref
    {
        void operator()(udev *context) const;
    };
    struct MonitorUnref
    {
        void operator()(udev_monitor *monitor) const;
    };

    std::unique_ptr<udev, UdevUnref> udev_;
    std::unique_ptr<udev_monitor, MonitorUnref> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
