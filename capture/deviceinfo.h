#pragma once

#include <QString>

// One discovered capture device.
struct DeviceInfo
{
    enum Kind
    {
        Video = 1,
        Audio = 2
    };

    int kind = 0;    // 1 video, 2 audio
    QString name;    // friendly name, as quoted on the device line
    QString altName; // "Alternative name": the identifier passed around and stored
};
