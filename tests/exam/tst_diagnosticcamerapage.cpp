// The camera page on the simulated camera: a snapshot and a recording become
// rows of table recd and tiles, files reported together are all entered,
// every file is entered for the patient it was started for (also after the
// page was deactivated or another patient was opened), and typed IDs and
// names never lead a file out of the record root.

#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "exam/cameraoperator.h"
#include "exam/diagnosticcamerapage.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/patientstore.h"
#include "recording/avrecorder.h"
#include "tests/patients/patientstestkit.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/eventloopturns.h"
#include "tests/support/ffprobe.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/pgserver.h"
#include "tests/support/readonlyroot.h"
#include "tests/support/tcpproxy.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameracontrols.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

using namespace ShellTestKit;

namespace {
const int fileTimeout = 30000;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The files of a patient's rows in table recd, in row order.
QStringList rowFiles(const QString &uuid)
{
    QList<QList<QVariant>> rows;
    // The order rows were stored in: SQLite numbers them, PostgreSQL's row
    // places follow it in a table that is only ever added to.
    if (!PatientsTestKit::sql(
            TestHome::onPostgres()
                ? QStringLiteral("SELECT file FROM recd WHERE uuid=? ORDER BY ctid")
                : QStringLiteral("SELECT file FROM recd WHERE uuid=? ORDER BY rowid"),
            {uuid}, &rows))
        return {QStringLiteral("<query failed>")};
    QStringList files;
    for (const QList<QVariant> &row : rows)
        files << row.value(0).toString();
    return files;
}

// The files of the tiles a grid shows now, in grid order.
QStringList tileFiles(ScrollAreaThumbnail *grid)
{
    QStringList files;
    if (!grid->widget())
        return files;
    const QList<ThumbnailWidget *> tiles = grid->widget()->findChildren<ThumbnailWidget *>();
    for (ThumbnailWidget *tile : tiles)
        files << tile->file();
    return files;
}

QSet<QString> asSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}
} // namespace

class TestDiagnosticCameraPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> outer;
    QString root;
    std::unique_ptr<DiagnosticCameraPage> page;

    AVRecorder *recorder() { return UtilHelper::instance()->recorder(); }
    void send(CAM_OPERATION operation) { emit UtilHelper::instance()->operateCamera(operation); }
    int thumbnailTab()
    {
        return page->findChild<QStackedWidget *>("stackedWidgetThumbnail")->currentIndex();
    }
    // The patient shown next: his ID and name name the capture folders.
    QString patientId = QStringLiteral("1001");
    QString patientName = QStringLiteral("Anne Smith");
    quint64 openings = 0;
    void setHubPatient(const QString &id, const QString &name)
    {
        patientId = id;
        patientName = name;
    }
    // Shows the patient with uuid (ID and name as set last) as a new
    // examination and waits for his tiles.
    void show(const QString &uuid)
    {
        Examination examination;
        examination.patient.uuid = uuid;
        examination.patient.idNumber = patientId;
        examination.patient.firstName = patientName.section(QLatin1Char(' '), 0, 0);
        examination.patient.lastName = patientName.section(QLatin1Char(' '), 1);
        examination.day = QDate::currentDate();
        examination.number = ++openings;
        page->setExamination(examination);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), fileTimeout);
    }
    // Waits until a new calendar second has begun, so the page takes the
    // next snapshot or record request.
    void nextSecond()
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() != second, 5000);
    }
    // Starts a recording and returns its first file once the recorder
    // writes it.
    QString startRecording()
    {
        const QRegularExpression video(QStringLiteral("\\.mp4$"));
        const QStringList before = filesBelow(root).filter(video);
        send(CAM_RECORD);
        if (!AVRecorder::isRecording())
            return QString();
        QStringList now;
        if (!QTest::qWaitFor(
                [&] {
                    now = filesBelow(root).filter(video);
                    return now.size() > before.size();
                },
                fileTimeout))
            return QString(); // no file: the caller's check fails
        for (const QString &file : now) {
            if (!before.contains(file))
                return QDir::toNativeSeparators(file);
        }
        return QString();
    }
    void stopRecording()
    {
        if (!AVRecorder::isRecording())
            return;
        QTest::qWait(1100); // the shortest recording is one second
        send(CAM_RECORD);
    }

private slots:
    void initTestCase()
    {
        // Standing in for the main window, which lets the on-screen controls'
        // requests through its checks (tested with the window) to the page.
        connect(UtilHelper::instance(), &UtilHelper::cameraOperationRequested,
                UtilHelper::instance(), &UtilHelper::operateCamera);
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        QVERIFY(SimulatedDevices::enabled());
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        outer = std::make_unique<QTemporaryDir>();
        root = outer->filePath(QStringLiteral("records"));
        QVERIFY(QDir().mkpath(root));
        Settings::write(QStringLiteral("path"), root);
        Settings::write(QStringLiteral("ImageFormat"), QStringLiteral("png"));
        page = std::make_unique<DiagnosticCameraPage>(recorder());
        page->resize(1100, 650);
        page->show();
        QVERIFY(TestWindows::waitExposed(page.get()));
        QCOMPARE(UtilHelper::instance()->openCamera(QLatin1String(SimulatedDevices::cameraAltName)),
                 0);
        page->activateCamera();
        QTRY_VERIFY(page->cameraViewer()->viewer()->isVisible());
        setHubPatient(QStringLiteral("1001"), QStringLiteral("Anne Smith"));
    }

    void cleanup()
    {
        if (AVRecorder::isRecording()) {
            QTest::qWait(1100);
            recorder()->stopRecord();
        }
        // Files still under way are reported before the page goes.
        QTest::qWait(200);
        page.reset();
        UtilHelper::instance()->setPatientId(QString());
        UtilHelper::instance()->setPatientName(QString());
    }

    void cleanupTestCase() { UtilHelper::instance()->closeCamera(); }

    // A snapshot lands in the patient's day folder under the ordinary names,
    // gets its row and its tile, and shows the photo tab.
    void snapshotAddsRowAndTile()
    {
        const QString uuid = newUuid();
        show(uuid);
        page->findChild<QPushButton *>("pushButtonVideo")->click();
        const QDateTime before = QDateTime::currentDateTime();
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 1, fileTimeout);
        const QString file = rowFiles(uuid).first();
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const QDateTime taken = QDateTime::currentDateTime();
        QStringList expected;
        for (QDateTime t = before.addSecs(-1); t <= taken; t = t.addSecs(1))
            expected << QDir::toNativeSeparators(root + "/1001_Anne-Smith/1001_" +
                                                 t.toString("yyMMdd") + "/1001_" +
                                                 t.toString("yyMMddHHmmss") + ".png");
        QVERIFY2(expected.contains(file), qPrintable(file));
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()), QStringList{file}, fileTimeout);
        QCOMPARE(tileFiles(page->videoGrid()), QStringList());
        QCOMPARE(thumbnailTab(), 0);

        // The tiles come back from table recd when the patient is shown again.
        show(newUuid());
        QCOMPARE(tileFiles(page->photoGrid()), QStringList());
        show(uuid);
        QCOMPARE(tileFiles(page->photoGrid()), QStringList{file});
    }

    // The database server stops during an examination: the snapshots are
    // still taken and shown, the loss is told once, and their rows arrive,
    // each once, when the server is back.
    void serverLostDuringExamination()
    {
        PgServer *server = TestHome::postgres();
        if (!server)
            QSKIP("only a database server can go away");
        const QString uuid = newUuid();
        show(uuid);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 1, fileTimeout);

        Database *database = Database::instance();
        QSignalSpy lost(database, &Database::serverLost);
        QSignalSpy back(database, &Database::serverBack);
        QVERIFY(server->stop());
        const QRegularExpression photo(QStringLiteral("\\.png$"));
        for (int taken = 2; taken <= 3; ++taken) {
            nextSecond();
            send(CAM_SNAPSHOT);
            QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root).filter(photo).size(), taken, fileTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()).size(), taken, fileTimeout);
        }
        QCOMPARE(lost.count(), 1);
        QCOMPARE(PatientStore::pendingRecords().size(), 2);
        QVERIFY(QFileInfo::exists(PatientStore::pendingFilePath()));

        QString error;
        QVERIFY2(server->restart(&error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 60000);
        QStringList expected = filesBelow(root).filter(photo);
        for (QString &file : expected)
            file = QDir::toNativeSeparators(file);
        QTRY_COMPARE_WITH_TIMEOUT(asSet(rowFiles(uuid)), asSet(expected), fileTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(PatientStore::pendingFilePath()), fileTimeout);
        // Each row once, also when the next capture writes the queue again.
        nextSecond();
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 4, fileTimeout);
        QCOMPARE(asSet(rowFiles(uuid)).size(), 4);
        QCOMPARE(lost.count(), 1);
    }

    // Another room holds table recd locked for 20 s while photos are taken
    // and a video is recorded and stopped: the window keeps turning, the
    // captures go on (files and tiles), the register counts as lost once
    // and is not taken back while the lock lasts, and once the lock is gone
    // every row arrives exactly once.
    void lockedRegisterDuringExamination()
    {
        PgServer *server = TestHome::postgres();
        if (!server)
            QSKIP("only a database server has other connections that hold locks");
        const QString uuid = newUuid();
        show(uuid);
        Database *database = Database::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!database->isLost(), 60000);
        QSignalSpy lost(database, &Database::serverLost);
        QSignalSpy back(database, &Database::serverBack);

        PgTableLock lock(*server, QStringLiteral("recd"));
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        QElapsedTimer held;
        held.start();
        EventLoopTurns turns;

        const QRegularExpression photo(QStringLiteral("\\.png$"));
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root).filter(photo).size(), 1, fileTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()).size(), 1, fileTimeout);
        QCOMPARE(lost.count(), 1);
        const QString video = startRecording();
        QVERIFY(!video.isEmpty());
        stopRecording();
        QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording(), fileTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->videoGrid()), QStringList{video}, fileTimeout);
        nextSecond();
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()).size(), 2, fileTimeout);
        QCOMPARE(PatientStore::pendingRecords().size(), 3);

        // The lock lasts 20 s in all; the reconnection attempts meanwhile
        // find it and leave the register lost.
        QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() >= 20000, 60000);
        turns.report("register locked by another connection");
        QVERIFY2(turns.turns() > 200, qPrintable(QString::number(turns.turns())));
        QCOMPARE(back.count(), 0);
        QVERIFY(database->isLost());

        lock.release();

        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 60000);
        const QStringList expected = tileFiles(page->photoGrid()) + tileFiles(page->videoGrid());
        QCOMPARE(expected.size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(asSet(rowFiles(uuid)), asSet(expected), fileTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(PatientStore::pendingFilePath()), fileTimeout);
        QCOMPARE(rowFiles(uuid).size(), 3);
        QCOMPARE(lost.count(), 1);
    }

    // The server stops answering during an examination (a proxy in front of
    // it keeps the connection but passes nothing on): the window keeps
    // turning, the statement that waits is given up within the answer
    // time-out, the captures go on and their rows arrive exactly once when
    // the server answers again.
    void silentServerDuringExamination()
    {
        PgServer *server = TestHome::postgres();
        if (!server)
            QSKIP("only a database server can go silent");
        TcpProxy proxy(server->host(), server->port());
        QVERIFY(proxy.start());
        // The register is reached through the proxy from here on, and
        // directly again at the end.
        Settings::write(QLatin1String(DatabaseConfig::PortKey), QString::number(proxy.port()));
        delete Database::instance();
        struct Direct
        {
            int port;
            ~Direct()
            {
                Settings::write(QLatin1String(DatabaseConfig::PortKey), QString::number(port));
                delete Database::instance();
                Database::instance();
            }
        } direct{server->port()};
        Database *database = Database::instance();
        QVERIFY(database);
        QVERIFY(PatientsTestKit::sql(QStringLiteral("SELECT 1")));
        QVERIFY(!database->isLost());
        QSignalSpy lost(database, &Database::serverLost);
        QSignalSpy back(database, &Database::serverBack);

        const QString uuid = newUuid();
        show(uuid);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 1, fileTimeout);

        proxy.setForwarding(false);
        EventLoopTurns turns;
        const QRegularExpression photo(QStringLiteral("\\.png$"));
        for (int taken = 2; taken <= 3; ++taken) {
            nextSecond();
            send(CAM_SNAPSHOT);
            QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root).filter(photo).size(), taken, fileTimeout);
            // The first waits for the answer time-out before its tile shows.
            QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()).size(), taken,
                                      Database::AnswerTimeoutMs + fileTimeout);
        }
        turns.report("database server silent");
        QVERIFY2(turns.turns() > 200, qPrintable(QString::number(turns.turns())));
        QCOMPARE(lost.count(), 1);
        QVERIFY2(database->lostReason().contains(QLatin1String("did not answer")),
                 qPrintable(database->lostReason()));
        QCOMPARE(PatientStore::pendingRecords().size(), 2);

        proxy.setForwarding(true);
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 60000);
        QStringList expected = filesBelow(root).filter(photo);
        for (QString &file : expected)
            file = QDir::toNativeSeparators(file);
        QTRY_COMPARE_WITH_TIMEOUT(asSet(rowFiles(uuid)), asSet(expected), fileTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(PatientStore::pendingFilePath()), fileTimeout);
        QCOMPARE(rowFiles(uuid).size(), 3);
        QCOMPARE(lost.count(), 1);
    }

    // With nobody open (while a patient is being opened) nothing is captured:
    // the file would belong to no one.
    void noCaptureWithoutPatient()
    {
        show(QString());
        send(CAM_SNAPSHOT);
        QVERIFY(!page->cameraViewer()->viewer()->isSnapshotHintShown());
        send(CAM_RECORD);
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(filesBelow(root), QStringList());
        // The live view's other operations still work.
        send(CAM_FREEZE);
        QVERIFY(page->cameraViewer()->viewer()->isFreeze());
        send(CAM_UNFREEZE);
        QVERIFY(!page->cameraViewer()->viewer()->isFreeze());
    }

    // The on-screen controls take the keys' way: with the examination open
    // both capture for its patient; with nobody open both are refused (no
    // file, no row) while freezing still works.
    void onScreenControlsTakeTheKeysWay_data()
    {
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<bool>("open");
        QTest::newRow("keys, patient open") << false << true;
        QTest::newRow("on-screen, patient open") << true << true;
        QTest::newRow("keys, nobody open") << false << false;
        QTest::newRow("on-screen, nobody open") << true << false;
    }
    void onScreenControlsTakeTheKeysWay()
    {
        QFETCH(bool, onScreen);
        QFETCH(bool, open);
        const QString uuid = open ? newUuid() : QString();
        show(uuid);
        CameraControls *controls = page->cameraViewer()->controls();
        CameraViewerWidget *viewer = page->cameraViewer()->viewer();
        QVERIFY(controls->isVisible());
        auto operate = [&](CAM_OPERATION operation, QToolButton *button) {
            if (onScreen)
                button->click();
            else
                send(operation);
        };

        operate(CAM_SNAPSHOT, controls->photoButton());
        QCOMPARE(viewer->isSnapshotHintShown(), open);
        nextSecond();
        operate(CAM_RECORD, controls->recordButton());
        QCOMPARE(AVRecorder::isRecording(), open);
        if (open) {
            QTest::qWait(1100); // the shortest recording is one second
            operate(CAM_RECORD, controls->recordButton());
            QVERIFY(!AVRecorder::isRecording());
            QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 2, fileTimeout);
            for (const QString &file : rowFiles(uuid))
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        } else {
            QCOMPARE(filesBelow(root), QStringList());
        }
        QTRY_VERIFY(!controls->recordButton()->isChecked());

        operate(CAM_FREEZE, controls->freezeButton());
        QVERIFY(viewer->isFreeze());
        operate(CAM_UNFREEZE, controls->freezeButton());
        QVERIFY(!viewer->isFreeze());
    }

    // Two record requests make one video: its row and tile, on the video tab.
    void recordTwiceAddsVideoTile()
    {
        const QString uuid = newUuid();
        show(uuid);
        const QString file = startRecording();
        QVERIFY(!file.isEmpty());
        QCOMPARE(thumbnailTab(), 1);
        page->findChild<QPushButton *>("pushButtonPhoto")->click();
        stopRecording();
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(thumbnailTab(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid), QStringList{file}, fileTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->videoGrid()), QStringList{file}, fileTimeout);
        QCOMPARE(tileFiles(page->photoGrid()), QStringList());
        QVERIFY(file.endsWith(".mp4"));
        QVERIFY(file.contains("/1001_Anne-Smith/1001_"));
    }

    // A snapshot during a recording adds its photo tile and leaves the video
    // tab on screen; a second request in the same calendar second is refused.
    void snapshotWhileRecordingKeepsTheVideoTab()
    {
        const QString uuid = newUuid();
        show(uuid);
        QVERIFY(!startRecording().isEmpty());
        QCOMPARE(thumbnailTab(), 1);
        nextSecond();
        send(CAM_SNAPSHOT);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()).size(), 1, fileTimeout);
        QCOMPARE(thumbnailTab(), 1);
        QCOMPARE(rowFiles(uuid).size(), 1);
        QCOMPARE(filesBelow(root).filter(QRegularExpression("[0-9]\\.png$")).size(), 1);
        stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 2, fileTimeout);
    }

    // Loading a patient's tiles: photo and video endings in any letter case,
    // other rows skipped, a missing file still gets its tile; the photo tab
    // shows unless a recording runs.
    void loadsTilesByTheFileEnding()
    {
        const QString uuid = newUuid();
        const QStringList photos{root + "/a/1.png", root + "/a/2.JPG", root + "/a/3.bmp"};
        const QStringList videos{root + "/a/4.MP4", root + "/a/5.mp4"};
        int minute = 0;
        for (const QString &file : QStringList{photos[0], videos[0], photos[1], root + "/a/x.avi",
                                               photos[2], videos[1], root + "/a/y.txt"})
            QVERIFY(PatientsTestKit::insertRecord(
                uuid, QString("2024-06-14 09:%1:00.000").arg(minute++, 2, 10, QChar('0')), file));
        page->findChild<QPushButton *>("pushButtonVideo")->click();
        show(uuid);
        QCOMPARE(tileFiles(page->photoGrid()), photos);
        QCOMPARE(tileFiles(page->videoGrid()), videos);
        QCOMPARE(thumbnailTab(), 0);
        QCOMPARE(page->patient(), uuid);
    }

    // Files reported together (the second arrives while the first one's row
    // is being written) are all entered, each with its row and its tile; the
    // recorder's later segments belong to the recording's patient too.
    void filesReportedTogetherAreAllEntered()
    {
        const QString uuid = newUuid();
        show(uuid);
        const QString first = startRecording();
        QVERIFY(!first.isEmpty());
        const QString second = AVRecorder::segmentPath(first, 1);
        const QString third = AVRecorder::segmentPath(first, 2);
        // Both are queued before either is handled.
        emit recorder()->saved(false, second);
        emit recorder()->saved(false, third);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 2, fileTimeout);
        QCOMPARE(asSet(rowFiles(uuid)), (QSet<QString>{second, third}));
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->videoGrid()).size(), 2, fileTimeout);
        QCOMPARE(asSet(tileFiles(page->videoGrid())), (QSet<QString>{second, third}));

        stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 3, fileTimeout);
        QVERIFY(rowFiles(uuid).contains(first));
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->videoGrid()).size(), 3, fileTimeout);
        // A file the page did not start (the home form's) is not its own.
        emit recorder()->saved(true, root + "/anonymous_anonymous/anonymous_1/x.png");
        emit recorder()->saved(false, root + "/1001_Anne-Smith/1001_1/1001_1.mp4");
        PatientsTestKit::drain();
        QTest::qWait(100);
        QCOMPARE(rowFiles(uuid).size(), 3);
    }

    // A file reported while the patient's tiles are being loaded (its row is
    // written after the loading query ran) keeps its tile.
    void fileReportedDuringLoadingKeepsItsTile()
    {
        const QString uuid = newUuid();
        show(uuid);
        const QString first = startRecording();
        QVERIFY(!first.isEmpty());
        const QString second = AVRecorder::segmentPath(first, 1);
        emit recorder()->saved(false, second); // handled inside the load's wait
        show(uuid);
        QCOMPARE(rowFiles(uuid), QStringList{second});
        QCOMPARE(tileFiles(page->videoGrid()), QStringList{second});
    }

    // A recording stopped on the way home is finished after the page was
    // deactivated: its file still gets its row for its patient.
    void fileReportedAfterDeactivationIsEntered()
    {
        const QString uuid = newUuid();
        show(uuid);
        const QString file = startRecording();
        QVERIFY(!file.isEmpty());
        QTest::qWait(1100);
        send(CAM_RECORD);
        page->deactivateCamera();
        QVERIFY(!AVRecorder::isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid), QStringList{file}, fileTimeout);
    }

    // A file reported after another patient was opened belongs to the one it
    // was started for; its tile appears when he is shown again.
    void fileLandsOnThePatientItWasStartedFor()
    {
        const QString anne = newUuid();
        const QString bob = newUuid();
        show(anne);
        const QString video = startRecording();
        QVERIFY(!video.isEmpty());
        nextSecond();
        send(CAM_SNAPSHOT);
        setHubPatient(QStringLiteral("2002"), QStringLiteral("Bob Jones"));
        show(bob);
        stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(anne).size(), 2, fileTimeout);
        QVERIFY(rowFiles(anne).contains(video));
        QCOMPARE(rowFiles(bob), QStringList());
        QCOMPARE(tileFiles(page->videoGrid()), QStringList());
        QCOMPARE(tileFiles(page->photoGrid()), QStringList());

        show(anne);
        QCOMPARE(tileFiles(page->videoGrid()), QStringList{video});
        QCOMPARE(tileFiles(page->photoGrid()).size(), 1);
    }

    void typedNamesStayInsideTheRecordRoot_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folders") << "../../x"
                                        << "../../y";
        QTest::newRow("slashes") << "a/b"
                                 << "c/d/e";
        QTest::newRow("backslashes") << "a\\b"
                                     << "\\\\server\\share";
        QTest::newRow("dot dot") << ".."
                                 << "..";
        QTest::newRow("dot") << "."
                             << ".";
        QTest::newRow("colons") << "C:"
                                << "a:b*?\"<>|";
        QTest::newRow("leading dots") << ".hidden"
                                      << "..name";
        QTest::newRow("absolute") << "/tmp"
                                  << "/etc/passwd";
        QTest::newRow("control characters") << QString("a\x01\n\tb") << QString("\x1f\x7fname");
        QTest::newRow("trailing dot and space") << "id. "
                                                << "name .";
        QTest::newRow("empty") << ""
                               << "";
    }

    // Every typed ID and name keeps the snapshot inside the record root, two
    // levels below it (patient folder, day folder).
    void typedNamesStayInsideTheRecordRoot()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        const QString uuid = newUuid();
        setHubPatient(id, name);
        show(uuid);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid).size(), 1, fileTimeout);
        const QString file = rowFiles(uuid).first();
        const QFileInfo info(file);
        QVERIFY2(info.exists(), qPrintable(file));
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        const QString canonical = info.canonicalFilePath();
        QVERIFY2(canonical.startsWith(canonicalRoot + '/'), qPrintable(canonical));
        const QStringList levels = canonical.mid(canonicalRoot.size() + 1).split('/');
        QCOMPARE(levels.size(), 3);
        for (const QString &level : levels) {
            QVERIFY2(level != "." && level != ".." && !level.startsWith('.'), qPrintable(level));
            for (QChar c : level)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                             !QString("\\:*?\"<>|").contains(c),
                         qPrintable(level));
        }
        // Nothing was written beside the record root.
        const QStringList all = filesBelow(outer->path());
        for (const QString &written : all)
            QVERIFY2(QFileInfo(written).canonicalFilePath().startsWith(canonicalRoot + '/'),
                     qPrintable(written));
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->photoGrid()), QStringList{file}, fileTimeout);
    }

    // What a recording that ended in a failure tells: how much was kept
    // (rounded down, never more than was kept) and why, or that it failed
    // when nothing was kept; the system's reason last.
    void recordFailureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<double>("saved");
        QTest::addColumn<QString>("text");
        const auto reason = [](int error) { return QString::fromLocal8Bit(strerror(error)); };
        QTest::newRow("disk full") << ENOSPC << 3.94
                                   << "The recording stopped: the disk is full.\n"
                                      "The first 3.9 s were saved.\n" +
                                          reason(ENOSPC);
        QTest::newRow("quota full, rounded down")
            << EDQUOT << 3.99
            << "The recording stopped: the disk is full.\nThe first 3.9 s were saved.\n" +
                   reason(EDQUOT);
        QTest::newRow("other reason, an hour")
            << EIO << 3725.6
            << "The recording stopped: the video could not be written.\n"
               "The first 01:02:05 were saved.\n" +
                   reason(EIO);
        QTest::newRow("no reason") << 0 << 2.0
                                   << "The recording stopped: the video could not be written.\n"
                                      "The first 2.0 s were saved.";
        QTest::newRow("nothing kept")
            << ENOSPC << 0.0 << "Failed to save video!\n" + reason(ENOSPC);
        QTest::newRow("less than a tenth kept")
            << EFBIG << 0.05 << "Failed to save video!\n" + reason(EFBIG);
    }
    void recordFailureTexts()
    {
        QFETCH(int, error);
        QFETCH(double, saved);
        QFETCH(QString, text);
        const QString reason = error ? QString::fromLocal8Bit(strerror(error)) : QString();
        QCOMPARE(CameraOperator::recordFailureText(reason, saved), text);
    }

    // The files of the process may grow no further during a recording, as on
    // a full disk: the recording stops, and the user is told why and how
    // much of it was saved, which is what the file holds; the file keeps its
    // row and its tile.
    void recordingCutShortTellsWhatWasSaved()
    {
        const QString uuid = newUuid();
        show(uuid);
        ModalWatcher watcher;
        const QString video = startRecording();
        QVERIFY(!video.isEmpty());
        // A fragment (a second) is more than 100 KB: a few more fit.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(video).size() > 100000, fileTimeout);
        FileSizeLimit limit(rlim_t(QFileInfo(video).size() + 400000));
        QVERIFY(limit.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, fileTimeout);
        limit.lift();
        QVERIFY(!AVRecorder::isRecording());
        QVERIFY(!page->cameraViewer()->viewer()->isRecordingShown());
        QCOMPARE(watcher.titles, QStringList{"Warning"});
        const QRegularExpression told(
            QStringLiteral("^The recording stopped: the video could not be written\\.\n"
                           "The first (\\d+\\.\\d) s were saved\\.\n") +
            QRegularExpression::escape(QString::fromLocal8Bit(strerror(EFBIG))) +
            QStringLiteral("$"));
        const QRegularExpressionMatch match = told.match(watcher.texts.first());
        QVERIFY2(match.hasMatch(), qPrintable(watcher.texts.first()));
        const double seconds = FfProbe::duration(FfProbe::probe(video), "video");
        const double said = match.captured(1).toDouble();
        QVERIFY2(
            said > 1.0 && std::abs(said - seconds) <= 0.35,
            qPrintable(QStringLiteral("said %1 s, the file holds %2 s").arg(said).arg(seconds)));
        QTRY_COMPARE_WITH_TIMEOUT(rowFiles(uuid), QStringList{video}, fileTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tileFiles(page->videoGrid()), QStringList{video}, fileTimeout);
    }

    // The patient's day folder is on a read-only drive: each snapshot and
    // recording is told once, with the system's reason; the live view goes on,
    // the recording mark goes off and the next request starts a new recording.
    void readOnlyDayFolderIsTold()
    {
        // Today's and tomorrow's day folders, so a run that crosses midnight
        // still meets a read-only folder rather than one it cannot make.
        const QString patient = QStringLiteral("1001_Anne-Smith/1001_");
        const QDate today = QDate::currentDate();
        ReadOnlyRoot readOnly({patient + today.toString(QStringLiteral("yyMMdd")),
                               patient + today.addDays(1).toString(QStringLiteral("yyMMdd"))});
        if (!readOnly.isValid())
            QSKIP("no read-only file system can be made here (root without mount rights)");
        Settings::write(QStringLiteral("path"), readOnly.path());
        const QString uuid = newUuid();
        show(uuid);
        ModalWatcher watcher;
        const QString picture = QStringLiteral("Failed to save picture!\n") + readOnly.reason();
        const QString video = QStringLiteral("Failed to save video!\n") + readOnly.reason();

        const QList<CAM_OPERATION> requests{CAM_SNAPSHOT, CAM_RECORD, CAM_RECORD};
        QStringList expected;
        for (const CAM_OPERATION request : requests) {
            nextSecond();  // one capture request per second
            send(request); // a record request starts a recording: only a start can fail
            expected << (request == CAM_RECORD ? video : picture);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, expected, fileTimeout);
            QVERIFY(!AVRecorder::isRecording());
            QVERIFY(!page->cameraViewer()->viewer()->isRecordingShown());
            QVERIFY(page->cameraViewer()->viewer()->isDisplaying());
        }
        QCOMPARE(watcher.titles, (QStringList{"Warning", "Warning", "Warning"}));
        QCOMPARE(readOnly.files(), QStringList());
        // No picture was entered for the patient.
        QCOMPARE(tileFiles(page->photoGrid()), QStringList());
    }
};

ORVEX_TEST_MAIN(TestDiagnosticCameraPage)
#include "tst_diagnosticcamerapage.moc"
