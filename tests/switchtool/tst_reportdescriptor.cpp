/*
 * Feeds HID report descriptors to the parser and compares the top-level collections it finds, with
 * their report lengths, to written-out results. describe() turns the collections into short
 * strings, so a failed comparison shows page, usage and lengths at a glance. Valid input comes
 * from fixture files of whole devices and from short hex strings that single out one rule of the
 * format. Malformed input must make the descriptor invalid and leave it without collections.
 */
#include "switchtool/reportdescriptor.h"
#include "tests/support/testhome.h"
#include "tests/switchtool/fixtures.h"

// A collection as "usage page/usage in/out/feature" for readable comparisons.
using Caps = QString;
Q_DECLARE_METATYPE(QList<Caps>)

namespace {

// Page and usage are printed as four hex digits and the lengths in decimal: page 0x0B, usage 0 and
// a 10-byte feature report give "000b/0000 0/0/10".
QList<Caps> describe(const ReportDescriptor &descriptor)
{
    QList<Caps> result;
    for (const HidCollectionCaps &c : descriptor.collections()) {
        result.append(QStringLiteral("%1/%2 %3/%4/%5")
                          .arg(c.usagePage, 4, 16, QLatin1Char('0'))
                          .arg(c.usage, 4, 16, QLatin1Char('0'))
                          .arg(c.inputReportByteLength)
                          .arg(c.outputReportByteLength)
                          .arg(c.featureReportByteLength));
    }
    return result;
}

} // namespace

class TestReportDescriptor : public QObject
{
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void items_data();
    void items();
    void malformed_data();
    void malformed();
};

void TestReportDescriptor::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reportIds");
    QTest::addColumn<QList<Caps>>("collections");

    // Lengths count the report id byte, which Windows always reserves (0 on the
    // wire without report ids): 8 + 1 input bytes, 1 + 1 output bytes.
    QTest::newRow("boot keyboard") << "keyboard.hex" << false << QList<Caps>{"0001/0006 9/2/0"};
    QTest::newRow("vendor with report ids")
        << "vendor-report-ids.hex" << true << QList<Caps>{"ff00/0001 64/64/33", "000c/0001 3/0/0"};
    QTest::newRow("key switch") << "switch.hex" << true
                                << QList<Caps>{"0001/0006 9/2/0", "000b/0000 0/0/10"};
    // Its collections match those of the key switch except for the feature length, 8 instead of
    // 10, which is what the device search has to tell apart.
    QTest::newRow("switch look-alike, 8-byte feature")
        << "switch-feature8.hex" << true << QList<Caps>{"0001/0006 9/2/0", "000b/0000 0/0/8"};
}

void TestReportDescriptor::fixtures()
{
    QFETCH(QString, file);
    QFETCH(bool, reportIds);
    QFETCH(QList<Caps>, collections);

    const QByteArray bytes = Fixtures::descriptor(file);
    // An unreadable fixture would otherwise pass as an empty descriptor, which is valid, and fail
    // later with a less helpful message.
    QVERIFY(!bytes.isEmpty());
    const ReportDescriptor descriptor(bytes);
    QVERIFY(descriptor.isValid());
    QCOMPARE(descriptor.usesReportIds(), reportIds);
    QCOMPARE(describe(descriptor), collections);
}

// Lengths are the bits of a report rounded up to bytes, plus one for the id. In "bit fields share
// bytes", 4 + 4 + 64 = 72 bits make 9 + 1 = 10; rounding each item by itself would give 11. In
// "push and pop", 3 bits are added before Pop brings back 9 fields of 8 bits, so 75 bits make 10 +
// 1 = 11.
void TestReportDescriptor::items_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QList<Caps>>("collections");

    // No report ids: 9 feature bytes travel behind a zero report id byte.
    QTest::newRow("feature without report ids")
        << QByteArray("05 0b 09 00 a1 01 75 08 95 09 b1 02 c0") << QList<Caps>{"000b/0000 0/0/10"};
    // Bits of several items of one report add up before rounding to bytes.
    QTest::newRow("bit fields share bytes")
        << QByteArray("05 0b 09 00 a1 01 85 05 75 04 95 01 b1 02 b1 02 75 08 95 08 b1 02 c0")
        << QList<Caps>{"000b/0000 0/0/10"};
    // Reports 4, 5 and 7 hold 2, 9 and 3 bytes. The length is that of the longest, 9 + 1 = 10, and
    // not a sum over the ids.
    QTest::newRow("longest of several feature reports")
        << QByteArray("05 0b 09 00 a1 01 75 08 85 04 95 02 b1 02 85 05 95 09 b1 02 85 07 95 03"
                      " b1 02 c0")
        << QList<Caps>{"000b/0000 0/0/10"};
    // An extended (4-byte) usage carries its own page.
    QTest::newRow("extended usage") << QByteArray("05 01 0b 00 00 0b 00 a1 01 75 08 95 09 b1 02 c0")
                                    << QList<Caps>{"000b/0000 0/0/10"};
    // Push and Pop restore the report size and count.
    QTest::newRow("push and pop")
        << QByteArray("05 0b 09 00 a1 01 75 08 95 09 a4 75 01 95 03 b1 02 b4 b1 02 c0")
        << QList<Caps>{"000b/0000 0/0/11"};
    // Nested collections belong to their top-level collection.
    QTest::newRow("nested collection")
        << QByteArray("05 0b 09 00 a1 01 09 01 a1 02 75 08 95 09 b1 02 c0 c0")
        << QList<Caps>{"000b/0000 0/0/10"};
    // A long item (prefix fe, size, tag, data) is skipped whole.
    QTest::newRow("long item") << QByteArray(
                                      "05 0b 09 00 a1 01 fe 02 10 b1 02 75 08 95 09 b1 02 c0")
                               << QList<Caps>{"000b/0000 0/0/10"};
    // The usage is local: the next collection has none.
    QTest::newRow("local usage applies once")
        << QByteArray("05 0b 09 05 a1 01 c0 a1 01 75 08 95 01 81 02 c0")
        << QList<Caps>{"000b/0005 0/0/0", "000b/0000 2/0/0"};
    QTest::newRow("empty descriptor") << QByteArray() << QList<Caps>{};
}

void TestReportDescriptor::items()
{
    QFETCH(QByteArray, hex);
    QFETCH(QList<Caps>, collections);
    const ReportDescriptor descriptor(QByteArray::fromHex(hex));
    QVERIFY(descriptor.isValid());
    QCOMPARE(describe(descriptor), collections);
}

void TestReportDescriptor::malformed_data()
{
    QTest::addColumn<QByteArray>("hex");
    // The prefix 26 announces two data bytes, but one follows.
    QTest::newRow("truncated item data") << QByteArray("05 0b 09 00 a1 01 26 ff");
    // The long item claims 8 data bytes where two are left.
    QTest::newRow("truncated long item") << QByteArray("05 0b a1 01 fe 08 10 00 c0");
    QTest::newRow("unclosed collection") << QByteArray("05 0b 09 00 a1 01 75 08 95 09 b1 02");
    QTest::newRow("end without collection") << QByteArray("05 0b 09 00 c0");
    QTest::newRow("report id 0") << QByteArray("05 0b 09 00 a1 01 85 00 75 08 95 09 b1 02 c0");
    // The two data bytes are little-endian, 0x0100 = 256. Cut down to one byte the id would read
    // as 0.
    QTest::newRow("report id above 255")
        << QByteArray("05 0b 09 00 a1 01 86 00 01 75 08 95 09 b1 02 c0");
    QTest::newRow("pop without push") << QByteArray("05 0b 09 00 a1 01 b4 c0");
    // Size and count are both 0xFFFFFFFF. Multiplied in 32 bits they would wrap round to a
    // harmless looking 1.
    QTest::newRow("absurd report size")
        << QByteArray("05 0b 09 00 a1 01 77 ff ff ff ff 97 ff ff ff ff b1 02 c0");
}

void TestReportDescriptor::malformed()
{
    QFETCH(QByteArray, hex);
    const ReportDescriptor descriptor(QByteArray::fromHex(hex));
    QVERIFY(!descriptor.isValid());
    // Collections gathered before the error must not be handed out either, as in "unclosed
    // collection", where a complete 9-byte feature item comes first.
    QVERIFY(descriptor.collections().isEmpty());
}

ORVEX_TEST_GUILESS_MAIN(TestReportDescriptor)
#include "tst_reportdescriptor.moc"
