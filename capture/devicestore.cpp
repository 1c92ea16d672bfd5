#include "capture/devicestore.h"

#include "capture/avformatopeninput.h"
#include "capture/backend/inputformat.h"
#include "capture/ffmpegptr.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QDebug>
#include <mutex>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

namespace {
const char *const cameraVendorId = "vid_4e45";
const char *const cameraProductId = "pid_5501";

// FFmpeg's log output captured during one listing. FFmpeg's log is
// process-wide: a capture thread may log at the same time, so the buffers
// have a lock.
std::mutex &bufferLock()
{
    static std::mutex lock;
    return lock;
}
QStringList &deviceListBuffer()
{
    static QStringList buffer;
    return buffer;
}
QStringList &optionBuffer()
{
    static QStringList buffer;
    return buffer;
}

QStringList takeBuffer(QStringList &buffer)
{
    std::lock_guard<std::mutex> locker(bufferLock());
    QStringList lines;
    lines.swap(buffer);
    return lines;
}

QString formatMessage(const char *format, va_list arguments)
{
    char text[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (length < 0)
        return QString();
    if (size_t(length) < sizeof text)
        return QString::fromUtf8(text, length);
    QByteArray longText(length + 1, '\0');
    va_copy(copy, arguments);
    std::vsnprintf(longText.data(), size_t(longText.size()), format, copy);
    va_end(copy);
    return QString::fromUtf8(longText.constData(), length);
}

QString withoutLineFeed(const QString &message)
{
    return message.endsWith(QLatin1Char('\n')) ? message.left(message.size() - 1) : message;
}

// Device-list variant: every message is logged; only complete lines are kept.
void deviceListCallback(void *, int, const char *format, va_list arguments)
{
    const QString message = formatMessage(format, arguments);
    qDebug().noquote() << withoutLineFeed(message);
    if (!message.endsWith(QLatin1Char('\n')))
        return;
    std::lock_guard<std::mutex> locker(bufferLock());
    deviceListBuffer().append(withoutLineFeed(message));
}

// Option variant: every message is logged and kept, line feed or not.
void optionCallback(void *, int, const char *format, va_list arguments)
{
    const QString message = withoutLineFeed(formatMessage(format, arguments));
    qDebug().noquote() << message;
    std::lock_guard<std::mutex> locker(bufferLock());
    optionBuffer().append(message);
}

// The text between the first and the second double quote; false without two.
bool quoted(const QString &line, QString *text)
{
    const int first = line.indexOf(QLatin1Char('"'));
    if (first < 0)
        return false;
    const int second = line.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return false;
    *text = line.mid(first + 1, second - first - 1);
    return true;
}
} // namespace

DeviceStore::~DeviceStore()
{
    std::lock_guard<std::recursive_mutex> locker(lock_);
    qDeleteAll(list_);
    list_.clear();
}

const QList<DeviceInfo *> &DeviceStore::refresh()
{
    // One listing at a time; the buffer starts empty.
    std::lock_guard<std::recursive_mutex> locker(lock_);
    takeBuffer(deviceListBuffer());

    // The "dshow" input, asked to list its devices.
    ffmpeg::Dictionary options;
    options.set("list_devices", "true");
    InputContext context;
    const InputFormat *format = nullptr;
    if (options.get() && context.allocate() && (format = InputFormat::find("dshow"))) {
        context.setFormat(format);
        // The input prints the list to FFmpeg's log: collect it.
        av_log_set_callback(&deviceListCallback);
        // Open "video=dummy" on a worker thread while this thread's events
        // go on; the input prints the list and the opening fails, as expected.
        AVFormatOpenInput::openInputAsync(context.slot(), "video=dummy", format, options.slot());
        // FFmpeg's own log again; close and free.
        av_log_set_callback(&av_log_default_callback);
        context.reset();
        options.reset();
    }
    // Parse the collected lines into a new list.
    parseDeviceList(takeBuffer(deviceListBuffer()));
    return list_;
}

void DeviceStore::parseDeviceList(const QStringList &lines)
{
    std::lock_guard<std::recursive_mutex> locker(lock_);
    qDebug().noquote() << "\n\n-------------- parse start ----------------" << lines.size();
    int kind = 0;
    QString name;
    QString altName;
    int counter = 0;
    QList<DeviceInfo *> video;
    QList<DeviceInfo *> audio;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("DirectShow video devices"))) {
            kind = DeviceInfo::Video;
            name.clear();
            altName.clear();
            continue;
        }
        if (line.contains(QLatin1String("DirectShow audio devices"))) {
            kind = DeviceInfo::Audio;
            name.clear();
            altName.clear();
            continue;
        }
        if (kind == 0)
            continue;
        const bool altLine = line.contains(QLatin1String("Alternative name"));
        if (name.isEmpty()) {
            // An "Alternative name" line is never a friendly name: after a
            // device line without quotes it belongs to that device, which is
            // dropped, so the devices after it keep their own names.
            if (!altLine)
                quoted(line, &name);
            continue;
        }
        if (!altLine)
            continue; // anything else while a name is pending
        if (quoted(line, &altName) && !altName.isEmpty()) {
            ++counter;
            qDebug().noquote() << "--->" << counter;
            qDebug().noquote() << (kind == DeviceInfo::Video ? "video" : "audio") << name
                               << altName;
            const bool accepted =
                kind == DeviceInfo::Audio || (altName.contains(QLatin1String(cameraVendorId)) &&
                                              altName.contains(QLatin1String(cameraProductId)));
            if (accepted) {
                auto *info = new DeviceInfo;
                info->kind = kind;
                info->name = name;
                info->altName = altName;
                (kind == DeviceInfo::Video ? video : audio).append(info);
            }
        }
        name.clear();
        altName.clear();
    }
    qDebug().noquote() << "--------------- parse end -----------------\n\n";
    qDeleteAll(list_);
    list_ = video + audio;
}

const QList<DeviceInfo *> &DeviceStore::list()
{
    std::lock_guard<std::recursive_mutex> locker(lock_);
    return list_;
}

QString DeviceStore::nameFor(const QString &altName, int kind)
{
    std::lock_guard<std::recursive_mutex> locker(lock_);
    QString name;
    for (const DeviceInfo *info : qAsConst(list_)) {
        if (info->kind == kind && info->altName == altName)
            name = info->name;
    }
    return name;
}

QString DeviceStore::displayName(const QString &altName, int kind)
{
    std::lock_guard<std::recursive_mutex> locker(lock_);
    QString name = nameFor(altName, kind);
    if (kind == DeviceInfo::Video) {
        name.replace(QLatin1String("KORU-7"), QLatin1String("PELLO-5"));
        name.replace(QLatin1String("TIVA-3"), QLatin1String("PELLO-5"));
    }
    return name;
}

bool DeviceStore::queryVideoOptions(const QString &device, QMap<QString, int> &options)
{
    // The "dshow" input, asked to list the camera's modes.
    options.clear();
    ffmpeg::Dictionary dictionary;
    dictionary.set("list_options", "true");
    InputContext context;
    if (!dictionary.get() || !context.allocate())
        return false;
    const InputFormat *format = InputFormat::find("dshow");
    if (!format)
        return false;
    context.setFormat(format);

    // Collect the log while the input prints the modes; the opening fails.
    takeBuffer(optionBuffer());
    av_log_set_callback(&optionCallback);
    char url[256];
    std::snprintf(url, sizeof url, "video=%s", device.toUtf8().constData());
    format->openInput(context.slot(), url, dictionary.slot());
    av_log_set_callback(&av_log_default_callback);
    context.reset();
    dictionary.reset();

    // Read the modes (MJPEG, frame rate) from the collected lines.
    parseVideoOptions(takeBuffer(optionBuffer()), options);
    return true;
}

void DeviceStore::parseVideoOptions(const QStringList &fragments, QMap<QString, int> &options)
{
    const QString text = fragments.join(QLatin1Char(' ')).toLower();
    if (text.contains(QLatin1String("vcodec=mjpeg")))
        options.insert(QStringLiteral("mjpeg"), 1);

    std::set<int> rates;
    const QLatin1String marker("fps=");
    int position = text.indexOf(marker);
    while (position >= 0) {
        const int start = position + marker.size();
        int end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = text.size();
        bool ok = false;
        const double rate = text.mid(start, end - start).toDouble(&ok);
        if (ok && std::isfinite(rate) && std::fabs(rate) < 1e6)
            rates.insert(int(rate)); // toward zero
        position = text.indexOf(marker, end);
    }
    if (rates.empty())
        return;
    int chosen = *rates.rbegin();
    for (const int preferred : {30, 24, 60}) {
        if (rates.count(preferred)) {
            chosen = preferred;
            break;
        }
    }
    options.insert(QStringLiteral("fps"), chosen);
}
