/*
 * Runs the button reader against a scripted HID layer instead of hardware. update() lists the bus
 * and opens the matching devices, the reader's timer or a direct onTimeRead() call takes the
 * queued bytes, and each byte arrives as a key code on cameraKey_pressed. FakeTransport and
 * FakeDevice keep their shared state in a FakeBus that the test owns, so the test can script and
 * count from outside. The bus must be declared before the reader, because closing the devices and
 * the transport's exit still write to it when the reader is destroyed.
 */
#include "buttons/usbcamerahid.h"
#include "tests/support/testhome.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {
// A HID layer with scripted devices: each device returns its queued bytes,
// one per read, and counts its reads.
struct FakeBus {
    QList<HidDeviceInfo> entries;
    // Queues belong to the path, not to an open device, so bytes unread when a device closes are
    // still there after it is reopened.
    std::map<QString, std::deque<unsigned char>> pending;
    // Counts empty reads too, so an absent entry proves that the path was not polled.
    std::map<QString, int> reads;
    QStringList unopenable;
    int opened = 0;
    int closed = 0;
    bool initialised = false;
    bool exited = false;
};

class FakeDevice : public HidDevice
{
public:
    FakeDevice(FakeBus *bus, QString path) : bus(bus), path(std::move(path)) { ++bus->opened; }
    ~FakeDevice() override { ++bus->closed; }
    // Succeeds only when nonblocking mode is asked for, so a reader asking for blocking reads
    // would see a failure.
    bool setNonblocking(bool nonblocking) override { return nonblocking; }
    int read(unsigned char *data, std::size_t length) override
    {
        ++bus->reads[path];
        auto &queue = bus->pending[path];
        if (queue.empty() || length == 0)
            return 0;
        data[0] = queue.front();
        queue.pop_front();
        return 1;
    }

private:
    FakeBus *bus;
    QString path;
};

class FakeTransport : public HidTransport
{
public:
    explicit FakeTransport(FakeBus *bus) : bus(bus) {}
    bool init() override { return bus->initialised = true; }
    void exit() override { bus->exited = true; }
    // The requested ids are ignored, so foreign devices reach the reader and its own filtering is
    // put to the test.
    QList<HidDeviceInfo> enumerate(unsigned short, unsigned short) override { return bus->entries; }
    std::unique_ptr<HidDevice> open(const QString &path) override
    {
        if (bus->unopenable.contains(path))
            return nullptr;
        return std::make_unique<FakeDevice>(bus, path);
    }

private:
    FakeBus *bus;
};

// Ends the test process with a message when it is not disarmed (destroyed)
// in time: a check that deadlocks the GUI thread fails at once instead of
// hanging until CTest's timeout.
class Watchdog
{
public:
    // The thread waits for disarmed or the limit, whichever comes first. The members it uses are
    // declared before the thread member, so they are already constructed when it starts.
    Watchdog(std::chrono::seconds limit, const char *message)
        : thread([this, limit, message] {
              std::unique_lock<std::mutex> guard(mutex);
              if (!condition.wait_for(guard, limit, [this] { return disarmed; })) {
                  std::fprintf(stderr, "FAIL! watchdog: %s\n", message);
                  std::fflush(stderr);
                  // _Exit skips destructors and exit handlers, which could wait for the stuck GUI
                  // thread; hence the flush before it.
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {}
    // The flag changes under the mutex so that the waiting thread cannot miss it between its check
    // and its sleep. The lock is released before join(), because the thread needs it to wake up,
    // and join() must come before the thread member is destroyed.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            disarmed = true;
        }
        condition.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool disarmed = false;
    std::thread thread;
};

HidDeviceInfo camera(const QString &path, const QString &product, unsigned short release)
{
    HidDeviceInfo info;
    info.path = path;
    info.vendorId = UsbCameraHID::VendorId;
    info.productId = UsbCameraHID::ProductId;
    info.product = product;
    info.releaseNumber = release;
    return info;
}
} // namespace

class TestUsbCameraHID : public QObject
{
    Q_OBJECT
private slots:
    void byteTable_data()
    {
        QTest::addColumn<char>("byte");
        QTest::addColumn<int>("code");
        QTest::newRow("S") << 'S' << 1;
        QTest::newRow("V") << 'V' << 2;
        QTest::newRow("W") << 'W' << 3;
        QTest::newRow("A") << 'A' << -1;
        QTest::newRow("lower s") << 's' << -1;
    }
    void byteTable()
    {
        QFETCH(char, byte);
        QFETCH(int, code);
        FakeBus bus;
        bus.entries << camera("/dev/hidraw3", "Endoscope", 0x0102);
        bus.pending["/dev/hidraw3"] = {static_cast<unsigned char>(byte)};
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        QSignalSpy keys(&reader, &UsbCameraHID::cameraKey_pressed);
        reader.update("Endoscope");
        // Called directly with no event loop running, so the timer adds nothing and exactly one
        // poll is counted.
        reader.onTimeRead();
        QCOMPARE(keys.count(), 1); // every byte is emitted, -1 too
        QCOMPARE(keys.at(0).at(0).toInt(), code);
    }

    void bothInterfacesArePolledByTheTimer()
    {
        FakeBus bus;
        bus.entries << camera("/dev/hidraw1", "Endoscope", 0x0101) << camera("/dev/hidraw2", "Endoscope", 0x0101);
        bus.pending["/dev/hidraw1"] = {'S'};
        bus.pending["/dev/hidraw2"] = {'V'};
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        QVERIFY(bus.initialised);
        QSignalSpy keys(&reader, &UsbCameraHID::cameraKey_pressed);
        QCOMPARE(reader.update(QString()), static_cast<unsigned short>(0x0101));
        QVERIFY(reader.polling());
        // The wait runs the event loop, which lets the reader's timer fire. Both devices share
        // name and ids, and the empty name took both.
        QTRY_COMPARE(keys.count(), 2);
        QCOMPARE(keys.at(0).at(0).toInt(), 1); // path order
        QCOMPARE(keys.at(1).at(0).toInt(), 2);
        QVERIFY(bus.reads["/dev/hidraw1"] > 0);
        QVERIFY(bus.reads["/dev/hidraw2"] > 0);
    }

    void releaseNumberRules()
    {
        FakeBus bus;
        bus.entries << camera("/dev/hidraw1", "Endoscope A", 0x0101) << camera("/dev/hidraw2", "Endoscope B", 0x0205);
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        // An unmatched name before anything was found gives 0.
        QCOMPARE(reader.update("Other"), static_cast<unsigned short>(0));
        QCOMPARE(reader.update("Endoscope A"), static_cast<unsigned short>(0x0101));
        // An unmatched name keeps the earlier number.
        QCOMPARE(reader.update("Other"), static_cast<unsigned short>(0x0101));
        // An empty name takes the last matching device.
        QCOMPARE(reader.update(QString()), static_cast<unsigned short>(0x0205));
        // A device that does not open gives no number.
        bus.unopenable << "/dev/hidraw1";
        // The named device is listed but cannot be opened, so the 0x0205 of the previous call
        // stays, not 0x0101 and not 0.
        QCOMPARE(reader.update("Endoscope A"), static_cast<unsigned short>(0x0205));
    }

    void updateReopensEverything()
    {
        FakeBus bus;
        bus.entries << camera("/dev/hidraw1", "Endoscope", 1);
        {
            UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
            reader.update(QString());
            reader.update(QString());
            QCOMPARE(bus.opened, 2);
            // The second update() opened the device anew and closed the first one, leaving one
            // open.
            QCOMPARE(bus.closed, 1);
        }
        QCOMPARE(bus.closed, 2); // destruction closes the rest
        QVERIFY(bus.exited);
    }

    // The main window answers some buttons with a modal box (for example
    // "Disk full"), and the device refresh that runs inside the box's event
    // loop calls update() on the reader whose poll sent the button. That
    // refresh returns, and the reader goes on reading the refreshed devices.
    void refreshInsideAModalBoxOpenedByAButton()
    {
        FakeBus bus;
        bus.entries << camera("/dev/hidraw1", "Endoscope", 0x0101);
        bus.pending["/dev/hidraw1"] = {'S'};
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        QCOMPARE(reader.update("Endoscope"), static_cast<unsigned short>(0x0101));

        int boxes = 0;
        int refreshes = 0;
        unsigned short refreshed = 0;
        QList<int> keys;
        // Declared after the locals the lambda changes, so it is destroyed before them.
        QObject receiver; // disconnects when the test ends, however it ends
        connect(
            &reader, &UsbCameraHID::cameraKey_pressed, &receiver,
            [&](int key) {
                keys << key;
                if (boxes > 0)
                    return;
                ++boxes;
                QDialog box;
                box.setWindowTitle(QStringLiteral("Remind"));
                QTimer refresh;
                refresh.setSingleShot(true);
                connect(&refresh, &QTimer::timeout, &box, [&] {
                    // Runs while the poll that emitted the key is still on the call stack, beneath
                    // box.exec(), so a plain mutex held by the poll across the signal would block
                    // here for good.
                    refreshed = reader.update("Endoscope");
                    ++refreshes;
                    box.accept();
                });
                refresh.start(50);
                box.exec();
            },
            Qt::DirectConnection);
        {
            // The 30 second wait below reports an ordinary failure, but it runs on the GUI thread
            // and cannot expire while that thread is blocked; the watchdog's longer limit covers
            // that case.
            Watchdog watchdog(std::chrono::seconds(90),
                              "a device refresh inside a modal box opened by a camera button "
                              "never returned (deadlock)");
            QTRY_COMPARE_WITH_TIMEOUT(refreshes, 1, 30000);
        }
        QCOMPARE(refreshed, static_cast<unsigned short>(0x0101));
        // One open comes from the first update() and one from the refresh.
        QCOMPARE(bus.opened, 2);
        QVERIFY(reader.polling());

        // The refreshed device is polled: a later press arrives.
        bus.pending["/dev/hidraw1"].push_back('V');
        {
            Watchdog watchdog(std::chrono::seconds(90), "the reader hangs after a refresh");
            QTRY_COMPARE_WITH_TIMEOUT(keys, (QList<int>{1, 2}), 30000);
        }
    }

    void noDeviceNoPolling()
    {
        FakeBus bus;
        bus.entries << camera("/dev/hidraw1", "Endoscope", 1);
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        reader.update(QString());
        QVERIFY(reader.polling());
        bus.entries.clear();
        reader.update(QString());
        QVERIFY(!reader.polling());
        // Earlier counts are dropped, so an entry after the wait could only come from a poll made
        // with no device listed.
        bus.reads.clear();
        QTest::qWait(50);
        QVERIFY(bus.reads.empty());
    }

    // An empty name accepts any product, so only the product id 0x1234 keeps the keyboard closed.
    void otherIdsAreNotOpened()
    {
        FakeBus bus;
        HidDeviceInfo keyboard = camera("/dev/hidraw9", "Keyboard", 7);
        keyboard.productId = 0x1234;
        bus.entries << keyboard;
        UsbCameraHID reader(nullptr, std::make_unique<FakeTransport>(&bus));
        QCOMPARE(reader.update(QString()), static_cast<unsigned short>(0));
        QCOMPARE(bus.opened, 0);
        QVERIFY(!reader.polling());
    }
};

ORVEX_TEST_MAIN(TestUsbCameraHID)
#include "tst_usbcamerahid.moc"
