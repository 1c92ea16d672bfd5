// End to end against Orthanc, a PACS in daily hospital use: a photo and a
// video sent by us appear in its REST API with our patient's attributes.

#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace DicomTest;

class TestDicomOrthanc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void photoAndVideoArrive();

private:
    QJsonValue get(const QString &path);

    QTemporaryDir dir_;
    Peer orthanc_;
    quint16 dicomPort_ = 0;
    quint16 httpPort_ = 0;
};

void TestDicomOrthanc::initTestCase()
{
    if (QStandardPaths::findExecutable("Orthanc").isEmpty())
        QFAIL("Orthanc is not installed (scripts/install-deps installs it)");
    QVERIFY(dir_.isValid());
    dicomPort_ = freePort();
    do {
        httpPort_ = freePort();
    } while (httpPort_ == dicomPort_);

    // Loopback only: the REST API answers local clients only, and only our
    // AE title from 127.0.0.1 may store.
    QJsonObject config;
    config["Name"] = "OrvexTest";
    config["StorageDirectory"] = dir_.filePath("storage");
    config["IndexDirectory"] = dir_.filePath("storage");
    config["Plugins"] = QJsonArray();
    config["HttpPort"] = httpPort_;
    config["RemoteAccessAllowed"] = false;
    config["AuthenticationEnabled"] = false;
    config["HttpThreadsCount"] = 4;
    config["DicomAet"] = "ORTHANC";
    config["DicomPort"] = dicomPort_;
    config["DicomCheckCalledAet"] = true;
    config["DicomAlwaysAllowEcho"] = false;
    config["DicomAlwaysAllowStore"] = false;
    config["DicomCheckModalityHost"] = true;
    config["DicomModalities"] = QJsonObject{{"orvex", QJsonArray{"ORVEX", "127.0.0.1", 104}}};
    config["AcceptedTransferSyntaxes"] = QJsonArray{"1.2.840.10008.1.*"};
    config["Mpeg4TransferSyntaxAccepted"] = true;
    config["UnknownSopClassAccepted"] = false;
    config["SaveJobs"] = false;
    config["ConcurrentJobs"] = 1;
    const QString configFile = dir_.filePath("orthanc.json");
    QFile file(configFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();

    QVERIFY2(orthanc_.start("Orthanc", {configFile}, dicomPort_), qPrintable(orthanc_.output()));
    QVERIFY2(waitForPort(httpPort_), qPrintable(orthanc_.output()));
}

void TestDicomOrthanc::cleanupTestCase()
{
    orthanc_.stop();
}

QJsonValue TestDicomOrthanc::get(const QString &path)
{
    int code = -1;
    const QString body =
        run("curl", {"-s", "-f", QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort_).arg(path)},
            &code);
    if (code != 0)
        return QJsonValue();
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

void TestDicomOrthanc::photoAndVideoArrive()
{
    const QString photo = dir_.filePath("P-9_240301080000.jpg");
    const QString video = dir_.filePath("P-9_240301080100.mp4");
    QVERIFY(makeImage(photo));
    QVERIFY(makeVideo(video, 2.0, "640x360"));

    PacsEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = dicomPort_;
    endpoint.aet = "ORTHANC";
    endpoint.ourae = "ORVEX";
    DicomAttributes patient;
    patient.insert(DicomTag(0x0010, 0x0020), "P-9");
    patient.insert(DicomTag(0x0010, 0x0010), "Zoë Ångström");
    patient.insert(DicomTag(0x0010, 0x0040), "F");
    patient.insert(DicomTag(0x0010, 0x0030), "1970-03-09");
    patient.insert(DicomTag(0x0010, 0x1010), "-1");
    patient.insert(DicomTag(0x0010, 0x1040), "Hauptstraße 1");

    QVERIFY2(ZDicom::echo(endpoint), qPrintable(ZDicom::lastError()));
    QVERIFY2(ZDicom::storeImage(endpoint, photo, patient), qPrintable(ZDicom::lastError()));
    QVERIFY2(ZDicom::storeVideo(endpoint, video, patient), qPrintable(ZDicom::lastError()));

    const QJsonArray patients = get("/patients").toArray();
    QCOMPARE(patients.size(), 1);
    const QJsonObject tags =
        get("/patients/" + patients.first().toString()).toObject()["MainDicomTags"].toObject();
    QCOMPARE(tags["PatientID"].toString(), QStringLiteral("P-9"));
    QCOMPARE(tags["PatientName"].toString(), QStringLiteral("Zoë Ångström"));
    QCOMPARE(tags["PatientBirthDate"].toString(), QStringLiteral("19700309"));
    QCOMPARE(tags["PatientSex"].toString(), QStringLiteral("F"));

    const QJsonArray instances = get("/instances").toArray();
    QCOMPARE(instances.size(), 2);
    QStringList sopClasses;
    for (const QJsonValue &id : instances) {
        const QString base = "/instances/" + id.toString();
        const QJsonObject simple = get(base + "/simplified-tags").toObject();
        sopClasses << simple["SOPClassUID"].toString();
        QCOMPARE(simple["PatientID"].toString(), QStringLiteral("P-9"));
        QCOMPARE(simple["SpecificCharacterSet"].toString(), QStringLiteral("ISO_IR 192"));
        // An unknown age is sent empty.
        QCOMPARE(simple["PatientAge"].toString(), QString());
        if (simple["SOPClassUID"].toString() == "1.2.840.10008.5.1.4.1.1.77.1.1.1") {
            QCOMPARE(simple["Rows"].toString(), QStringLiteral("360"));
            QCOMPARE(simple["Columns"].toString(), QStringLiteral("640"));
            QCOMPARE(simple["NumberOfFrames"].toString(), QStringLiteral("60"));
        }
    }
    sopClasses.sort();
    QCOMPARE(sopClasses,
             (QStringList{"1.2.840.10008.5.1.4.1.1.77.1.1.1", "1.2.840.10008.5.1.4.1.1.77.1.4"}));
}

ORVEX_TEST_GUILESS_MAIN(TestDicomOrthanc)
#include "tst_dicomorthanc.moc"
