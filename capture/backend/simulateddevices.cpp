#include "capture/backend/simulateddevices.h"

#include "capture/backend/simmjpegsource.h"
#include "core/simulation.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <chrono>
#include <thread>

const char *const SimulatedDevices::cameraName = "Simulated Endoscope";
const char *const SimulatedDevices::cameraAltName = "sim#vid_4e45&pid_5501#camera";
const char *const SimulatedDevices::microphoneName = "Simulated Microphone";
const char *const SimulatedDevices::microphoneAltName = "sim#audio#mic";
const char *const SimulatedDevices::rawPixelFormat = "yuv420p";

namespace {
// avformat_open_input through FFmpeg's lavfi input; options the source does
// not consume stay in the caller's dictionary.
int openGraph(AVFormatContext **ps, const QByteArray &graph, AVDictionary **options)
{
    const AVInputFormat *lavfi = av_find_input_format("lavfi");
    if (!lavfi) {
        avformat_close_input(ps);
        return AVERROR_DEMUXER_NOT_FOUND;
    }
    return avformat_open_input(ps, graph.constData(), lavfi, options);
}
} // namespace

bool SimulatedDevices::enabled()
{
    return Simulation::enabled();
}

SimulatedDevices::Camera SimulatedDevices::camera()
{
    Camera camera;
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch size =
        sizePattern.match(QString::fromLatin1(qgetenv("ORVEX_SIMULATE_SIZE")).trimmed());
    if (size.hasMatch()) {
        const int width = size.captured(1).toInt();
        const int height = size.captured(2).toInt();
        // Even sizes: the picture goes through 4:2:0 and 4:2:2 formats.
        if (width >= 16 && height >= 16 && width <= 7680 && height <= 4320) {
            camera.width = width & ~1;
            camera.height = height & ~1;
        }
    }
    bool ok = false;
    const int fps = qEnvironmentVariableIntValue("ORVEX_SIMULATE_FPS", &ok);
    if (ok && fps >= 1 && fps <= 240)
        camera.fps = fps;
    const double stopAfter = qgetenv("ORVEX_SIMULATE_STOP_AFTER").toDouble(&ok);
    if (ok && stopAfter > 0)
        camera.stopAfter = stopAfter;
    camera.mjpeg = qgetenv("ORVEX_SIMULATE_MJPEG") == "1";
    const int delay = qEnvironmentVariableIntValue("ORVEX_SIMULATE_OPEN_DELAY_MS", &ok);
    if (ok && delay > 0)
        camera.openDelayMs = qMin(delay, 600000);
    return camera;
}

int SimulatedDevices::cameraCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ORVEX_SIMULATE_CAMERAS", &ok);
    return ok && count >= 1 && count <= MaxCameras ? count : 1;
}

QString SimulatedDevices::cameraNameAt(int number)
{
    const QString name = QString::fromLatin1(cameraName);
    return number <= 1 ? name : name + QStringLiteral(" %1").arg(number);
}

QString SimulatedDevices::cameraAltNameAt(int number)
{
    const QString altName = QString::fromLatin1(cameraAltName);
    // "sim#..." becomes "sim2#...": the USB ids stay, so the device list
    // recognises every one of them as an endoscope camera.
    return number <= 1 ? altName : altName.left(3) + QString::number(number) + altName.mid(3);
}

int SimulatedDevices::cameraNumber(const QString &name)
{
    const int count = cameraCount();
    for (int number = 1; number <= count; ++number) {
        if (name == cameraAltNameAt(number) || name == cameraNameAt(number))
            return number;
    }
    return 0;
}

QStringList SimulatedDevices::cameraModeLines()
{
    const Camera cam = camera();
    const QString size = QStringLiteral("%1x%2").arg(cam.width).arg(cam.height);
    const QString format = cam.mjpeg
                               ? QStringLiteral("vcodec=mjpeg")
                               : QStringLiteral("pixel_format=") + QLatin1String(rawPixelFormat);
    return {QStringLiteral("DirectShow video device options (from video devices)"),
            QStringLiteral(" Pin \"Capture\" (alternative pin name \"0\")"),
            QStringLiteral("  %1  min s=%2 fps=%3 max s=%2 fps=%3").arg(format, size).arg(cam.fps)};
}

QByteArray SimulatedDevices::cameraGraph(const Camera &camera, const char *pixelFormat,
                                         bool withText)
{
    QByteArray graph = QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                           .arg(camera.width)
                           .arg(camera.height)
                           .arg(camera.fps)
                           .toLatin1();
    if (camera.stopAfter > 0)
        graph += ":duration=" + QByteArray::number(camera.stopAfter, 'f', 3);
    if (camera.number > 1)
        graph += ",hue=h=" + QByteArray::number((camera.number - 1) * 137 % 360);
    if (withText) {
        // The wall clock and the stream time, so a live view and a recording
        // visibly run.
        const int fontSize = qMax(12, camera.height / 16);
        graph += QStringLiteral(",drawtext=font=Sans:fontsize=%1:fontcolor=white:box=1:"
                                "boxcolor=black@0.6:boxborderw=%2:x=%2:y=h-th-%3:"
                                "text='%4  %{localtime\\:%X}  %{pts\\:hms}'")
                     .arg(fontSize)
                     .arg(fontSize / 3)
                     .arg(2 * (fontSize / 3))
                     .arg(cameraNameAt(camera.number))
                     .toLatin1();
    }
    graph += ",realtime,format=";
    graph += pixelFormat;
    return graph;
}

int SimulatedDevices::openCamera(AVFormatContext **ps, AVDictionary **options, int number)
{
    Camera cam = camera();
    cam.number = qBound(1, number, MaxCameras);
    // A camera that is slow to open, as real ones are, so tests can act
    // while the opening is under way. The opening runs on a worker thread.
    if (cam.openDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(cam.openDelayMs));
    if (cam.mjpeg)
        return SimMjpegSource::open(ps, cam, options);

    // Raw I420, one of the UVC raw formats, and the cheapest one to make:
    // the machine that runs the simulation also decodes and records it. The
    // clock needs a font; without one the picture still moves.
    AVFormatContext *spare = nullptr;
    if (*ps) {
        spare = avformat_alloc_context();
        if (spare)
            spare->flags = (*ps)->flags;
    }
    int result = openGraph(ps, cameraGraph(cam, rawPixelFormat, true), options);
    if (result < 0) {
        *ps = spare;
        spare = nullptr;
        result = openGraph(ps, cameraGraph(cam, rawPixelFormat, false), options);
    }
    avformat_free_context(spare);
    return result;
}

int SimulatedDevices::openMicrophone(AVFormatContext **ps, AVDictionary **options)
{
    if (qgetenv("ORVEX_SIMULATE_MIC_FAIL") == "1") {
        // A microphone that another program holds.
        avformat_close_input(ps);
        return AVERROR(EBUSY);
    }
    // A 440 Hz tone in the format of a common USB microphone. A stopping
    // microphone ends its tone; the reads after the end fail, as after an unplug.
    QByteArray graph = "sine=frequency=440:sample_rate=48000:samples_per_frame=960";
    bool ok = false;
    const double stopAfter = qgetenv("ORVEX_SIMULATE_MIC_STOP_AFTER").toDouble(&ok);
    if (ok && stopAfter > 0)
        graph += ":duration=" + QByteArray::number(stopAfter, 'f', 3);
    graph += ",aformat=sample_fmts=s16:channel_layouts=stereo,arealtime";
    return openGraph(ps, graph, options);
}
