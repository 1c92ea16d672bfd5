/*
 * Turns the PulseAudio sources that FFmpeg reports into device entries, and turns an entry's
 * identifier back into its source name. The scan queries FFmpeg only after the environment or the
 * socket path points to a server, and the "pulse#" prefix it adds is the one urlFor strips.
 */
#include "capture/backend/pulsedevices.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include <QFileInfo>

namespace {
QString cleanName(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    return name.simplified();
}
} // namespace

bool PulseDevices::serverRuns()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"));
}

QList<PulseDevices::Device> PulseDevices::scan()
{
    QList<Device> devices;
    const AVInputFormat *pulse = av_find_input_format("pulse");
    if (!pulse || !serverRuns())
        return devices;
    AVDeviceInfoList *list = nullptr;
    if (avdevice_list_input_sources(pulse, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo *info = list->devices[i];
            const QString source = QString::fromUtf8(info->device_name);
            // A source name holding a quote is skipped, not cleaned like the description: it
            // doubles as the url, so a changed name would no longer match the source.
            if (source.isEmpty() || source.endsWith(QLatin1String(".monitor")) ||
                source.contains(QLatin1Char('"')))
                continue;
            Device device;
            device.url = source;
            device.altName = QStringLiteral("pulse#") + source;
            device.name = cleanName(QString::fromUtf8(info->device_description));
            if (device.name.isEmpty())
                device.name = source;
            devices.append(device);
        }
    }
    avdevice_free_list_devices(&list);
    return devices;
}

QString PulseDevices::urlFor(const QString &altName)
{
    if (!altName.startsWith(QLatin1String("pulse#")))
        return QString();
    // 6 is the length of "pulse#": "pulse#mic" gives "mic".
    return altName.mid(6);
}
