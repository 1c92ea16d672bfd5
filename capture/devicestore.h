#pragma once

#include "capture/deviceinfo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>

// The cameras and microphones there are. A refresh asks the capture input
// ("dshow") to print its device list, captures FFmpeg's log output meanwhile
// and parses it: cameras are recognised by their USB ids in the alternative
// name, every microphone is kept.
class DeviceStore
{
public:
    DeviceStore() = default;
    ~DeviceStore();
    DeviceStore(const DeviceStore &) = delete;
    DeviceStore &operator=(const DeviceStore &) = delete;

    // Lists the devices and replaces the list (the old entries are deleted).
    // Blocks the caller while a worker thread does the listing; the caller's
    // events keep being processed meanwhile.
    const QList<DeviceInfo *> &refresh();

    // The friendly name of the entry of that kind and alternative name (the
    // last one when several match); empty when none matches.
    QString nameFor(const QString &altName, int kind);
    // As nameFor; for cameras every "KORU-7" and then every "TIVA-3" becomes
    // "PELLO-5".
    QString displayName(const QString &altName, int kind);

    // The list as the last refresh left it.
    const QList<DeviceInfo *> &list();

    // Fills options with "mjpeg" = 1 when the camera offers MJPEG and "fps"
    // with the chosen frame rate. False only when the query cannot be made.
    static bool queryVideoOptions(const QString &device, QMap<QString, int> &options);

    // The parsing steps of refresh and queryVideoOptions, on captured lines.
    void parseDeviceList(const QStringList &lines);
    static void parseVideoOptions(const QStringList &fragments, QMap<QString, int> &options);

private:
    QList<DeviceInfo *> list_;
    std::recursive_mutex lock_;
};
