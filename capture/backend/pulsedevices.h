#pragma once

#include <QList>
#include <QString>

// PulseAudio sources (monitors of outputs left out), listed through FFmpeg's
// "pulse" input when a server runs.
class PulseDevices
{
public:
    struct Device
    {
        QString name;    // the source's description
        QString altName; // "pulse#<source name>"
        QString url;     // the source name
    };

    static bool serverRuns();
    static QList<Device> scan();
    static QString urlFor(const QString &altName);
};
