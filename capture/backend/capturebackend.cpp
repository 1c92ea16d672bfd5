/*
 * Answers device listings, mode listings and openings in the manner of the DirectShow input, on
 * top of V4L2, ALSA, PulseAudio and simulated devices. An opening first looks for the two listing
 * options, which print through FFmpeg's log and end in an error code, and then goes by the
 * "video=" or "audio=" prefix to the camera or microphone path. Both paths try the simulated
 * devices before the real ones, and real ones are opened by a shared helper that merges options.
 * The root folder is shared by all threads and is read and written under a lock.
 */
#include "capture/backend/capturebackend.h"

#include "capture/backend/alsadevices.h"
#include "capture/backend/pulsedevices.h"
#include "capture/backend/simmjpegsource.h"
#include "capture/backend/simulateddevices.h"
#include "capture/backend/v4l2devices.h"
#include "capture/backend/v4l2modes.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace {
std::mutex &rootLock()
{
    static std::mutex lock;
    return lock;
}

QString &rootFolder()
{
    static QString folder = QStringLiteral("/");
    return folder;
}

// Root-relative paths: "/" + "/sys" would give "//sys".
QString rootPrefix()
{
    // The default root becomes an empty prefix, which devices() also takes as the sign that it
    // looks at the real system; "/tmp/tree" stays as it is.
    const QString root = CaptureBackend::root();
    return root == QLatin1String("/") ? QString() : root;
}

bool optionIsTrue(AVDictionary *options, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(options, key, nullptr, 0);
    // Only the exact values "true" and "1" count; a missing entry or "yes" is false.
    return entry && (QByteArray(entry->value) == "true" || QByteArray(entry->value) == "1");
}

// Prints lines through FFmpeg's log, one message per line, as dshow does.
void print(AVFormatContext *context, const QStringList &lines)
{
    // The line is passed as an argument, not as the format, so a percent sign in a device name is
    // printed as it stands.
    for (const QString &line : lines)
        av_log(context, AV_LOG_INFO, "%s\n", line.toUtf8().constData());
}

// Fails an opening the way avformat_open_input does: the caller's context is freed.
int fail(AVFormatContext **ps, int code)
{
    avformat_close_input(ps);
    return code;
}

// avformat_open_input through a real FFmpeg input, with the caller's options
// plus extra ones; what is not consumed goes back to the caller.
int openReal(AVFormatContext **ps, const char *formatName, const QString &url,
             AVDictionary **options, AVDictionary *extra)
{
    // Takes over extra and frees it on both ways out; the caller must not use it afterwards.
    const AVInputFormat *format = av_find_input_format(formatName);
    if (!format) {
        av_dict_free(&extra);
        return fail(ps, AVERROR_DEMUXER_NOT_FOUND);
    }
    AVDictionary *merged = nullptr;
    if (options)
        av_dict_copy(&merged, *options, 0);
    // Copied second, so an extra entry replaces the caller's entry of the same key.
    av_dict_copy(&merged, extra, 0);
    av_dict_free(&extra);
    // On failure FFmpeg itself frees the context and nulls *ps, so this path needs no fail().
    const int result = avformat_open_input(ps, url.toUtf8().constData(), format, &merged);
    // FFmpeg leaves the unconsumed entries in merged. They replace the caller's dictionary, whose
    // entries were only copied; without a caller's dictionary they are freed.
    if (options) {
        av_dict_free(options);
        *options = merged;
    } else {
        av_dict_free(&merged);
    }
    return result;
}
} // namespace

CaptureBackend::CaptureBackend()
{
    // The FFmpeg inputs behind the backend (v4l2, alsa, pulse, lavfi).
    avdevice_register_all();
}

CaptureBackend &CaptureBackend::instance()
{
    static CaptureBackend backend;
    return backend;
}

void CaptureBackend::setRoot(const QString &root)
{
    std::lock_guard<std::mutex> locker(rootLock());
    rootFolder() = root.isEmpty() ? QStringLiteral("/") : root;
}

QString CaptureBackend::root()
{
    std::lock_guard<std::mutex> locker(rootLock());
    return rootFolder();
}

QList<CaptureBackend::Device> CaptureBackend::devices() const
{
    QList<Device> list;
    // Read once, so that the camera and ALSA scans use the same root even if setRoot() is called
    // in between.
    const QString prefix = rootPrefix();
    const bool simulate = SimulatedDevices::enabled();
    if (simulate) {
        const int count = SimulatedDevices::cameraCount();
        for (int number = 1; number <= count; ++number) {
            list.append(Device{1, SimulatedDevices::cameraNameAt(number),
                               SimulatedDevices::cameraAltNameAt(number)});
        }
    }
    const QList<V4l2Devices::Device> cameras = V4l2Devices::scan(prefix);
    for (const V4l2Devices::Device &camera : cameras)
        list.append(Device{1, camera.name, camera.altName});

    const QList<AlsaDevices::Device> alsa = AlsaDevices::scan(prefix);
    for (const AlsaDevices::Device &microphone : alsa)
        list.append(Device{2, microphone.name, microphone.altName});
    // This scan takes no root, so below a fixture tree it could not follow the tree as the other
    // scans do.
    if (prefix.isEmpty()) {
        const QList<PulseDevices::Device> pulse = PulseDevices::scan();
        for (const PulseDevices::Device &microphone : pulse)
            list.append(Device{2, microphone.name, microphone.altName});
    }
    if (simulate) {
        list.append(Device{2, QString::fromLatin1(SimulatedDevices::microphoneName),
                           QString::fromLatin1(SimulatedDevices::microphoneAltName)});
    }
    return list;
}

QStringList CaptureBackend::deviceListLines() const
{
    const QList<Device> list = devices();
    QStringList lines;
    // Two passes over one snapshot group the entries by kind; a heading is printed even when no
    // device follows it.
    for (int kind = 1; kind <= 2; ++kind) {
        lines << (kind == 1 ? QStringLiteral("DirectShow video devices (some may be both video "
                                             "and audio devices)")
                            : QStringLiteral("DirectShow audio devices"));
        for (const Device &device : list) {
            if (device.kind != kind)
                continue;
            lines << QStringLiteral(" \"%1\"").arg(device.name);
            lines << QStringLiteral("    Alternative name \"%1\"").arg(device.altName);
        }
    }
    return lines;
}

QStringList CaptureBackend::modeLines(const QString &name) const
{
    if (SimulatedDevices::enabled() && SimulatedDevices::cameraNumber(name) > 0)
        return SimulatedDevices::cameraModeLines();
    V4l2Devices::Device camera;
    if (!V4l2Devices::resolve(rootPrefix(), name, &camera))
        return QStringList();
    return V4l2Modes::describeNode(camera.node);
}

int CaptureBackend::openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const
{
    const QString target = QString::fromUtf8(url ? url : "");
    const bool video = target.startsWith(QLatin1String("video="));
    const bool audio = target.startsWith(QLatin1String("audio="));
    // Both prefixes are six characters long: "audio=alsa#Device#0" leaves "alsa#Device#0". For a
    // target with neither prefix the result is not used.
    const QString name = target.mid(6);
    AVFormatContext *logContext = nullptr; // printed without a context prefix

    if (options && optionIsTrue(*options, "list_devices")) {
        // A null value deletes the entry, which marks the option as consumed for the caller. The
        // URL plays no part in this listing.
        av_dict_set(options, "list_devices", nullptr, 0);
        print(logContext, deviceListLines());
        return fail(ps, AVERROR_EXIT);
    }
    if (options && optionIsTrue(*options, "list_options")) {
        av_dict_set(options, "list_options", nullptr, 0);
        // Modes exist for cameras only, so an "audio=" target ends in the same error as an unknown
        // camera.
        const QStringList lines = video ? modeLines(name) : QStringList();
        if (lines.isEmpty()) {
            av_log(logContext, AV_LOG_ERROR, "Could not find video device with name [%s].\n",
                   name.toUtf8().constData());
            return fail(ps, AVERROR(EIO));
        }
        print(logContext, lines);
        return fail(ps, AVERROR_EXIT);
    }
    // A prefix with nothing behind it falls through to the malformed name error below.
    if (video && !name.isEmpty())
        return openCamera(ps, name, options);
    if (audio && !name.isEmpty())
        return openMicrophone(ps, name, options);
    av_log(logContext, AV_LOG_ERROR, "Malformed device name [%s].\n", target.toUtf8().constData());
    return fail(ps, AVERROR(EINVAL));
}

int CaptureBackend::openCamera(AVFormatContext **ps, const QString &name,
                               AVDictionary **options) const
{
    // Simulated cameras are numbered from 1, so 0 means that a real camera is wanted.
    const int simulated = SimulatedDevices::enabled() ? SimulatedDevices::cameraNumber(name) : 0;
    if (simulated > 0)
        return SimulatedDevices::openCamera(ps, options, simulated);

    V4l2Devices::Device camera;
    if (!V4l2Devices::resolve(rootPrefix(), name, &camera)) {
        av_log(nullptr, AV_LOG_ERROR, "Could not find video device with name [%s].\n",
               name.toUtf8().constData());
        return fail(ps, AVERROR(EIO));
    }
    AVDictionary *extra = nullptr;
    // *ps may be null, as the caller need not allocate a context; then no pixel format is asked
    // for.
    if (*ps && (*ps)->video_codec_id == AV_CODEC_ID_MJPEG)
        av_dict_set(&extra, "input_format", "mjpeg", 0);
    return openReal(ps, "v4l2", camera.node, options, extra);
}

int CaptureBackend::openMicrophone(AVFormatContext **ps, const QString &name,
                                   AVDictionary **options) const
{
    if (SimulatedDevices::enabled() &&
        (name == QLatin1String(SimulatedDevices::microphoneAltName) ||
         name == QLatin1String(SimulatedDevices::microphoneName)))
        return SimulatedDevices::openMicrophone(ps, options);

    // The form of the name picks the input: an empty URL means that it is not an ALSA alternative
    // name, and PulseAudio is tried next. A friendly ALSA name such as "USB Audio (USB Audio
    // Device)" therefore never reaches the "alsa" input.
    const QString alsa = AlsaDevices::urlFor(name);
    if (!alsa.isEmpty())
        return openReal(ps, "alsa", alsa, options, nullptr);
    const QString pulse = PulseDevices::urlFor(name);
    if (!pulse.isEmpty())
        return openReal(ps, "pulse", pulse, options, nullptr);
    av_log(nullptr, AV_LOG_ERROR, "Could not find audio only device with name [%s].\n",
           name.toUtf8().constData());
    return fail(ps, AVERROR(EIO));
}

void CaptureBackend::closeInput(AVFormatContext **ps) const
{
    // The simulated source is asked first, and the ordinary close runs only when it returns false,
    // so a context is not closed twice.
    if (!SimMjpegSource::closeInput(ps))
        avformat_close_input(ps);
}
