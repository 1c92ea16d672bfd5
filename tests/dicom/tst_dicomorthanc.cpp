// End to end against Orthanc, a PACS in daily hospital use: a photo and a
// video sent by us appear in its REST API with our patient's attributes; the
// records of one examination day form one study that a resend does not
// duplicate; the videos carry the sound and the level their labels promise.

#include "dicom/dicomstudy.h"
#include "dicom/dicomvalue.h"
#include "dicom/worklist.h"
#include "dicom/zdicom.h"
#include "patients/patient.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/ffprobe.h"
#include "tests/support/testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace DicomTest;

namespace {
// The worklist files made in initTestCase are dated from this day, and orderedStudy and
// worklistQuery ask for it. A fixed date keeps the answers the same whatever day the tests run.
const QDate kWorklistDay(2026, 3, 17);
} // namespace

// One Orthanc process and its store serve every test, and nothing is deleted between them. The
// tests stay apart by patient ID (P-9, U-…, P-14, P-15, P-R, P-W, WE-1, WE-2), so a new test needs
// an ID of its own. Qt Test runs the private slots in the order they are declared here, and that
// order matters for photoAndVideoArrive.
class TestDicomOrthanc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Has to stay the first test: it asks for all patients and all instances on the server and
    // expects exactly one and two, which holds only while nothing else has been stored.
    void photoAndVideoArrive();
    void unknownSexAndBirthDateArriveEmpty_data();
    void unknownSexAndBirthDateArriveEmpty();
    void examinationDayIsOneStudy();
    void highRateVideoIsLevel42();
    void reportArrives();
    void orderedStudy();
    void worklistQuery();
    void wholeExamination_data();
    void wholeExamination();

private:
    // GETs a REST path and returns the parsed answer, or a null value when the request fails. A
    // null value turns into an empty array or object in the callers, so their size and tag checks
    // fail instead of crashing.
    QJsonValue get(const QString &path);
    // Returns Orthanc's own identifiers, not DICOM UIDs; they fit straight into paths such as
    // /instances/<id>. A failed request and a search without a match both give an empty array.
    QJsonArray find(const QString &level, const QString &patientId);
    // The object Orthanc stored, fetched into the test folder.
    QString fetch(const QString &instance);
    // Usable only once initTestCase has chosen dicomPort_.
    PacsEndpoint endpoint() const;

    // Declared before orthanc_ and therefore destroyed after it: the server's storage, index,
    // worklists and configuration all lie in this folder.
    QTemporaryDir dir_;
    Peer orthanc_;
    // Both ports stay 0 until initTestCase picks them; the tests send over the first and read back
    // over the second.
    quint16 dicomPort_ = 0;
    quint16 httpPort_ = 0;
};

// Writes the worklist files and the configuration, then starts Orthanc on them. Qt Test calls this
// before the first test and runs none of them if a check here fails.
void TestDicomOrthanc::initTestCase()
{
    // A machine without Orthanc gets a failure and not a skip, so a run cannot pass without having
    // tested anything.
    if (QStandardPaths::findExecutable("Orthanc").isEmpty())
        QFAIL("Orthanc is not installed (scripts/install-deps installs it)");
    QVERIFY(dir_.isValid());
    dicomPort_ = freePort();
    // Each port is chosen before anything listens on the other, so the second choice is repeated
    // until it differs from the first.
    do {
        httpPort_ = freePort();
    } while (httpPort_ == dicomPort_);

    // Loopback only: the REST API answers local clients only, and only our
    // AE title from 127.0.0.1 may store.
    QJsonObject config;
    config["Name"] = "OrvexTest";
    // Storage and index lie in the temporary folder, so each run starts with an empty server. The
    // exact counts of patients, studies and instances in the tests depend on that.
    config["StorageDirectory"] = dir_.filePath("storage");
    config["IndexDirectory"] = dir_.filePath("storage");
    // The ModalityWorklists plugin serves the worklist files of a folder.
    const QString worklists = dir_.filePath("worklists");
    QVERIFY(QDir().mkpath(worklists));
    const QString date = kWorklistDay.toString("yyyyMMdd");
    // Four orders, of which each query must leave some out. ACC100 and ACC200 are endoscopy (ES)
    // steps on the worklist day, at the stations ORVEX and ENDO2; ACC300 is a day later, 20260318;
    // ACC400 is a CT step. The character sets differ as well, Latin-1 (ISO_IR 100) and UTF-8
    // (ISO_IR 192), so that decoding is tested along with matching.
    QVERIFY(makeWorklistFiles(dir_.path(), worklists,
                              {{"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
                                "1.2.826.0.1.3680043.9.7788.1", "ES", "ORVEX", date, "093000"},
                               {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200",
                                "1.2.826.0.1.3680043.9.7788.2", "ES", "ENDO2", date, "1415"},
                               {"ISO_IR 100", QStringLiteral("Weiß^Anna"), "P300", "ACC300",
                                "1.2.826.0.1.3680043.9.7788.3", "ES", "ORVEX",
                                kWorklistDay.addDays(1).toString("yyyyMMdd"), "080000"},
                               {"ISO_IR 100", QStringLiteral("Brandt^Otto"), "P400", "ACC400",
                                "1.2.826.0.1.3680043.9.7788.4", "CT", "ORVEX", date, "100000"}}));
    // DICOMweb: the study search a web viewer or a RIS uses.
    config["Plugins"] = QJsonArray{"/usr/share/orthanc/plugins/libModalityWorklists.so",
                                   "/usr/share/orthanc/plugins/libOrthancDicomWeb.so"};
    // The root is part of the address wholeExamination searches, /dicom-web/studies, so the two
    // have to change together.
    config["DicomWeb"] = QJsonObject{{"Enable", true}, {"Root", "/dicom-web/"}};
    config["Worklists"] = QJsonObject{{"Enable", true}, {"Database", worklists}};
    config["DefaultEncoding"] = "Utf8";
    config["HttpPort"] = httpPort_;
    // With remote access off, the REST API can do without a login, and the curl calls below send
    // none.
    config["RemoteAccessAllowed"] = false;
    config["AuthenticationEnabled"] = false;
    config["HttpThreadsCount"] = 4;
    config["DicomAet"] = "ORTHANC";
    config["DicomPort"] = dicomPort_;
    // An association has to call the server by the title in DicomAet, so endpoint() must name
    // ORTHANC exactly.
    config["DicomCheckCalledAet"] = true;
    // With both of these off, even an echo is accepted only from a peer listed in DicomModalities.
    // The echo in photoAndVideoArrive therefore also proves that our AE title is the one
    // configured here.
    config["DicomAlwaysAllowEcho"] = false;
    config["DicomAlwaysAllowStore"] = false;
    config["DicomCheckModalityHost"] = true;
    // The AE title must equal the ourae that endpoint() gives. The port is where Orthanc would
    // call this peer; the tests only open connections towards Orthanc, so nothing needs to listen
    // on it.
    config["DicomModalities"] = QJsonObject{{"orvex", QJsonArray{"ORVEX", "127.0.0.1", 104}}};
    // The wildcard takes in the H.264 transfer syntaxes checked below, 1.2.840.10008.1.2.4.102 and
    // 1.2.840.10008.1.2.4.104.
    config["AcceptedTransferSyntaxes"] = QJsonArray{"1.2.840.10008.1.*"};
    config["Mpeg4TransferSyntaxAccepted"] = true;
    // An object whose SOP class Orthanc does not know is refused, so a wrong class shows up as a
    // failed send.
    config["UnknownSopClassAccepted"] = false;
    config["SaveJobs"] = false;
    config["ConcurrentJobs"] = 1;
    const QString configFile = dir_.filePath("orthanc.json");
    QFile file(configFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    // Closed before the start so that the buffered text is on disk when Orthanc reads it.
    file.close();

    QVERIFY2(orthanc_.start("Orthanc", {configFile}, dicomPort_), qPrintable(orthanc_.output()));
    // The REST port is waited for separately, because the tests read everything back through it.
    // If it does not open, the server's own output becomes the failure message.
    QVERIFY2(waitForPort(httpPort_), qPrintable(orthanc_.output()));
}

// Stops the server while dir_ still exists; the folder with its storage and index goes only when
// the test object is destroyed.
void TestDicomOrthanc::cleanupTestCase()
{
    orthanc_.stop();
}

QJsonValue TestDicomOrthanc::get(const QString &path)
{
    int code = -1;
    // With -f curl ends with a non-zero code when the server answers with an HTTP error, so an
    // error page is not taken for data; -s keeps the progress display out of the output.
    const QString body =
        run("curl", {"-s", "-f", QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort_).arg(path)},
            &code);
    if (code != 0)
        return QJsonValue();
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    // Orthanc answers lists as JSON arrays and single resources as objects. A body that is not
    // JSON ends up here as an empty object.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QJsonArray TestDicomOrthanc::find(const QString &level, const QString &patientId)
{
    // The level decides what the identifiers in the answer stand for: the same patient ID gives
    // studies for "Study", series for "Series" and single objects for "Instance".
    const QJsonObject query{{"Level", level}, {"Query", QJsonObject{{"PatientID", patientId}}}};
    int code = -1;
    const QString body =
        run("curl",
            {"-s", "-f", "-X", "POST", "--data-binary",
             QString::fromUtf8(QJsonDocument(query).toJson(QJsonDocument::Compact)),
             QStringLiteral("http://127.0.0.1:%1/tools/find").arg(httpPort_)},
            &code);
    return code == 0 ? QJsonDocument::fromJson(body.toUtf8()).array() : QJsonArray();
}

QString TestDicomOrthanc::fetch(const QString &instance)
{
    // The instance identifier is part of the file name, so the objects of one test lie side by
    // side, while fetching the same instance again overwrites its earlier copy.
    const QString file = dir_.filePath("fetched-" + instance + ".dcm");
    int code = -1;
    run("curl",
        {"-s", "-f", "-o", file,
         QStringLiteral("http://127.0.0.1:%1/instances/%2/file").arg(httpPort_).arg(instance)},
        &code);
    // An empty name means the download failed; callers check for it before they hand the file to
    // the DICOM tools.
    return code == 0 ? file : QString();
}

PacsEndpoint TestDicomOrthanc::endpoint() const
{
    PacsEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = dicomPort_;
    // Both titles repeat values from initTestCase: aet is its DicomAet and ourae the title listed
    // in its DicomModalities. If either side changes alone, Orthanc refuses the connection.
    endpoint.aet = "ORTHANC";
    endpoint.ourae = "ORVEX";
    return endpoint;
}

// Two photos and a video of one examination day, sent twice: one study with
// a photo series (1) and a video series (2), numbered in capture order,
// three instances however often they are sent, the patient's name in DICOM
// form, every object valid, the video's sound 48 kHz stereo although the
// microphone gave 44.1 kHz mono.
void TestDicomOrthanc::examinationDayIsOneStudy()
{
    // The names carry patient ID and capture time: 240301080000 is 1 March 2024, 08:00:00. The
    // name also goes into the instance UID that is compared at the end of this test, so renaming a
    // file changes that UID.
    const QString photo1 = dir_.filePath("P-14_240301080000.jpg");
    const QString photo2 = dir_.filePath("P-14_240301080030.png");
    const QString video = dir_.filePath("P-14_240301080100.mp4");
    QVERIFY(makeImage(photo1));
    QVERIFY(makeImage(photo2));
    // Sound is recorded at 44100 Hz with one channel on purpose, because the check on the stored
    // video expects 48000 Hz and two channels.
    QVERIFY(recordVideo(video, 640, 360, 30, 2.0, 44100, 1));

    DicomPatient patient;
    patient.uuid = "6f1c8a56-58f4-4c55-9a4e-3c1d0e0b7a14";
    patient.idNumber = "P-14";
    patient.lastName = "Ångström";
    patient.firstName = "Zoë";
    patient.sex = "F";
    patient.birthDate = "1970-03-09";
    patient.age = "54";
    patient.address = "Hauptstraße 1";
    const QDate day(2024, 3, 1);
    // Given out of order: the numbers follow the capture times.
    const QList<DicomRecord> records{{photo2, QDateTime(day, QTime(8, 0, 30))},
                                     {video, QDateTime(day, QTime(8, 1, 0))},
                                     {photo1, QDateTime(day, QTime(8, 0, 0))}};
    // The result follows the order of the records, not of the capture times: 0 is the second
    // photo, 1 the video, 2 the first photo. The sends below pick their attributes by these
    // positions.
    const QList<DicomAttributes> attributes = DicomStudy::recordAttributes(patient, records);
    QCOMPARE(attributes.size(), 3);

    // The second round sends the same files with the same attributes, and every count and number
    // must come out as in the first.
    for (int round = 0; round < 2; ++round) {
        // Files and attributes are paired by position, so photo2 goes with entry 0 and photo1 with
        // entry 2.
        const StoreResult photos =
            ZDicom::storeImages(endpoint(), {photo2, photo1}, {attributes[0], attributes[2]});
        QVERIFY2(photos.ok, qPrintable(photos.error));
        const StoreResult videos = ZDicom::storeVideos(endpoint(), {video}, {attributes[1]});
        QVERIFY2(videos.ok, qPrintable(videos.error));

        // The photos and the video travel in separate sends, so one study here means that both
        // were given the same Study Instance UID.
        QCOMPARE(find("Study", "P-14").size(), 1);
        QCOMPARE(find("Series", "P-14").size(), 2);
        const QJsonArray instances = find("Instance", "P-14");
        QCOMPARE(instances.size(), 3);

        QMultiMap<QString, QString> numbers; // file kind and instance number by series number
        for (const QJsonValue &id : instances) {
            const QJsonObject simple =
                get("/instances/" + id.toString() + "/simplified-tags").toObject();
            QCOMPARE(simple["PatientName"].toString(), QStringLiteral("Ångström^Zoë"));
            const QString sop = simple["SOPClassUID"].toString();
            // This is the SOP class for video endoscopic images; whatever does not have it is one
            // of the photos.
            const bool isVideo = sop == "1.2.840.10008.5.1.4.1.1.77.1.1.1";
            QCOMPARE(simple["SeriesNumber"].toString(), QString(isVideo ? "2" : "1"));
            numbers.insert(simple["SeriesNumber"].toString(), simple["InstanceNumber"].toString());

            const QString file = fetch(id.toString());
            QVERIFY(!file.isEmpty());
            // dciodvfy checks the object against the DICOM standard; a clean list of errors is
            // required for photos and video alike.
            const QStringList errors = dciodvfyErrors(file);
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            if (!isVideo)
                continue;
            // This transfer syntax is H.264 High Profile at Level 4.1, which a 640x360 recording
            // at 30 pictures a second fits into.
            QCOMPARE(dumpValue(file, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.102"));
            // The element says that lossy compression was applied, and the next one names the
            // method, here H.264 by its ISO number.
            QCOMPARE(dumpValue(file, "0028,2110"), QStringLiteral("01"));
            QCOMPARE(dumpValue(file, "0028,2114"), QStringLiteral("ISO_14496_10"));
            const QString extracted = dir_.filePath("extracted.mp4");
            QVERIFY(extractVideo(file, extracted));
            // The sound is measured in the stream taken out of the stored object, so this covers
            // what a viewer would play and not what was handed to the sender.
            const QJsonObject sound = FfProbe::stream(FfProbe::probe(extracted), "audio");
            QCOMPARE(sound["codec_name"].toString(), QStringLiteral("aac"));
            QCOMPARE(sound["sample_rate"].toString(), QStringLiteral("48000"));
            QCOMPARE(sound["channels"].toInt(), 2);
        }
        // Neither Orthanc's listing nor QMultiMap::values promises capture order, so the numbers
        // are sorted before they are compared.
        QStringList photoNumbers = numbers.values("1");
        photoNumbers.sort();
        QCOMPARE(photoNumbers, (QStringList{"1", "2"}));
        // The video was captured last of the three but is number 1, because instance numbers count
        // within a series.
        QCOMPARE(numbers.values("2"), QStringList{"1"});
    }
    // The first photo taken is number 1.
    for (const QJsonValue &id : find("Instance", "P-14")) {
        const QJsonObject simple =
            get("/instances/" + id.toString() + "/simplified-tags").toObject();
        // The UID is worked out again from patient, day and file name, without asking the server.
        // It picks out the photo of 08:00:00, which must be number 1 although it was the last
        // record in the list; the one of 08:00:30 gets 2.
        if (simple["SOPInstanceUID"].toString() ==
            DicomStudy::instanceUid(patient.uuid, day, QFileInfo(photo1).fileName()))
            QCOMPARE(simple["InstanceNumber"].toString(), QStringLiteral("1"));
    }
}

// A camera at 60 pictures a second gives a 1080p stream above Level 4.1: it
// is encoded at Level 4.2 and labelled with that level's transfer syntax.
void TestDicomOrthanc::highRateVideoIsLevel42()
{
    const QString video = dir_.filePath("P-15_240301090000.mp4");
    // A 1920x1080 picture has 120 x 68 = 8160 macroblocks; 60 pictures a second make 489600. Level
    // 4.1 allows 245760 a second and Level 4.2 allows 522240.
    QVERIFY(recordVideo(video, 1920, 1080, 60, 1.0, 48000, 2));
    // Checked before sending, so that a wrong level from the recorder is not mistaken for a fault
    // of the sender. ffprobe gives an H.264 level times ten: 42 is Level 4.2.
    QCOMPARE(FfProbe::stream(FfProbe::probe(video), "video")["level"].toInt(), 42);

    DicomPatient patient;
    patient.uuid = "0d7f3b1e-2a4c-4f6e-8b9d-5e3c2a1f0b15";
    patient.idNumber = "P-15";
    patient.lastName = "Müller";
    patient.firstName = "Jürgen";
    // The record has no capture time, only its file; the test looks at the level and its label,
    // not at dates.
    const QList<DicomAttributes> attributes = DicomStudy::recordAttributes(patient, {{video, {}}});
    const StoreResult videos = ZDicom::storeVideos(endpoint(), {video}, attributes);
    QVERIFY2(videos.ok, qPrintable(videos.error));
    const QJsonArray instances = find("Instance", "P-15");
    // Ends the test when the list is empty, before first() is called on it.
    QCOMPARE(instances.size(), 1);
    const QString file = fetch(instances.first().toString());
    QVERIFY(!file.isEmpty());
    // The transfer syntax for H.264 High Profile at Level 4.2, 2D video.
    QCOMPARE(dumpValue(file, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.104"));
    QCOMPARE(dumpValue(file, "0010,0010"), QStringLiteral("Müller^Jürgen"));
    const QStringList errors = dciodvfyErrors(file);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    const QString extracted = dir_.filePath("extracted-60.mp4");
    QVERIFY(extractVideo(file, extracted));
    // Measured again after the round trip: the stored stream must still have the level its
    // transfer syntax names.
    QCOMPARE(FfProbe::stream(FfProbe::probe(extracted), "video")["level"].toInt(), 42);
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
    // These values are given directly and not through DicomStudy, to show what the sender itself
    // does with them. The name has no ^ and must arrive as it is, the birth date 1970-03-09 must
    // arrive as 19700309, and the age -1 means unknown.
    DicomAttributes patient;
    patient.insert(DicomTag(0x0010, 0x0020), "P-9");
    patient.insert(DicomTag(0x0010, 0x0010), "Zoë Ångström");
    patient.insert(DicomTag(0x0010, 0x0040), "F");
    patient.insert(DicomTag(0x0010, 0x0030), "1970-03-09");
    patient.insert(DicomTag(0x0010, 0x1010), "-1");
    patient.insert(DicomTag(0x0010, 0x1040), "Hauptstraße 1");

    // The echo goes first so that a wrong port or AE title fails here, apart from any trouble with
    // the objects.
    const EchoResult echoed = ZDicom::sendEcho(endpoint);
    QVERIFY2(echoed.ok, qPrintable(echoed.error));
    const StoreResult photoSent = ZDicom::sendImage(endpoint, photo, patient);
    QVERIFY2(photoSent.ok, qPrintable(photoSent.error));
    const StoreResult videoSent = ZDicom::sendVideo(endpoint, video, patient);
    QVERIFY2(videoSent.ok, qPrintable(videoSent.error));

    // Asks for the whole server and not for P-9: a second patient would mean that the photo and
    // the video were filed under different people.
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
        // ISO_IR 192 is UTF-8, which the ë and Å of the name have to be declared with.
        QCOMPARE(simple["SpecificCharacterSet"].toString(), QStringLiteral("ISO_IR 192"));
        // An unknown age is sent empty.
        QCOMPARE(simple["PatientAge"].toString(), QString());
        if (simple["SOPClassUID"].toString() == "1.2.840.10008.5.1.4.1.1.77.1.1.1") {
            QCOMPARE(simple["Rows"].toString(), QStringLiteral("360"));
            QCOMPARE(simple["Columns"].toString(), QStringLiteral("640"));
            // Two seconds of video with 60 frames, that is 30 pictures a second.
            QCOMPARE(simple["NumberOfFrames"].toString(), QStringLiteral("60"));
        }
    }
    sopClasses.sort();
    QCOMPARE(sopClasses,
             (QStringList{"1.2.840.10008.5.1.4.1.1.77.1.1.1", "1.2.840.10008.5.1.4.1.1.77.1.4"}));
}

// Gender and birthday are what the patient record holds; sex, birthDate and age are what must be
// found in the stored objects. Each row needs a gender of its own, since the test makes the
// patient ID from it.
void TestDicomOrthanc::unknownSexAndBirthDateArriveEmpty_data()
{
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("birthDate");
    QTest::addColumn<QString>("age");
    const QDate today(2026, 12, 18);
    QTest::newRow("both unknown") << int(Patient::UnknownGender) << "" << "" << "" << "";
    // On 18 December 2026 this patient is one day short of the 46th birthday, so the age is still
    // 045Y; subtracting the years alone would give 46.
    QTest::newRow("other, born 1980") << int(Patient::Other) << "1980-12-19" << "O" << "19801219"
                                      << "045Y";
    // From 1 January 2019 to 18 December 2026 seven full years have passed. A real date is sent as
    // it is, even when it looks like a default.
    QTest::newRow("old defaults") << int(Patient::Male) << "2019-01-01" << "M" << "20190101"
                                  << "007Y";
}

// A patient whose sex and birthday are not known goes out with both present
// and empty (type 2), never with a made-up value; the objects stay valid.
void TestDicomOrthanc::unknownSexAndBirthDateArriveEmpty()
{
    QFETCH(int, gender);
    QFETCH(QString, birthday);
    QFETCH(QString, sex);
    QFETCH(QString, birthDate);
    QFETCH(QString, age);
    // The ID keeps the rows apart on the shared server; two rows with the same gender would find
    // each other's instances and break the count of two.
    const QString id = QStringLiteral("U-") + QString::number(gender);
    const QString photo = dir_.filePath(id + "_261218080000.jpg");
    const QString video = dir_.filePath(id + "_261218080100.mp4");
    QVERIFY(makeImage(photo));
    QVERIFY(recordVideo(video, 640, 360, 30, 1.0, 48000, 2));

    Patient stored;
    // The number is padded with zeros to the twelve digits of a UUID's last group: a gender value
    // of 1 gives 000000000001.
    stored.uuid = QStringLiteral("3b0c2f4e-1d5a-4e7b-9c8d-%1").arg(gender, 12, 10, QLatin1Char('0'));
    stored.idNumber = id;
    stored.lastName = QStringLiteral("Ångström");
    stored.firstName = QStringLiteral("Zoë");
    stored.gender = gender;
    stored.birthday = birthday;
    const QDate day(2026, 12, 18);
    // The day passed here is the one the age is counted to, so the expected ages in the rows hold
    // only for 18 December 2026.
    const DicomPatient patient = DicomStudy::patient(stored, day);
    const QList<DicomAttributes> attributes = DicomStudy::recordAttributes(
        patient, {{photo, QDateTime(day, QTime(8, 0))}, {video, QDateTime(day, QTime(8, 1))}});
    const StoreResult photos = ZDicom::storeImages(endpoint(), {photo}, {attributes[0]});
    QVERIFY2(photos.ok, qPrintable(photos.error));
    const StoreResult videos = ZDicom::storeVideos(endpoint(), {video}, {attributes[1]});
    QVERIFY2(videos.ok, qPrintable(videos.error));

    const QJsonArray patients = find("Patient", id);
    QCOMPARE(patients.size(), 1);
    const QJsonObject tags =
        get("/patients/" + patients.first().toString()).toObject()["MainDicomTags"].toObject();
    // A tag that is absent also reads as an empty string, so its presence is checked first;
    // without this the row with both unknown would pass even if the tag had been left out.
    QVERIFY(tags.contains("PatientSex"));
    QCOMPARE(tags["PatientSex"].toString(), sex);
    QVERIFY(tags.contains("PatientBirthDate"));
    QCOMPARE(tags["PatientBirthDate"].toString(), birthDate);

    const QJsonArray instances = find("Instance", id);
    QCOMPARE(instances.size(), 2);
    for (const QJsonValue &instance : instances) {
        const QString file = fetch(instance.toString());
        QVERIFY(!file.isEmpty());
        // Present, with the value (or none): dcmdump lists every element
        // that is in the object.
        for (const QString &tag : {QStringLiteral("0010,0040"), QStringLiteral("0010,0030")}) {
            const QString out =
                run("dcmdump", {"-q", "+P", tag, file});
            // dcmdump prints a line starting with the tag when the element exists, even with no
            // value, and that is how empty is told from absent in the file itself.
            QVERIFY2(out.contains('(' + tag.toLower() + ')'), qPrintable(tag + ": " + out));
        }
        QCOMPARE(dumpValue(file, "0010,0040"), sex);
        QCOMPARE(dumpValue(file, "0010,0030"), birthDate);
        QCOMPARE(dumpValue(file, "0010,1010"), age);
        const QStringList errors = dciodvfyErrors(file);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
}

// A report is stored as one Encapsulated PDF instance of its patient, and
// the document comes back from the PACS unchanged.
void TestDicomOrthanc::reportArrives()
{
    const QString pdf = dir_.filePath("report.pdf");
    QVERIFY(makePdf(pdf, true));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read before sending, as the reference for the document that comes back.
    const QByteArray document = file.readAll();
    DicomAttributes attributes;
    attributes.insert(DicomTag(0x0010, 0x0020), "P-R");
    attributes.insert(DicomTag(0x0010, 0x0010), "Berg^Anna");
    attributes.insert(DicomTag(0x0010, 0x0040), "F");
    // The Document Title, which is read back below by its name.
    attributes.insert(DicomTag(0x0042, 0x0010), "Endoscopic Examination Report");
    const StoreResult sent = ZDicom::sendPdf(endpoint(), pdf, attributes);
    QVERIFY2(sent.ok, qPrintable(sent.error));

    const QJsonArray instances = find("Instance", "P-R");
    QCOMPARE(instances.size(), 1);
    const QString id = instances.first().toString();
    const QJsonObject simple = get("/instances/" + id + "/simplified-tags").toObject();
    // The SOP class for an encapsulated PDF.
    QCOMPARE(simple["SOPClassUID"].toString(), QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1"));
    QCOMPARE(simple["PatientName"].toString(), QStringLiteral("Berg^Anna"));
    QCOMPARE(simple["DocumentTitle"].toString(), QStringLiteral("Endoscopic Examination Report"));
    const QString fetched = fetch(id);
    QVERIFY(!fetched.isEmpty());
    const QStringList errors = dciodvfyErrors(fetched);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(extractPdf(fetched), document);
}

// Photos, a video and a report of an examination taken from Orthanc's
// worklist land in the ordered study: its Study Instance UID and Accession Number,
// the order's identifiers in the Request Attributes Sequence of each object,
// every object valid.
void TestDicomOrthanc::orderedStudy()
{
    const QString photo1 = dir_.filePath("P-W_260504090000.jpg");
    const QString photo2 = dir_.filePath("P-W_260504090100.png");
    const QString video = dir_.filePath("P-W_260504090200.mp4");
    const QString pdf = dir_.filePath("ordered-report.pdf");
    QVERIFY(makeImage(photo1));
    QVERIFY(makeImage(photo2));
    QVERIFY(makeVideo(video, 1.0, "640x360"));
    QVERIFY(makePdf(pdf, false));
    // The order is the worklist item Orthanc's worklist plugin serves.
    WorklistQuery query;
    // Date and station together leave one of the four orders: ACC200 belongs to ENDO2, ACC300 to
    // the next day and ACC400 is not endoscopy. That makes first() below the order ACC100.
    query.date = kWorklistDay;
    query.stationAeTitle = QStringLiteral("ORVEX");
    QList<WorklistItem> items;
    QVERIFY2(query.run(endpoint(), &items), qPrintable(query.error()));
    QCOMPARE(items.size(), 1);
    const WorklistItem item = items.first();
    const QString studyUid = item.studyInstanceUid;
    QCOMPARE(studyUid, QStringLiteral("1.2.826.0.1.3680043.9.7788.1"));
    // Name, sex and birth date come from the order, but the patient ID is our own, P-W and not the
    // order's P100. The searches below therefore ask for P-W.
    DicomAttributes attributes;
    attributes.insert(DicomTag(0x0010, 0x0020), "P-W");
    attributes.insert(DicomTag(0x0010, 0x0010), item.patientName);
    attributes.insert(DicomTag(0x0010, 0x0040), item.sex);
    attributes.insert(DicomTag(0x0010, 0x0030), item.birthDate.toString("yyyy-MM-dd"));
    // The order's Study Instance UID is what puts the objects into the ordered study.
    attributes.insert(DicomTag(0x0020, 0x000D), studyUid);
    attributes.insert(DicomTag(0x0008, 0x0050), item.accessionNumber);
    // The order's identifiers are handed over as plain attributes. The checks at the end expect
    // them inside the Request Attributes Sequence, so putting them there is the sender's work.
    attributes.insert(DicomTag(0x0040, 0x1001), item.requestedProcedureId);
    attributes.insert(DicomTag(0x0032, 0x1060), item.requestedProcedureDescription);
    attributes.insert(DicomTag(0x0040, 0x0009), item.scheduledProcedureStepId);
    // One set of attributes serves both photos here, unlike the list with one entry per file in
    // the other tests.
    const StoreResult photos = ZDicom::storeImages(endpoint(), {photo1, photo2}, attributes);
    QVERIFY2(photos.ok, qPrintable(photos.error));
    const StoreResult videoSent = ZDicom::sendVideo(endpoint(), video, attributes);
    QVERIFY2(videoSent.ok, qPrintable(videoSent.error));
    // A copy, so that the document title goes out with the report only.
    DicomAttributes report = attributes;
    report.insert(DicomTag(0x0042, 0x0010), "Endoscopic Examination Report");
    const StoreResult reportSent = ZDicom::sendPdf(endpoint(), pdf, report);
    QVERIFY2(reportSent.ok, qPrintable(reportSent.error));

    const QJsonArray studies = find("Study", "P-W");
    // Three separate sends, for photos, video and report, must still end in a single study.
    QCOMPARE(studies.size(), 1);
    const QJsonObject study = get("/studies/" + studies.first().toString()).toObject();
    const QJsonObject studyTags = study["MainDicomTags"].toObject();
    QCOMPARE(studyTags["StudyInstanceUID"].toString(), studyUid);
    QCOMPARE(studyTags["AccessionNumber"].toString(), QStringLiteral("ACC100"));

    const QJsonArray instances = find("Instance", "P-W");
    // Two photos, one video and one report.
    QCOMPARE(instances.size(), 4);
    for (const QJsonValue &id : instances) {
        const QString fetched = fetch(id.toString());
        QVERIFY(!fetched.isEmpty());
        QCOMPARE(dumpValue(fetched, "StudyInstanceUID"), studyUid);
        QCOMPARE(dumpValue(fetched, "AccessionNumber"), QStringLiteral("ACC100"));
        // The order's identifiers appear only inside the sequence's item.
        QVERIFY(dcmdump(fetched).contains(QStringLiteral("(0040,0275) SQ")));
        // The list in initTestCase gives no procedure or step identifiers; this value and the two
        // after it are written by makeWorklistFiles, so they change with that helper.
        QCOMPARE(dumpValue(fetched, "RequestedProcedureID"), QStringLiteral("RP100"));
        QCOMPARE(dumpValue(fetched, "ScheduledProcedureStepID"), QStringLiteral("SPS100"));
        QCOMPARE(dumpValue(fetched, "RequestedProcedureDescription"),
                 QStringLiteral("Gastroscopy 100"));
        const QStringList errors = dciodvfyErrors(fetched);
        QVERIFY2(errors.isEmpty(), qPrintable(fetched + '\n' + errors.join('\n')));
    }
}

// The worklist query against Orthanc's worklist plugin: exactly the endoscopy
// steps of the day, names with umlauts and Chinese names right.
void TestDicomOrthanc::worklistQuery()
{
    WorklistQuery query;
    // Without a station title the orders of both stations match, ACC100 and ACC200. ACC300 still
    // falls out by its date and ACC400 by its modality, although no modality is set here.
    query.date = kWorklistDay;
    QList<WorklistItem> items;
    QVERIFY2(query.run(endpoint(), &items), qPrintable(query.error()));
    QStringList got;
    for (const WorklistItem &item : qAsConst(items))
        got << item.accessionNumber + QLatin1Char(' ') + item.patientName;
    // The order of the answers is the server's own, so they are sorted before comparing.
    got.sort();
    QCOMPARE(got,
             (QStringList{QStringLiteral("ACC100 Müller^Jürgen"), QStringLiteral("ACC200 张^伟")}));
}

void TestDicomOrthanc::wholeExamination_data()
{
    QTest::addColumn<bool>("ordered");
    QTest::newRow("examination of the day") << false;
    QTest::newRow("ordered examination") << true;
}

// One examination as a PACS and a RIS see it: photos and a video whose files
// were copied after capture (their file times are today's, their rows say
// 2024-03-01), a report sent the next day and then an amended report. Every
// object carries one study date and time (the first capture, or the ordered
// step's start), one Study ID, the patient's age on that day, this station
// and the order's data; Orthanc's REST API and its DICOMweb search agree; the
// amended report is a second instance beside the first, and sending it again
// changes nothing. Every object is valid and pydicom reads every element.
void TestDicomOrthanc::wholeExamination()
{
    QFETCH(bool, ordered);
    // Each row has its own patient; with a shared ID the second run would find two studies instead
    // of one.
    const QString id = ordered ? QStringLiteral("WE-2") : QStringLiteral("WE-1");
    const QDate day(2024, 3, 1);
    const QString photo1 = dir_.filePath(id + "_240301091530.jpg");
    const QString photo2 = dir_.filePath(id + "_240301092010.png");
    const QString video = dir_.filePath(id + "_240301091600.mp4");
    const QString report1 = dir_.filePath(id + "-report-1.pdf");
    const QString report2 = dir_.filePath(id + "-report-2.pdf");
    QVERIFY(makeImage(photo1));
    QVERIFY(makeImage(photo2));
    QVERIFY(makeVideo(video, 1.0, "640x360"));
    QVERIFY(makePdf(report1, false));
    QVERIFY(makePdf(report2, true));
    // Confirms what the test rests on: the files were made just now, so their file dates differ
    // from the examination day. Only then can a date taken from the file be told from one taken
    // from the record.
    QVERIFY(QFileInfo(photo1).lastModified().date() != day);

    Patient stored;
    stored.uuid = ordered ? "0d3b1c7e-2b6a-4f0e-9a51-7c2f3e4d5a62" : "0d3b1c7e-2b6a-4f0e-9a51-7c2f3e4d5a61";
    stored.idNumber = id;
    stored.lastName = QStringLiteral("Müller");
    stored.firstName = QStringLiteral("Jürgen");
    stored.gender = Patient::Male;
    stored.birthday = "1980-06-20";
    // Today he is older than on the day of the examination.
    const DicomPatient patient = DicomStudy::patient(stored, QDate(2026, 12, 18));
    // Listed out of order, with the earliest capture last, and with milliseconds that must survive
    // into the stored times: 09:15:30.250 is expected as 091530.250.
    const QList<DicomRecord> records{{photo2, QDateTime(day, QTime(9, 20, 10, 500))},
                                     {video, QDateTime(day, QTime(9, 16, 0))},
                                     {photo1, QDateTime(day, QTime(9, 15, 30, 250))}};
    DicomEquipment equipment;
    equipment.manufacturer = "Veltor";
    equipment.modelName = "Orvex";
    equipment.softwareVersion = "1.1.0";
    equipment.stationName = "ENDO-3";
    equipment.institutionName = QStringLiteral("St. Marien Krankenhaus");
    // Stays empty in the first row, which is how an examination without an order is passed on.
    ExamOrder order;
    if (ordered) {
        order.uuid = stored.uuid;
        order.day = "2024-03-01";
        order.studyInstanceUid = "1.2.826.0.1.3680043.9.7790.1";
        order.accessionNumber = "ACC-WE2";
        order.requestedProcedureId = "RP-WE2";
        order.requestedProcedureDescription = QStringLiteral("Gastroskopie");
        order.scheduledProcedureStepId = "SPS-WE2";
        // Fuller than the stored patient's Müller^Jürgen, so the check on the name shows that the
        // order's form is the one sent.
        order.patientName = QStringLiteral("Müller^Jürgen^Karl^Dr.");
        order.issuerOfPatientId = "HOSP-A";
        order.referringPhysicianName = QStringLiteral("Weiß^Hans");
        order.scheduledProcedureStepDescription = QStringLiteral("Ösophagogastroduodenoskopie");
        order.scheduledDate = day;
        order.scheduledTime = QTime(9, 0);
        // One sequence item with code value, coding scheme and meaning, packed as text because the
        // order keeps its sequences as strings. The second code also carries a scheme version.
        order.requestedProcedureCodes = DicomValue::sequenceText(
            {{{DicomTag(0x0008, 0x0100), "76009000"},
              {DicomTag(0x0008, 0x0102), "SCT"},
              {DicomTag(0x0008, 0x0104), QStringLiteral("Esophagogastroduodenoscopy")}}});
        order.scheduledProtocolCodes = DicomValue::sequenceText(
            {{{DicomTag(0x0008, 0x0100), "373942005"},
              {DicomTag(0x0008, 0x0102), "SCT"},
              {DicomTag(0x0008, 0x0103), "1.0"},
              {DicomTag(0x0008, 0x0104), "Standard protocol"}}});
    }
    // Keyed by day, so that a record can be matched with the examination of the day it was taken
    // on.
    QHash<QDate, DicomExamination> examinations;
    examinations.insert(day, DicomStudy::examination(patient, records, day, order, equipment));
    const QList<DicomAttributes> attributes =
        DicomStudy::recordAttributes(patient, records, examinations);
    for (int i = 0; i < records.size(); ++i) {
        const QString &file = records.at(i).file;
        // Photos and videos go out one by one here, and attributes.at(i) belongs to records.at(i).
        const StoreResult sent = DicomStudy::isVideo(file)
                                     ? ZDicom::sendVideo(endpoint(), file, attributes.at(i))
                                     : ZDicom::sendImage(endpoint(), file, attributes.at(i));
        QVERIFY2(sent.ok, qPrintable(file + ": " + sent.error));
    }

    // The report, written the next day, and its amendment later that day.
    DicomExamination examination = examinations.value(day);
    // Set on a copy after the records have been sent, so the doctor reaches the reports alone.
    examination.doctor = QStringLiteral("Weber^Klara");
    // Builds the attributes of one report from the shared examination, so its study data equals
    // that of the records; the PDF's SHA-256, the number and the writing time are its own. Calling
    // it for report1 and report2 gives two different instances of the same study.
    const auto reportOf = [&](const QString &pdf, int number, const QTime &written) {
        QFile file(pdf);
        DicomReport report;
        if (file.open(QIODevice::ReadOnly))
            report.digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        report.instanceNumber = number;
        report.created = QDateTime(day.addDays(1), written);
        report.title = "Endoscopic Examination Report";
        return DicomStudy::reportAttributes(examination, report);
    };
    const DicomAttributes first = reportOf(report1, 1, QTime(10, 0));
    const DicomAttributes amended = reportOf(report2, 2, QTime(11, 30));
    // The amendment is sent twice: the second time replaces itself.
    const QList<QPair<QString, DicomAttributes>> sends{
        {report1, first}, {report2, amended}, {report2, amended}};
    // Three sends but two reports: the last repeats file and attributes of the one before, so it
    // must not add an instance.
    for (const auto &send : sends) {
        const StoreResult sent = ZDicom::sendPdf(endpoint(), send.first, send.second);
        QVERIFY2(sent.ok, qPrintable(sent.error));
    }

    const QString studyDate = "20240301";
    // The ordered step was planned for 09:00, giving 090000.000. Without an order the earliest
    // capture counts, 09:15:30.250, though it is the last record in the list.
    const QString studyTime = ordered ? "090000.000" : "091530.250";
    // The order's requested procedure ID when there is one, otherwise the study date.
    const QString studyId = ordered ? "RP-WE2" : "20240301";
    const QJsonArray studies = find("Study", id);
    QCOMPARE(studies.size(), 1);
    const QJsonObject studyTags =
        get("/studies/" + studies.first().toString()).toObject()["MainDicomTags"].toObject();
    QCOMPARE(studyTags["StudyDate"].toString(), studyDate);
    QCOMPARE(studyTags["StudyTime"].toString(), studyTime);
    QCOMPARE(studyTags["StudyID"].toString(), studyId);
    // Without an order the UID is not compared with a fixed value; the one Orthanc reports becomes
    // the reference that the web search and each of the five objects must match.
    const QString studyUid = studyTags["StudyInstanceUID"].toString();
    if (ordered) {
        QCOMPARE(studyUid, order.studyInstanceUid);
        QCOMPARE(studyTags["AccessionNumber"].toString(), QStringLiteral("ACC-WE2"));
        QCOMPARE(studyTags["StudyDescription"].toString(), QStringLiteral("Gastroskopie"));
    }

    // DICOMweb's search says the same about the study.
    int code = -1;
    const QString body = run(
        "curl", {"-s", "-f",
                 QStringLiteral("http://127.0.0.1:%1/dicom-web/studies?PatientID=%2")
                     .arg(httpPort_)
                     .arg(id)},
        &code);
    QCOMPARE(code, 0);
    const QJsonArray found = QJsonDocument::fromJson(body.toUtf8()).array();
    QCOMPARE(found.size(), 1);
    const QJsonObject web = found.first().toObject();
    // DICOMweb's JSON names each attribute by its eight hex digits in upper case and keeps the
    // values in an array under "Value". A tag that is absent gives an empty string, so the
    // comparison fails without a crash.
    const auto webValue = [&web](const char *tag) {
        return web[tag].toObject()["Value"].toArray().first().toString();
    };
    QCOMPARE(webValue("00080020"), studyDate);
    QCOMPARE(webValue("00080030"), studyTime);
    QCOMPARE(webValue("0020000D"), studyUid);

    const QJsonArray instances = find("Instance", id);
    // Three records and two reports; the amendment sent twice would make six if it were stored
    // again.
    QCOMPARE(instances.size(), 5);
    QMap<QString, QString> reports; // instance number to the fetched object
    for (const QJsonValue &instance : instances) {
        const QString file = fetch(instance.toString());
        QVERIFY(!file.isEmpty());
        const QString sop = dumpValue(file, "0008,0016");
        QCOMPARE(dumpValue(file, "0020,000d"), studyUid);
        QCOMPARE(dumpValue(file, "0008,0020"), studyDate);
        QCOMPARE(dumpValue(file, "0008,0030"), studyTime);
        QCOMPARE(dumpValue(file, "0020,0010"), studyId);
        // Born 20 June 1980, the patient is 43 on 1 March 2024. The patient was built for 18
        // December 2026, when he is 46, so 043Y shows that the age is counted again for the
        // examination day.
        QCOMPARE(dumpValue(file, "0010,1010"), QStringLiteral("043Y"));
        QCOMPARE(dumpValue(file, "0008,0070"), QStringLiteral("Veltor"));
        QCOMPARE(dumpValue(file, "0008,1090"), QStringLiteral("Orvex"));
        QCOMPARE(dumpValue(file, "0018,1020"), QStringLiteral("1.1.0"));
        QCOMPARE(dumpValue(file, "0008,1010"), QStringLiteral("ENDO-3"));
        QCOMPARE(dumpValue(file, "0008,0080"), QStringLiteral("St. Marien Krankenhaus"));
        if (ordered) {
            QCOMPARE(dumpValue(file, "0010,0010"), QStringLiteral("Müller^Jürgen^Karl^Dr."));
            QCOMPARE(dumpValue(file, "0010,0021"), QStringLiteral("HOSP-A"));
            QCOMPARE(dumpValue(file, "0008,0050"), QStringLiteral("ACC-WE2"));
            QCOMPARE(dumpValue(file, "0008,0090"), QStringLiteral("Weiß^Hans"));
            QCOMPARE(dumpValue(file, "0008,1030"), QStringLiteral("Gastroskopie"));
            QCOMPARE(dumpValue(file, "RequestedProcedureID"), QStringLiteral("RP-WE2"));
            QCOMPARE(dumpValue(file, "ScheduledProcedureStepDescription"),
                     QStringLiteral("Ösophagogastroduodenoskopie"));
        } else {
            QCOMPARE(dumpValue(file, "0010,0010"), QStringLiteral("Müller^Jürgen"));
            QCOMPARE(dumpValue(file, "0008,0050"), QString());
        }
        // Filled by the same call that returns the errors. Errors always fail the test, while
        // warnings are compared with the short list below.
        QStringList warnings;
        const QStringList errors = dciodvfyErrors(file, &warnings);
        QVERIFY2(errors.isEmpty(), qPrintable(file + '\n' + errors.join('\n')));
        // No warning beyond those every object of its kind has always had.
        for (const QString &warning : qAsConst(warnings)) {
            // A warning with any other text fails the test, so a change to the attributes that
            // brings a new one is noticed; extend the list only for a warning that is understood.
            QVERIFY2(warning.contains("attribute <Laterality>") ||
                         warning.contains("(0x0010,0x1040) LO Patient's Address") ||
                         warning.contains("this is a Standard Extended SOP Class"),
                     qPrintable(sop + ": " + warning));
        }
        QVERIFY2(readsWithPydicom(file), qPrintable(file));
        if (sop == "1.2.840.10008.5.1.4.1.1.104.1") {
            // Filed by instance number, so that the original and the amendment can be told apart
            // after the loop.
            reports.insert(dumpValue(file, "0020,0013"), file);
            // The content date is the day the report was written, 2 March, while the study date
            // checked above stays at 1 March.
            QCOMPARE(dumpValue(file, "0008,0023"), QStringLiteral("20240302"));
            QCOMPARE(dumpValue(file, "0008,1060"), QStringLiteral("Weber^Klara"));
            // The checks that follow compare with capture times, which a report does not have.
            continue;
        }
        // A record's own time is its row's, not its file's.
        const DicomRecord &record =
            sop == "1.2.840.10008.5.1.4.1.1.77.1.1.1" ? records[1]
            : dumpValue(file, "0020,0013") == "1"     ? records[2]
                                                      : records[0];
        QCOMPARE(dumpValue(file, "0008,0021"), QStringLiteral("20240301"));
        QCOMPARE(dumpValue(file, "0008,0023"), QStringLiteral("20240301"));
        // Photos are numbered by capture time, so number 1 is records[2] with 091530.250 and
        // number 2 is records[0] with 092010.500. The video, records[1], must show 091600.000.
        QCOMPARE(dumpValue(file, "0008,0033"), record.time.toString("hhmmss.zzz"));
    }
    // Two report instances; the amended one is the newest and holds the
    // amended document.
    QCOMPARE(reports.keys(), (QStringList{"1", "2"}));
    // Different SOP Instance UIDs are what keep the first report when the amendment arrives.
    QVERIFY(dumpValue(reports["1"], "0008,0018") != dumpValue(reports["2"], "0008,0018"));
    QFile amendedPdf(report2);
    QVERIFY(amendedPdf.open(QIODevice::ReadOnly));
    QCOMPARE(extractPdf(reports["2"]), amendedPdf.readAll());
    // The two documents must really differ, otherwise the comparison before this would also pass
    // with the first report under number 2.
    QVERIFY(extractPdf(reports["1"]) != extractPdf(reports["2"]));
}

// The moc include after this line is needed because the class with Q_OBJECT is defined in this
// .cpp and not in a header.
ORVEX_TEST_GUILESS_MAIN(TestDicomOrthanc)
#include "tst_dicomorthanc.moc"
