// The simulated camera head: bytes written to a FIFO become the button
// reader's key codes, in order and one per byte; it is listed only while the
// simulated devices are on and ORVEX_SIMULATE_BUTTONS names the FIFO; and it
// sits beside the real devices without taking their place.

#include "buttons/combinedhidtransport.h"
#include "buttons/simulatedbuttons.h"
#include "buttons/usbcamerahid.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const int waitMs = 10000;

// Sets an environment variable (null: removes it) and puts the old value
// back when it goes.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

// A FIFO in a temporary folder, as a test of the program makes one.
class Fifo
{
public:
    Fifo()
        : path_(dir_.filePath(QStringLiteral("buttons"))),
          made_(dir_.isValid() && ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0)
    {}
    bool made() const { return made_; }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    bool made_;
};

// The test's end of the FIFO. It opens without blocking, which succeeds only
// while a reader holds the FIFO open, so a missing reader fails the test at
// once instead of hanging it.
class Writer
{
public:
    explicit Writer(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~Writer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // One write() of all the bytes (a FIFO takes a few bytes whole).
    bool write(const QByteArray &bytes)
    {
        return fd_ >= 0 && ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

private:
    int fd_;
};

// A real device of the bus, as hidapi would list it: it records which paths
// it was asked to open and gives its queued bytes one per read.
struct RealBus
{
    QStringList asked;
    std::deque<unsigned char> pending;
    bool initialised = false;
    bool exited = false;
};

class RealDevice : public HidDevice
{
public:
    explicit RealDevice(RealBus *bus) : bus_(bus) {}
    bool setNonblocking(bool) override { return true; }
    int read(unsigned char *data, std::size_t length) override
    {
        if (bus_->pending.empty() || length == 0)
            return 0;
        data[0] = bus_->pending.front();
        bus_->pending.pop_front();
        return 1;
    }

private:
    RealBus *bus_;
};

class RealTransport : public HidTransport
{
public:
    static constexpr const char *path = "/dev/hidraw7";
    explicit RealTransport(RealBus *bus) : bus_(bus) {}
    bool init() override { return bus_->initialised = true; }
    void exit() override { bus_->exited = true; }
    QList<HidDeviceInfo> enumerate(unsigned short, unsigned short) override
    {
        HidDeviceInfo info;
        info.path = QString::fromLatin1(path);
        info.vendorId = UsbCameraHID::VendorId;
        info.productId = UsbCameraHID::ProductId;
        info.product = QStringLiteral("Endoscope");
        info.releaseNumber = 0x0203;
        return {info};
    }
    std::unique_ptr<HidDevice> open(const QString &openPath) override
    {
        bus_->asked << openPath;
        if (openPath != QLatin1String(path))
            return nullptr;
        return std::make_unique<RealDevice>(bus_);
    }

private:
    RealBus *bus_;
};

// The key codes a spy on cameraKey_pressed has seen, in order.
QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes << arguments.at(0).toInt();
    return codes;
}
} // namespace

class TestSimulatedButtons : public QObject
{
    Q_OBJECT
private slots:
    // The program's reader, made as the main window makes it, with the knob
    // set: each row writes its bytes, one write() per entry, through one
    // writer or through a writer that is closed and opened again before each
    // write, and the codes arrive in order, one per byte.
    void bytesBecomeKeyCodes_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QList<int>>("codes");
        using Writes = QList<QByteArray>;
        QTest::newRow("S V W, a write each")
            << Writes{"S", "V", "W"} << false << QList<int>{1, 2, 3};
        QTest::newRow("three bytes in one write") << Writes{"SVW"} << false << QList<int>{1, 2, 3};
        QTest::newRow("the same button twice") << Writes{"SS", "V"} << false << QList<int>{1, 1, 2};
        QTest::newRow("a new writer for each press")
            << Writes{"W", "S", "V"} << true << QList<int>{3, 1, 2};
        QTest::newRow("an unknown byte") << Writes{"x", "S"} << false << QList<int>{-1, 1};
    }
    void bytesBecomeKeyCodes()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, reopen);
        QFETCH(QList<int>, codes);
        Fifo fifo;
        QVERIFY(fifo.made());
        ScopedEnv simulate("ORVEX_SIMULATE", "1");
        ScopedEnv knob("ORVEX_SIMULATE_BUTTONS", QFile::encodeName(fifo.path()));

        UsbCameraHID reader;
        QSignalSpy keys(&reader, &UsbCameraHID::cameraKey_pressed);
        // The head's product string is the simulated camera's name, so its
        // release number is the one taken for that camera.
        QCOMPARE(reader.update(QStringLiteral("Simulated Endoscope")),
                 SimulatedButtons::releaseNumber);
        QVERIFY(reader.polling());

        std::unique_ptr<Writer> writer;
        for (const QByteArray &bytes : qAsConst(writes)) {
            if (!writer || reopen) {
                writer.reset(); // closed before the next one opens
                writer = std::make_unique<Writer>(fifo.path());
            }
            QVERIFY2(writer->isOpen(), "the reader does not hold the FIFO open");
            QVERIFY(writer->write(bytes));
        }
        QTRY_COMPARE_WITH_TIMEOUT(codesOf(keys), codes, waitMs);
    }

    // The simulated head is listed only while the simulated devices are on
    // and the knob names a path.
    void listedOnlyWithSimulationAndKnob_data()
    {
        QTest::addColumn<QByteArray>("simulate"); // null: unset
        QTest::addColumn<QByteArray>("knob");     // null: unset; "fifo": the FIFO's path
        QTest::addColumn<bool>("listed");
        QTest::newRow("simulation and a FIFO") << QByteArray("1") << QByteArray("fifo") << true;
        QTest::newRow("simulation, no knob") << QByteArray("1") << QByteArray() << false;
        QTest::newRow("simulation, empty knob") << QByteArray("1") << QByteArray("") << false;
        QTest::newRow("a FIFO without simulation") << QByteArray() << QByteArray("fifo") << false;
        QTest::newRow("ORVEX_SIMULATE=0") << QByteArray("0") << QByteArray("fifo") << false;
    }
    void listedOnlyWithSimulationAndKnob()
    {
        QFETCH(QByteArray, simulate);
        QFETCH(QByteArray, knob);
        QFETCH(bool, listed);
        Fifo fifo;
        QVERIFY(fifo.made());
        ScopedEnv simulateEnv("ORVEX_SIMULATE", simulate);
        ScopedEnv knobEnv("ORVEX_SIMULATE_BUTTONS",
                          knob == "fifo" ? QFile::encodeName(fifo.path()) : knob);

        std::unique_ptr<HidTransport> transport = createCameraHeadTransport();
        transport->init();
        const QList<HidDeviceInfo> entries =
            transport->enumerate(UsbCameraHID::VendorId, UsbCameraHID::ProductId);
        transport->exit();
        QList<HidDeviceInfo> simulated;
        for (const HidDeviceInfo &entry : entries) {
            if (entry.path == fifo.path())
                simulated << entry;
        }
        QCOMPARE(simulated.size(), listed ? 1 : 0);
        if (!listed)
            return;
        const HidDeviceInfo &head = simulated.first();
        QCOMPARE(head.vendorId, UsbCameraHID::VendorId);
        QCOMPARE(head.productId, UsbCameraHID::ProductId);
        QCOMPARE(head.product, QStringLiteral("Simulated Endoscope"));
        QCOMPARE(head.releaseNumber, static_cast<unsigned short>(0x0100));
    }

    // The device itself: one byte per read, 0 while nothing waits (also
    // after the writer closed: no end-of-file), and the bytes of a writer
    // that opens the FIFO again. Other paths and a missing FIFO do not open.
    void deviceReadsOneByteAtATime()
    {
        Fifo fifo;
        QVERIFY(fifo.made());
        SimulatedButtons head(fifo.path());
        QVERIFY(!head.open(fifo.path() + "x"));
        QVERIFY(!SimulatedButtons(fifo.path() + "x").open(fifo.path() + "x"));
        QVERIFY(head.enumerate(UsbCameraHID::VendorId, 0x1234).isEmpty());
        QCOMPARE(head.enumerate(0, 0).size(), 1);

        std::unique_ptr<HidDevice> device = head.open(fifo.path());
        QVERIFY(device);
        QVERIFY(device->setNonblocking(true));
        unsigned char bytes[8] = {};
        QCOMPARE(device->read(bytes, sizeof bytes), 0); // no writer yet
        {
            Writer writer(fifo.path());
            QVERIFY(writer.write("SV"));
        }
        QCOMPARE(device->read(bytes, sizeof bytes), 1);
        QCOMPARE(bytes[0], static_cast<unsigned char>('S'));
        QCOMPARE(device->read(bytes, sizeof bytes), 1);
        QCOMPARE(bytes[0], static_cast<unsigned char>('V'));
        QCOMPARE(device->read(bytes, sizeof bytes), 0); // the writer has gone
        QCOMPARE(device->read(bytes, sizeof bytes), 0);
        Writer again(fifo.path());
        QVERIFY(again.write("W"));
        QCOMPARE(device->read(bytes, sizeof bytes), 1);
        QCOMPARE(bytes[0], static_cast<unsigned char>('W'));
        QCOMPARE(device->read(bytes, 0), 0);
    }

    // Beside a real device: each path is opened by the layer that listed it
    // (the real layer is never asked to open the FIFO), and the reader gets
    // the presses of both.
    void besideARealDevice()
    {
        Fifo fifo;
        QVERIFY(fifo.made());
        RealBus bus;
        {
            std::vector<std::unique_ptr<HidTransport>> layers;
            layers.push_back(std::make_unique<RealTransport>(&bus));
            layers.push_back(std::make_unique<SimulatedButtons>(fifo.path()));
            UsbCameraHID reader(nullptr, std::make_unique<CombinedHidTransport>(std::move(layers)));
            QVERIFY(bus.initialised);
            QSignalSpy keys(&reader, &UsbCameraHID::cameraKey_pressed);
            QCOMPARE(reader.update(QStringLiteral("Endoscope")),
                     static_cast<unsigned short>(0x0203));
            QCOMPARE(bus.asked, QStringList{RealTransport::path});
            QCOMPARE(reader.update(QStringLiteral("Simulated Endoscope")),
                     SimulatedButtons::releaseNumber);
            QCOMPARE(bus.asked, (QStringList{RealTransport::path, RealTransport::path}));

            bus.pending.push_back('V');
            Writer writer(fifo.path());
            QVERIFY(writer.write("W"));
            QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, waitMs);
            QList<int> sorted = codesOf(keys);
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (QList<int>{2, 3}));
        }
        QVERIFY(bus.exited);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestSimulatedButtons)
#include "tst_simulatedbuttons.moc"
