/*
 * Tests the search for the switch and the reading and writing of its configuration, without
 * hardware or windows. SwitchDevice sits between two fakes: FakeHidTransport supplies the devices
 * and records the calls, FakePanel holds the mode, keys, modifiers, log and button state that the
 * dialog would show. searchDevice() scans the interfaces, opens the match and reads reports 4 and
 * 5 into the panel; writeConfiguration() sends the panel's state back the same way. A test that
 * writes therefore searches first and changes the panel afterwards. deviceChanged() repeats or
 * skips the search depending on whether a switch is currently found.
 */
#include "switchtool/switchdevice.h"
#include "tests/support/testhome.h"
#include "tests/switchtool/fakehidtransport.h"
#include "tests/switchtool/fakepanel.h"
#include "tests/switchtool/fixtures.h"

#include <cerrno>

using Call = FakeHidTransport::Call;
// Needed for the test data column of type QVector<Device>; Qt derives the metatype of a QVector
// from that of its element.
Q_DECLARE_METATYPE(FakeHidTransport::Device)

namespace {

// The log texts, spelled out as bytes: full-width exclamation mark (EF BC 81),
// carriage return and line feed.
const QString kDisconnected = QString::fromUtf8("Device is disconnected\xEF\xBC\x81\r\n");
const QString kGetSuccess = QString::fromUtf8("Getting command success\xEF\xBC\x81\r\n");
const QString kSetSuccess = QString::fromUtf8("Setting command success\xEF\xBC\x81\r\n");
// A failed read is logged with the word "Setting" as well. Only the small f of "fail" tells it
// from the failed write below.
QString readFail(int code)
{
    return QString::fromUtf8("Setting command fail\xEF\xBC\x81") + QString::number(code) +
           QStringLiteral("\r\n");
}
QString writeFail(int code)
{
    return QString::fromUtf8("Setting command Fail\xEF\xBC\x81") + QString::number(code) +
           QStringLiteral("\r\n");
}

// The device has a descriptor but no feature reports. That is enough for interfaces the search
// should pass over.
FakeHidTransport::Device device(const QByteArray &path, const QString &fixture)
{
    FakeHidTransport::Device d;
    d.path = path;
    d.descriptor = Fixtures::descriptor(fixture);
    return d;
}

// A switch answering single output, key 1 = Ctrl+"A".
FakeHidTransport::Device keySwitch(const QByteArray &path)
{
    FakeHidTransport::Device d = device(path, QStringLiteral("switch.hex"));
    d.featureReports.insert(4, QByteArray::fromHex("040301"));
    // The first pair behind 05 0a is key 1: modifier 01 (Ctrl) and code 04 ("A"). The other three
    // pairs are zero, which reads as "Not Use" without modifiers.
    d.featureReports.insert(5, QByteArray::fromHex("050a0104000000000000"));
    return d;
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

} // namespace

class TestSwitchDevice : public QObject
{
    Q_OBJECT
private slots:
    void detection_data();
    void detection();
    void sixtyInterfaces_data();
    void sixtyInterfaces();
    void reopenFindsNothing();
    void handleStaysOpen();
    void reading_data();
    void reading();
    void readFailures();
    void writing_data();
    void writing();
    void writeFailures();
    void pauses();
    void roundTrip();
    void unplugAndPlug();
    void ignoredNotifications();
};

void TestSwitchDevice::detection_data()
{
    QTest::addColumn<QVector<FakeHidTransport::Device>>("devices");
    // Counts interfaces, not device nodes: each top-level collection takes one index, so a switch
    // takes two. -1 means that nothing was found.
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("path");

    const QByteArray kbd = "/dev/hidraw0", vendor = "/dev/hidraw1", sw = "/dev/hidraw2",
                     sw2 = "/dev/hidraw3";
    using Devices = QVector<FakeHidTransport::Device>;

    QTest::newRow("no interfaces") << Devices{} << -1 << QByteArray();
    QTest::newRow("keyboard only") << Devices{device(kbd, "keyboard.hex")} << -1 << QByteArray();
    {
        FakeHidTransport::Device lookAlike = device(sw, "switch-feature8.hex");
        // Given the same answers as a real switch, so that the length of the feature report is the
        // one thing left to reject it by.
        lookAlike.featureReports = keySwitch(sw).featureReports;
        QTest::newRow("usage page 11 with an 8-byte feature report")
            << Devices{lookAlike} << -1 << QByteArray();
    }
    // The switch's keyboard collection is interface 0, its configuration 1.
    QTest::newRow("switch alone") << Devices{keySwitch(sw)} << 1 << sw;
    // The keyboard is interface 0, the vendor device 1 and 2, and the switch 3 and 4.
    QTest::newRow("behind a keyboard and a vendor device")
        << Devices{device(kbd, "keyboard.hex"), device(vendor, "vendor-report-ids.hex"),
                   keySwitch(sw)}
        << 4 << sw;
    // The first switch has interfaces 0 and 1, the keyboard 2, the second switch 3 and 4. The
    // search thus does not stop at the first match.
    QTest::newRow("two switches: the higher index wins")
        << Devices{keySwitch(sw), device(kbd, "keyboard.hex"), keySwitch(sw2)} << 4 << sw2;
    {
        FakeHidTransport::Device locked = keySwitch(sw2);
        locked.openable = false;
        // The locked switch has the higher interfaces 2 and 3 and would win if it could be opened;
        // the search falls back to the match at 1.
        QTest::newRow("a switch that cannot be opened is passed over")
            << Devices{keySwitch(sw), locked} << 1 << sw;
        QTest::newRow("only a switch that cannot be opened")
            << Devices{locked} << -1 << QByteArray();
    }
    {
        // Enumeration names the page and usage, but without the descriptor
        // the report length is unknown.
        FakeHidTransport::Device blind = keySwitch(sw);
        blind.descriptor.clear();
        blind.usages = {{0x01, 0x06}, {0x0B, 0x00}};
        QTest::newRow("descriptor unreadable") << Devices{blind} << -1 << QByteArray();
    }
    {
        // hidapi lists one entry per top-level collection of the same node.
        FakeHidTransport::Device listed = keySwitch(sw);
        listed.usages = {{0x01, 0x06}, {0x0B, 0x00}};
        // The keyboard is 0 and the two entries of the switch are 1 and 2. Expanding each entry
        // into both collections again would count the switch twice and move the match to 4.
        QTest::newRow("one entry per collection")
            << Devices{device(kbd, "keyboard.hex"), listed} << 2 << sw;
    }
}

void TestSwitchDevice::detection()
{
    QFETCH(QVector<FakeHidTransport::Device>, devices);
    QFETCH(int, index);
    QFETCH(QByteArray, path);

    FakeHidTransport transport;
    transport.devices = devices;
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();

    const bool found = index >= 0;
    QCOMPARE(dev.isFound(), found);
    QCOMPARE(dev.foundIndex(), index);
    QCOMPARE(panel.settingEnabled, found);
    QCOMPARE(dev.hasHandle(), found);
    if (!found) {
        QCOMPARE(panel.log, kDisconnected);
        // Without a match no report may be exchanged with a device, and the handles opened for
        // looking must be closed again.
        QVERIFY(transport.reportCalls().isEmpty());
        QCOMPARE(transport.openHandles, 0);
        return;
    }
    QCOMPARE(panel.log, kGetSuccess);
    QCOMPARE(transport.openHandles, 1);
    const QVector<Call> reports = transport.reportCalls();
    QCOMPARE(reports.size(), 2);
    // Both reports must go to the device that won the search, which matters in the rows with two
    // switches.
    for (const Call &call : reports)
        QCOMPARE(call.path, path);
    // The configuration read from the switch is shown.
    QCOMPARE(panel.mode, 1);
    QCOMPARE(panel.index[0], 1);
    QCOMPARE(int(panel.modifiers[0]), 1);
}

void TestSwitchDevice::sixtyInterfaces_data()
{
    QTest::addColumn<int>("keyboards");
    QTest::addColumn<bool>("found");
    // The switch's configuration interface comes right after its keyboard one.
    QTest::newRow("configuration at index 59") << 58 << true;
    // With 59 keyboards at 0 to 58 the switch's own keyboard interface is 59 and its configuration
    // 60. The search covers indexes 0 to 59, so this one is just out of reach.
    QTest::newRow("configuration at index 60") << 59 << false;
}

void TestSwitchDevice::sixtyInterfaces()
{
    QFETCH(int, keyboards);
    QFETCH(bool, found);
    FakeHidTransport transport;
    for (int i = 0; i < keyboards; ++i)
        transport.devices.append(device("/dev/hidraw" + QByteArray::number(i), "keyboard.hex"));
    transport.devices.append(keySwitch("/dev/hidraw100"));
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    QCOMPARE(dev.isFound(), found);
    QCOMPARE(dev.foundIndex(), found ? 59 : -1);
    QCOMPARE(panel.log, found ? kGetSuccess : kDisconnected);
}

// A successful search enumerates twice, once to scan and once to open the match. The hook runs
// before each enumeration and gets the number of earlier ones, so the value 1 marks the second,
// where the switch disappears.
void TestSwitchDevice::reopenFindsNothing()
{
    // The switch goes away between the scan and opening it again: it counts as
    // found (a removal notification follows), but no handle is kept and the read
    // fails with "bad handle".
    FakeHidTransport transport;
    transport.devices = {keySwitch("/dev/hidraw2")};
    transport.beforeEnumerate = [&transport](int earlier) {
        if (earlier == 1)
            transport.devices.clear();
    };
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    QVERIFY(dev.isFound());
    QVERIFY(!dev.hasHandle());
    QVERIFY(panel.settingEnabled);
    QCOMPARE(panel.log, readFail(EBADF));
    // The panel's key is still at its initial -1: a failed read must not put values into the
    // controls.
    QCOMPARE(panel.index[0], -1);
}

void TestSwitchDevice::handleStaysOpen()
{
    FakeHidTransport transport;
    transport.devices = {device("/dev/hidraw0", "keyboard.hex"), keySwitch("/dev/hidraw2")};
    FakePanel panel;
    {
        SwitchDevice dev(transport, panel);
        dev.searchDevice();
        // Every interface was opened once to look at it and closed again; the
        // switch is held by one handle.
        QCOMPARE(transport.count(Call::Open), 4);
        // The four opens are one for the keyboard, two for the switch's interfaces and one for the
        // handle that is kept; three of them have been closed again.
        QCOMPARE(transport.openHandles, 1);
        dev.searchDevice();
        // A repeated search must give up the handle it already holds, or the count would rise to
        // 2.
        QCOMPARE(transport.openHandles, 1);
        dev.close();
        QCOMPARE(transport.openHandles, 0);
        dev.searchDevice();
        QCOMPARE(transport.openHandles, 1);
    }
    // Checked outside the block, after the destructor has run: it has to close the handle that is
    // still open.
    QCOMPARE(transport.openHandles, 0);
}

void TestSwitchDevice::reading_data()
{
    QTest::addColumn<QByteArray>("report4");
    QTest::addColumn<QByteArray>("report5");
    // The mode the panel shows before the search. It lets a row prove that the mode was really
    // set, or, for an unknown value, that it was left alone.
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<int>>("indexes");
    QTest::addColumn<QVector<int>>("modifiers");

    QTest::newRow("Ctrl+Shift A, F5, single")
        << QByteArray("040301") << QByteArray("050a0304003e00000000") << 0 << 1
        << QVector<int>{1, 57, 0, 0} << QVector<int>{3, 0, 0, 0};
    // The modifier survives although the code has no entry: the pair 01 32 gives index 0 with Ctrl
    // still set.
    QTest::newRow("code 0x32 is not listed: Not Use")
        << QByteArray("040300") << QByteArray("050a0132000000000000") << 1 << 0
        << QVector<int>{0, 0, 0, 0} << QVector<int>{1, 0, 0, 0};
    // Only the lower four bits are modifiers. The pair f0 65 gives "App" (index 96) with modifiers
    // 0, and f0 00 gives "Not Use" with 0.
    QTest::newRow("Win+(Enter), App, upper modifier bits ignored")
        << QByteArray("040300") << QByteArray("050a0858f065f0000000") << 0 << 0
        << QVector<int>{84, 96, 0, 0} << QVector<int>{8, 0, 0, 0};
    // The pairs are 01 1d, 06 27, 08 45 and 0f 34, which are "Z", "0", "F12" and the quotes key at
    // 26, 36, 64 and 48. Four different values in each column would reveal swapped keys.
    QTest::newRow("all four keys")
        << QByteArray("040301") << QByteArray("050a011d062708450f34") << 0 << 1
        << QVector<int>{26, 36, 64, 48} << QVector<int>{1, 6, 8, 15};
    // Mode byte 02 is neither 0 nor 1, so the 1 set beforehand must remain. The keys are still
    // read as usual.
    QTest::newRow("unknown mode leaves the choice")
        << QByteArray("040302") << QByteArray("050a0000000000000000") << 1 << 1
        << QVector<int>{0, 0, 0, 0} << QVector<int>{0, 0, 0, 0};
}

void TestSwitchDevice::reading()
{
    QFETCH(QByteArray, report4);
    QFETCH(QByteArray, report5);
    QFETCH(int, modeBefore);
    QFETCH(int, mode);
    QFETCH(QVector<int>, indexes);
    QFETCH(QVector<int>, modifiers);

    FakeHidTransport transport;
    FakeHidTransport::Device sw = keySwitch("/dev/hidraw2");
    sw.featureReports.insert(4, QByteArray::fromHex(report4));
    sw.featureReports.insert(5, QByteArray::fromHex(report5));
    transport.devices = {sw};
    FakePanel panel;
    // Set before the search, since the search itself reads the switch and updates the panel.
    panel.mode = modeBefore;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();

    QCOMPARE(panel.log, kGetSuccess);
    QCOMPARE(panel.mode, mode);
    for (int key = 0; key < 4; ++key) {
        QCOMPARE(panel.index[key], indexes[key]);
        QCOMPARE(int(panel.modifiers[key]), modifiers[key]);
    }
    // Report 4 was asked for with 04 03 and length 3, report 5 with 05 0A and 10.
    const QVector<Call> reports = transport.reportCalls();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].kind, Call::Get);
    // The sizes include the report id byte, as the second byte of each report does: 03 and 0a.
    QCOMPARE(reports[0].data.size(), 3);
    QCOMPARE(reports[1].kind, Call::Get);
    QCOMPARE(reports[1].data.size(), 10);
}

void TestSwitchDevice::readFailures()
{
    // Report 5 fails: the fail text with the code, the controls stay.
    {
        FakeHidTransport transport;
        FakeHidTransport::Device sw = keySwitch("/dev/hidraw2");
        sw.getFailures.insert(5, EIO);
        transport.devices = {sw};
        FakePanel panel;
        // Values that differ from what the switch would deliver for key 2 (index 0, no modifiers),
        // so finding them again proves that the failed read left the panel alone.
        panel.index[1] = 7;
        panel.modifiers[1] = 2;
        SwitchDevice dev(transport, panel);
        dev.searchDevice();
        QCOMPARE(panel.log, readFail(EIO));
        // EIO is 5 on Linux. The number stands in a literal of its own because it would otherwise
        // be taken as another digit of the hex escape before it.
        QCOMPARE(panel.log.toUtf8(), QByteArray("Setting command fail\xEF\xBC\x81"
                                                "5\r\n"));
        QCOMPARE(panel.index[0], -1);
        QCOMPARE(panel.index[1], 7);
        QCOMPARE(int(panel.modifiers[0]), 0);
        QCOMPARE(int(panel.modifiers[1]), 2);
        // Report 4 had been read before: the mode is the switch's.
        QCOMPARE(panel.mode, 1);
        QVERIFY(panel.settingEnabled);
    }
    // Report 4 fails: silently; the mode stays, the keys are read.
    {
        FakeHidTransport transport;
        FakeHidTransport::Device sw = keySwitch("/dev/hidraw2");
        sw.getFailures.insert(4, EPIPE);
        transport.devices = {sw};
        FakePanel panel;
        SwitchDevice dev(transport, panel);
        dev.searchDevice();
        QCOMPARE(panel.log, kGetSuccess);
        // The switch holds mode 1, so 0 shows that the panel kept its own value. Since the log
        // reports success all the same, a lost mode cannot be seen there.
        QCOMPARE(panel.mode, 0);
        QCOMPARE(panel.index[0], 1);
    }
}

void TestSwitchDevice::writing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<int>>("indexes");
    QTest::addColumn<QVector<int>>("modifiers");
    QTest::addColumn<QByteArray>("report4");
    QTest::addColumn<QByteArray>("report5");

    // Key list indexes: 1 "A", 57 "F5", 84 "(Enter)", 96 "App", 26 "Z", 36 "0",
    // 64 "F12", 48 the quotes key; -1 nothing selected.
    QTest::newRow("Ctrl+Shift A, F5, single output")
        << 1 << QVector<int>{1, 57, 0, 0} << QVector<int>{3, 0, 0, 0} << QByteArray("04 03 01")
        << QByteArray("05 0a 03 04 00 3e 00 00 00 00");
    // Index -1 is written as code 00, just like index 0, so the bytes equal those of the row
    // before. The switch cannot tell an untouched list from a chosen "Not Use".
    QTest::newRow("same with keys 3 and 4 never selected")
        << 1 << QVector<int>{1, 57, -1, -1} << QVector<int>{3, 0, 0, 0} << QByteArray("04 03 01")
        << QByteArray("05 0a 03 04 00 3e 00 00 00 00");
    QTest::newRow("Win+(Enter), continuous output")
        << 0 << QVector<int>{84, 0, 0, 0} << QVector<int>{8, 0, 0, 0} << QByteArray("04 03 00")
        << QByteArray("05 0a 08 58 00 00 00 00 00 00");
    QTest::newRow("Alt+App on key 3")
        << 0 << QVector<int>{0, 0, 96, 0} << QVector<int>{0, 0, 4, 0} << QByteArray("04 03 00")
        << QByteArray("05 0a 00 00 00 00 04 65 00 00");
    // The same values as in the reading test, in the other direction: index 26 becomes 1d, 36
    // becomes 27, 64 becomes 45 and 48 becomes 34.
    QTest::newRow("all four keys used")
        << 1 << QVector<int>{26, 36, 64, 48} << QVector<int>{1, 6, 8, 15} << QByteArray("04 03 01")
        << QByteArray("05 0a 01 1d 06 27 08 45 0f 34");
    // The modifier byte does not depend on the key: 0f is sent although the code is 00.
    QTest::newRow("modifiers without a key")
        << 0 << QVector<int>{-1, 0, 0, 0} << QVector<int>{15, 0, 0, 0} << QByteArray("04 03 00")
        << QByteArray("05 0a 0f 00 00 00 00 00 00 00");
}

void TestSwitchDevice::writing()
{
    QFETCH(int, mode);
    QFETCH(QVector<int>, indexes);
    QFETCH(QVector<int>, modifiers);
    QFETCH(QByteArray, report4);
    QFETCH(QByteArray, report5);

    FakeHidTransport transport;
    transport.devices = {keySwitch("/dev/hidraw2")};
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    // Opens the handle that writing needs. Its read requests and log line are cleared right after,
    // so the checks below see nothing but the write.
    dev.searchDevice();
    transport.calls.clear();
    panel.log.clear();

    // Must come after the search, which would overwrite these values with the configuration read
    // from the switch.
    panel.mode = mode;
    for (int key = 0; key < 4; ++key) {
        panel.index[key] = indexes[key];
        panel.modifiers[key] = quint8(modifiers[key]);
    }
    dev.writeConfiguration();

    const QVector<Call> reports = transport.reportCalls();
    QCOMPARE(reports.size(), 2);
    // The mode goes first and the keys second, in the same order as they are read.
    QCOMPARE(reports[0].kind, Call::Send);
    QCOMPARE(hex(reports[0].data), report4);
    QCOMPARE(reports[1].kind, Call::Send);
    QCOMPARE(hex(reports[1].data), report5);
    QCOMPARE(panel.log, kSetSuccess);
}

// Only the second report decides what is logged. The panel still holds what was read from the
// switch, so the first write sends the keys it already has, and the stored report 5 stays the same
// until the failing attempt with "Z".
void TestSwitchDevice::writeFailures()
{
    FakeHidTransport transport;
    transport.devices = {keySwitch("/dev/hidraw2")};
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    panel.log.clear();

    // The mode report's result is not looked at.
    transport.device("/dev/hidraw2")->sendFailures.insert(4, EPIPE);
    dev.writeConfiguration();
    QCOMPARE(panel.log, kSetSuccess);

    panel.log.clear();
    transport.device("/dev/hidraw2")->sendFailures.insert(5, EPIPE);
    // Would change the pair of key 1 from 01 04 to 01 1d if the write got through, which makes the
    // last check below meaningful.
    panel.index[0] = 26;
    dev.writeConfiguration();
    QCOMPARE(panel.log, writeFail(EPIPE));
    // EPIPE is 32 on Linux; the literal is split for the same reason as in the read test, to end
    // the hex escape.
    QCOMPARE(panel.log.toUtf8(), QByteArray("Setting command Fail\xEF\xBC\x81"
                                            "32\r\n"));
    // The switch keeps its old keys.
    QCOMPARE(hex(transport.device("/dev/hidraw2")->featureReports.value(5)),
             QByteArray("05 0a 01 04 00 00 00 00 00 00"));
}

void TestSwitchDevice::pauses()
{
    // Each read and each write waits 100 ms between its two reports.
    FakeHidTransport transport;
    transport.devices = {keySwitch("/dev/hidraw2")};
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    dev.writeConfiguration();
    const QVector<Call> reports = transport.reportCalls();
    // Two reads from the search, then two writes. The pause is checked within each pair, not
    // between the read and the write.
    QCOMPARE(reports.size(), 4);
    // Only a lower bound is tested, because a wait may last longer on a busy machine.
    QVERIFY(reports[1].msecs - reports[0].msecs >= SwitchDevice::kReportPauseMs);
    QVERIFY(reports[3].msecs - reports[2].msecs >= SwitchDevice::kReportPauseMs);
}

// Joins the two directions that are otherwise tested apart. The fake keeps a report that was sent
// successfully and returns it on the next request, so a second SwitchDevice with an empty panel
// sees what the first one wrote.
void TestSwitchDevice::roundTrip()
{
    // What is written is what the next detection reads back.
    FakeHidTransport transport;
    transport.devices = {keySwitch("/dev/hidraw2")};
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    panel.mode = 0;
    const int indexes[4] = {96, 75, 0, 13};
    // As bits these are Ctrl+Win (1 + 8), none, Shift+Alt (2 + 4) and Ctrl.
    const quint8 modifiers[4] = {9, 0, 6, 1};
    for (int key = 0; key < 4; ++key) {
        panel.index[key] = indexes[key];
        panel.modifiers[key] = modifiers[key];
    }
    dev.writeConfiguration();

    FakePanel fresh;
    // The opposite of the written mode, so the 0 expected below can only come from the switch.
    fresh.mode = 1;
    SwitchDevice again(transport, fresh);
    again.searchDevice();
    QCOMPARE(fresh.mode, 0);
    for (int key = 0; key < 4; ++key) {
        QCOMPARE(fresh.index[key], indexes[key]);
        QCOMPARE(fresh.modifiers[key], modifiers[key]);
    }
}

void TestSwitchDevice::unplugAndPlug()
{
    FakeHidTransport transport;
    transport.devices = {device("/dev/hidraw0", "keyboard.hex"), keySwitch("/dev/hidraw2")};
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    QVERIFY(panel.settingEnabled);
    QCOMPARE(panel.log, kGetSuccess);

    // Unplugged: the handle is dropped, "Setting" disabled, the disconnect logged.
    const FakeHidTransport::Device unplugged = transport.devices.takeLast();
    dev.deviceChanged(SwitchDevice::Event::RemoveComplete);
    QVERIFY(!dev.isFound());
    QVERIFY(!dev.hasHandle());
    QCOMPARE(transport.openHandles, 0);
    QVERIFY(!panel.settingEnabled);
    // The panel's log is not cleared between the steps, so the comparison also shows that nothing
    // was logged twice.
    QCOMPARE(panel.log, kGetSuccess + kDisconnected);

    // Plugged in again, with another configuration: it is read and shown.
    FakeHidTransport::Device replugged = unplugged;
    // The pair 02 05 is Shift+"B", index 2. It differs from the first configuration, so old values
    // left in the panel would be noticed.
    replugged.featureReports.insert(5, QByteArray::fromHex("050a0205000000000000"));
    transport.devices.append(replugged);
    dev.deviceChanged(SwitchDevice::Event::Arrival);
    QVERIFY(dev.isFound());
    QVERIFY(panel.settingEnabled);
    QCOMPARE(panel.log, kGetSuccess + kDisconnected + kGetSuccess);
    QCOMPARE(panel.index[0], 2);
    QCOMPARE(int(panel.modifiers[0]), 2);
}

// Whether a notification leads to a new search depends on the current state: an arrival matters
// while no switch is found, a removal while one is. The number of enumerations shows whether a
// search took place, even where the log stays the same.
void TestSwitchDevice::ignoredNotifications()
{
    FakeHidTransport transport;
    FakePanel panel;
    SwitchDevice dev(transport, panel);
    dev.searchDevice();
    // One enumeration and not two, since without a match there is nothing to open again.
    QCOMPARE(transport.count(Call::Enumerate), 1);
    // A removal while no switch is found changes nothing.
    dev.deviceChanged(SwitchDevice::Event::RemoveComplete);
    QCOMPARE(transport.count(Call::Enumerate), 1);
    QCOMPARE(panel.log, kDisconnected);
    // An arrival of something that is not a switch logs the disconnect again.
    transport.devices = {device("/dev/hidraw0", "keyboard.hex")};
    dev.deviceChanged(SwitchDevice::Event::Arrival);
    QCOMPARE(panel.log, kDisconnected + kDisconnected);

    // While a switch is found, arrivals of other devices are ignored.
    transport.devices.append(keySwitch("/dev/hidraw2"));
    dev.deviceChanged(SwitchDevice::Event::Arrival);
    QVERIFY(dev.isFound());
    // Taken after the switch was found, because that search enumerates more than once. An equal
    // count afterwards means that the further arrival started no search and the open handle was
    // not disturbed.
    const int enumerations = transport.count(Call::Enumerate);
    transport.devices.append(device("/dev/hidraw3", "vendor-report-ids.hex"));
    dev.deviceChanged(SwitchDevice::Event::Arrival);
    QCOMPARE(transport.count(Call::Enumerate), enumerations);
}

ORVEX_TEST_GUILESS_MAIN(TestSwitchDevice)
#include "tst_switchdevice.moc"
