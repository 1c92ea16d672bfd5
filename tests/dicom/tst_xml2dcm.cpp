// The XML-to-DICOM engine against dcmdump: what is written, what is skipped,
// what is logged.

#include "dicom/xml2dcm.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace DicomTest;

namespace {

// Explicit VR Little Endian, the default for document(); pixel data under it is one plain value,
// as the OW rows expect.
const char *const kLittle = "1.2.840.10008.1.2.1";
// An MPEG-4 AVC/H.264 transfer syntax. Its pixel data is encapsulated, a sequence of items, so the
// tests that feed pixel-item nodes pass this one to document().
const char *const kMpeg4 = "1.2.840.10008.1.2.4.102";

// A complete document around the data-set body.
QByteArray document(const QByteArray &body, const char *xfer = kLittle)
{
    // The meta header's own xfer attribute stays Explicit Little Endian whatever xfer is, since
    // DICOM always encodes that group so; xfer goes into TransferSyntaxUID and the data-set node.
    // The body is pasted in unescaped, so callers must pass well-formed XML.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<file-format>\n"
                      "<meta-header xfer=\"1.2.840.10008.1.2.1\" name=\"Little Endian Explicit\">\n"
                      "<element tag=\"0002,0010\" vr=\"UI\" name=\"TransferSyntaxUID\">") +
           xfer + "</element>\n</meta-header>\n<data-set xfer=\"" + xfer + "\">\n" +
           "<element tag=\"0008,0016\" vr=\"UI\">1.2.840.10008.5.1.4.1.1.77.1.1.1</element>\n"
           "<element tag=\"0008,0018\" vr=\"UI\">1.2.3.4.5</element>\n" +
           body + "\n</data-set>\n</file-format>\n";
}

} // namespace

// Qt Test runs initTestCase() first, then each remaining slot, calling a test once per row of the
// slot that has its name plus _data. The tests share only dir_ and the odd.bin in it; each
// conversion writes its own output name, so their order does not matter.
class TestXml2Dcm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void convert_data();
    void convert();
    void emptyOutputName();
    void oddFileGivesEvenItem();
    void objectWithoutVrsReachesPacs_data();
    void objectWithoutVrsReachesPacs();

private:
    // Holds the input file, the written DICOM files and the directories of the receiving program;
    // it is removed with its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

void TestXml2Dcm::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Three bytes, an odd length on purpose, for oddFileGivesEvenItem(). The QFile destructor
    // flushes and closes it on return, so the content is on disk before a test reads it.
    QFile odd(dir_.filePath("odd.bin"));
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.write("abc");
}

// Rows stream their values in column order, and convert() must fetch the same names with the same
// types. When ok is false, present and absent are not looked at, because there is no file to dump.
void TestXml2Dcm::convert_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    // Lines that must appear in dcmdump's output (written file only) ...
    QTest::addColumn<QStringList>("present");
    // ... lines that must not appear ...
    QTest::addColumn<QStringList>("absent");
    // ... and log lines that must have been written.
    QTest::addColumn<QStringList>("log");

    QTest::newRow("not XML") << QByteArray("this is <not xml") << false << QStringList()
                             << QStringList() << QStringList();
    QTest::newRow("wrong root") << QByteArray("<dicom><meta-header/><data-set/></dicom>") << false
                                << QStringList() << QStringList() << QStringList();
    // Well-formed XML with the right root and a usable data set, so the refusal can only come from
    // the order or absence of the meta header.
    QTest::newRow("first child not meta-header")
        << QByteArray("<file-format><data-set xfer=\"1.2.840.10008.1.2.1\">"
                      "<element tag=\"0010,0020\" vr=\"LO\">X</element></data-set>"
                      "</file-format>")
        << false << QStringList() << QStringList() << QStringList();
    // An unusable tag costs only its own node: the conversion still succeeds and the following
    // sibling is written. The spaces inside the expected log text count, since convert() compares
    // whole lines.
    QTest::newRow("invalid tag skipped, rest written")
        << document("<element tag=\"zz\" vr=\"LO\">lost</element>\n"
                    "<element tag=\"0010,0020\" vr=\"LO\">ID-7</element>")
        << true << QStringList{"(0010,0020) LO [ID-7]"} << QStringList{"lost"}
        << QStringList{"invalid 'tag' attribute ( zz ), ignoring node"};
    QTest::newRow("missing tag attribute")
        << document("<element vr=\"LO\">lost</element>\n"
                    "<element tag=\"0010,0020\" vr=\"LO\">ID-8</element>")
        << true << QStringList{"(0010,0020) LO [ID-8]"} << QStringList{"lost"}
        << QStringList{"missing 'tag' attribute, ignoring node"};
    QTest::newRow("unknown VR uses the dictionary's PN")
        << document("<element tag=\"0010,0010\" vr=\"QQ\">Doe^Jane</element>") << true
        << QStringList{"(0010,0010) PN [Doe^Jane]"} << QStringList()
        << QStringList{"invalid 'vr' attribute ( QQ ) for  PatientName , using unknown VR"};
    // A VR that exists but does not fit the tag is kept and only logged, unlike an unknown one
    // such as QQ, which gives way to the dictionary's.
    QTest::newRow("wrong VR LO kept on PatientName")
        << document("<element tag=\"0010,0010\" vr=\"LO\">Doe^John</element>") << true
        << QStringList{"(0010,0010) LO [Doe^John]"} << QStringList()
        << QStringList{"tag  PatientName  has wrong VR ( LO ), correct is  PN"};
    // Hiding drops the content but keeps the element: the tag must be there without a value, and
    // the text must not appear in the dump.
    QTest::newRow("hidden element written empty")
        << document("<element tag=\"0010,0020\" vr=\"LO\" hidden=\"true\">__PATIENT_ID__</element>")
        << true << QStringList{"(0010,0020) LO (no value available)"}
        << QStringList{"__PATIENT_ID__"} << QStringList{"hide element"};
    QTest::newRow("binary hidden written empty")
        << document("<element tag=\"0010,0020\" vr=\"LO\" binary=\"hidden\">secret</element>")
        << true << QStringList{"(0010,0020) LO (no value available)"} << QStringList{"secret"}
        << QStringList{"content of node  (0010,0020)  is 'hidden', empty element inserted"};
    // AQIDBA== decodes to the bytes 01 02 03 04. OB is a string of single bytes, so they appear in
    // that order with no word swapping.
    QTest::newRow("base64 content")
        << document("<element tag=\"0009,0010\" vr=\"LO\">ACME</element>\n"
                    "<element tag=\"0019,0010\" vr=\"OB\" binary=\"base64\">AQIDBA==</element>")
        << true << QStringList{"(0019,0010) OB 01\\02\\03\\04"} << QStringList() << QStringList();
    // Without a usable VR the dictionary's is used; an internal or lower-case
    // name must never reach the file (it would be written as UN).
    QTest::newRow("missing VR uses the dictionary's")
        << document("<element tag=\"0010,0010\">Doe^Jane</element>\n"
                    "<element tag=\"0028,0010\">480</element>")
        << true << QStringList{"(0010,0010) PN [Doe^Jane]", "(0028,0010) US 480"}
        << QStringList{" UN "}
        << QStringList{"invalid 'vr' attribute (  ) for  PatientName , using unknown VR"};
    QTest::newRow("empty VR uses the dictionary's")
        << document("<element tag=\"0010,0010\" vr=\"\">Doe^Jane</element>\n"
                    "<element tag=\"0028,0010\" vr=\"\">480</element>")
        << true << QStringList{"(0010,0010) PN [Doe^Jane]", "(0028,0010) US 480"}
        << QStringList{" UN "} << QStringList();
    // The absent LO matters: if lo were merely upper-cased, it would be a real VR and be kept, as
    // in the row for the wrong VR LO. The expected PN shows that the dictionary decided.
    QTest::newRow("lower-case VR uses the dictionary's")
        << document("<element tag=\"0010,0010\" vr=\"lo\">Doe^Jane</element>\n"
                    "<element tag=\"0028,0010\" vr=\"us\">480</element>")
        << true << QStringList{"(0010,0010) PN [Doe^Jane]", "(0028,0010) US 480"}
        << QStringList{" UN ", " LO "}
        << QStringList{"invalid 'vr' attribute ( lo ) for  PatientName , using unknown VR"};
    QTest::newRow("internal VR name uses the dictionary's")
        << document("<element tag=\"0028,0010\" vr=\"xs\">480</element>\n"
                    "<element tag=\"0010,0010\" vr=\"??\">Doe^Jane</element>")
        << true << QStringList{"(0010,0010) PN [Doe^Jane]", "(0028,0010) US 480"}
        << QStringList{" UN ", " xs "} << QStringList();
    // Base64 of OW is big-endian words.
    QTest::newRow("base64 content of OW")
        << document("<element tag=\"0028,1201\" vr=\"OW\" binary=\"base64\">AQIDBA==</element>")
        << true << QStringList{"(0028,1201) OW 0102\\0304"} << QStringList() << QStringList();
    QTest::newRow("base64 pixel data of OW")
        << document("<element tag=\"7FE0,0010\" vr=\"OW\" binary=\"base64\">AQIDBA==</element>")
        << true << QStringList{"(7fe0,0010) OW 0102\\0304"} << QStringList() << QStringList();
    // Dashes and colons are dropped while the fraction of a second stays. AS needs three digits
    // and a unit, so the bare number 56 becomes 056Y.
    QTest::newRow("DICOM forms of date, time and age")
        << document("<element tag=\"0010,0030\" vr=\"DA\">1970-03-09</element>\n"
                    "<element tag=\"0008,0030\" vr=\"TM\">08:15:30.250</element>\n"
                    "<element tag=\"0010,1010\" vr=\"AS\">56</element>")
        << true
        << QStringList{"(0010,0030) DA [19700309]", "(0008,0030) TM [081530.250]",
                       "(0010,1010) AS [056Y]"}
        << QStringList{"1970-03-09"} << QStringList();
    QTest::newRow("unknown age left empty")
        << document("<element tag=\"0010,1010\" vr=\"AS\">-1</element>") << true
        << QStringList{"(0010,1010) AS (no value available)"} << QStringList() << QStringList();
    // The sequence element itself survives, but its items do not: the dump shows length 0 despite
    // card being 1, and the inner value is nowhere in the file.
    QTest::newRow("non-pixel sequence written empty")
        << document("<sequence tag=\"0040,0555\" vr=\"SQ\" card=\"1\">"
                    "<item><element tag=\"0010,0020\" vr=\"LO\">inner</element></item>"
                    "</sequence>")
        << true << QStringList{"(0040,0555) SQ (Sequence with explicit length #=0)"}
        << QStringList{"inner"} << QStringList();
    // The element is written with the VR it names, LO, but without a value, because only a
    // sequence can hold child nodes.
    QTest::newRow("sequence with a non-sequence VR")
        << document("<sequence tag=\"0010,0020\" vr=\"LO\"><item/></sequence>") << true
        << QStringList{"(0010,0020) LO (no value available)"} << QStringList()
        << QStringList{"wrong VR for 'sequence' element, ignoring child nodes"};
    QTest::newRow("unexpected node skipped")
        << document("<thing tag=\"0010,0020\">x</thing>\n"
                    "<element tag=\"0010,0020\" vr=\"LO\">ID-9</element>")
        << true << QStringList{"(0010,0020) LO [ID-9]"} << QStringList()
        << QStringList{"unexpected node ' thing ', skipping"};
    // The count of 2 is the empty first item plus the one whose file cannot be opened; other-item
    // is skipped and adds nothing. An unreadable file therefore does not fail the conversion.
    QTest::newRow("missing pixel file keeps an empty item")
        << document("<sequence tag=\"7FE0,0010\" vr=\"OB\" card=\"2\">"
                    "<pixel-item len=\"0\"></pixel-item>"
                    "<pixel-item binary=\"file\">/nonexistent/video.mp4</pixel-item>"
                    "<other-item len=\"0\"/>"
                    "</sequence>",
                    kMpeg4)
        << true
        << QStringList{"(7fe0,0010) OB (PixelSequence #=2)", "(fffe,e000) pi (no value available)",
                       "(fffe,e0dd) na (SequenceDelimitationItem)"}
        << QStringList()
        << QStringList{"cannot open binary data file:  /nonexistent/video.mp4",
                       "unexpected node ' other-item ', 'pixel-item' expected, skipping"};
    // An empty name is reported with its own message rather than as a file that cannot be opened,
    // and the item is still inserted, hence the count of 1.
    QTest::newRow("empty pixel file name")
        << document("<sequence tag=\"7FE0,0010\" vr=\"OB\">"
                    "<pixel-item binary=\"file\"></pixel-item></sequence>",
                    kMpeg4)
        << true << QStringList{"(7fe0,0010) OB (PixelSequence #=1)"} << QStringList()
        << QStringList{"filename for element  (fffe,e000)  is missing, empty element inserted"};
}

// Log lines are checked before the outcome, so a row that expects failure can demand them too.
// After that a refused document must leave no file, while an accepted one is judged by what
// dcmdump reads back.
void TestXml2Dcm::convert()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, log);

    // Characters other than ASCII letters and digits become underscores, so "not XML" gives
    // not_XML.dcm. Row names must still differ after this, or two rows would share an output file.
    const QString out = dir_.filePath(QString::fromLatin1(QTest::currentDataTag())
                                          .replace(QRegularExpression("[^A-Za-z0-9]"), "_") +
                                      ".dcm");
    // Ensures that a file found afterwards was written by this run, which the check for a refused
    // document relies on.
    QFile::remove(out);
    int status = -1;
    QStringList lines;
    {
        // The capture lasts only for the conversion; its lines are copied out because they are
        // needed after the block has destroyed it.
        LogCapture capture;
        status = convertXmlToDicom(xml, QFile::encodeName(out));
        lines = capture.lines();
    }
    // A list lookup, so an expected entry must equal a whole log line, double spaces included;
    // part of a line is not enough.
    for (const QString &line : log)
        QVERIFY2(lines.contains(line),
                 qPrintable("missing log line: " + line + "\nlog:\n" + lines.join('\n')));
    if (!ok) {
        QVERIFY(status != 0);
        QVERIFY(!QFile::exists(out));
        // The announcement of the output must be missing too, so a refusal has to come before the
        // writing step, not after a file was written and removed.
        QVERIFY(!lines.contains("writing DICOM output file:  " + out));
        return;
    }
    QCOMPARE(status, 0);
    QVERIFY(lines.contains("writing DICOM output file:  " + out));
    const QString dump = dcmdump(out);
    // Searches the dump text for substrings, so an entry may leave out the length and name columns
    // that dcmdump adds after the value.
    for (const QString &p : present)
        QVERIFY2(dump.contains(p), qPrintable("missing: " + p + "\n" + dump));
    for (const QString &a : absent)
        QVERIFY2(!dump.contains(a), qPrintable("unexpected: " + a + "\n" + dump));
}

void TestXml2Dcm::emptyOutputName()
{
    LogCapture capture;
    // The document is valid even with an empty body, so only the missing output name can make the
    // conversion fail.
    QVERIFY(convertXmlToDicom(document(""), QByteArray()) != 0);
    QVERIFY(capture.contains("invalid output filename: <empty string>"));
}

// DICOM values have an even length, so a fragment read from a three-byte file must be padded. The
// file's path is put into the XML as the text of the second pixel item.
void TestXml2Dcm::oddFileGivesEvenItem()
{
    const QString out = dir_.filePath("odd.dcm");
    const QByteArray xml =
        document(QByteArray("<sequence tag=\"7FE0,0010\" vr=\"OB\" card=\"2\">"
                            "<pixel-item len=\"0\"></pixel-item>"
                            "<pixel-item binary=\"file\">") +
                     dir_.filePath("odd.bin").toUtf8() + "</pixel-item></sequence>",
                 kMpeg4);
    {
        LogCapture capture;
        QCOMPARE(convertXmlToDicom(xml, QFile::encodeName(out)), 0);
        // OB is a right VR for pixel data.
        for (const QString &line : capture.lines())
            QVERIFY2(!line.contains("has wrong VR"), qPrintable(line));
    }
    // dcmdump prints the value length after the hash sign, so the patterns below check length as
    // well as content: 4 for the padded item, 0 for the empty one.
    const QString dump = dcmdump(out);
    // "abc" plus one zero byte: four bytes.
    QVERIFY2(dump.contains(QRegularExpression("\\(fffe,e000\\) pi 61\\\\62\\\\63\\\\00 +# +4,")),
             qPrintable(dump));
    // The empty basic offset table comes first.
    QVERIFY2(
        dump.contains(QRegularExpression("\\(fffe,e000\\) pi \\(no value available\\) +# +0,")),
        qPrintable(dump));
}

void TestXml2Dcm::objectWithoutVrsReachesPacs_data()
{
    // How every element of the object names its VR.
    QTest::addColumn<QString>("form");
    // The form "missing" matches none of the comparisons in the test, which leaves the attribute
    // out altogether. The "upper" row names the proper VRs and must give the same result as the
    // other three.
    QTest::newRow("no vr attribute") << "missing";
    QTest::newRow("empty vr") << "empty";
    QTest::newRow("lower-case vr") << "lower";
    QTest::newRow("upper-case vr") << "upper";
}

// A complete Secondary Capture image whose elements leave their VR to the
// dictionary, with 16-bit pixels given as base64 OW: the object passes
// dciodvfy and arrives at storescp with its pixels.
void TestXml2Dcm::objectWithoutVrsReachesPacs()
{
    QFETCH(QString, form);
    // The vr column is used only by the lower and upper forms. The values describe a 2 by 2 image
    // of 16-bit samples, 8 bytes in all, with high bit 15; some elements are deliberately empty,
    // as they must be present but may lack a value.
    const struct
    {
        const char *tag;
        const char *vr;
        const char *value;
    } elements[] = {
        {"0008,0005", "CS", "ISO_IR 192"},
        {"0008,0016", "UI", "1.2.840.10008.5.1.4.1.1.7"},
        {"0008,0018", "UI", "1.2.826.0.1.3680043.10.1234.1.1"},
        {"0008,0020", "DA", "2024-03-01"},
        {"0008,0030", "TM", "08:00:00"},
        {"0008,0050", "SH", ""},
        {"0008,0060", "CS", "OT"},
        {"0008,0064", "CS", "WSD"},
        {"0008,0070", "LO", "Veltor"},
        {"0008,0090", "PN", ""},
        {"0010,0010", "PN", "Ångström^Zoë"},
        {"0010,0020", "LO", "P-14"},
        {"0010,0030", "DA", "1970-03-09"},
        {"0010,0040", "CS", "F"},
        {"0020,000D", "UI", "1.2.826.0.1.3680043.10.1234.2"},
        {"0020,000E", "UI", "1.2.826.0.1.3680043.10.1234.3"},
        {"0020,0010", "SH", "1"},
        {"0020,0011", "IS", "1"},
        {"0020,0013", "IS", "1"},
        {"0020,0020", "CS", ""},
        {"0020,0060", "CS", ""},
        {"0028,0002", "US", "1"},
        {"0028,0004", "CS", "MONOCHROME2"},
        {"0028,0010", "US", "2"},
        {"0028,0011", "US", "2"},
        {"0028,0100", "US", "16"},
        {"0028,0101", "US", "16"},
        {"0028,0102", "US", "15"},
        {"0028,0103", "US", "0"},
    };
    QByteArray body;
    for (const auto &e : elements) {
        QByteArray vr;
        // For a CS element the forms give vr="", vr="cs" and vr="CS"; with "missing" the string
        // stays empty and no attribute is written.
        if (form == "empty")
            vr = " vr=\"\"";
        else if (form == "lower")
            vr = QByteArray(" vr=\"") + QByteArray(e.vr).toLower() + "\"";
        else if (form == "upper")
            vr = QByteArray(" vr=\"") + e.vr + "\"";
        body += QByteArray("<element tag=\"") + e.tag + "\"" + vr + ">" + e.value + "</element>\n";
    }
    // Four pixels, big-endian words 0x0102 0x0304 0x0506 0x0708.
    const QByteArray pixels = QByteArray::fromHex("0102030405060708").toBase64();
    // Pixel data names its VR in each form, because the dictionary allows both OB and OW for this
    // tag and so cannot settle it alone.
    body += "<element tag=\"7FE0,0010\" vr=\"OW\" binary=\"base64\">" + pixels + "</element>";
    // The document's own SOP class and instance are replaced by the ones above.
    const QString out = dir_.filePath("sc-" + form + ".dcm");
    QCOMPARE(convertXmlToDicom(document(body), QFile::encodeName(out)), 0);

    // Run on the written file and again on the received one, so both must meet the same
    // conditions. Warnings from dciodvfy are collected but do not fail the test; errors do.
    const auto check = [](const QString &file) {
        const QString dump = dcmdump(file);
        QVERIFY2(!dump.contains(" UN "), qPrintable(dump));
        QVERIFY2(dump.contains("(0010,0010) PN [Ångström^Zoë]"), qPrintable(dump));
        QVERIFY2(dump.contains("(0028,0010) US 2"), qPrintable(dump));
        QVERIFY2(dump.contains("(0028,0100) US 16"), qPrintable(dump));
        QVERIFY2(dump.contains("(7fe0,0010) OW 0102\\0304\\0506\\0708"), qPrintable(dump));
        QStringList warnings;
        const QStringList errors = dciodvfyErrors(file, &warnings);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    };
    check(out);
    // A failed QVERIFY2 inside the lambda returns only from the lambda, so the test has to stop
    // itself here before sending a bad file.
    if (QTest::currentTestFailed())
        return;

    // The X's are replaced by a unique suffix, so each row receives into a new, empty directory
    // and the file count below covers that row alone.
    QTemporaryDir store(dir_.filePath("store-XXXXXX"));
    QVERIFY(store.isValid());
    PacsEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    // The same port goes to storescp and to the sender, and the title PACS must likewise match the
    // -aet option given below.
    endpoint.port = freePort();
    endpoint.aet = "PACS";
    endpoint.ourae = "ORVEX";
    Peer storescp;
    QVERIFY(storescp.start("storescp",
                           {"-aet", "PACS", "-od", store.path(), QString::number(endpoint.port)},
                           endpoint.port));
    const StoreResult stored = ZDicom::storeFiles(endpoint, {out}, DicomAttributes(), {});
    QVERIFY2(stored.ok, qPrintable(stored.error));
    // The receiver is stopped before its directory is listed, so it is no longer writing there
    // when the file is counted and read.
    storescp.stop();
    const QStringList received = QDir(store.path()).entryList(QDir::Files);
    QCOMPARE(received.size(), 1);
    // storescp chooses the file name, so it is taken from the listing. Repeating the checks shows
    // that the text, VRs and pixel words survived the transfer.
    check(store.filePath(received.first()));
}

// Supplies the program's main(). The moc file has to be included below because the Q_OBJECT class
// is defined in this source file rather than in a header.
ORVEX_TEST_GUILESS_MAIN(TestXml2Dcm)
#include "tst_xml2dcm.moc"
