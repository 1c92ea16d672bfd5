// Device discovery: the listing parser, the capture-mode choice, the log
// capture around a listing, and the Linux listing on a fixture device tree.

#include "capture/backend/capturebackend.h"
#include "capture/backend/v4l2devices.h"
#include "capture/backend/v4l2modes.h"
#include "capture/devicestore.h"
#include "capture/ffmpegptr.h"
#include "tests/capture/logcapture.h"
#include "tests/capture/replayinput.h"
#include "tests/support/testhome.h"

#include <linux/videodev2.h>

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {
QString fixture(const QString &name)
{
    return TestHome::sharedDir() + QStringLiteral("/fixtures/") + name;
}

// Reads a fixture as lines without their line feeds. The text "a\nb\n" splits into "a", "b" and an
// empty rest, which is removed. A missing file gives an empty list, not an error.
QStringList fixtureLines(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString devRoot()
{
    return TestHome::sourceDir() + QStringLiteral("/tests/capture/fixtures/devroot");
}

// "kind|name|altName" per entry, in list order.
QStringList entries(const QList<DeviceInfo *> &list)
{
    QStringList result;
    // The name and the alternative name go into one arg call, which fills both places at once.
    // With separate calls, a "%3" inside a name would be taken for a place to fill.
    for (const DeviceInfo *info : list)
        result << QStringLiteral("%1|%2|%3").arg(info->kind).arg(info->name, info->altName);
    return result;
}

// koruA and koruB differ only in the instance part, 7&2a6b1c3d against 7&3b7c2d4e. They stand for
// two cameras of the same model, which have one friendly name and can be told apart by the
// alternative name alone.
const QString koruA =
    QStringLiteral("@device_pnp_\\\\?\\usb#vid_4e45&pid_5501&mi_00#7&2a6b1c3d&0&0000#"
                   "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
const QString koruB =
    QStringLiteral("@device_pnp_\\\\?\\usb#vid_4e45&pid_5501&mi_00#7&3b7c2d4e&0&0000#"
                   "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
const QString micA = QStringLiteral("@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_"
                                    "{9C3D7E21-4B1A-4E5F-8A2B-6D0E1F2A3B4C}");
const QString micB = QStringLiteral("@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_"
                                    "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// What the store should keep of the recorded listing: cameras (kind 1) first, then microphones
// (kind 2), each group in the order of the listing. A name may itself contain brackets, as the
// last one does.
QStringList fixtureEntries()
{
    return {QStringLiteral("1|KORU-7 Endoscope|") + koruA,
            QStringLiteral("1|KORU-7 Endoscope|") + koruB,
            QStringLiteral("2|Microphone (USB Audio Device)|") + micA,
            QStringLiteral("2|Microphone Array (Realtek(R) Audio)|") + micB};
}

// A V4L2 camera answering the enumeration ioctls from a table.
struct FakeCamera
{
    struct Size
    {
        quint32 width;
        quint32 height;
        // Frame intervals in seconds, not rates: 1/30 means 30 frames per second. An empty list
        // describes a size for which the driver names no rate.
        QList<v4l2_fract> intervals; // discrete
        bool stepwise = false;       // intervals[0] = min, intervals[1] = max
    };
    struct Format
    {
        quint32 fourcc;
        QList<Size> sizes;
    };
    QList<Format> formats;

    // Stands in for ioctl and keeps its contract: 0 with the argument filled in, or -1 with errno
    // set. The caller counts index up from 0 until a call fails.
    int operator()(unsigned long request, void *argument) const
    {
        if (request == VIDIOC_ENUM_FMT) {
            auto *format = static_cast<v4l2_fmtdesc *>(argument);
            // An index past the table fails with EINVAL, which is how a V4L2 driver says that the
            // enumeration is over. A camera without formats fails at index 0.
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE ||
                format->index >= quint32(formats.size()))
                return fail();
            format->pixelformat = formats.at(int(format->index)).fourcc;
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMESIZES) {
            auto *size = static_cast<v4l2_frmsizeenum *>(argument);
            const Format *format = find(size->pixel_format);
            // A pixel format that is not in the table ends the enumeration at once, just like an
            // index past the last size.
            if (!format || size->index >= quint32(format->sizes.size()))
                return fail();
            // Sizes are reported as discrete even when the intervals of the size are stepwise.
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete.width = format->sizes.at(int(size->index)).width;
            size->discrete.height = format->sizes.at(int(size->index)).height;
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
            auto *interval = static_cast<v4l2_frmivalenum *>(argument);
            const Format *format = find(interval->pixel_format);
            if (!format)
                return fail();
            for (const Size &size : format->sizes) {
                // Intervals belong to one exact size of one format, so both width and height have
                // to match.
                if (size.width != interval->width || size.height != interval->height)
                    continue;
                if (size.stepwise) {
                    // A stepwise range is described by a single answer at index 0; a second
                    // question has to fail.
                    if (interval->index > 0)
                        return fail();
                    interval->type = V4L2_FRMIVAL_TYPE_STEPWISE;
                    // The shortest interval is the highest rate: with min = 1/120 s and max = 1/1
                    // s the camera runs from 1 to 120 frames per second.
                    interval->stepwise.min = size.intervals.at(0);
                    interval->stepwise.max = size.intervals.at(1);
                    interval->stepwise.step = v4l2_fract{1, 1000};
                    return 0;
                }
                // With an empty interval list even index 0 fails here, so the size is listed but
                // has no rates.
                if (interval->index >= quint32(size.intervals.size()))
                    return fail();
                interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                interval->discrete = size.intervals.at(int(interval->index));
                return 0;
            }
            return fail();
        }
        // Any other request gets ENOTTY, the usual errno for an ioctl that a device does not know.
        errno = ENOTTY;
        return -1;
    }

private:
    static int fail()
    {
        errno = EINVAL;
        return -1;
    }
    const Format *find(quint32 fourcc) const
    {
        for (const Format &format : formats) {
            if (format.fourcc == fourcc)
                return &format;
        }
        return nullptr;
    }
};

// V4L2 states the time per frame, so a rate is turned over: rate(30) is 1/30 s.
v4l2_fract rate(quint32 fps)
{
    return v4l2_fract{1, fps};
}
} // namespace

// Lets a test data column hold a FakeCamera. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(FakeCamera)

class TestDeviceStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void parsesListings_data();
    void parsesListings();
    void refreshCapturesTheLog();
    void choosesModes_data();
    void choosesModes();
    void optionCaptureKeepsFragments();
    void namesAndDisplayNames();
    void listsLinuxDevicesOfATree();
    void resolvesRenumberedCameras();
    void printsV4l2Modes_data();
    void printsV4l2Modes();
    void queriesTheSimulatedCamera();
    void mapsDevicesToLinuxInputs_data();
    void mapsDevicesToLinuxInputs();
};

void TestDeviceStore::initTestCase()
{
    // Checked up front because fixtureLines turns a missing file into an empty list, which would
    // show up later as a puzzling difference between lists.
    QVERIFY2(QFile::exists(fixture(QStringLiteral("dshow-list-devices.txt"))),
             qPrintable(fixture(QStringLiteral("dshow-list-devices.txt"))));
    QVERIFY(QFile::exists(devRoot() + QStringLiteral("/sys/class/video4linux")));
}

void TestDeviceStore::cleanup()
{
    // Runs after each test, a failed one too. It takes out the test's local input and puts the
    // device root and the switches back, so no test sees the devices of another.
    InputFormat::install("dshow", nullptr);
    CaptureBackend::setRoot(QStringLiteral("/"));
    qunsetenv("ORVEX_SIMULATE");
    qunsetenv("ORVEX_SIMULATE_MJPEG");
    qunsetenv("ORVEX_SIMULATE_FPS");
}

void TestDeviceStore::parsesListings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // The two KORU-7 cameras share one name, so the store may not merge entries by name.
    QTest::newRow("fixture: webcam and virtual camera dropped, two identical cameras kept")
        << fixtureLines(QStringLiteral("dshow-list-devices.txt")) << fixtureEntries();

    const QString video =
        QStringLiteral("DirectShow video devices (some may be both video and audio devices)");
    const QString audio = QStringLiteral("DirectShow audio devices");
    const QString alt = QStringLiteral("    Alternative name \"%1\"");
    // A device line counts only with its name in quotes. The first camera has none, so the
    // alternative name ending in #one has no device to belong to and is dropped, although its ids
    // match.
    QTest::newRow("device line without quotes")
        << QStringList{video,
                       QStringLiteral(" Unquoted Endoscope"),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#one")),
                       QStringLiteral(" \"KORU-7 Endoscope\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#two")),
                       QStringLiteral(" \"TIVA-3 Endoscope\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#three"))}
        << QStringList{QStringLiteral("1|KORU-7 Endoscope|usb#vid_4e45&pid_5501#two"),
                       QStringLiteral("1|TIVA-3 Endoscope|usb#vid_4e45&pid_5501#three")};
    // A camera needs both vid_4e45 and pid_5501 in its alternative name, in lower case but in
    // either order: #a lacks the product, #b the vendor, #c is in upper case, and only #d is kept.
    QTest::newRow("non-matching cameras")
        << QStringList{video,
                       QStringLiteral(" \"Vendor only\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_0001#a")),
                       QStringLiteral(" \"Product only\""),
                       alt.arg(QStringLiteral("usb#vid_1234&pid_5501#b")),
                       QStringLiteral(" \"Upper case\""),
                       alt.arg(QStringLiteral("usb#VID_4E45&PID_5501#c")),
                       QStringLiteral(" \"Endoscope\""),
                       alt.arg(QStringLiteral("usb#pid_5501&vid_4e45#d"))}
        << QStringList{QStringLiteral("1|Endoscope|usb#pid_5501&vid_4e45#d")};
    // The ids are asked of cameras only: "Headset" stays with an alternative name that has no
    // product id. A section may come twice, and cameras move to the front although the listing
    // began with a microphone.
    QTest::newRow("audio devices always kept, after the cameras")
        << QStringList{audio,
                       QStringLiteral(" \"Line In\""),
                       alt.arg(QStringLiteral("alsa#PCH#0")),
                       video,
                       QStringLiteral(" \"Endoscope\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#e")),
                       audio,
                       QStringLiteral(" \"Headset\""),
                       alt.arg(QStringLiteral("vid_4e45 absent"))}
        << QStringList{QStringLiteral("1|Endoscope|usb#vid_4e45&pid_5501#e"),
                       QStringLiteral("2|Line In|alsa#PCH#0"),
                       QStringLiteral("2|Headset|vid_4e45 absent")};
    // "Before" has matching ids but stands ahead of any section, so its kind is unknown. "No
    // alternative" never gets a quoted alternative name. Neither may disturb "Good" after them.
    QTest::newRow("lines before a section, other lines and unquoted alternative names")
        << QStringList{QStringLiteral(" \"Before\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#x")),
                       video,
                       QStringLiteral(" \"No alternative\""),
                       QStringLiteral("    some other line \"with quotes\""),
                       QStringLiteral("    Alternative name without quotes"),
                       QStringLiteral(" \"Good\""),
                       alt.arg(QStringLiteral("usb#vid_4e45&pid_5501#g"))}
        << QStringList{QStringLiteral("1|Good|usb#vid_4e45&pid_5501#g")};
    QTest::newRow("empty listing") << QStringList() << QStringList();
}

void TestDeviceStore::parsesListings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    LogCapture log;
    DeviceStore store;
    // Fills the store with one old device first, so the comparison below also shows that a new
    // parse replaces the list and does not add to it.
    store.parseDeviceList({QStringLiteral("DirectShow audio devices"), QStringLiteral(" \"Old\""),
                           QStringLiteral("    Alternative name \"old\"")});
    QCOMPARE(store.list().size(), 1);
    store.parseDeviceList(lines);
    QCOMPARE(entries(store.list()), expected);

    QCOMPARE(log.count(QStringLiteral("-------------- parse start ----------------")), 2);
    // The start line ends with the number of lines handed in, which is 0 for the empty listing.
    QVERIFY(
        log.lines().contains(QStringLiteral("\n\n-------------- parse start ---------------- ") +
                             QString::number(lines.size())));
    // The end line is the last one, so the parser logs its devices before it.
    QVERIFY(log.lines().last().startsWith(
        QStringLiteral("--------------- parse end -----------------")));
    // The counter counts every device with an alternative name, accepted or not.
    int named = 0;
    for (const QString &line : lines)
        named += line.contains(QLatin1String("Alternative name \"")) ? 1 : 0;
    if (named > 0)
        QVERIFY(log.count(QStringLiteral("--->")) >= 1);
}

void TestDeviceStore::refreshCapturesTheLog()
{
    QList<QByteArray> messages;
    // This message ends with a line feed and is therefore captured with the listing, though it
    // names no device. The next one has none and is left out.
    messages << "Opening an input file: video=dummy\n";
    messages << "a fragment without its line feed ";
    // fixtureLines took the line feeds away. They are put back because the replay prints a message
    // as it is and only messages with a line feed are kept.
    for (const QString &line : fixtureLines(QStringLiteral("dshow-list-devices.txt")))
        messages << line.toUtf8() + '\n';
    ReplayInput replay(messages);
    InputFormat::install("dshow", &replay);

    LogCapture log;
    DeviceStore store;
    const QList<DeviceInfo *> &list = store.refresh();
    QCOMPARE(entries(list), fixtureEntries());
    // The listing is asked for as FFmpeg's dshow input expects it: a dummy device name together
    // with list_devices.
    QCOMPARE(replay.url(), QByteArray("video=dummy"));
    QCOMPARE(replay.listDevices(), QByteArray("true"));

    // Every message went to the log as it was, the fragment too.
    QVERIFY(log.lines().contains(QStringLiteral(" \"KORU-7 Endoscope\"")));
    QVERIFY(log.lines().contains(QStringLiteral("a fragment without its line feed ")));
    // Counted devices: five with an alternative name in the fixture.
    QVERIFY(log.lines().contains(QStringLiteral("---> 5")));
    QVERIFY(log.lines().contains(QStringLiteral("video KORU-7 Endoscope ") + koruB));
    // The fragment was not kept: the buffer held the listing's lines only.
    const int fixtureCount = fixtureLines(QStringLiteral("dshow-list-devices.txt")).size();
    // One more than the fixture has: the "Opening an input file" message was captured too. With
    // the fragment it would be two more.
    QVERIFY(
        log.lines().contains(QStringLiteral("\n\n-------------- parse start ---------------- ") +
                             QString::number(fixtureCount + 1)));

    // After the listing FFmpeg's own log is back: nothing more is captured.
    log.clear();
    // Sent after refresh has returned. If it showed up in the Qt log, the callback for the listing
    // would still be installed.
    av_log(nullptr, AV_LOG_QUIET, "not captured\n");
    QCOMPARE(log.count(QStringLiteral("not captured")), 0);

    // A second refresh replaces the list.
    ReplayInput empty({QByteArray("DirectShow video devices\n")});
    // This listing has a section but no device, so the devices of the first refresh must be gone.
    InputFormat::install("dshow", &empty);
    QVERIFY(store.refresh().isEmpty());
}

void TestDeviceStore::choosesModes_data()
{
    QTest::addColumn<QStringList>("fragments");
    QTest::addColumn<int>("mjpeg"); // -1: absent
    QTest::addColumn<int>("fps");   // -1: absent

    // The rows fix the choice of the rate: 30 and 24 go before 60, and 60 before anything larger.
    // When none of these is offered, the largest rate is taken.
    QTest::newRow("fixture: MJPEG and raw, 30 preferred")
        << fixtureLines(QStringLiteral("dshow-list-options.txt")) << 1 << 30;
    // None of the preferred rates is there, so the larger of the two wins. A raw format leaves the
    // mjpeg key out.
    QTest::newRow("25 and 50 -> 50")
        << QStringList{QStringLiteral(
               "  pixel_format=yuyv422  min s=1280x720 fps=25 max s=1280x720 fps=50")}
        << -1 << 50;
    // The fraction is cut off, not rounded: 29.97 becomes 29 and does not count as 30.
    QTest::newRow("29.97 -> 29")
        << QStringList{QStringLiteral(
               "  vcodec=mjpeg  min s=1920x1080 fps=29.97 max s=1920x1080 fps=29.97")}
        << 1 << 29;
    // 30 appears only in the second line while the first offers 15 and 60, so the rates of all
    // lines must be collected before one is chosen.
    QTest::newRow("15, 30 and 60 -> 30")
        << QStringList{QStringLiteral("  vcodec=mjpeg  min s=640x480 fps=15 max s=640x480 fps=60"),
                       QStringLiteral(
                           "  vcodec=mjpeg  min s=1280x720 fps=30 max s=1280x720 fps=30")}
        << 1 << 30;
    QTest::newRow("24 before 60")
        << QStringList{QStringLiteral(
               "  pixel_format=nv12  min s=640x480 fps=24 max s=640x480 fps=60")}
        << -1 << 24;
    QTest::newRow("60 before larger")
        << QStringList{QStringLiteral(
               "  pixel_format=nv12  min s=640x480 fps=60 max s=640x480 fps=120")}
        << -1 << 60;
    // The second rate ends the line with nothing after it. A parser that needs a following blank
    // would miss the 25 and answer 10.
    QTest::newRow("trailing fps= value is collected")
        << QStringList{QStringLiteral(
               "  pixel_format=yuyv422  min s=640x480 fps=10 max s=640x480 fps=25")}
        << -1 << 25;
    // Keys are matched in any case. "abc" is skipped without spoiling the line, and 7.5 is cut to
    // 7.
    QTest::newRow("upper case and a value that is no number")
        << QStringList{QStringLiteral("VCODEC=MJPEG  min s=640x480 FPS=abc max s=640x480 FPS=7.5")}
        << 1 << 7;
    // h264 is not MJPEG and no rate is printed, so neither key is set and the caller has to bring
    // its own defaults.
    QTest::newRow("no rate -> absent")
        << QStringList{QStringLiteral(" Pin \"Capture\""),
                       QStringLiteral("  vcodec=h264  min s=640x480")}
        << -1 << -1;
    QTest::newRow("nothing printed") << QStringList() << -1 << -1;
}

void TestDeviceStore::choosesModes()
{
    QFETCH(QStringList, fragments);
    QFETCH(int, mjpeg);
    QFETCH(int, fps);
    QMap<QString, int> options;
    DeviceStore::parseVideoOptions(fragments, options);
    // value() with -1 turns an absent key into the number that the rows use for absent.
    QCOMPARE(options.value(QStringLiteral("mjpeg"), -1), mjpeg);
    QCOMPARE(options.value(QStringLiteral("fps"), -1), fps);
    // Counts the keys as well, so a key that should be absent cannot hide as a stored -1. For 1
    // and 29 the map has 2 entries, for -1 and 50 it has 1.
    QVERIFY(options.size() == (mjpeg > 0 ? 1 : 0) + (fps >= 0 ? 1 : 0));
}

void TestDeviceStore::optionCaptureKeepsFragments()
{
    // The option variant keeps fragments without a line feed too.
    ReplayInput replay({QByteArray("DirectShow video device options (from video devices)\n"),
                        QByteArray("  vcodec=mjpeg  min s=640x480 fps=24"),
                        QByteArray(" max s=640x480 fps=24\n")});
    InputFormat::install("dshow", &replay);
    LogCapture log;
    QMap<QString, int> options;
    // An entry from an earlier query; the check below shows that the map is emptied before it is
    // filled.
    options.insert(QStringLiteral("stale"), 1);
    QVERIFY(DeviceStore::queryVideoOptions(QStringLiteral("KORU-7 Endoscope"), options));
    QCOMPARE(replay.url(), QByteArray("video=KORU-7 Endoscope"));
    QCOMPARE(replay.listOptions(), QByteArray("true"));
    QCOMPARE(options.value(QStringLiteral("mjpeg"), -1), 1);
    QCOMPARE(options.value(QStringLiteral("fps"), -1), 24);
    QVERIFY(!options.contains(QStringLiteral("stale")));
    // The fragment was logged by itself and not joined with the message that completes the line.
    QVERIFY(log.lines().contains(QStringLiteral("  vcodec=mjpeg  min s=640x480 fps=24")));

    // A name longer than the URL buffer is cut at 255 characters.
    const QString longName(400, QLatin1Char('x'));
    QVERIFY(DeviceStore::queryVideoOptions(longName, options));
    // "video=" takes 6 of the 255 characters, so 249 of the 400 are left of the name.
    QCOMPARE(replay.url().size(), 255);
}

void TestDeviceStore::namesAndDisplayNames()
{
    DeviceStore store;
    QStringList lines = fixtureLines(QStringLiteral("dshow-list-devices.txt"));
    // Appended lines fall into the last section of the fixture, the microphones, so this device is
    // looked up as Audio below.
    lines << QStringLiteral(" \"KORU-7 TIVA-3 Mic\"")
          << QStringLiteral("    Alternative name \"mic-koru\"");
    // Both insertions go to index 1, so they are made in reverse: the name line pushes the
    // alternative name down to index 2 and the two end up in the order the parser needs.
    lines.insert(1, QStringLiteral("    Alternative name \"usb#vid_4e45&pid_5501#tiva\""));
    lines.insert(1, QStringLiteral(" \"TIVA-3 Scope (TIVA-3)\""));
    store.parseDeviceList(lines);

    QCOMPARE(store.nameFor(koruA, DeviceInfo::Video), QStringLiteral("KORU-7 Endoscope"));
    QCOMPARE(store.nameFor(koruB, DeviceInfo::Video), QStringLiteral("KORU-7 Endoscope"));
    // nameFor gives the name as listed, displayName the one shown to the user, in which the model
    // name is replaced.
    QCOMPARE(store.displayName(koruA, DeviceInfo::Video), QStringLiteral("PELLO-5 Endoscope"));
    QCOMPARE(store.displayName(koruB, DeviceInfo::Video), QStringLiteral("PELLO-5 Endoscope"));
    // The model name is replaced wherever it occurs in the name, here twice.
    QCOMPARE(store.displayName(QStringLiteral("usb#vid_4e45&pid_5501#tiva"), DeviceInfo::Video),
             QStringLiteral("PELLO-5 Scope (PELLO-5)"));
    QCOMPARE(store.nameFor(micA, DeviceInfo::Audio),
             QStringLiteral("Microphone (USB Audio Device)"));
    // Audio names are shown as they are.
    QCOMPARE(store.displayName(QStringLiteral("mic-koru"), DeviceInfo::Audio),
             QStringLiteral("KORU-7 TIVA-3 Mic"));
    // Kind and exact alternative name must both match.
    QCOMPARE(store.nameFor(micA, DeviceInfo::Video), QString());
    // The comparison is exact, so the same alternative name in upper case finds nothing and gives
    // an empty string.
    QCOMPARE(store.nameFor(koruA.toUpper(), DeviceInfo::Video), QString());
    QCOMPARE(store.displayName(QStringLiteral("unknown"), DeviceInfo::Video), QString());

    // When several entries match, the last one wins.
    store.parseDeviceList({QStringLiteral("DirectShow audio devices"), QStringLiteral(" \"First\""),
                           QStringLiteral("    Alternative name \"same\""),
                           QStringLiteral(" \"Second\""),
                           QStringLiteral("    Alternative name \"same\"")});
    QCOMPARE(store.nameFor(QStringLiteral("same"), DeviceInfo::Audio), QStringLiteral("Second"));
}

void TestDeviceStore::listsLinuxDevicesOfATree()
{
    // From here on the backend looks for sys and dev below the fixture tree and not on the
    // machine, so the result does not depend on the cameras that are plugged in. cleanup sets the
    // root back.
    CaptureBackend::setRoot(devRoot());
    // The alternative name of a Linux camera is made of the USB ids, the port (1-2) and the video
    // node. It holds vid_4e45 and pid_5501 in the form that the store's filter looks for.
    const QString koru = QStringLiteral("usb#vid_4e45&pid_5501#1-2#video0");

    // What the backend prints: the metadata node (video1) and the node that
    // is not on USB (video3) are not listed; the webcam is.
    QCOMPARE(
        CaptureBackend::instance().deviceListLines(),
        (QStringList{
            QStringLiteral("DirectShow video devices (some may be both video and audio devices)"),
            QStringLiteral(" \"KORU-7 Endoscope\""),
            QStringLiteral("    Alternative name \"%1\"").arg(koru),
            QStringLiteral(" \"USB2.0 HD UVC WebCam\""),
            QStringLiteral("    Alternative name \"usb#vid_13d3&pid_56dd#1-3#video2\""),
            QStringLiteral("DirectShow audio devices"),
            QStringLiteral(" \"ALC892 Analog (HDA Intel PCH)\""),
            QStringLiteral("    Alternative name \"alsa#PCH#0\""),
            QStringLiteral(" \"USB Audio (USB Audio Device)\""),
            QStringLiteral("    Alternative name \"alsa#Device#0\"")}));

    // The store keeps the camera with the endoscope's ids and every microphone.
    DeviceStore store;
    // The webcam, which the backend did print, is missing here because its ids do not match. The
    // second pair of parentheses keeps the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(entries(store.refresh()),
             (QStringList{QStringLiteral("1|KORU-7 Endoscope|") + koru,
                          QStringLiteral("2|ALC892 Analog (HDA Intel PCH)|alsa#PCH#0"),
                          QStringLiteral("2|USB Audio (USB Audio Device)|alsa#Device#0")}));
    QCOMPARE(store.displayName(koru, DeviceInfo::Video), QStringLiteral("PELLO-5 Endoscope"));

    // With the simulated devices: the camera first, the microphone last.
    qputenv("ORVEX_SIMULATE", "1");
    // The switch is set after the first refresh of the same store, so it has to be read again for
    // each listing.
    QCOMPARE(entries(store.refresh()),
             (QStringList{QStringLiteral("1|Simulated Endoscope|sim#vid_4e45&pid_5501#camera"),
                          QStringLiteral("1|KORU-7 Endoscope|") + koru,
                          QStringLiteral("2|ALC892 Analog (HDA Intel PCH)|alsa#PCH#0"),
                          QStringLiteral("2|USB Audio (USB Audio Device)|alsa#Device#0"),
                          QStringLiteral("2|Simulated Microphone|sim#audio#mic")}));

    // An empty tree lists nothing but the simulated devices.
    CaptureBackend::setRoot(TestHome::path());
    // The test's home has no device tree; a missing directory must give an empty listing and not
    // an error.
    QCOMPARE(entries(store.refresh()),
             (QStringList{QStringLiteral("1|Simulated Endoscope|sim#vid_4e45&pid_5501#camera"),
                          QStringLiteral("2|Simulated Microphone|sim#audio#mic")}));
}

void TestDeviceStore::resolvesRenumberedCameras()
{
    const QString root = devRoot();
    // One Device serves all lookups below, and each successful one has to fill it anew.
    V4l2Devices::Device device;
    QVERIFY(
        V4l2Devices::resolve(root, QStringLiteral("usb#vid_4e45&pid_5501#1-2#video0"), &device));
    // The node carries the root in front, so a later opening stays inside the fixture tree as
    // well.
    QCOMPARE(device.node, root + QStringLiteral("/dev/video0"));
    // Plugged in again, the camera may come back under another number.
    QVERIFY(
        V4l2Devices::resolve(root, QStringLiteral("usb#vid_4e45&pid_5501#1-2#video6"), &device));
    // There is no video6 for this camera in the tree. The ids and port 1-2 identify it, and the
    // number in the name is only a hint.
    QCOMPARE(device.node, root + QStringLiteral("/dev/video0"));
    // A friendly name finds it too.
    QVERIFY(V4l2Devices::resolve(root, QStringLiteral("KORU-7 Endoscope"), &device));
    QCOMPARE(device.videoName, QStringLiteral("video0"));
    // A name of the metadata node leads to the camera's capture node.
    QVERIFY(
        V4l2Devices::resolve(root, QStringLiteral("usb#vid_4e45&pid_5501#1-2#video1"), &device));
    QCOMPARE(device.videoName, QStringLiteral("video0"));
    // Another port or other ids are another camera.
    QVERIFY(
        !V4l2Devices::resolve(root, QStringLiteral("usb#vid_4e45&pid_5501#1-4#video0"), &device));
    // One digit differs in the product id, 5502 for 5501, and the same port and node do not make
    // up for it.
    QVERIFY(
        !V4l2Devices::resolve(root, QStringLiteral("usb#vid_4e45&pid_5502#1-2#video0"), &device));
}

void TestDeviceStore::printsV4l2Modes_data()
{
    QTest::addColumn<FakeCamera>("camera");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<int>("mjpeg");
    QTest::addColumn<int>("fps");

    // Both header lines are printed for every camera, even for one without any format, as the last
    // row shows.
    const QString header1 = QStringLiteral("DirectShow video device options (from video devices)");
    const QString header2 = QStringLiteral(" Pin \"Capture\" (alternative pin name \"0\")");

    FakeCamera endoscope;
    // The intervals are given fastest first, yet a line names the lowest rate as min: 1/30 and
    // 1/15 become fps=15 to fps=30. Of the rates 5, 15, 30 and 60 the choice then falls on 30, and
    // one MJPEG format is enough to set mjpeg.
    endoscope.formats = {
        {V4L2_PIX_FMT_MJPEG,
         {{1920, 1080, {rate(30), rate(15)}}, {1280, 720, {rate(60), rate(30)}}}},
        {V4L2_PIX_FMT_YUYV, {{640, 480, {rate(30), rate(5)}}, {1920, 1080, {rate(5)}}}}};
    QTest::newRow("MJPEG and raw")
        << endoscope
        << QStringList{header1,
                       header2,
                       QStringLiteral(
                           "  vcodec=mjpeg  min s=1920x1080 fps=15 max s=1920x1080 fps=30"),
                       QStringLiteral(
                           "  vcodec=mjpeg  min s=1280x720 fps=30 max s=1280x720 fps=60"),
                       QStringLiteral(
                           "  pixel_format=yuyv422  min s=640x480 fps=5 max s=640x480 fps=30"),
                       QStringLiteral(
                           "  pixel_format=yuyv422  min s=1920x1080 fps=5 max s=1920x1080 fps=5")}
        << 1 << 30;

    FakeCamera pal;
    // 1/50 and 1/25 are printed as 25 to 50. The parser prefers neither, so the larger one is
    // chosen.
    pal.formats = {{V4L2_PIX_FMT_YUYV, {{720, 576, {rate(50), rate(25)}}}}};
    QTest::newRow("25 and 50")
        << pal
        << QStringList{header1, header2,
                       QStringLiteral(
                           "  pixel_format=yuyv422  min s=720x576 fps=25 max s=720x576 fps=50")}
        << -1 << 50;

    FakeCamera ntsc;
    // 30000 / 1001 is 29.97002..., printed as 29.97 and then cut to 29 by the parser. The second
    // format has no name in FFmpeg's terms here: its four characters are printed in lower case,
    // and without intervals the line has no fps part.
    ntsc.formats = {{V4L2_PIX_FMT_MJPEG, {{1280, 720, {v4l2_fract{1001, 30000}}}}},
                    {v4l2_fourcc('Z', 'Z', '1', '6'), {{320, 240, {}}}}};
    QTest::newRow("29.97 and a format without rates")
        << ntsc
        << QStringList{header1, header2,
                       QStringLiteral(
                           "  vcodec=mjpeg  min s=1280x720 fps=29.97 max s=1280x720 fps=29.97"),
                       QStringLiteral("  pixel_format=zz16  min s=320x240 max s=320x240")}
        << 1 << 29;

    FakeCamera stepwise;
    // min is the interval 1/120 s and max is 1 s, so the printed rates are 1 and 120. The choice
    // sees only these two ends: it takes 120, although 30 lies within the range.
    stepwise.formats = {{V4L2_PIX_FMT_NV12, {{800, 600, {rate(120), v4l2_fract{1, 1}}, true}}}};
    QTest::newRow("stepwise intervals")
        << stepwise
        << QStringList{header1, header2,
                       QStringLiteral(
                           "  pixel_format=nv12  min s=800x600 fps=1 max s=800x600 fps=120")}
        << -1 << 120;

    QTest::newRow("no formats") << FakeCamera() << QStringList{header1, header2} << -1 << -1;
}

void TestDeviceStore::printsV4l2Modes()
{
    QFETCH(FakeCamera, camera);
    QFETCH(QStringList, modes);
    QFETCH(int, mjpeg);
    QFETCH(int, fps);
    // describe asks the camera through a callable with the signature of an ioctl, so the table
    // takes the place of an open device.
    const QStringList lines = V4l2Modes::describe(camera);
    QCOMPARE(lines, modes);
    QMap<QString, int> options;
    // The printed lines go straight into the parser that also reads the DirectShow listings. A
    // change to the format of either side that the other does not follow fails here.
    DeviceStore::parseVideoOptions(lines, options);
    QCOMPARE(options.value(QStringLiteral("mjpeg"), -1), mjpeg);
    QCOMPARE(options.value(QStringLiteral("fps"), -1), fps);
}

void TestDeviceStore::queriesTheSimulatedCamera()
{
    qputenv("ORVEX_SIMULATE", "1");
    QMap<QString, int> options;
    QVERIFY(
        DeviceStore::queryVideoOptions(QStringLiteral("sim#vid_4e45&pid_5501#camera"), options));
    // The simulated camera delivers raw pictures at 30 frames per second unless the switches below
    // say otherwise.
    QCOMPARE(options.value(QStringLiteral("mjpeg"), -1), -1);
    QCOMPARE(options.value(QStringLiteral("fps"), -1), 30);

    qputenv("ORVEX_SIMULATE_MJPEG", "1");
    qputenv("ORVEX_SIMULATE_FPS", "15");
    // The friendly name finds the camera as well as the alternative name does. The new values show
    // that the switches are read at each query.
    QVERIFY(DeviceStore::queryVideoOptions(QStringLiteral("Simulated Endoscope"), options));
    QCOMPARE(options.value(QStringLiteral("mjpeg"), -1), 1);
    QCOMPARE(options.value(QStringLiteral("fps"), -1), 15);

    // A camera that is not there: nothing found, still true.
    QVERIFY(DeviceStore::queryVideoOptions(QStringLiteral("usb#vid_4e45&pid_5501#9-9#video9"),
                                           options));
    // Also shows that the values of the query before, 1 and 15, were removed.
    QVERIFY(options.isEmpty());

    // Without the switch the simulated camera does not exist.
    qunsetenv("ORVEX_SIMULATE");
    QVERIFY(
        DeviceStore::queryVideoOptions(QStringLiteral("sim#vid_4e45&pid_5501#camera"), options));
    QVERIFY(options.isEmpty());
}

namespace {
// FFmpeg's log while a Linux input is tried.
std::mutex ffmpegLogLock;
// What collectFfmpegLog has received; read and changed only under ffmpegLogLock, since FFmpeg may
// log from any of its threads.
QStringList ffmpegLog;
// Has the signature that av_log_set_callback asks for. It ignores the level, so messages that the
// default callback would hide are collected too.
void collectFfmpegLog(void *, int, const char *format, va_list arguments)
{
    char text[1024];
    // Writes at most 1023 characters and the terminating zero; a longer message is cut, which does
    // no harm to the short texts searched for.
    std::vsnprintf(text, sizeof text, format, arguments);
    std::lock_guard<std::mutex> locker(ffmpegLogLock);
    ffmpegLog << QString::fromUtf8(text);
}
} // namespace

void TestDeviceStore::mapsDevicesToLinuxInputs_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("mjpeg");
    QTest::addColumn<QString>("said"); // what the FFmpeg input said
    QTest::addColumn<QByteArray>("inputFormat");

    // The v4l2 input opened the fixture's node, a plain file, and the driver
    // query failed; the alsa input names the device it could not open.
    const QString node = QStringLiteral("ioctl(VIDIOC_QUERYCAP)");
    // Only a camera asked for in MJPEG gets the input_format option; the other rows expect it to
    // be absent.
    QTest::newRow("camera in MJPEG") << QByteArray("video=usb#vid_4e45&pid_5501#1-2#video0") << true
                                     << node << QByteArray("mjpeg");
    // The tree has no video4 for this camera, so the opening can reach a node only if the backend
    // finds it by ids and port.
    QTest::newRow("camera raw, renumbered")
        << QByteArray("video=usb#vid_4e45&pid_5501#1-2#video4") << false << node << QByteArray();
    // The parts of the alternative name become the ALSA device: card NoSuchOrvexCard and device 0
    // turn into plughw:CARD=NoSuchOrvexCard,DEV=0. No machine is expected to have that card, so
    // the opening fails everywhere.
    QTest::newRow("ALSA microphone")
        << QByteArray("audio=alsa#NoSuchOrvexCard#0") << false
        << QStringLiteral("plughw:CARD=NoSuchOrvexCard,DEV=0") << QByteArray();
}

void TestDeviceStore::mapsDevicesToLinuxInputs()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, mjpeg);
    QFETCH(QString, said);
    QFETCH(QByteArray, inputFormat);
    CaptureBackend::setRoot(devRoot());

    // The fixture's nodes are no devices: FFmpeg's v4l2 and alsa inputs are
    // asked to open them and fail.
    AVFormatContext *context = avformat_alloc_context();
    QVERIFY(context);
    // MJPEG is asked for through the codec id of the context, and the backend has to turn it into
    // the option that the v4l2 input knows.
    if (mjpeg)
        context->video_codec_id = AV_CODEC_ID_MJPEG;
    ffmpeg::Dictionary options;
    options.set("framerate", "30");
    {
        // The lock is released before the opening: FFmpeg calls collectFfmpegLog from inside
        // openInput, and that function takes the same lock, which is not recursive.
        std::lock_guard<std::mutex> locker(ffmpegLogLock);
        ffmpegLog.clear();
    }
    av_log_set_callback(&collectFfmpegLog);
    const int result =
        CaptureBackend::instance().openInput(&context, url.constData(), options.slot());
    // Put back before the first check, because a failed QVERIFY leaves the function at once and
    // the collector would stay installed.
    av_log_set_callback(&av_log_default_callback);
    QVERIFY(result < 0);
    // The failed opening has freed the context, so there is nothing left for the test to free.
    QVERIFY(!context);
    std::lock_guard<std::mutex> locker(ffmpegLogLock);
    // FFmpeg may print one line in several calls, so the pieces are joined without a separator
    // before the search.
    QVERIFY2(ffmpegLog.join(QString()).contains(said), qPrintable(ffmpegLog.join(QString())));
    // The caller's options and the mapped ones went to the input.
    const AVDictionaryEntry *format = av_dict_get(options.get(), "input_format", nullptr, 0);
    // An absent option becomes an empty byte array, which is what the rows without MJPEG expect.
    QCOMPARE(format ? QByteArray(format->value) : QByteArray(), inputFormat);
    QVERIFY(av_dict_get(options.get(), "framerate", nullptr, 0));
}

ORVEX_TEST_GUILESS_MAIN(TestDeviceStore)
#include "tst_devicestore.moc"
