// Photos and videos become DICOM objects that dcmdump reads as expected and
// dciodvfy finds no error in; temporary files do not outlive a conversion.

#include "dicom/dicomstudy.h"
#include "dicom/dicomvalue.h"
#include "dicom/videoheader.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace DicomTest;

// Drives the converter and the UID helpers with generated media, then reads the resulting objects
// back through outside tools and compares tag by tag. The data functions supply rows and the
// function of the same name without "_data" runs once per row, building a source in media_,
// converting it and checking the target. media_ holds sources and targets, while temp_ becomes the
// process's temporary folder, so whatever is found there was left by a conversion. This depends on
// initTestCase() redirecting TMPDIR before the first conversion. Other tests call DicomValue,
// DicomStudy and VideoHeader directly, without producing an object.
Q_DECLARE_METATYPE(VideoHeader::Refusal)

namespace {
// SOP Class UIDs of the DICOM standard: VL Photographic Image Storage here, Video Endoscopic Image
// Storage below. They are compared with (0008,0016), which tells a receiver what kind of object it
// gets.
const QString kVLPhoto = QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4");
const QString kVideoEndoscopic = QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.1.1");
} // namespace

// QtTest runs the private slots in the order of their declaration, not of their definition. The
// tests share one instance, and with it both folders, so files written by one test are still there
// for the next; use a new file name where a test expects its target to be absent.
class TestDicomConvert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void values_data();
    void values();
    void image_data();
    void image();
    void imageFailures_data();
    void imageFailures();
    void video();
    void videoPathWithMarkupAndAccents();
    void videoFailures_data();
    void videoFailures();
    void videoTransferSyntax_data();
    void videoTransferSyntax();
    void personName_data();
    void personName();
    void derivedUids();
    void recordNumbers();
    void videoKeepsItsIdentity();
    void damagedImages_data();
    void damagedImages();
    void damagedVideos_data();
    void damagedVideos();
    void pdf_data();
    void pdf();
    void pdfFailures();

private:
    // Names of everything now in temp_; an empty list means the conversions so far cleaned up
    // after themselves.
    QStringList tempEntries() const;

    // Both folders are created with the test object, before TMPDIR is changed, so neither lies
    // inside the other. Their destructors delete them with all their content.
    QTemporaryDir media_;
    QTemporaryDir temp_;
};

void TestDicomConvert::initTestCase()
{
    // QTemporaryDir reports a failed creation only through isValid(). A failure in initTestCase()
    // makes QtTest skip the remaining tests, so they can rely on both folders.
    QVERIFY(media_.isValid());
    QVERIFY(temp_.isValid());
    // For a look at the produced objects after the run.
    if (qEnvironmentVariableIsSet("ORVEX_KEEP_TEST_FILES")) {
        // Only media_ is kept. temp_ is expected to be empty at the end of a run and holds nothing
        // worth a look.
        media_.setAutoRemove(false);
        qInfo().noquote() << "test files kept in" << media_.path();
    }
    // Conversions write their temporary files below TMPDIR: a folder of our own.
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    // Proves that the redirection works, since otherwise the checks for leftovers would look at a
    // folder nobody writes to and pass for no reason. QDir::tempPath() returns a canonical path,
    // so the expected side has to be resolved too, or a symbolic link in the path would make the
    // two differ.
    QCOMPARE(QDir::tempPath(), QDir(temp_.path()).canonicalPath());
}

void TestDicomConvert::pdf_data()
{
    // The parity of the length matters because DICOM values have an even number of bytes: a
    // document of odd length needs a pad byte, one of even length does not.
    QTest::addColumn<bool>("odd");
    QTest::newRow("odd length") << true;
    QTest::newRow("even length") << false;
}

// A report becomes a valid Encapsulated PDF object that gives back the very
// same document.
void TestDicomConvert::pdf()
{
    QFETCH(bool, odd);
    const QString source = media_.filePath(QStringLiteral("report.pdf"));
    // Both rows use the same file names, so the second run replaces the report and the object of
    // the first.
    QVERIFY(makePdf(source, odd));
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    // Checks the fixture itself: if makePdf() ignored the flag, both rows would test the same
    // parity and the padding case would go unnoticed.
    QCOMPARE(document.size() % 2 != 0, odd);

    DicomAttributes attributes;
    attributes.insert(DicomTag(0x0010, 0x0020), QStringLiteral("P-7"));
    attributes.insert(DicomTag(0x0010, 0x0010), QStringLiteral("Müller^Zoë"));
    attributes.insert(DicomTag(0x0010, 0x0040), QStringLiteral("F"));
    // Given with hyphens and expected back as 19700309 below, so the conversion has to bring
    // attribute values into DICOM form rather than copy them.
    attributes.insert(DicomTag(0x0010, 0x0030), QStringLiteral("1970-03-09"));
    attributes.insert(DicomTag(0x0042, 0x0010), QStringLiteral("Gastroscopy Report"));
    const QString target = media_.filePath(QStringLiteral("report.dcm"));
    const ConvertResult converted = ZDicom::convertPdf(source, target, attributes);
    QVERIFY2(converted.ok, qPrintable(converted.error));

    QStringList warnings;
    const QStringList errors = dciodvfyErrors(target, &warnings);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // The SOP Class UID of Encapsulated PDF Storage.
    QCOMPARE(dumpValue(target, "0008,0016"), QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1"));
    QCOMPARE(dumpValue(target, "0042,0012"), QStringLiteral("application/pdf"));
    QCOMPARE(dumpValue(target, "0042,0010"), QStringLiteral("Gastroscopy Report"));
    QCOMPARE(dumpValue(target, "0010,0020"), QStringLiteral("P-7"));
    QCOMPARE(dumpValue(target, "0010,0010"), QStringLiteral("Müller^Zoë"));
    QCOMPARE(dumpValue(target, "0010,0030"), QStringLiteral("19700309"));
    // No UIDs were passed in the attributes, so the conversion has to supply the study and
    // instance identifiers itself.
    QVERIFY(!dumpValue(target, "0020,000d").isEmpty());
    QVERIFY(!dumpValue(target, "0008,0018").isEmpty());
    // Compared byte for byte against what was read before the conversion, so in the odd row a pad
    // byte in the result would already fail.
    QCOMPARE(extractPdf(target), document);
    QVERIFY(tempEntries().isEmpty());
}

void TestDicomConvert::pdfFailures()
{
    const QString target = media_.filePath(QStringLiteral("nopdf.dcm"));
    // The two failing sources share one target name, and the single check at the end covers both:
    // neither attempt may leave a file, not even an unfinished one.
    QVERIFY(!ZDicom::convertPdf(media_.filePath(QStringLiteral("missing.pdf")), target, {}).ok);
    const QString text = media_.filePath(QStringLiteral("text.pdf"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a document");
    // Closing flushes the buffered text to disk; without it the conversion might see an empty file
    // instead of one with the wrong content.
    file.close();
    QVERIFY(!ZDicom::convertPdf(text, target, {}).ok);
    QVERIFY(!QFileInfo::exists(target));
}

void TestDicomConvert::init()
{
    // QtTest calls this before each test function and before each row of a data-driven one. It
    // also catches leftovers of tests that do not look at the folder themselves, such as
    // videoFailures(), but the failure is then reported under the test that follows.
    QVERIFY(tempEntries().isEmpty());
}

QStringList TestDicomConvert::tempEntries() const
{
    // Hidden is needed because entryList() otherwise leaves out names that start with a dot, and a
    // temporary file may have one.
    return QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void TestDicomConvert::values_data()
{
    // The rows hold a value representation, the text as the program has it and the text expected
    // in the object. An empty result means that the input could not be understood; it is not
    // passed on as it stands.
    QTest::addColumn<QString>("vr");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("date with hyphens") << "DA"
                                       << "2024-02-29"
                                       << "20240229";
    QTest::newRow("date already DICOM") << "DA"
                                        << "20240229"
                                        << "20240229";
    // 2024 is a leap year and 2023 is not, so the same day and month is valid in the first row and
    // has to be rejected here. Checking the pattern of digits alone would not be enough.
    QTest::newRow("impossible date") << "DA"
                                     << "2023-02-29"
                                     << "";
    QTest::newRow("date text") << "DA"
                               << "yesterday"
                               << "";
    // Only the colons go; the fraction keeps its leading zero, as .045 and .45 are different
    // times.
    QTest::newRow("time with milliseconds") << "TM"
                                            << "07:05:09.045"
                                            << "070509.045";
    QTest::newRow("time without fraction") << "TM"
                                           << "23:59:59"
                                           << "235959";
    QTest::newRow("time already DICOM") << "TM"
                                        << "070509.045"
                                        << "070509.045";
    QTest::newRow("time out of range") << "TM"
                                       << "25:00:00"
                                       << "";
    // An age string in DICOM has three digits and a unit, so 42 is padded to 042 and gets Y for
    // years.
    QTest::newRow("age") << "AS"
                         << "42"
                         << "042Y";
    QTest::newRow("age zero") << "AS"
                              << "0"
                              << "000Y";
    // Zero is a real age and gives 000Y, while a negative number stands for no age and gives an
    // empty value.
    QTest::newRow("unknown age") << "AS"
                                 << "-1"
                                 << "";
    // An age with its unit passes unchanged: seven months must not turn into years.
    QTest::newRow("age already DICOM") << "AS"
                                       << "007M"
                                       << "007M";
    QTest::newRow("age text") << "AS"
                              << "old"
                              << "";
    // The value representation decides, not the look of the text: the same characters become
    // 20240229 as DA but are left alone as LO.
    QTest::newRow("other VR unchanged") << "LO"
                                        << "2024-02-29"
                                        << "2024-02-29";
}

void TestDicomConvert::values()
{
    QFETCH(QString, vr);
    QFETCH(QString, in);
    QFETCH(QString, out);
    // QString treats a null and an empty string as equal, so either may be returned for rejected
    // input.
    QCOMPARE(DicomValue::toDicom(vr, in), out);
}

void TestDicomConvert::image_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("jpg") << "photo1.jpg";
    QTest::newRow("jpeg") << "photo2.jpeg";
    // The format has to be recognised whatever the case of the suffix.
    QTest::newRow("JPG upper case") << "photo3.JPG";
    QTest::newRow("bmp") << "photo4.bmp";
    QTest::newRow("png") << "photo5.png";
}

void TestDicomConvert::image()
{
    QFETCH(QString, name);
    const QString source = media_.filePath(name);
    QVERIFY(makeImage(source));
    // The suffix is appended, not replaced, so each row has its own target.
    const QString target = media_.filePath(name + ".dcm");
    const ConvertResult converted = ZDicom::convertImage(source, target);
    QVERIFY2(converted.ok, qPrintable(converted.error));
    QCOMPARE(dumpValue(target, "0008,0016"), kVLPhoto);
    // Decompressed or never compressed: Explicit VR Little Endian.
    QCOMPARE(dumpValue(target, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.1"));
    // Rows are the height and columns the width, so the 320 by 240 test picture gives 240 here and
    // 320 below. Mixing up the two would show, as the picture is not square.
    QCOMPARE(dumpValue(target, "0028,0010"), QStringLiteral("240"));
    QCOMPARE(dumpValue(target, "0028,0011"), QStringLiteral("320"));
    QVERIFY(!dumpValue(target, "0020,000d").isEmpty());
    QVERIFY(!dumpValue(target, "0008,0018").isEmpty());
    QStringList warnings;
    const QStringList errors = dciodvfyErrors(target, &warnings);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // Warnings are printed but do not fail the test; only errors do.
    for (const QString &w : warnings)
        qInfo().noquote() << "dciodvfy" << name << w;
    // No intermediate (_tmp.dcm, .bmp) is left behind.
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}

void TestDicomConvert::imageFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    QTest::newRow("gif") << "picture.gif" << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)
                         << "onle support image of jpg/bmp/png format";
    QTest::newRow("invalid png") << "broken.png" << QByteArray("not a picture at all")
                                 << "Image invalid";
    // An empty name tells the test not to write a file, so the source stays a path that does not
    // exist.
    QTest::newRow("missing file") << "" << QByteArray() << "dcm file does not exist";
}

void TestDicomConvert::imageFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QString source = media_.filePath("does-not-exist.jpg");
    if (!name.isEmpty()) {
        source = media_.filePath(name);
        // The file is closed, and so flushed, when the QFile goes out of scope at the end of this
        // block, before the conversion reads it.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString target = media_.filePath("failed.dcm");
    const ConvertResult converted = ZDicom::convertImage(source, target);
    QVERIFY(!converted.ok);
    // The texts are compared letter for letter, so a changed wording in the converter has to be
    // changed in the rows as well.
    QCOMPARE(converted.error, error);
    // All rows use the same target, so a file left by one of them would make the later ones fail
    // too.
    QVERIFY(!QFile::exists(target));
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}

void TestDicomConvert::video()
{
    const QString source = media_.filePath("clip.mp4");
    // Three seconds at 640 by 360. The values expected further down follow from this: 3 s at 30
    // frames a second are 90 frames.
    QVERIFY(makeVideo(source, 3.0, "640x360"));
    const QString target = media_.filePath("clip.dcm");
    DicomAttributes attributes;
    // The accents and the characters < > & in the address must come through unchanged, both on the
    // way into the object and back through the dump.
    attributes.insert(DicomTag(0x0010, 0x0010), QStringLiteral("Zoë Ångström"));
    attributes.insert(DicomTag(0x0010, 0x0020), QStringLiteral("P-0042"));
    attributes.insert(DicomTag(0x0010, 0x0030), QStringLiteral("1970-03-09"));
    attributes.insert(DicomTag(0x0010, 0x0040), QStringLiteral("F"));
    attributes.insert(DicomTag(0x0010, 0x1010), QStringLiteral("56"));
    attributes.insert(DicomTag(0x0010, 0x1040), QStringLiteral("Rue <5> & Söhne"));
    QVERIFY(ZDicom::convertVideo(source, target, attributes).ok);

    QCOMPARE(dumpValue(target, "0008,0016"), kVideoEndoscopic);
    QCOMPARE(dumpValue(target, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.102"));
    // ISO_IR 192 declares UTF-8. Without it a reader would not decode the accented name correctly.
    QCOMPARE(dumpValue(target, "0008,0005"), QStringLiteral("ISO_IR 192"));
    QCOMPARE(dumpValue(target, "0008,0060"), QStringLiteral("ES"));
    QCOMPARE(dumpValue(target, "0008,0100"), QStringLiteral("123037004"));
    QCOMPARE(dumpValue(target, "0010,0010"), QStringLiteral("Zoë Ångström"));
    QCOMPARE(dumpValue(target, "0010,0020"), QStringLiteral("P-0042"));
    QCOMPARE(dumpValue(target, "0010,0030"), QStringLiteral("19700309"));
    QCOMPARE(dumpValue(target, "0010,1010"), QStringLiteral("056Y"));
    QCOMPARE(dumpValue(target, "0010,1040"), QStringLiteral("Rue <5> & Söhne"));
    QCOMPARE(dumpValue(target, "0028,0010"), QStringLiteral("360"));
    QCOMPARE(dumpValue(target, "0028,0011"), QStringLiteral("640"));
    QCOMPARE(dumpValue(target, "0028,0008"), QStringLiteral("90"));
    QCOMPARE(dumpValue(target, "0018,0040"), QStringLiteral("30"));
    // The frame time in milliseconds: 1000 / 30 = 33.33333333. It has to agree with the rate of 30
    // above.
    QCOMPARE(dumpValue(target, "0018,1063"), QStringLiteral("33.33333333"));
    // H.264 is lossy, and the object says so.
    QCOMPARE(dumpValue(target, "0028,2110"), QStringLiteral("01"));
    QCOMPARE(dumpValue(target, "0028,2114"), QStringLiteral("ISO_14496_10"));
    const QString sopInstance = dumpValue(target, "0008,0018");
    QVERIFY(!sopInstance.isEmpty());
    // The meta header repeats the SOP Instance UID of the data set, and the two must be equal.
    QCOMPARE(dumpValue(target, "0002,0003"), sopInstance);
    QVERIFY(!dumpValue(target, "0020,000d").isEmpty());
    QVERIFY(!dumpValue(target, "0020,000e").isEmpty());

    // The whole MP4 is the second pixel item, padded to even length.
    const qint64 size = QFileInfo(source).size();
    const QString dump = dcmdump(target);
    QVERIFY2(dump.contains(QRegularExpression(
                 QStringLiteral("\\(fffe,e000\\) pi [^\\n]*# +%1,").arg(size + (size & 1)))),
             qPrintable(dump));

    QStringList warnings;
    const QStringList errors = dciodvfyErrors(target, &warnings);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    for (const QString &w : warnings)
        qInfo().noquote() << "dciodvfy video" << w;

    // A second conversion is a new object.
    const QString second = media_.filePath("clip2.dcm");
    QVERIFY(ZDicom::convertVideo(source, second, attributes).ok);
    // The attributes name no instance UID, so each conversion makes up its own.
    // videoKeepsItsIdentity() covers the opposite case, where the caller supplies one.
    QVERIFY(dumpValue(second, "0008,0018") != sopInstance);
    QVERIFY(tempEntries().isEmpty());
}

void TestDicomConvert::videoPathWithMarkupAndAccents()
{
    // Patient folders are named after the patient: the path may hold any letter.
    const QString folder = media_.filePath(QStringLiteral("P-7_Zoë & <Co>"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/P-7_240101120000.mp4");
    QVERIFY(makeVideo(source, 1.0, "320x240"));
    const QString target = media_.filePath("accents.dcm");
    // Also shows that a video converts without any patient attributes.
    QVERIFY(ZDicom::convertVideo(source, target, DicomAttributes()).ok);
    // A conversion that reported success but failed to open the odd path would lack an item of
    // this length; the size is rounded up to even as in video().
    const qint64 size = QFileInfo(source).size();
    QVERIFY2(dcmdump(target).contains(QRegularExpression(
                 QStringLiteral("\\(fffe,e000\\) pi [^\\n]*# +%1,").arg(size + (size & 1)))),
             "the video file was not read into the pixel data");
}

void TestDicomConvert::videoFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // Either would be an object without its video or its geometry.
    QTest::newRow("missing") << ""
                             << "dcm file does not exist";
    QTest::newRow("not a video") << "junk.mp4"
                                 << "Video invalid";
}

void TestDicomConvert::videoFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QString source = media_.filePath("missing.mp4");
    // As in imageFailures(), an empty name means that no file is written. The two cases are told
    // apart by their error text.
    if (!name.isEmpty()) {
        source = media_.filePath(name);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString target = media_.filePath("failed-video.dcm");
    const ConvertResult converted = ZDicom::convertVideo(source, target, DicomAttributes());
    QVERIFY(!converted.ok);
    QCOMPARE(converted.error, error);
    QVERIFY(!QFile::exists(target));
}

void TestDicomConvert::videoTransferSyntax_data()
{
    using Refusal = VideoHeader::Refusal;
    const QString level41 = QStringLiteral("1.2.840.10008.1.2.4.102");
    const QString level42 = QStringLiteral("1.2.840.10008.1.2.4.104");
    // The rows are streamed into int columns, and QtTest requires the type of each value to match
    // its column.
    const int high = FF_PROFILE_H264_HIGH;
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("uid");
    // A column of this type is possible only because the enumeration is declared as a metatype at
    // the top.
    QTest::addColumn<Refusal>("refusal");

    // Up to level 4.1: the Level 4.1 syntax, whatever High-compatible profile.
    QTest::newRow("640x360 High@3.0")
        << "h264" << high << 30 << 640 << 360 << 30.0 << level41 << Refusal::None;
    QTest::newRow("1080p30 High@4.1")
        << "h264" << high << 41 << 1920 << 1080 << 30.0 << level41 << Refusal::None;
    QTest::newRow("1080p30 Main@4.0") << "h264" << int(FF_PROFILE_H264_MAIN) << 40 << 1920 << 1080
                                      << 30.0 << level41 << Refusal::None;
    // Constrained Baseline is accepted while plain Baseline is refused further down: the
    // constrained form leaves out the Baseline tools that a High Profile decoder does not support.
    QTest::newRow("Constrained Baseline@3.1")
        << "h264" << int(FF_PROFILE_H264_CONSTRAINED_BASELINE) << 31 << 1280 << 720 << 30.0
        << level41 << Refusal::None;
    // Level 4.2: the Level 4.2 syntax, up to 60 frames a second; a rate
    // that strays a little (pictures stamped at their arrival) counts whole.
    QTest::newRow("1080p60 High@4.2")
        << "h264" << high << 42 << 1920 << 1080 << 60.0 << level42 << Refusal::None;
    QTest::newRow("1080p50 High@4.2")
        << "h264" << high << 42 << 1920 << 1080 << 50.0 << level42 << Refusal::None;
    QTest::newRow("1080p59.94 High@4.2")
        << "h264" << high << 42 << 1920 << 1080 << 59.94 << level42 << Refusal::None;
    // 60.4 rounds to 60 and is accepted, whereas 61 is refused in the rows below.
    QTest::newRow("1080p60.4 High@4.2")
        << "h264" << high << 42 << 1920 << 1080 << 60.4 << level42 << Refusal::None;
    // A signalled level decides even when the stream would fit a lower one: 3600 macroblocks times
    // 30 is 108000 a second, well within level 4.1, yet the result is the Level 4.2 syntax.
    QTest::newRow("720p30 High@4.2")
        << "h264" << high << 42 << 1280 << 720 << 30.0 << level42 << Refusal::None;
    // No level signalled: judged by macroblocks a second (8160 at 1080p).
    QTest::newRow("1080p30 level unknown")
        << "h264" << high << 0 << 1920 << 1080 << 30.0 << level41 << Refusal::None;
    // Level 4.1 allows 245760 macroblocks a second. 1080p has 120 x 68 = 8160 of them, so 30
    // frames make 244800 and fit, while 31 make 252960 and need level 4.2.
    QTest::newRow("1080p31 level unknown")
        << "h264" << high << 0 << 1920 << 1080 << 31.0 << level42 << Refusal::None;
    QTest::newRow("1080p60 level unknown")
        << "h264" << high << 0 << 1920 << 1080 << 60.0 << level42 << Refusal::None;
    // 720p has 80 x 45 = 3600 macroblocks, so 60 frames make 216000 a second and stay within level
    // 4.1.
    QTest::newRow("720p60 level unknown")
        << "h264" << high << 0 << 1280 << 720 << 60.0 << level41 << Refusal::None;
    // 3600 x 61 = 219600 would still fit level 4.1, so it is the limit of 60 frames a second that
    // refuses this one, not the macroblock count.
    QTest::newRow("720p61 level unknown")
        << "h264" << high << 0 << 1280 << 720 << 61.0 << QString() << Refusal::Rate;
    // Larger pictures: no H.264 syntax, whatever the level says.
    QTest::newRow("2160p30 High@5.1")
        << "h264" << high << 51 << 3840 << 2160 << 30.0 << QString() << Refusal::Size;
    // Level 4.1 alone would select a syntax, so this row shows that the real dimensions are
    // checked as well. With level 5.1, in the row before, the size is the reason given although
    // the level is too high too: size is judged before rate.
    QTest::newRow("2160p30 High@4.1 (mislabelled)")
        << "h264" << high << 41 << 3840 << 2160 << 30.0 << QString() << Refusal::Size;
    QTest::newRow("2160p30 level unknown")
        << "h264" << high << 0 << 3840 << 2160 << 30.0 << QString() << Refusal::Size;
    // One column too many. With the next row, which has eight lines too many, this fixes the
    // limits at exactly 1920 and 1080.
    QTest::newRow("1921x1080") << "h264" << high << 42 << 1921 << 1080 << 30.0 << QString()
                               << Refusal::Size;
    QTest::newRow("1920x1088") << "h264" << high << 42 << 1920 << 1088 << 30.0 << QString()
                               << Refusal::Size;
    // Width and height have separate limits: an upright picture has as many pixels as 1080p, but
    // its height of 1920 exceeds 1080.
    QTest::newRow("1080x1920 upright")
        << "h264" << high << 42 << 1080 << 1920 << 30.0 << QString() << Refusal::Size;
    // Above level 4.2 or 60 frames a second.
    QTest::newRow("1080p30 High@5.0")
        << "h264" << high << 50 << 1920 << 1080 << 30.0 << QString() << Refusal::Rate;
    QTest::newRow("1080p120 High@5.1")
        << "h264" << high << 51 << 1920 << 1080 << 120.0 << QString() << Refusal::Rate;
    QTest::newRow("720p61 High@4.2")
        << "h264" << high << 42 << 1280 << 720 << 61.0 << QString() << Refusal::Rate;
    // Profiles a High Profile decoder does not take.
    const struct
    {
        const char *name;
        int profile;
    } refused[] = {
        {"High 10", FF_PROFILE_H264_HIGH_10},
        {"High 10 Intra", FF_PROFILE_H264_HIGH_10_INTRA},
        {"High 4:2:2", FF_PROFILE_H264_HIGH_422},
        {"High 4:4:4 Predictive", FF_PROFILE_H264_HIGH_444_PREDICTIVE},
        {"CAVLC 4:4:4", FF_PROFILE_H264_CAVLC_444},
        {"Extended", FF_PROFILE_H264_EXTENDED},
        {"Baseline", FF_PROFILE_H264_BASELINE},
        {"unknown profile", FF_PROFILE_UNKNOWN},
    };
    // Level, size and rate are acceptable in these rows, so the profile is the only possible
    // reason for a refusal.
    for (const auto &row : refused)
        QTest::newRow(row.name) << "h264" << row.profile << 40 << 1920 << 1080 << 30.0 << QString()
                                << Refusal::Profile;
    // The profile is judged before the size.
    QTest::newRow("2160p30 High 10@5.1") << "h264" << int(FF_PROFILE_H264_HIGH_10) << 51 << 3840
                                         << 2160 << 30.0 << QString() << Refusal::Profile;
    // Other codecs.
    QTest::newRow("HEVC") << "hevc" << int(FF_PROFILE_HEVC_MAIN) << 93 << 1920 << 1080 << 30.0
                          << QString() << Refusal::Codec;
    QTest::newRow("MPEG-2") << "mpeg2video" << int(FF_PROFILE_MPEG2_MAIN) << 8 << 720 << 576 << 25.0
                            << QString() << Refusal::Codec;
    // H.264 with an unknown profile is refused for its profile, but here the reason is the codec,
    // so the codec is judged first.
    QTest::newRow("MJPEG") << "mjpeg" << int(FF_PROFILE_UNKNOWN) << 0 << 640 << 480 << 30.0
                           << QString() << Refusal::Codec;
}

// The transfer syntax a video is labelled with follows its stream; one that
// neither H.264 syntax allows gets none, and the reason.
void TestDicomConvert::videoTransferSyntax()
{
    QFETCH(QString, codec);
    QFETCH(int, profile);
    QFETCH(int, level);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, fps);
    QFETCH(QString, uid);
    QFETCH(VideoHeader::Refusal, refusal);
    // The header is filled by hand instead of being read from a file, so streams can be tested
    // that would be slow or hard to encode.
    VideoHeader header;
    header.codec = codec;
    header.profile = profile;
    header.level = level;
    header.columns = width;
    header.rows = height;
    header.frameRate = fps;
    header.frames = 30;
    const VideoHeader::Syntax syntax = header.transferSyntax();
    QCOMPARE(syntax.uid, uid);
    // Compared as integers so that a failure prints both values.
    QCOMPARE(int(syntax.refusal), int(refusal));
}

void TestDicomConvert::personName_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("name");
    QTest::newRow("both") << "Müller"
                          << "Jürgen"
                          << "Müller^Jürgen";
    QTest::newRow("Chinese") << "王"
                             << "小明"
                             << "王^小明";
    // The separator is left out when nothing follows it, but kept when only the first name is
    // known: without the leading ^ in the next row, Jürgen would be read as a family name.
    QTest::newRow("no first name") << "Müller"
                                   << ""
                                   << "Müller";
    QTest::newRow("no last name") << ""
                                  << "Jürgen"
                                  << "^Jürgen";
    QTest::newRow("separators in a name") << "Doe^Smith"
                                          << "Jane=Mary\\Ann"
                                          << "Doe Smith^Jane Mary Ann";
    // Blanks at the ends are dropped, and a run of blanks inside the name shrinks to one.
    QTest::newRow("blanks trimmed") << "  van  Dijk "
                                    << " Anna "
                                    << "van Dijk^Anna";
}

void TestDicomConvert::personName()
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QString, name);
    QCOMPARE(DicomStudy::personName(last, first), name);
}

void TestDicomConvert::derivedUids()
{
    const QString uuid = QStringLiteral("6f1c8a56-58f4-4c55-9a4e-3c1d0e0b7a14");
    const QDate day(2024, 3, 1);
    // Each entry differs from another in a single input: the day, the patient, photo or video, the
    // file name. The order matters, because first() and at(5) below pick out the study and the
    // first instance.
    const QStringList uids{
        DicomStudy::studyUid(uuid, day),
        DicomStudy::studyUid(uuid, day.addDays(1)),
        DicomStudy::studyUid(QStringLiteral("0d7f3b1e-2a4c-4f6e-8b9d-5e3c2a1f0b15"), day),
        DicomStudy::seriesUid(uuid, day, false),
        DicomStudy::seriesUid(uuid, day, true),
        DicomStudy::instanceUid(uuid, day, QStringLiteral("P-1_240301080000.jpg")),
        DicomStudy::instanceUid(uuid, day, QStringLiteral("P-1_240301080001.jpg")),
    };
    // Valid UIDs: digits in components without leading zeros, at most 64
    // characters; all different.
    const QRegularExpression valid(QStringLiteral("^2\\.25\\.(0|[1-9][0-9]*)$"));
    for (const QString &uid : uids) {
        QVERIFY2(valid.match(uid).hasMatch(), qPrintable(uid));
        // A 128-bit number has at most 39 decimal digits, so with the prefix "2.25." a UID reaches
        // at most 44 characters.
        QVERIFY2(uid.size() <= 64, qPrintable(uid));
    }
    // A set drops duplicates, so equal sizes mean that no two inputs share an identifier.
    QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), uids.size());
    // The same input gives the same identifier.
    QCOMPARE(DicomStudy::studyUid(uuid, day), uids.first());
    QCOMPARE(DicomStudy::instanceUid(uuid, day, QStringLiteral("P-1_240301080000.jpg")),
             uids.at(5));
    // The decimal value is the UUID's: 2.25 of the nil UUID's neighbour.
    const QUuid v5 = QUuid::createUuidV5(
        QUuid(QStringLiteral("a80b9f43-cad3-47e6-812f-f8be971a53b8")), QStringLiteral("x"));
    // Id128 gives 32 hexadecimal digits without braces or hyphens, so the first 16 are the upper
    // 64 bits and the rest the lower.
    const QString hex = v5.toString(QUuid::Id128);
    // Checked against a second, independent conversion (through two halves).
    const quint64 high = hex.left(16).toULongLong(nullptr, 16);
    const quint64 low = hex.mid(16).toULongLong(nullptr, 16);
    // high * 2^64 + low in decimal, by schoolbook arithmetic on digit strings.
    auto addStrings = [](const QString &a, const QString &b) {
        QString out;
        int carry = 0;
        for (int i = a.size() - 1, j = b.size() - 1; i >= 0 || j >= 0 || carry; --i, --j) {
            const int sum =
                (i >= 0 ? a[i].digitValue() : 0) + (j >= 0 ? b[j].digitValue() : 0) + carry;
            out.prepend(QChar('0' + sum % 10));
            carry = sum / 10;
        }
        return out;
    };
    QString value = QStringLiteral("0");
    QString power = QString::number(high); // high * 2^k, doubled 64 times
    // Doubling 64 times multiplies by 2^64, which no built-in 64-bit type could hold.
    for (int i = 0; i < 64; ++i)
        power = addStrings(power, power);
    value = addStrings(power, QString::number(low));
    while (value.size() > 1 && value.startsWith('0'))
        value.remove(0, 1);
    QCOMPARE(DicomStudy::uid(QStringLiteral("x")), QStringLiteral("2.25.") + value);
}

void TestDicomConvert::recordNumbers()
{
    DicomPatient patient;
    patient.uuid = QStringLiteral("6f1c8a56-58f4-4c55-9a4e-3c1d0e0b7a14");
    patient.idNumber = QStringLiteral("P-1");
    patient.lastName = QStringLiteral("Müller");
    patient.firstName = QStringLiteral("Jürgen");
    const QDate day(2024, 3, 1);
    const QDate next = day.addDays(1);
    // Deliberately not in order of time, with photos and videos mixed, two days, and one suffix in
    // upper case.
    const QList<DicomRecord> records{
        {"/r/P-1_240301090000.jpg", QDateTime(day, QTime(9, 0))},
        {"/r/P-1_240301080000.png", QDateTime(day, QTime(8, 0))},
        {"/r/P-1_240301083000.mp4", QDateTime(day, QTime(8, 30))},
        {"/r/P-1_240302080000.jpg", QDateTime(next, QTime(8, 0))},
        {"/r/P-1_240301081000.MP4", QDateTime(day, QTime(8, 10))},
    };
    // The results come back in the order of the input, so all[i] belongs to records[i], although
    // the numbers inside follow the time.
    const QList<DicomAttributes> all = DicomStudy::recordAttributes(patient, records);
    QCOMPARE(all.size(), records.size());
    const DicomTag study(0x0020, 0x000D), series(0x0020, 0x000E), seriesNumber(0x0020, 0x0011),
        instance(0x0008, 0x0018), instanceNumber(0x0020, 0x0013), name(0x0010, 0x0010);
    // (series number, instance number) of each record.
    const QList<QPair<QString, QString>> expected{
        {"1", "2"}, {"1", "1"}, {"2", "2"}, {"1", "1"}, {"2", "1"}};
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].value(name), QStringLiteral("Müller^Jürgen"));
        QCOMPARE(qMakePair(all[i].value(seriesNumber), all[i].value(instanceNumber)), expected[i]);
        const QDate recordDay = records[i].time.date();
        QCOMPARE(all[i].value(study), DicomStudy::studyUid(patient.uuid, recordDay));
        QCOMPARE(all[i].value(series), DicomStudy::seriesUid(patient.uuid, recordDay,
                                                             DicomStudy::isVideo(records[i].file)));
        // Only the file name enters the instance UID, not its folder, so moving a record to
        // another folder does not change its identity.
        QCOMPARE(all[i].value(instance),
                 DicomStudy::instanceUid(patient.uuid, recordDay,
                                         QFileInfo(records[i].file).fileName()));
    }
    // One study per day, two series in it.
    QCOMPARE(all[0].value(study), all[2].value(study));
    QVERIFY(all[0].value(study) != all[3].value(study));
    QVERIFY(all[0].value(series) != all[2].value(series));
    QCOMPARE(all[2].value(series), all[4].value(series));
    // Asked again, in another order and with fewer records: the same identity.
    const QList<DicomAttributes> again =
        DicomStudy::recordAttributes(patient, {records[2], records[0]});
    // Only the identifiers are compared here, not the numbers, which depend on the other records
    // in the list.
    QCOMPARE(again[0].value(instance), all[2].value(instance));
    QCOMPARE(again[1].value(instance), all[0].value(instance));
}

// Converted twice with the identity the helper derives, a video is the same
// object, and its file carries that identity in the meta header too.
void TestDicomConvert::videoKeepsItsIdentity()
{
    const QString source = media_.filePath("P-3_240301100000.mp4");
    QVERIFY(makeVideo(source, 1.0, "320x240"));
    DicomPatient patient;
    patient.uuid = QStringLiteral("6f1c8a56-58f4-4c55-9a4e-3c1d0e0b7a14");
    patient.idNumber = QStringLiteral("P-3");
    patient.lastName = QStringLiteral("Müller");
    patient.firstName = QStringLiteral("Jürgen");
    const DicomAttributes attributes =
        DicomStudy::recordAttributes(patient,
                                     {{source, QDateTime(QDate(2024, 3, 1), QTime(10, 0))}})
            .first();
    // Two targets for one source, so that both objects exist at once and can be compared.
    const QString first = media_.filePath("identity1.dcm");
    const QString second = media_.filePath("identity2.dcm");
    QVERIFY(ZDicom::convertVideo(source, first, attributes).ok);
    QVERIFY(ZDicom::convertVideo(source, second, attributes).ok);
    for (const char *tag : {"0008,0018", "0020,000d", "0020,000e", "0020,0011", "0020,0013"})
        QCOMPARE(dumpValue(second, tag), dumpValue(first, tag));
    const QString sop = attributes.value(DicomTag(0x0008, 0x0018));
    QCOMPARE(dumpValue(first, "0008,0018"), sop);
    // The supplied UID has to reach the meta header as well; a freshly made one there would
    // contradict the data set.
    QCOMPARE(dumpValue(first, "0002,0003"), sop);
    // The video is in series 2 even though the day has no photos: the series number follows from
    // the kind of record, not from how many series there are.
    QCOMPARE(dumpValue(first, "0020,0011"), QStringLiteral("2"));
    QCOMPARE(dumpValue(first, "0020,0013"), QStringLiteral("1"));
    QCOMPARE(dumpValue(first, "0010,0010"), QStringLiteral("Müller^Jürgen"));
    const QStringList errors = dciodvfyErrors(first);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY(tempEntries().isEmpty());
}

// The class is declared in this source file, so the output of moc for its Q_OBJECT has to be
// included here, after the declaration. Member functions may still be defined below.
ORVEX_TEST_GUILESS_MAIN(TestDicomConvert)
#include "tst_dicomconvert.moc"

void TestDicomConvert::damagedImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png cut in half") << "cut.png";
    QTest::newRow("jpeg cut in half") << "cut.jpg";
}

// A photo whose file was cut short (a full disk, a pulled stick) is refused
// rather than sent with a part of the picture missing.
void TestDicomConvert::damagedImages()
{
    QFETCH(QString, name);
    const QString source = media_.filePath(name);
    QVERIFY(makeImage(source));
    QFile file(source);
    // ReadWrite keeps the content, so that resize() cuts a real picture in half. WriteOnly would
    // empty the file first.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() / 2));
    file.close();
    const QString target = media_.filePath(name + ".dcm");
    const ConvertResult converted = ZDicom::convertImage(source, target);
    QVERIFY(!converted.ok);
    // The text is left open, unlike in imageFailures(): it only has to be there.
    QVERIFY(!converted.error.isEmpty());
    QVERIFY(!QFile::exists(target));
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}

void TestDicomConvert::damagedVideos_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cut in half") << "half";
    QTest::newRow("header only") << "header";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("empty") << "empty";
    // Text files that name another video: probing the content would read
    // that video (or a network address) under this file's name.
    QTest::newRow("concatenation script") << "concat";
    QTest::newRow("playlist") << "playlist";
}

void TestDicomConvert::damagedVideos()
{
    QFETCH(QString, kind);
    const QString good = media_.filePath("whole.mp4");
    // The intact video is made by the first row and reused by the others.
    if (!QFile::exists(good))
        QVERIFY(makeVideo(good, 1.0, "320x240"));
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    const QByteArray whole = goodFile.readAll();
    // Makes sure that half of the file and its first 64 bytes really are incomplete pieces.
    QVERIFY(whole.size() > 1024);
    QByteArray content;
    if (kind == QLatin1String("half")) {
        content = whole.left(whole.size() / 2);
    } else if (kind == QLatin1String("header")) {
        content = whole.left(64);
    } else if (kind == QLatin1String("random")) {
        // A linear congruential generator with a fixed start, so each run writes the same 65536
        // bytes and a failure can be repeated. The unsigned arithmetic wraps at 2^32 by
        // definition: the first state is 3554416254, and its top byte, 211, is the first one
        // written.
        quint32 state = 12345;
        for (int i = 0; i < 65536; ++i) {
            state = state * 1103515245u + 12345u;
            content.append(char(state >> 24));
        }
    } else if (kind == QLatin1String("concat")) {
        // The script names a video that exists and is intact, so following it would succeed and
        // the test would notice. The playlist below does the same.
        content = "ffconcat version 1.0\nfile '" + QFile::encodeName(good) + "'\n";
    } else if (kind == QLatin1String("playlist")) {
        content = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\nfile://" +
                  QFile::encodeName(good) + "\n#EXT-X-ENDLIST\n";
    }
    // The row "empty" matches no branch above, so its file is created with no content at all.
    const QString source = media_.filePath("damaged-" + kind + ".mp4");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    VideoHeader header;
    // The header reader has to refuse the file by itself, and convertVideo() then has to report
    // that as an error instead of writing an object.
    QVERIFY(!header.read(source));
    const QString target = media_.filePath("damaged-" + kind + ".dcm");
    const ConvertResult converted = ZDicom::convertVideo(source, target, DicomAttributes());
    QVERIFY(!converted.ok);
    QCOMPARE(converted.error, QStringLiteral("Video invalid"));
    QVERIFY(!QFile::exists(target));
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}
