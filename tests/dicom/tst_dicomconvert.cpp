// Photos and videos become DICOM objects that dcmdump reads as expected and
// dciodvfy finds no error in; temporary files do not outlive a conversion.

#include "dicom/dicomvalue.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace DicomTest;

namespace {
const QString kVLPhoto = QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4");
const QString kVideoEndoscopic = QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.1.1");
} // namespace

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

private:
    QStringList tempEntries() const;

    QTemporaryDir media_;
    QTemporaryDir temp_;
};

void TestDicomConvert::initTestCase()
{
    QVERIFY(media_.isValid());
    QVERIFY(temp_.isValid());
    // For a look at the produced objects after the run.
    if (qEnvironmentVariableIsSet("ORVEX_KEEP_TEST_FILES")) {
        media_.setAutoRemove(false);
        qInfo().noquote() << "test files kept in" << media_.path();
    }
    // Conversions write their temporary files below TMPDIR: a folder of our own.
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    QCOMPARE(QDir::tempPath(), QDir(temp_.path()).canonicalPath());
}

void TestDicomConvert::init()
{
    QVERIFY(tempEntries().isEmpty());
}

QStringList TestDicomConvert::tempEntries() const
{
    return QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void TestDicomConvert::values_data()
{
    QTest::addColumn<QString>("vr");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("date with hyphens") << "DA"
                                       << "2024-02-29"
                                       << "20240229";
    QTest::newRow("date already DICOM") << "DA"
                                        << "20240229"
                                        << "20240229";
    QTest::newRow("impossible date") << "DA"
                                     << "2023-02-29"
                                     << "";
    QTest::newRow("date text") << "DA"
                               << "yesterday"
                               << "";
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
    QTest::newRow("age") << "AS"
                         << "42"
                         << "042Y";
    QTest::newRow("age zero") << "AS"
                              << "0"
                              << "000Y";
    QTest::newRow("unknown age") << "AS"
                                 << "-1"
                                 << "";
    QTest::newRow("age already DICOM") << "AS"
                                       << "007M"
                                       << "007M";
    QTest::newRow("age text") << "AS"
                              << "old"
                              << "";
    QTest::newRow("other VR unchanged") << "LO"
                                        << "2024-02-29"
                                        << "2024-02-29";
}

void TestDicomConvert::values()
{
    QFETCH(QString, vr);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(DicomValue::toDicom(vr, in), out);
}

void TestDicomConvert::image_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("jpg") << "photo1.jpg";
    QTest::newRow("jpeg") << "photo2.jpeg";
    QTest::newRow("JPG upper case") << "photo3.JPG";
    QTest::newRow("bmp") << "photo4.bmp";
    QTest::newRow("png") << "photo5.png";
}

void TestDicomConvert::image()
{
    QFETCH(QString, name);
    const QString source = media_.filePath(name);
    QVERIFY(makeImage(source));
    const QString target = media_.filePath(name + ".dcm");
    QVERIFY2(ZDicom::convertImage(source, target), qPrintable(ZDicom::lastError()));
    QCOMPARE(dumpValue(target, "0008,0016"), kVLPhoto);
    // Decompressed or never compressed: Explicit VR Little Endian.
    QCOMPARE(dumpValue(target, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.1"));
    QCOMPARE(dumpValue(target, "0028,0010"), QStringLiteral("240"));
    QCOMPARE(dumpValue(target, "0028,0011"), QStringLiteral("320"));
    QVERIFY(!dumpValue(target, "0020,000d").isEmpty());
    QVERIFY(!dumpValue(target, "0008,0018").isEmpty());
    QStringList warnings;
    const QStringList errors = dciodvfyErrors(target, &warnings);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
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
    QTest::newRow("gif") << "picture.gif" << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)
                         << "onle support image of jpg/bmp/png format";
    QTest::newRow("invalid png") << "broken.png" << QByteArray("not a picture at all")
                                 << "Image invalid";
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
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString target = media_.filePath("failed.dcm");
    QVERIFY(!ZDicom::convertImage(source, target));
    QCOMPARE(ZDicom::lastError(), error);
    QVERIFY(!QFile::exists(target));
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}

void TestDicomConvert::video()
{
    const QString source = media_.filePath("clip.mp4");
    QVERIFY(makeVideo(source, 3.0, "640x360"));
    const QString target = media_.filePath("clip.dcm");
    DicomAttributes attributes;
    attributes.insert(DicomTag(0x0010, 0x0010), QStringLiteral("Zoë Ångström"));
    attributes.insert(DicomTag(0x0010, 0x0020), QStringLiteral("P-0042"));
    attributes.insert(DicomTag(0x0010, 0x0030), QStringLiteral("1970-03-09"));
    attributes.insert(DicomTag(0x0010, 0x0040), QStringLiteral("F"));
    attributes.insert(DicomTag(0x0010, 0x1010), QStringLiteral("56"));
    attributes.insert(DicomTag(0x0010, 0x1040), QStringLiteral("Rue <5> & Söhne"));
    QVERIFY(ZDicom::convertVideo(source, target, attributes));

    QCOMPARE(dumpValue(target, "0008,0016"), kVideoEndoscopic);
    QCOMPARE(dumpValue(target, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.102"));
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
    QCOMPARE(dumpValue(target, "0018,1063"), QStringLiteral("33.33333333"));
    const QString sopInstance = dumpValue(target, "0008,0018");
    QVERIFY(!sopInstance.isEmpty());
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
    QVERIFY(ZDicom::convertVideo(source, second, attributes));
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
    QVERIFY(ZDicom::convertVideo(source, target, DicomAttributes()));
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
    if (!name.isEmpty()) {
        source = media_.filePath(name);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString target = media_.filePath("failed-video.dcm");
    QVERIFY(!ZDicom::convertVideo(source, target, DicomAttributes()));
    QCOMPARE(ZDicom::lastError(), error);
    QVERIFY(!QFile::exists(target));
}

ORVEX_TEST_GUILESS_MAIN(TestDicomConvert)
#include "tst_dicomconvert.moc"
