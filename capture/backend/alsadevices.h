#pragma once

#include <QList>
#include <QString>

// ALSA capture devices as /proc/asound shows them, below a root folder.
class AlsaDevices
{
public:
    struct Device
    {
        QString name;    // "<pcm name> (<card name>)"
        QString altName; // "alsa#<card id>#<device number>"
        QString url;     // "plughw:CARD=<card id>,DEV=<device number>"
    };

    static QList<Device> scan(const QString &root);

    // The FFmpeg "alsa" URL for an alternative name; empty when it is not one.
    static QString urlFor(const QString &altName);
};
