/*
 * Checks the HID layer and the udev monitor with no device attached. The descriptor tests first
 * check how a device path maps to a file name, then read files from a temporary tree that takes
 * the place of sysfs. The remaining tests cover the error after opening a missing node, the
 * meaning of udev action names and a monitor that has nothing to report.
 */
#include "switchtool/hidapitransport.h"
#include "switchtool/udevmonitor.h"
#include "tests/support/testhome.h"
#include "tests/switchtool/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

// The program's HID layer where it can be exercised without a switch: the
// report descriptor from a sysfs tree, opening a missing node, and the udev
// monitor.
class TestHidapiTransport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs the test of the same name once
    // per row.
    void descriptorFile_data();
    void descriptorFile();
    void descriptorFromSysfs();
    void openMissingNode();
    void monitorActions_data();
    void monitorActions();
    void monitorListens();

private:
    // Not a slot, so Qt Test does not run it as a test.
    static bool writeFile(const QString &fileName, const QByteArray &bytes);
};

// Creates the missing parent directories first, and counts a short write as a failure.
bool TestHidapiTransport::writeFile(const QString &fileName, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(fileName).path()))
        return false;
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestHidapiTransport::descriptorFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("file");
    QTest::newRow("hidraw node") << QByteArray("/dev/hidraw3")
                                 << "/sys/class/hidraw/hidraw3/device/report_descriptor";
    QTest::newRow("two digits") << QByteArray("/dev/hidraw12")
                                << "/sys/class/hidraw/hidraw12/device/report_descriptor";
    // Anything else never becomes a file name.
    QTest::newRow("no number") << QByteArray("/dev/hidraw") << QString();
    // Begins like a valid node, so a check of the prefix alone would accept it; an empty name is
    // the expected refusal.
    QTest::newRow("climbing out") << QByteArray("/dev/hidraw3/../../etc/passwd") << QString();
    QTest::newRow("other device") << QByteArray("/dev/sda") << QString();
    QTest::newRow("relative") << QByteArray("hidraw3") << QString();
    // In a regular expression "$" also matches before a final newline, so a pattern ending that
    // way would accept this path.
    QTest::newRow("trailing newline") << QByteArray("/dev/hidraw3\n") << QString();
    QTest::newRow("libusb style") << QByteArray("1-2:1.0") << QString();
}

void TestHidapiTransport::descriptorFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, file);
    QCOMPARE(HidapiTransport::descriptorFile(QStringLiteral("/sys"), path), file);
}

void TestHidapiTransport::descriptorFromSysfs()
{
    QTemporaryDir sysfs;
    QVERIFY(sysfs.isValid());
    const QByteArray switchDescriptor = Fixtures::descriptor(QStringLiteral("switch.hex"));
    // An empty fixture would equal the empty result of a failed read, and the comparison below
    // would prove nothing.
    QVERIFY(!switchDescriptor.isEmpty());
    QVERIFY(writeFile(sysfs.path() + "/class/hidraw/hidraw4/device/report_descriptor",
                      switchDescriptor));
    // The kernel's limit is 4096 bytes; a longer file is not a descriptor.
    QVERIFY(writeFile(sysfs.path() + "/class/hidraw/hidraw5/device/report_descriptor",
                      QByteArray(4096, '\0')));
    // One byte over the limit; together with the file of 4096 bytes it pins the exact boundary.
    QVERIFY(writeFile(sysfs.path() + "/class/hidraw/hidraw6/device/report_descriptor",
                      QByteArray(4097, '\0')));

    HidapiTransport transport(sysfs.path());
    QCOMPARE(transport.reportDescriptor("/dev/hidraw4"), switchDescriptor);
    QCOMPARE(transport.reportDescriptor("/dev/hidraw5").size(), 4096);
    QVERIFY(transport.reportDescriptor("/dev/hidraw6").isEmpty());
    // No file was written for this node, so a missing descriptor has to come back empty.
    QVERIFY(transport.reportDescriptor("/dev/hidraw7").isEmpty());
    // Resolved as a path this would lead to the node that works, so the empty result shows that
    // the name itself is refused.
    QVERIFY(transport.reportDescriptor("/dev/hidraw4/../hidraw4").isEmpty());
}

void TestHidapiTransport::openMissingNode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    HidapiTransport transport;
    // The directory is new and empty, so the node is certain to be missing and the error can be
    // compared exactly.
    const QByteArray path = QFile::encodeName(dir.path() + "/hidraw-missing");
    QVERIFY(!transport.open(path));
    QCOMPARE(transport.lastError(), ENOENT);
}

void TestHidapiTransport::monitorActions_data()
{
    QTest::addColumn<QByteArray>("action");
    // The enum travels as int, which a test data column takes without registering a type.
    QTest::addColumn<int>("meaning");
    QTest::newRow("add") << QByteArray("add") << int(UdevMonitor::Action::Arrival);
    QTest::newRow("remove") << QByteArray("remove") << int(UdevMonitor::Action::Removal);
    QTest::newRow("change") << QByteArray("change") << int(UdevMonitor::Action::Other);
    QTest::newRow("bind") << QByteArray("bind") << int(UdevMonitor::Action::Other);
    QTest::newRow("unbind") << QByteArray("unbind") << int(UdevMonitor::Action::Other);
}

void TestHidapiTransport::monitorActions()
{
    QFETCH(QByteArray, action);
    QFETCH(int, meaning);
    QCOMPARE(int(UdevMonitor::actionFor(action.constData())), meaning);
    // libudev returns a null action for a device that did not come from an event. The check does
    // not depend on the row and simply repeats with each.
    QCOMPARE(int(UdevMonitor::actionFor(nullptr)), int(UdevMonitor::Action::Other));
}

void TestHidapiTransport::monitorListens()
{
    // The monitor opens its netlink socket and sits quietly in the event loop.
    UdevMonitor monitor;
    QVERIFY(monitor.isValid());
    // Both spies are connected before events are processed, so a signal sent during that pass
    // would be counted.
    QSignalSpy arrived(&monitor, &UdevMonitor::deviceArrived);
    QSignalSpy removed(&monitor, &UdevMonitor::deviceRemoved);
    QCoreApplication::processEvents();
    QCOMPARE(arrived.count() + removed.count(), 0);
}

ORVEX_TEST_GUILESS_MAIN(TestHidapiTransport)
#include "tst_hidapitransport.moc"
