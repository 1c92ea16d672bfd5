#pragma once

#include "capture/backend/inputformat.h"

#include <QList>
#include <QString>
#include <QStringList>

// This platform's stand-in for FFmpeg's DirectShow input, the one place that
// knows V4L2, ALSA, PulseAudio and the simulated devices. Opened like the
// dshow input:
// - option "list_devices"="true": prints the device list through FFmpeg's log
//   in the dshow line format and fails (AVERROR_EXIT), as dshow does;
// - option "list_options"="true" with "video=<name>": prints the camera's
//   capture modes the same way and fails;
// - "video=<alternative name>": opens the camera through "v4l2" (or the
//   simulated one through "lavfi"); a context whose requested video codec is
//   MJPEG gets "input_format"="mjpeg";
// - "audio=<alternative name>": opens the microphone through "alsa", "pulse"
//   or "lavfi".
class CaptureBackend : public InputFormat
{
public:
    struct Device
    {
        int kind; // 1 video, 2 audio
        QString name;
        QString altName;
    };

    static CaptureBackend &instance();

    // The folder that holds sys/, dev/, proc/ and run/ ("/" by default);
    // tests point it at a fixture tree. PulseAudio is asked only for "/".
    static void setRoot(const QString &root);
    static QString root();

    int openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const override;
    void closeInput(AVFormatContext **ps) const override;
    // The capture modes are read through a device node that is closed before
    // they are printed, and a simulated camera holds nothing: a camera is
    // free again at once.
    int modeQueryReleaseMs() const override { return 0; }

    // The devices there are now: cameras, then microphones.
    QList<Device> devices() const;
    // The device list as it is printed, one line per entry.
    QStringList deviceListLines() const;
    // The capture modes of a camera (alternative or friendly name) as they
    // are printed; empty when there is no such camera.
    QStringList modeLines(const QString &name) const;

private:
    CaptureBackend();
    int openCamera(AVFormatContext **ps, const QString &name, AVDictionary **options) const;
    int openMicrophone(AVFormatContext **ps, const QString &name, AVDictionary **options) const;
};
