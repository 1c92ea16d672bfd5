// The XML-to-DICOM engine against dcmdump: what is written, what is skipped,
// what is logged.

#include "dicom/xml2dcm.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QTemporaryDir>

using namespace DicomTest;

namespace {

const char *const kLittle = "1.2.840.10008.1.2.1";
const char *const kMpeg4 = "1.2.840.10008.1.2.4.102";

// A complete document around the data-set body.
QByteArray document(const QByteArray &body, const char *xfer = kLittle)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<file-format>\n"
                      "<meta-header xfer=\"1.2.840.10008.1.2.1\" name=\"Little Endian Explicit\">\n"
                      "<element tag=\"0002,0010\" vr=\"UI\" name=\"TransferSyntaxUID\">") +
           xfer + "</element>\n</meta-header>\n<data-set xfer=\"" + xfer + "\">\n" +
           "<element tag=\"0008,0016\" vr=\"UI\">1.2.840.10008.5.1.4.1.1.77.1.1.1</element>\n"
           "<element tag=\"0008,0018\" vr=\"UI\">1.2.3.4.5</element>\n" +
           body + "\n</data-set>\n</file-format>\n";
}

} // namespace

class TestXml2Dcm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void convert_data();
    void convert();
    void emptyOutputName();
    void oddFileGivesEvenItem();

private:
    QTemporaryDir dir_;
};

void TestXml2Dcm::initTestCase()
{
    QVERIFY(dir_.isValid());
    QFile odd(dir_.filePath("odd.bin"));
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.write("abc");
}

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
    QTest::newRow("first child not meta-header")
        << QByteArray("<file-format><data-set xfer=\"1.2.840.10008.1.2.1\">"
                      "<element tag=\"0010,0020\" vr=\"LO\">X</element></data-set>"
                      "</file-format>")
        << false << QStringList() << QStringList() << QStringList();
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
    QTest::newRow("wrong VR LO kept on PatientName")
        << document("<element tag=\"0010,0010\" vr=\"LO\">Doe^John</element>") << true
        << QStringList{"(0010,0010) LO [Doe^John]"} << QStringList()
        << QStringList{"tag  PatientName  has wrong VR ( LO ), correct is  PN"};
    QTest::newRow("hidden element written empty")
        << document("<element tag=\"0010,0020\" vr=\"LO\" hidden=\"true\">__PATIENT_ID__</element>")
        << true << QStringList{"(0010,0020) LO (no value available)"}
        << QStringList{"__PATIENT_ID__"} << QStringList{"hide element"};
    QTest::newRow("binary hidden written empty")
        << document("<element tag=\"0010,0020\" vr=\"LO\" binary=\"hidden\">secret</element>")
        << true << QStringList{"(0010,0020) LO (no value available)"} << QStringList{"secret"}
        << QStringList{"content of node  (0010,0020)  is 'hidden', empty element inserted"};
    QTest::newRow("base64 content")
        << document("<element tag=\"0009,0010\" vr=\"LO\">ACME</element>\n"
                    "<element tag=\"0019,0010\" vr=\"OB\" binary=\"base64\">AQIDBA==</element>")
        << true << QStringList{"(0019,0010) OB 01\\02\\03\\04"} << QStringList() << QStringList();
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
    QTest::newRow("non-pixel sequence written empty")
        << document("<sequence tag=\"0040,0555\" vr=\"SQ\" card=\"1\">"
                    "<item><element tag=\"0010,0020\" vr=\"LO\">inner</element></item>"
                    "</sequence>")
        << true << QStringList{"(0040,0555) SQ (Sequence with explicit length #=0)"}
        << QStringList{"inner"} << QStringList();
    QTest::newRow("sequence with a non-sequence VR")
        << document("<sequence tag=\"0010,0020\" vr=\"LO\"><item/></sequence>") << true
        << QStringList{"(0010,0020) LO (no value available)"} << QStringList()
        << QStringList{"wrong VR for 'sequence' element, ignoring child nodes"};
    QTest::newRow("unexpected node skipped")
        << document("<thing tag=\"0010,0020\">x</thing>\n"
                    "<element tag=\"0010,0020\" vr=\"LO\">ID-9</element>")
        << true << QStringList{"(0010,0020) LO [ID-9]"} << QStringList()
        << QStringList{"unexpected node ' thing ', skipping"};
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
    QTest::newRow("empty pixel file name")
        << document("<sequence tag=\"7FE0,0010\" vr=\"OB\">"
                    "<pixel-item binary=\"file\"></pixel-item></sequence>",
                    kMpeg4)
        << true << QStringList{"(7fe0,0010) OB (PixelSequence #=1)"} << QStringList()
        << QStringList{"filename for element  (fffe,e000)  is missing, empty element inserted"};
}

void TestXml2Dcm::convert()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, log);

    const QString out = dir_.filePath(QString::fromLatin1(QTest::currentDataTag())
                                          .replace(QRegularExpression("[^A-Za-z0-9]"), "_") +
                                      ".dcm");
    QFile::remove(out);
    int status = -1;
    QStringList lines;
    {
        LogCapture capture;
        status = convertXmlToDicom(xml, QFile::encodeName(out));
        lines = capture.lines();
    }
    for (const QString &line : log)
        QVERIFY2(lines.contains(line),
                 qPrintable("missing log line: " + line + "\nlog:\n" + lines.join('\n')));
    if (!ok) {
        QVERIFY(status != 0);
        QVERIFY(!QFile::exists(out));
        QVERIFY(!lines.contains("writing DICOM output file:  " + out));
        return;
    }
    QCOMPARE(status, 0);
    QVERIFY(lines.contains("writing DICOM output file:  " + out));
    const QString dump = dcmdump(out);
    for (const QString &p : present)
        QVERIFY2(dump.contains(p), qPrintable("missing: " + p + "\n" + dump));
    for (const QString &a : absent)
        QVERIFY2(!dump.contains(a), qPrintable("unexpected: " + a + "\n" + dump));
}

void TestXml2Dcm::emptyOutputName()
{
    LogCapture capture;
    QVERIFY(convertXmlToDicom(document(""), QByteArray()) != 0);
    QVERIFY(capture.contains("invalid output filename: <empty string>"));
}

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
    const QString dump = dcmdump(out);
    // "abc" plus one zero byte: four bytes.
    QVERIFY2(dump.contains(QRegularExpression("\\(fffe,e000\\) pi 61\\\\62\\\\63\\\\00 +# +4,")),
             qPrintable(dump));
    // The empty basic offset table comes first.
    QVERIFY2(
        dump.contains(QRegularExpression("\\(fffe,e000\\) pi \\(no value available\\) +# +0,")),
        qPrintable(dump));
}

ORVEX_TEST_GUILESS_MAIN(TestXml2Dcm)
#include "tst_xml2dcm.moc"
