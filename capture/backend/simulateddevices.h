#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>
#include <QStringList>

// The simulated endoscope and microphone: FFmpeg "lavfi" sources paced in
// real time, so Orvex runs, and every test runs, without hardware. They are
// listed only with the command-line option "-simulate" (any letter case) or
// ORVEX_SIMULATE=1 (core/simulation.h decides). The test knobs are read each
// time a device is opened:
//   ORVEX_SIMULATE_SIZE=WxH        picture size (1920x1080)
//   ORVEX_SIMULATE_FPS=N           frame rate (30)
//   ORVEX_SIMULATE_STOP_AFTER=S    reads fail after S seconds, as if unplugged
//   ORVEX_SIMULATE_MJPEG=1         the camera delivers MJPEG packets
//   ORVEX_SIMULATE_MIC_FAIL=1      the microphone cannot be opened
//   ORVEX_SIMULATE_MIC_STOP_AFTER=S  the microphone's reads fail after S seconds
//   ORVEX_SIMULATE_CAMERAS=N       N cameras are listed (1): "Simulated
//                                  Endoscope", "Simulated Endoscope 2", ...
//   ORVEX_SIMULATE_OPEN_DELAY_MS=N opening a camera takes N ms longer
// The camera head's buttons are simulated by the button reader
// (ORVEX_SIMULATE_BUTTONS, see buttons/simulatedbuttons.h).
class SimulatedDevices
{
public:
    static const char *const cameraName;    // "Simulated Endoscope"
    static const char *const cameraAltName; // "sim#vid_4e45&pid_5501#camera"
    static constexpr int MaxCameras = 16;
    static const char *const microphoneName;
    static const char *const microphoneAltName;
    // The pixel format of the camera's raw (not MJPEG) picture, for a
    // reference that wants to make the same picture.
    static const char *const rawPixelFormat; // "yuv420p"

    struct Camera
    {
        int width = 1920;
        int height = 1080;
        int fps = 30;
        double stopAfter = 0; // seconds; 0 runs for ever
        bool mjpeg = false;
        int number = 1;      // which of the listed cameras: 1, 2, ...
        int openDelayMs = 0; // added to every opening
    };

    static bool enabled();
    // The knobs as they are set now.
    static Camera camera();

    // How many simulated cameras are listed (ORVEX_SIMULATE_CAMERAS, 1 to
    // MaxCameras; 1 when unset or out of range).
    static int cameraCount();
    // Name and alternative name of camera number (1 is "Simulated
    // Endoscope" with cameraAltName; 2 is "Simulated Endoscope 2" with
    // "sim2#vid_4e45&pid_5501#camera"; ...).
    static QString cameraNameAt(int number);
    static QString cameraAltNameAt(int number);
    // The number of the listed camera with this name or alternative name; 0
    // when it is none of them.
    static int cameraNumber(const QString &name);

    // The camera's capture modes in the listing's line format.
    static QStringList cameraModeLines();

    // The lavfi graph of the camera picture in pixelFormat; withText adds the
    // running clock (needs FFmpeg's drawtext filter and a font). Every camera
    // after the first shows its number and other colours, so a switch of
    // cameras is seen.
    static QByteArray cameraGraph(const Camera &camera, const char *pixelFormat, bool withText);

    // Open the devices into *ps (caller-allocated or null), with the
    // avformat_open_input contract. number is the camera's (see cameraNumber).
    static int openCamera(AVFormatContext **ps, AVDictionary **options, int number = 1);
    static int openMicrophone(AVFormatContext **ps, AVDictionary **options);
};
