/*
 * Checks the udev rule as text and runs the probe program as a real process. The rule test reads
 * the rule file and never involves udev, so it proves only what the line says. The probe tests
 * build a fake sysfs node in a temporary directory, pass its path to the probe and compare the
 * exit code: 0 for a match, 1 for none.
 */
#include "tests/support/testhome.h"
#include "tests/switchtool/fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The udev rule that gives the logged-in user the switch's hidraw node, and the
// probe it calls on each hidraw node.
class TestUdevRule : public QObject
{
    Q_OBJECT
private slots:
    void rule();
    void probe_data();
    void probe();
    void probeWithoutDescriptor();

private:
    static int runProbe(const QString &nodeDir);
};

int TestUdevRule::runProbe(const QString &nodeDir)
{
    QProcess process;
    process.start(QStringLiteral(PADWRIGHT_PROBE_FILE), {nodeDir});
    // A probe that can't start, crashes or runs past 20 s gives -1, which no test expects, so it
    // can't pass for "no match".
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void TestUdevRule::rule()
{
    QFile file(QStringLiteral(PADWRIGHT_RULE_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList rules;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Only a # in the first column marks a comment; an indented one would count as a rule.
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            rules.append(line);
    }
    QCOMPARE(rules.size(), 1);
    const QString rule = rules.first();
    // Every hidraw node is probed; a match is tagged for the seat's user.
    QVERIFY(rule.contains(QStringLiteral("SUBSYSTEM==\"hidraw\"")));
    QVERIFY(rule.contains(QStringLiteral("TAG+=\"uaccess\"")));
    // %p begins with a slash, so /sys%p is the node's full sysfs path. The capture takes the
    // program's absolute path, which may hold no spaces.
    const QRegularExpression program(QStringLiteral("PROGRAM=\"(/[^ \"]+) /sys%p\""));
    const QRegularExpressionMatch match = program.match(rule);
    QVERIFY2(match.hasMatch(), qPrintable(rule));
    QVERIFY(match.captured(1).endsWith(QStringLiteral("/lib/orvex/padwright-switch-probe")));
    QVERIFY(!rule.contains('@'));
}

void TestUdevRule::probe_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("key switch") << Fixtures::descriptor("switch.hex") << 0;
    // The probe only grants access; detection still checks the report length.
    QTest::newRow("switch look-alike") << Fixtures::descriptor("switch-feature8.hex") << 0;
    QTest::newRow("keyboard") << Fixtures::descriptor("keyboard.hex") << 1;
    QTest::newRow("vendor device") << Fixtures::descriptor("vendor-report-ids.hex") << 1;
    // Prefix 06 carries two data bytes, low byte first: 0b 00 is page 0x000B.
    QTest::newRow("two-byte usage page item")
        << QByteArray::fromHex("060b0009 00a10175 089509b1 02c0") << 0;
    // 0x0B as data of another item is no usage page.
    QTest::newRow("0x0b as data") << QByteArray::fromHex("05010906a101250b9505c0") << 1;
}

void TestUdevRule::probe()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, exitCode);
    QVERIFY(!descriptor.isEmpty());
    QTemporaryDir sysfs;
    QVERIFY(sysfs.isValid());
    const QString node =
        sysfs.path() + QStringLiteral("/devices/usb1/0003:1234:5678.0001/hidraw/hidraw3");
    QVERIFY(QDir().mkpath(node + QStringLiteral("/device")));
    QFile file(node + QStringLiteral("/device/report_descriptor"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(descriptor), qint64(descriptor.size()));
    // Closing flushes the buffered bytes, so the probe's process reads the whole descriptor.
    file.close();
    QCOMPARE(runProbe(node), exitCode);
}

void TestUdevRule::probeWithoutDescriptor()
{
    QTemporaryDir sysfs;
    QVERIFY(sysfs.isValid());
    QCOMPARE(runProbe(sysfs.path() + QStringLiteral("/nothing")), 1);
}

ORVEX_TEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
