// C-STORE and C-ECHO against real peers on loopback: DCMTK's storescp, a
// storage peer that answers with a warning status, and peers that misbehave
// (drop the connection, never answer, refuse the second object).

#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/ffprobe.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace DicomTest;

namespace {

// A loopback port that listens and never reads: connections complete in the
// listen queue, and nothing is ever answered.
class MuteListener
{
public:
    MuteListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        valid_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 4) == 0 &&
                 ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~MuteListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MuteListener(const MuteListener &) = delete;
    MuteListener &operator=(const MuteListener &) = delete;

    bool isValid() const { return valid_; }
    quint16 port() const { return port_; }

private:
    int fd_;
    bool valid_ = false;
    quint16 port_ = 0;
};

} // namespace

class TestDicomStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoPhotosInOneAssociation();
    void unreadablePhotoLeftOut();
    void videoInItsOwnAssociation();
    void twoVideosFirstFails();
    void videoArrivesByteForByte_data();
    void videoArrivesByteForByte();
    void videoSentAsItsConvertedFile();
    void videoSyntaxFollowsStream_data();
    void videoSyntaxFollowsStream();
    void warningStatusCountsAsStored();
    void sopClassNotAcceptedReleases();
    void emptyBatchFails();
    void echoSucceeds();
    void echoClosedPortFails();
    void echoCancelledWhileWaiting();
    void echoesAtOnceKeepTheirAnswers();
    void peerClosesAfterAssociation();
    void peerNeverAnswers_data();
    void peerNeverAnswers();
    void secondObjectRefused();
    void sendsAtOnceKeepTheirOutcomes();
    void sendTellsWhy_data();
    void sendTellsWhy();
    void sendCancelled_data();
    void sendCancelled();
    void reportPdf();

private:
    // Starts storescp on a free port, storing into a fresh folder.
    bool startStorescp(const QStringList &extraArgs = QStringList());
    // Starts misbehavingscp in mode on a free port, storing into the fresh folder.
    bool startMisbehaving(const QString &mode);
    QStringList received() const;
    QStringList tempEntries() const;
    int count(const QString &text) const;

    QTemporaryDir media_;
    QTemporaryDir temp_;
    std::unique_ptr<QTemporaryDir> store_;
    Peer peer_;
    QString peerLog_;
    PacsEndpoint endpoint_;
    DicomAttributes patient_;
    QString photo_;
    QString png_;
    QString video_;
};

void TestDicomStore::initTestCase()
{
    QVERIFY(media_.isValid());
    QVERIFY(temp_.isValid());
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    photo_ = media_.filePath("P-1_240101101010.jpg");
    png_ = media_.filePath("P-1_240101101011.png");
    video_ = media_.filePath("P-1_240101101012.mp4");
    QVERIFY(makeImage(photo_));
    QVERIFY(makeImage(png_));
    QVERIFY(makeVideo(video_, 2.0, "640x360"));
    // As the record browser builds it.
    patient_.insert(DicomTag(0x0010, 0x0020), QStringLiteral("P-1"));
    patient_.insert(DicomTag(0x0010, 0x0010), QStringLiteral("Zoë Ångström"));
    patient_.insert(DicomTag(0x0010, 0x0040), QStringLiteral("F"));
    patient_.insert(DicomTag(0x0010, 0x0030), QStringLiteral("1970-03-09"));
    patient_.insert(DicomTag(0x0010, 0x1010), QStringLiteral("56"));
    patient_.insert(DicomTag(0x0010, 0x1040), QStringLiteral("Hauptstraße 1 Köln"));
}

void TestDicomStore::init()
{
    store_ = std::make_unique<QTemporaryDir>(media_.filePath("store-XXXXXX"));
    QVERIFY(store_->isValid());
    endpoint_ = PacsEndpoint();
    endpoint_.host = QStringLiteral("127.0.0.1");
    endpoint_.aet = QStringLiteral("PACS");
    endpoint_.ourae = QStringLiteral("ORVEX");
    peerLog_.clear();
}

void TestDicomStore::cleanup()
{
    peer_.stop();
    // Whatever happened, no temporary file is left.
    QVERIFY2(tempEntries().isEmpty(), qPrintable(tempEntries().join(' ')));
}

bool TestDicomStore::startStorescp(const QStringList &extraArgs)
{
    endpoint_.port = freePort();
    QStringList args{"-v", "-aet", "PACS", "-od", store_->path()};
    args << extraArgs << QString::number(endpoint_.port);
    return peer_.start(QStringLiteral("storescp"), args, endpoint_.port);
}

QStringList TestDicomStore::received() const
{
    QStringList files;
    for (const QString &name : QDir(store_->path()).entryList(QDir::Files, QDir::Name))
        files << store_->filePath(name);
    return files;
}

QStringList TestDicomStore::tempEntries() const
{
    return QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

int TestDicomStore::count(const QString &text) const
{
    return peerLog_.count(text);
}

static QString studyDate(const QString &file)
{
    const QFileInfo info(file);
    const QDateTime t = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    return t.toString("yyyyMMdd");
}

static QString studyTime(const QString &file)
{
    const QFileInfo info(file);
    const QDateTime t = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    return t.toString("hhmmss.zzz");
}

static void checkPatient(const QString &file)
{
    QCOMPARE(dumpValue(file, "0008,0005"), QStringLiteral("ISO_IR 192"));
    QCOMPARE(dumpValue(file, "0010,0010"), QStringLiteral("Zoë Ångström"));
    QCOMPARE(dumpValue(file, "0010,0020"), QStringLiteral("P-1"));
    QCOMPARE(dumpValue(file, "0010,0030"), QStringLiteral("19700309"));
    QCOMPARE(dumpValue(file, "0010,0040"), QStringLiteral("F"));
    QCOMPARE(dumpValue(file, "0010,1010"), QStringLiteral("056Y"));
    QCOMPARE(dumpValue(file, "0010,1040"), QStringLiteral("Hauptstraße 1 Köln"));
    QStringList warnings;
    const QStringList errors = dciodvfyErrors(file, &warnings);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    for (const QString &w : warnings)
        qInfo().noquote() << "dciodvfy" << QFileInfo(file).fileName().left(2) << w;
}

void TestDicomStore::twoPhotosInOneAssociation()
{
    QVERIFY(startStorescp());
    const StoreResult stored = ZDicom::storeImages(endpoint_, {photo_, png_}, patient_);
    QVERIFY2(stored.ok, qPrintable(stored.error));
    peer_.stop();
    peerLog_ = peer_.output();
    QCOMPARE(count("Association Acknowledged"), 1);
    const QStringList files = received();
    QCOMPARE(files.size(), 2);
    QStringList dates;
    QStringList times;
    for (const QString &file : files) {
        QCOMPARE(dumpValue(file, "0008,0016"), QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4"));
        checkPatient(file);
        dates << dumpValue(file, "0008,0020");
        times << dumpValue(file, "0008,0030");
    }
    // StudyDate and StudyTime come from the files' creation, not the sending.
    dates.sort();
    times.sort();
    QStringList expectedDates{studyDate(photo_), studyDate(png_)};
    QStringList expectedTimes{studyTime(photo_), studyTime(png_)};
    expectedDates.sort();
    expectedTimes.sort();
    QCOMPARE(dates, expectedDates);
    QCOMPARE(times, expectedTimes);
}

void TestDicomStore::unreadablePhotoLeftOut()
{
    const QString broken = media_.filePath("broken.png");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    file.close();
    QVERIFY(startStorescp());
    QVERIFY(ZDicom::storeImages(endpoint_, {broken, photo_}, patient_).ok);
    peer_.stop();
    QCOMPARE(received().size(), 1);
}

void TestDicomStore::videoInItsOwnAssociation()
{
    QVERIFY(startStorescp({"+xa"}));
    const StoreResult stored = ZDicom::sendVideo(endpoint_, video_, patient_);
    QVERIFY2(stored.ok, qPrintable(stored.error));
    peer_.stop();
    QCOMPARE(peer_.output().count("Association Acknowledged"), 1);
    const QStringList files = received();
    QCOMPARE(files.size(), 1);
    const QString file = files.first();
    QCOMPARE(dumpValue(file, "0008,0016"), QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.1.1"));
    QCOMPARE(dumpValue(file, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.102"));
    QCOMPARE(dumpValue(file, "0008,0020"), studyDate(video_));
    QCOMPARE(dumpValue(file, "0008,0030"), studyTime(video_));
    QCOMPARE(dumpValue(file, "0028,0008"), QStringLiteral("60"));
    checkPatient(file);
    const qint64 size = QFileInfo(video_).size();
    QVERIFY(dcmdump(file).contains(QRegularExpression(
        QStringLiteral("\\(fffe,e000\\) pi [^\\n]*# +%1,").arg(size + (size & 1)))));
}

void TestDicomStore::twoVideosFirstFails()
{
    QVERIFY(startStorescp({"+xa"}));
    const QString missing = media_.filePath("gone.mp4");
    QVERIFY(!ZDicom::storeVideos(endpoint_, {missing, video_}, patient_).ok);
    peer_.stop();
    QCOMPARE(received().size(), 1);
    QCOMPARE(peer_.output().count("Association Acknowledged"), 1);
}

void TestDicomStore::videoArrivesByteForByte_data()
{
    QTest::addColumn<bool>("odd");
    QTest::newRow("odd length") << true;
    QTest::newRow("even length") << false;
}

// The video is taken from its file while the object is written and sent; what
// arrives holds it byte for byte in the second pixel item, an odd-sized file
// padded with one zero byte.
void TestDicomStore::videoArrivesByteForByte()
{
    QFETCH(bool, odd);
    const QString video = media_.filePath(QStringLiteral("P-1_240101101013.mp4"));
    QFile::remove(video);
    QVERIFY(QFile::copy(video_, video));
    QFile file(video);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // A byte after the last box changes nothing for an MP4 reader.
    if ((file.size() % 2 != 0) != odd)
        QVERIFY(file.seek(file.size()) && file.write("x", 1) == 1);
    QVERIFY(file.seek(0));
    const QByteArray bytes = file.readAll();
    file.close();
    QCOMPARE(bytes.size() % 2 != 0, odd);

    QVERIFY(startStorescp({"+xa"}));
    const StoreResult stored = ZDicom::sendVideo(endpoint_, video, patient_);
    QVERIFY2(stored.ok, qPrintable(stored.error));
    peer_.stop();
    const QStringList files = received();
    QCOMPARE(files.size(), 1);
    const QString object = files.first();
    QCOMPARE(dumpValue(object, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.102"));
    checkPatient(object);
    const QString dump = dcmdump(object);
    // The empty offset table, then the video as the one fragment.
    QVERIFY2(dump.contains(QRegularExpression(
                 QStringLiteral("\\(fffe,e000\\) pi \\(no value available\\)[^\\n]*# +0,[^\\n]*\\n"
                                "[^\\n]*\\(fffe,e000\\) pi [^\\n]*# +%1,[^\\n]*\\n"
                                "[^\\n]*\\(fffe,e0dd\\)")
                     .arg(bytes.size() + (odd ? 1 : 0)))),
             qPrintable(dump));
    const QString item = media_.filePath(QStringLiteral("item.bin"));
    QVERIFY(extractVideo(object, item));
    QFile extracted(item);
    QVERIFY(extracted.open(QIODevice::ReadOnly));
    QByteArray expected = bytes;
    if (odd)
        expected.append('\0');
    QVERIFY(extracted.readAll() == expected);
    extracted.close();
    QFile::remove(item);
    QFile::remove(video);
}

// A video goes out as an object built in memory; what arrives is byte for
// byte what sending its converted file delivers (same identifiers given).
void TestDicomStore::videoSentAsItsConvertedFile()
{
    DicomAttributes attributes = patient_;
    attributes.insert(DicomTag(0x0020, 0x000D), QStringLiteral("1.2.826.0.1.3680043.10.1.1"));
    attributes.insert(DicomTag(0x0020, 0x000E), QStringLiteral("1.2.826.0.1.3680043.10.1.2"));
    attributes.insert(DicomTag(0x0008, 0x0018), QStringLiteral("1.2.826.0.1.3680043.10.1.3"));

    QVERIFY(startStorescp({"+xa"}));
    const StoreResult fromMemoryStored = ZDicom::sendVideo(endpoint_, video_, attributes);
    QVERIFY2(fromMemoryStored.ok, qPrintable(fromMemoryStored.error));
    peer_.stop();
    QStringList files = received();
    QCOMPARE(files.size(), 1);
    QFile fromMemory(files.first());
    QVERIFY(fromMemory.open(QIODevice::ReadOnly));
    const QByteArray sent = fromMemory.readAll();
    fromMemory.close();

    const QString converted = media_.filePath(QStringLiteral("converted.dcm"));
    QVERIFY(ZDicom::convertVideo(video_, converted, attributes).ok);
    store_ = std::make_unique<QTemporaryDir>(media_.filePath("store-XXXXXX"));
    QVERIFY(store_->isValid());
    QVERIFY(startStorescp({"+xa"}));
    const QFileInfo info(video_);
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    const StoreResult fromFileStored =
        ZDicom::storeFiles(endpoint_, {converted}, attributes, {created});
    QVERIFY2(fromFileStored.ok, qPrintable(fromFileStored.error));
    peer_.stop();
    QFile::remove(converted);
    files = received();
    QCOMPARE(files.size(), 1);
    QFile fromFile(files.first());
    QVERIFY(fromFile.open(QIODevice::ReadOnly));
    QVERIFY(sent.size() > QFileInfo(video_).size());
    QVERIFY(fromFile.readAll() == sent);
}

void TestDicomStore::videoSyntaxFollowsStream_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("profile"); // as ffprobe names the clip's
    QTest::addColumn<int>("level");       // as ffprobe reads the clip's
    QTest::addColumn<QString>("uid");     // empty: refused
    QTest::addColumn<QString>("error");
    // "ultrafast" alone leaves a Constrained Baseline stream; the 8x8
    // transform makes it High, as the recorder's is.
    QTest::newRow("1080p30 High@4.1")
        << "1920x1080" << QStringList{"-x264-params", "8x8dct=1", "-level", "4.1"} << "High" << 41
        << "1.2.840.10008.1.2.4.102" << QString();
    // x264 picks the lowest level that holds the stream.
    QTest::newRow("2160p30 High@5.1")
        << "3840x2160" << QStringList{"-x264-params", "8x8dct=1"} << "High" << 51 << QString()
        << "The video is 3840×2160 (H.264 level 5.1). A DICOM video may be at most 1920×1080 "
           "in H.264; it was not sent.";
    QTest::newRow("High 10") << "320x240"
                             << QStringList{"-profile:v", "high10", "-pix_fmt", "yuv420p10le"}
                             << "High 10" << 13 << QString()
                             << "The video is H.264 in the High 10 profile. A DICOM video must "
                                "be H.264 High, Main or Constrained Baseline profile; it was "
                                "not sent.";
}

// A video goes out under the transfer syntax its stream allows, as a valid
// object; one that no H.264 syntax allows is refused before anything is sent,
// with a reason that says what the video is and what DICOM allows.
void TestDicomStore::videoSyntaxFollowsStream()
{
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    QFETCH(QString, profile);
    QFETCH(int, level);
    QFETCH(QString, uid);
    QFETCH(QString, error);
    const QString video = media_.filePath(QStringLiteral("P-1_240101101014.mp4"));
    QFile::remove(video);
    QVERIFY(makeVideo(video, 0.5, size, options));
    const QJsonObject stream = FfProbe::stream(FfProbe::probe(video), "video");
    QCOMPARE(stream.value("profile").toString(), profile);
    QCOMPARE(stream.value("level").toInt(), level);

    QVERIFY(startStorescp({"+xa"}));
    const StoreResult result = ZDicom::sendVideo(endpoint_, video, patient_);
    peer_.stop();
    if (error.isEmpty())
        QVERIFY2(result.ok, qPrintable(result.error));
    else
        QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    QVERIFY(!result.cancelled);
    const QStringList files = received();
    if (!uid.isEmpty()) {
        QCOMPARE(peer_.output().count("Association Acknowledged"), 1);
        QCOMPARE(files.size(), 1);
        QCOMPARE(dumpValue(files.first(), "0002,0010"), uid);
        const QStringList errors = dciodvfyErrors(files.first());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    } else {
        // Not even an association was asked for.
        QVERIFY(files.isEmpty());
        QCOMPARE(peer_.output().count("Association Acknowledged"), 0);
    }
    QVERIFY(tempEntries().isEmpty());
}

void TestDicomStore::warningStatusCountsAsStored()
{
    endpoint_.port = freePort();
    endpoint_.aet = QStringLiteral("WARNSCP");
    QVERIFY(peer_.start(testBinDir() + "/warningstorescp",
                        {QString::number(endpoint_.port), store_->path()}, endpoint_.port));
    LogCapture capture;
    const StoreResult stored = ZDicom::sendImage(endpoint_, photo_, patient_);
    QVERIFY2(stored.ok, qPrintable(stored.error));
    QVERIFY(capture.contains("Send one click succ (2/2)"));
    peer_.stop();
    QCOMPARE(received().size(), 1);
    QCOMPARE(dumpValue(received().first(), "0010,0010"), QStringLiteral("Zoë Ångström"));
}

void TestDicomStore::sopClassNotAcceptedReleases()
{
    // A peer that takes CT images only.
    const QString config = media_.filePath("ctonly.cfg");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[[TransferSyntaxes]]\n[Uncompressed]\nTransferSyntax1 = LocalEndianExplicit\n"
               "TransferSyntax2 = LittleEndianImplicit\n"
               "[[PresentationContexts]]\n[CTOnly]\n"
               "PresentationContext1 = VerificationSOPClass\\Uncompressed\n"
               "PresentationContext2 = CTImageStorage\\Uncompressed\n"
               "[[Profiles]]\n[CTOnly]\nPresentationContexts = CTOnly\n");
    file.close();
    QVERIFY(startStorescp({"-xf", config, "CTOnly"}));
    LogCapture capture;
    const StoreResult stored = ZDicom::sendImage(endpoint_, photo_, patient_);
    QVERIFY(!stored.ok);
    QVERIFY(capture.contains("Send one click fail (2/2): store dcm failed"));
    QVERIFY(!stored.error.isEmpty());
    QVERIFY(!stored.error.contains('\n'));
    peer_.stop();
    peerLog_ = peer_.output();
    QVERIFY2(count("Association Release") == 1 && count("Abort") == 0, qPrintable(peerLog_));
    QVERIFY(received().isEmpty());
}

void TestDicomStore::emptyBatchFails()
{
    const StoreResult noFiles = ZDicom::storeFiles(endpoint_, {}, patient_, {});
    QVERIFY(!noFiles.ok);
    QCOMPARE(noFiles.error, QStringLiteral("dcm file does not exist"));
    const StoreResult noPhotos =
        ZDicom::storeImages(endpoint_, {media_.filePath("none.jpg")}, patient_);
    QVERIFY(!noPhotos.ok);
    QCOMPARE(noPhotos.error, QStringLiteral("dcm file does not exist"));
}

void TestDicomStore::echoSucceeds()
{
    QVERIFY(startStorescp());
    const EchoResult echoed = ZDicom::sendEcho(endpoint_);
    QVERIFY2(echoed.ok, qPrintable(echoed.error));
}

void TestDicomStore::echoClosedPortFails()
{
    endpoint_.port = freePort();
    const EchoResult echoed = ZDicom::sendEcho(endpoint_);
    QVERIFY(!echoed.ok);
    const QString error = echoed.error;
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains('\n'));
    qInfo().noquote() << "echo to a closed port:" << error;
}

// A peer that takes the connection and never answers the association: a
// cancel from another thread ends the echo's wait (the time limits are far
// beyond the test's), and the connection is closed.
void TestDicomStore::echoCancelledWhileWaiting()
{
    endpoint_.associationTimeout = 600;
    endpoint_.answerTimeout = 600;
    SilentPeer silent;
    QVERIFY(silent.isValid());
    endpoint_.port = silent.port();
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    EchoResult result;
    std::thread worker([&] {
        result = ZDicom::sendEcho(endpoint_, &cancel);
        finished = true;
    });
    // No early return while the thread runs.
    const bool connected = QTest::qWaitFor([&silent] { return silent.connections() == 1; }, 30000);
    cancel = true;
    const bool ended = QTest::qWaitFor([&finished] { return finished.load(); }, 30000);
    const int closed = silent.closedConnections();
    if (!ended) {
        // The echo keeps waiting: end it by the peer's end so that the
        // thread can be joined, and fail.
        silent.close();
    }
    worker.join();
    QVERIFY(connected);
    QVERIFY2(ended, "the echo did not end after the cancel");
    QVERIFY(!result.ok);
    QVERIFY(result.cancelled);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(closed, 1);
}

// Echoes on two threads at once, to storescp and to a closed port: each
// call keeps its own answer.
void TestDicomStore::echoesAtOnceKeepTheirAnswers()
{
    QVERIFY(startStorescp());
    PacsEndpoint closed = endpoint_;
    closed.port = freePort();
    constexpr int rounds = 10;
    QVector<EchoResult> good(rounds);
    QVector<EchoResult> bad(rounds);
    std::thread toPeer([&] {
        for (EchoResult &result : good)
            result = ZDicom::sendEcho(endpoint_);
    });
    std::thread toNobody([&] {
        for (EchoResult &result : bad)
            result = ZDicom::sendEcho(closed);
    });
    toPeer.join();
    toNobody.join();
    for (int i = 0; i < rounds; ++i) {
        QVERIFY2(good.at(i).ok, qPrintable(good.at(i).error));
        QVERIFY(!bad.at(i).ok);
        QVERIFY(!bad.at(i).cancelled);
        QVERIFY(!bad.at(i).error.isEmpty());
        QVERIFY(!bad.at(i).error.contains('\n'));
    }
}

bool TestDicomStore::startMisbehaving(const QString &mode)
{
    endpoint_.port = freePort();
    return peer_.start(testBinDir() + "/misbehavingscp",
                       {mode, QString::number(endpoint_.port), store_->path()}, endpoint_.port);
}

// A PACS that takes the association and then drops the connection: the send
// fails with a one-line message and is not reported as done.
void TestDicomStore::peerClosesAfterAssociation()
{
    QVERIFY(startMisbehaving("close"));
    LogCapture capture;
    const StoreResult stored = ZDicom::storeImages(endpoint_, {photo_, png_}, patient_);
    QVERIFY(!stored.ok);
    QVERIFY(capture.contains("Send one click fail (2/2): store dcm failed"));
    QVERIFY(!capture.contains("Send one click succ"));
    const QString error = stored.error;
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains('\n'));
    qInfo().noquote() << "connection closed after the association:" << error;
    QVERIFY(received().isEmpty());
}

void TestDicomStore::peerNeverAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    // Takes the connection but never answers the association request.
    QTest::newRow("association") << QString() << "DUL network read timeout";
    // Takes the association and the object, but never answers the C-STORE.
    QTest::newRow("request") << "silent"
                             << "DIMSE No data available (timeout in non-blocking mode)";
}

// A PACS that never answers: the send gives up after the time limits (short
// here) with a message instead of holding the caller, and is not reported as
// done.
void TestDicomStore::peerNeverAnswers()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    endpoint_.associationTimeout = 3;
    endpoint_.answerTimeout = 3;
    MuteListener mute;
    if (mode.isEmpty()) {
        QVERIFY(mute.isValid());
        endpoint_.port = mute.port();
    } else {
        QVERIFY(startMisbehaving(mode));
    }
    LogCapture capture;
    const StoreResult stored = ZDicom::sendImage(endpoint_, photo_, patient_);
    QVERIFY(!stored.ok);
    QVERIFY(capture.contains("Send one click fail (2/2): store dcm failed"));
    QVERIFY(!capture.contains("Send one click succ"));
    QCOMPARE(stored.error, reason);
    QVERIFY(received().isEmpty());
}

// A PACS that stores the first photo and refuses the second: the batch fails
// with the status in its message and is not reported as done.
void TestDicomStore::secondObjectRefused()
{
    QVERIFY(startMisbehaving("fail-second"));
    LogCapture capture;
    const StoreResult stored = ZDicom::storeImages(endpoint_, {photo_, png_}, patient_);
    QVERIFY(!stored.ok);
    QCOMPARE(stored.error, QStringLiteral("C-STORE failed with status 0xa700"));
    QVERIFY(capture.contains("Send one click fail (2/2): store dcm failed"));
    QVERIFY(!capture.contains("Send one click succ"));
    peer_.stop();
    QCOMPARE(received().size(), 1);
    QVERIFY2(peer_.output().contains("C-STORE 2 answered with 0xa700"), qPrintable(peer_.output()));
}

// Sends on two threads at once, to storescp and to a peer that refuses
// what comes after its first object: each call keeps its own outcome and
// its own reason, however the two interleave.
void TestDicomStore::sendsAtOnceKeepTheirOutcomes()
{
    QVERIFY(startStorescp());
    const PacsEndpoint good = endpoint_;
    QTemporaryDir refusedStore(media_.filePath("refused-XXXXXX"));
    QVERIFY(refusedStore.isValid());
    PacsEndpoint refusing = endpoint_;
    refusing.port = freePort();
    Peer failing;
    QVERIFY(failing.start(testBinDir() + "/misbehavingscp",
                          {"fail-second", QString::number(refusing.port), refusedStore.path()},
                          refusing.port));
    constexpr int rounds = 5;
    QVector<StoreResult> taken(rounds);
    QVector<StoreResult> refused(rounds);
    std::thread toGood([&] {
        for (StoreResult &result : taken)
            result = ZDicom::sendImage(good, photo_, patient_);
    });
    std::thread toRefusing([&] {
        for (StoreResult &result : refused)
            result = ZDicom::storeImages(refusing, {photo_, png_}, patient_);
    });
    toGood.join();
    toRefusing.join();
    failing.stop();
    for (int i = 0; i < rounds; ++i) {
        QVERIFY2(taken.at(i).ok, qPrintable(taken.at(i).error));
        QVERIFY(!taken.at(i).cancelled);
        QVERIFY2(taken.at(i).error.isEmpty(), qPrintable(taken.at(i).error));
        QVERIFY(!refused.at(i).ok);
        QVERIFY(!refused.at(i).cancelled);
        QCOMPARE(refused.at(i).error, QStringLiteral("C-STORE failed with status 0xa700"));
    }
    peer_.stop();
    QCOMPARE(received().size(), rounds);
    // The refusing peer kept only its very first object.
    QCOMPARE(QDir(refusedStore.path()).entryList(QDir::Files).size(), 1);
}

void TestDicomStore::sendTellsWhy_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing listens") << "none"
                                     << "TCP Initialization Error: Connection refused";
    QTest::newRow("association refused") << "refusing"
                                         << "DUL Association Rejected";
}

// A send that fails has its own outcome with the DICOM layer's reason, the
// one line the log has too; nothing is reported as stored. (Peers that never
// answer: peerNeverAnswers; one that drops the connection gives the reason
// of whichever step met it: peerClosesAfterAssociation.)
void TestDicomStore::sendTellsWhy()
{
    QFETCH(QString, peer);
    QFETCH(QString, reason);
    if (peer == "none")
        endpoint_.port = freePort();
    else
        QVERIFY(startStorescp({"--refuse"}));
    LogCapture capture;
    const StoreResult result = ZDicom::sendImage(endpoint_, photo_, patient_);
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    QCOMPARE(result.error, reason);
    QVERIFY(capture.contains(reason));
    QVERIFY(received().isEmpty());
}

void TestDicomStore::sendCancelled_data()
{
    QTest::addColumn<QString>("peer");
    // Takes the connection and never answers the association request.
    QTest::newRow("association") << "mute";
    // Takes the association and the object, never answers the C-STORE.
    QTest::newRow("answer") << "silent";
    // Takes the association and the C-STORE's command, then reads no more:
    // the sender waits for room to write.
    QTest::newRow("writing") << "stall";
}

// A cancel from another thread ends a send wherever it waits for the peer,
// long before the time limits (far beyond the test's here): the connection
// is closed, the outcome says cancelled, and nothing counts as stored.
void TestDicomStore::sendCancelled()
{
    QFETCH(QString, peer);
    endpoint_.associationTimeout = 600;
    endpoint_.answerTimeout = 600;
    SilentPeer silent;
    QString video = video_;
    if (peer == "mute") {
        QVERIFY(silent.isValid());
        endpoint_.port = silent.port();
    } else {
        QVERIFY(startMisbehaving(peer));
    }
    if (peer == "stall") {
        // Larger than what the connection's buffers take.
        video = media_.filePath("P-1_240101101013.mp4");
        QVERIFY(QFile::copy(video_, video));
        QVERIFY(padMp4(video, 64LL * 1024 * 1024));
    }
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    StoreResult result;
    std::thread worker([&] {
        result = ZDicom::sendVideo(endpoint_, video, patient_, &cancel);
        finished = true;
    });
    // The send is waiting on the peer: it took the connection, or says
    // what it got.
    const QString waiting =
        peer == "silent" ? "received, never answering" : "command received, reading no more";
    const bool reached = QTest::qWaitFor(
        [&] {
            return peer == "mute" ? silent.connections() == 1 : peer_.output().contains(waiting);
        },
        30000);
    cancel = true;
    const bool ended = QTest::qWaitFor([&finished] { return finished.load(); }, 30000);
    if (!ended) {
        // The send keeps waiting: end it by the peer's end so that the
        // thread can be joined, and fail.
        silent.close();
        peer_.stop();
    }
    worker.join();
    QVERIFY2(reached, qPrintable(peer_.output()));
    QVERIFY2(ended, "the send did not end after the cancel");
    QVERIFY(!result.ok);
    QVERIFY(result.cancelled);
    QVERIFY(!result.error.isEmpty());
    if (peer == "mute")
        QTRY_COMPARE(silent.closedConnections(), 1);
    QVERIFY(received().isEmpty());
    if (video != video_)
        QVERIFY(QFile::remove(video));
}

// The report arrives as one Encapsulated PDF object holding the document.
void TestDicomStore::reportPdf()
{
    const QString pdf = media_.filePath(QStringLiteral("report.pdf"));
    QVERIFY(makePdf(pdf, true));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    QVERIFY(startStorescp());
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    DicomAttributes attributes = patient_;
    attributes.insert(DicomTag(0x0042, 0x0010), QStringLiteral("Report"));
    const StoreResult stored = ZDicom::sendPdf(endpoint_, pdf, attributes);
    QVERIFY2(stored.ok, qPrintable(stored.error));
    peer_.stop();
    const QStringList files = received();
    QCOMPARE(files.size(), 1);
    QCOMPARE(dumpValue(files.first(), "0008,0016"),
             QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1"));
    checkPatient(files.first());
    // The study date is the day of sending (which may end meanwhile).
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString studyDate = dumpValue(files.first(), "0008,0020");
    QVERIFY2(studyDate == before || studyDate == after, qPrintable(studyDate));
    const QStringList errors = dciodvfyErrors(files.first());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(extractPdf(files.first()), document);
    QVERIFY(tempEntries().isEmpty());
}

ORVEX_TEST_GUILESS_MAIN(TestDicomStore)
#include "tst_dicomstore.moc"
