// The real program on the simulated camera, driven by the keyboard as a user
// could drive it: a new patient is registered, the examination form opens
// for him, F10 and F11 capture into his folders and rows, and a recording
// that runs when the user goes home is stopped by "Stop recording?" and still
// gets its row for him. (The header is not read from outside; the folders
// are named after the ID and name it shows.) Then the record browser: the
// patient's photo and video are listed under "Today", sent to a storescp
// started here and deleted with everything that was made for them.

#include "recording/recordingjournal.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/exam/orvexdriver.h"
#include "tests/support/ffprobe.h"
#include "tests/support/mp4boxes.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/windowpinger.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace OrvexDriver;

class TestOrvexExam : public QObject
{
    Q_OBJECT
private:
    // Registers the patient e2e42, Anne Smith, from the home form, which has
    // the keyboard on its first tab button; his uuid goes to *uuid.
    void registerPatient(unsigned long window, ProgramDatabase &db, QString *uuid)
    {
        // The home form starts with the keyboard on its first tab button (new
        // patient): open that page and press its "New" button.
        const QList<unsigned long> before = X11Windows::topLevelWindows();
        QVERIFY(sendKey(window, XK_space));
        for (int i = 0; i < 3; ++i)
            QVERIFY(sendKey(window, XK_Tab));
        QVERIFY(sendKey(window, XK_space));
        const unsigned long dialog = waitForNewWindow(before);
        QVERIFY2(dialog, "the new-patient dialog did not open");

        // ID number, first name, last name, then past the gender to the date
        // of birth, which must be answered; Shift+Tab from the ID number wraps
        // round to "OK".
        QVERIFY(typeText(dialog, "e2e42"));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(typeText(dialog, "anne"));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(typeText(dialog, "smith"));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(typeText(dialog, "1970-03-09"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(sendKey(dialog, XK_Tab, ShiftMask));
        QVERIFY(sendKey(dialog, XK_space));

        QList<QStringList> users;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(users = db.rows("SELECT uuid,idno,fnam,lnam,gend,bday FROM \"user\"")).isEmpty(),
            windowTimeout);
        QCOMPARE(users.size(), 1);
        *uuid = users.first().value(0);
        // The gender was not touched: it is stored as unknown.
        QCOMPARE(users.first().mid(1),
                 (QStringList{"e2e42", "anne", "smith", "3", "1970-03-09"}));
    }

    // Starts the program and waits for its main window and the camera.
    void startWithCamera(OrvexProcess &orvex, unsigned long *window)
    {
        QVERIFY(orvex.start());
        QString why;
        *window = orvex.waitForMainWindow(&why);
        QVERIFY2(*window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set video dev:"), qPrintable(orvex.log()),
                                  windowTimeout);
    }

    // The folder of today's captures of the patient registerPatient makes.
    static QString dayFolder(const QString &home)
    {
        return home + "/RecFiles/e2e42_anne-smith/e2e42_" +
               QDate::currentDate().toString("yyMMdd");
    }

    // F10 in the examination form just opened: it is taken ("take snap:")
    // once the form has loaded the patient; until then the camera page has
    // nobody to capture for. So it is pressed until taken, at most once a
    // second.
    // Starts the program with its camera and registers a patient through its
    // form: the window and the patient's uuid; false, the test failed, when
    // either did not come.
    bool startAndRegister(OrvexProcess &orvex, ProgramDatabase &db, unsigned long *window,
                          QString *uuid)
    {
        startWithCamera(orvex, window);
        if (QTest::currentTestFailed())
            return false;
        registerPatient(*window, db, uuid);
        return !QTest::currentTestFailed();
    }

    void takeFirstPhoto(unsigned long window, OrvexProcess &orvex)
    {
        for (int attempt = 0; attempt < 30 && !orvex.log().contains("take snap:"); ++attempt) {
            QVERIFY(X11Windows::pressKey(window, XK_F10));
            // Not taken within the second: the loop presses again.
            (void)QTest::qWaitFor([&] { return orvex.log().contains("take snap:"); }, 1100);
        }
        QVERIFY(orvex.log().contains("take snap:"));
    }

    // F10, then F11 twice, in the examination form just opened for the
    // patient: a photo and a video in the day folder, each with its row.
    void capturePhotoAndVideo(unsigned long window, OrvexProcess &orvex, ProgramDatabase &db,
                              const QString &uuid, const QString &day, QString *photo,
                              QString *video)
    {
        takeFirstPhoto(window, orvex);
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".png").size(), 1, windowTimeout);
        *photo = TestHome::filesBelow(day, ".png").first();
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid), QStringList{*photo}, windowTimeout);

        // F11 twice: a video with its row.
        QTest::qWait(1100); // one capture per second
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("begin recording:"), windowTimeout);
        QTest::qWait(2000);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("finish recording"), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid).size(), 2, windowTimeout);
        *video = files(db, uuid).at(1);
        QVERIFY2(video->startsWith(day + "/e2e42_") && video->endsWith(".mp4"), qPrintable(*video));
        QVERIFY(QFileInfo::exists(*video));
    }

    // The files of the patient's rows, oldest first.
    static QStringList files(ProgramDatabase &db, const QString &uuid)
    {
        QStringList list;
        for (const QStringList &row :
             db.rows("SELECT file FROM recd WHERE uuid=? ORDER BY dttm", {uuid}))
            list << QDir::fromNativeSeparators(row.value(0));
        return list;
    }

    // Presses F11 until the examination form, which takes it only once it
    // has loaded the patient, begins a recording (at most once a second).
    void beginRecording(unsigned long window, OrvexProcess &orvex)
    {
        for (int attempt = 0; attempt < 30 && !orvex.log().contains("begin recording:");
             ++attempt) {
            QVERIFY(X11Windows::pressKey(window, XK_F11));
            // Not taken within the second: the loop presses again.
            (void)QTest::qWaitFor([&] { return orvex.log().contains("begin recording:"); }, 1100);
        }
        QVERIFY(orvex.log().contains("begin recording:"));
    }

    // Registers the patient, records for him until about six seconds of
    // video are on the disk, and ends the program the hard way: SIGKILL, or
    // SIGSTOP first (wherever it is in writing a fragment) and then SIGKILL.
    // Gives his uuid, the segment, its journal's start time and the video
    // seconds the disk held when the program was gone.
    void recordAndKill(const QString &homePath, ProgramDatabase &db, bool stopFirst, QString *uuid,
                       QString *clip, QDateTime *started, double *onDisk)
    {
        OrvexProcess orvex(homePath);
        orvex.setLogPath(homePath + "/killed.log");
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set audio dev:"), qPrintable(orvex.log()),
                                  windowTimeout);
        registerPatient(window, db, uuid);
        if (QTest::currentTestFailed())
            return;
        beginRecording(window, orvex);
        if (QTest::currentTestFailed())
            return;
        const QString day = dayFolder(homePath);
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".mp4").size(), 1, windowTimeout);
        *clip = TestHome::filesBelow(day, ".mp4").first();
        // About six seconds of pictures have reached the disk (the file is
        // read as it grows, fragment by fragment).
        QTRY_VERIFY_WITH_TIMEOUT(FfProbe::duration(FfProbe::probe(*clip), "video") >= 6.0, 90000);
        const qint64 pid = orvex.process().processId();
        if (stopFirst)
            QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(orvex.process().waitForFinished(windowTimeout));

        // What the disk holds now is what can be recovered: fragments, with
        // the journal beside them.
        QVERIFY(!Mp4Boxes::isRegular(Mp4Boxes::topLevel(*clip)));
        *onDisk = FfProbe::duration(FfProbe::probe(*clip), "video");
        RecordingJournal::Entry entry;
        QVERIFY(RecordingJournal::read(RecordingJournal::journalPath(*clip), &entry));
        QCOMPARE(entry.file, *clip);
        QCOMPARE(entry.patient, *uuid);
        *started = entry.started;
        QVERIFY(started->isValid());
    }

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void registerCaptureAndGoHome()
    {
        QTemporaryDir home;
        QVERIFY(freshServerRegister(home.path()));
        OrvexProcess orvex(home.path());
        unsigned long window = 0;
        startWithCamera(orvex, &window);
        if (QTest::currentTestFailed())
            return;
        ProgramDatabase db(home.filePath("Orvex.db"));

        QString uuid;
        registerPatient(window, db, &uuid);
        if (QTest::currentTestFailed())
            return;

        // The examination form is open for him: its header's ID and name
        // name the capture folders.
        const QString day = dayFolder(home.path());
        QString photo, video;
        capturePhotoAndVideo(window, orvex, db, uuid, day, &photo, &video);
        if (QTest::currentTestFailed())
            return;

        // A recording still running when the user goes home: "Stop
        // recording?" is answered with Yes, and the recording keeps its row.
        QTest::qWait(1100);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_COMPARE_WITH_TIMEOUT(orvex.log().count("begin recording:"), 2, windowTimeout);
        QTest::qWait(1500);
        const QList<unsigned long> beforeQuestion = X11Windows::topLevelWindows();
        // The keyboard went from the hidden home form to the examination
        // form's first button: back home.
        QVERIFY(sendKey(window, XK_space));
        const unsigned long question = waitForNewWindow(beforeQuestion);
        QVERIFY2(question, "no \"Stop recording?\" question");
        QVERIFY(sendKey(question, XK_Return));
        QTRY_COMPARE_WITH_TIMEOUT(orvex.log().count("finish recording"), 2, windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid).size(), 3, windowTimeout);
        const QString last = files(db, uuid).at(2);
        QVERIFY2(last.startsWith(day + "/e2e42_") && last.endsWith(".mp4"), qPrintable(last));
        QVERIFY(last != video);

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // The examination's on-screen controls, clicked through the X server:
    // until the examination has its patient a click on the photo control
    // makes nothing (as F10); then it makes a photo with its row for him, and
    // the record control starts a recording, shows its running time and,
    // clicked again, stops it; the video plays and has its row.
    void onScreenControlsCaptureForThePatient()
    {
        QTemporaryDir home;
        QVERIFY(freshServerRegister(home.path()));
        OrvexProcess orvex(home.path());
        const WidgetMap map(home.filePath("widgets.txt"));
        map.addTo(orvex);
        ProgramDatabase db(home.filePath("Orvex.db"));
        unsigned long window = 0;
        QString uuid;
        if (!startAndRegister(orvex, db, &window, &uuid))
            return;
        QTRY_VERIFY_WITH_TIMEOUT(
            map.widget("buttonOnScreenPhoto", "DiagnosticCameraPage").isValid(), windowTimeout);

        // Clicked until taken, at most once a second.
        for (int attempt = 0; attempt < 30 && !orvex.log().contains("take snap:"); ++attempt) {
            click(map, "buttonOnScreenPhoto");
            (void)QTest::qWaitFor([&] { return orvex.log().contains("take snap:"); }, 1100);
        }
        QVERIFY(orvex.log().contains("take snap:"));
        const QString day = dayFolder(home.path());
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".png").size(), 1, windowTimeout);
        const QString photo = TestHome::filesBelow(day, ".png").first();
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid), QStringList{photo}, windowTimeout);
        // The clicks before made nothing, for nobody.
        QCOMPARE(TestHome::filesBelow(home.filePath("RecFiles"), ".png"), QStringList{photo});

        QTest::qWait(1100); // one capture per second
        click(map, "buttonOnScreenRecord");
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("begin recording:"), windowTimeout);
        const QRegularExpression running("^00:00:0[2-9]$");
        QTRY_VERIFY_WITH_TIMEOUT(running.match(map.widget("buttonOnScreenRecord").text).hasMatch(),
                                 windowTimeout);
        QVERIFY(map.widget("buttonOnScreenRecord").checked);
        click(map, "buttonOnScreenRecord");
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("finish recording"), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid).size(), 2, windowTimeout);
        const QString video = files(db, uuid).at(1);
        QVERIFY2(video.startsWith(day + "/e2e42_") && video.endsWith(".mp4"), qPrintable(video));
        const QJsonObject probed = FfProbe::probe(video);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QVERIFY(FfProbe::duration(probed, "video") >= 1.5);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(video, &errors), qPrintable(errors));
        QTRY_VERIFY_WITH_TIMEOUT(!map.widget("buttonOnScreenRecord").checked, windowTimeout);
        QCOMPARE(TestHome::filesBelow(home.filePath("RecFiles"), ".mp4"), QStringList{video});

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // The program is killed while it records (SIGKILL; or SIGSTOP, in the
    // middle of whatever it writes, then SIGKILL). The next start makes the
    // segment a regular MP4 with sound holding what had reached the disk,
    // enters its row for the patient at the segment's start time and says
    // so once; the start after that is quiet.
    void killedRecordingIsRecoveredAtNextStart_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("SIGKILL") << false;
        QTest::newRow("SIGSTOP and SIGKILL") << true;
    }
    void killedRecordingIsRecoveredAtNextStart()
    {
        QFETCH(bool, stopFirst);
        QTemporaryDir home;
        QVERIFY(freshServerRegister(home.path()));
        {
            QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("lastAudioDevice", "sim#audio#mic");
        }
        ProgramDatabase db(home.filePath("Orvex.db"));
        QString uuid, clip;
        QDateTime started;
        double onDisk = 0;
        recordAndKill(home.path(), db, stopFirst, &uuid, &clip, &started, &onDisk);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(db.rows("SELECT file FROM recd").isEmpty());

        {
            OrvexProcess orvex(home.path());
            orvex.setLogPath(home.filePath("recovering.log"));
            QVERIFY(orvex.start());
            QString why;
            const unsigned long window = orvex.waitForMainWindow(&why);
            QVERIFY2(window, qPrintable(why));
            QVERIFY2(orvex.log().contains("recovered interrupted recording: " + clip),
                     qPrintable(orvex.log()));
            const unsigned long notice = waitForTitle("Remind", windowTimeout);
            QVERIFY2(notice, "no notice of the recovered recording");
            QCOMPARE(orvex.log().count("recovery notice:"), 1);
            QVERIFY2(orvex.log().contains("recovery notice: 1 interrupted recording was "
                                          "recovered\ne2e42 anne smith, " +
                                          started.toString("yyyy-MM-dd hh:mm:ss")),
                     qPrintable(orvex.log()));

            // A regular MP4 with video and sound, as long as what the disk held.
            QVERIFY2(Mp4Boxes::isRegular(Mp4Boxes::topLevel(clip)),
                     qPrintable(Mp4Boxes::topLevel(clip).join(' ')));
            const QJsonObject probed = FfProbe::probe(clip);
            QCOMPARE(FfProbe::count(probed, "video"), 1);
            QCOMPARE(FfProbe::count(probed, "audio"), 1);
            const double seconds = FfProbe::duration(probed, "video");
            QVERIFY2(
                std::abs(seconds - onDisk) <= 1.5,
                qPrintable(QString("%1 s recovered of %2 s on the disk").arg(seconds).arg(onDisk)));
            QVERIFY2(seconds >= 5.0, qPrintable(QString::number(seconds)));
            QString errors;
            QVERIFY2(FfProbe::decodesCleanly(clip, &errors), qPrintable(errors));
            // Its row, for him, at the segment's start; its thumbnail; no journal.
            QCOMPARE(db.rows("SELECT uuid,dttm FROM recd WHERE file=?", {clip}),
                     (QList<QStringList>{{uuid, started.toString("yyyy-MM-dd hh:mm:ss.zzz")}}));
            QCOMPARE(db.rows("SELECT file FROM recd").size(), 1);
            QVERIFY(!TestHome::filesBelow(QFileInfo(clip).absolutePath(), "")
                         .filter(QFileInfo(clip).fileName() + "-thumbnail.")
                         .isEmpty());
            QVERIFY(!QFileInfo::exists(RecordingJournal::journalPath(clip)));

            QVERIFY(sendKey(notice, XK_Return));
            QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find("Remind").isEmpty(), windowTimeout);
            QCOMPARE(orvex.quitThroughQuestion(window), QString());
        }

        // The next start has nothing to recover and says nothing.
        OrvexProcess orvex(home.path());
        orvex.setLogPath(home.filePath("quiet.log"));
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QVERIFY(!orvex.log().contains("recovery notice:"));
        QVERIFY(!orvex.log().contains("interrupted recording"));
        QVERIFY(X11Windows::find("Remind").isEmpty());
        QCOMPARE(db.rows("SELECT file FROM recd").size(), 1);
        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // Another room holds the server's table recd locked while F10 takes a
    // photo: the window keeps answering the window manager's pings, the
    // photo is written, the user is told once that the server cannot be
    // reached, and the photo's row arrives, once, when the lock is gone.
    void captureOnLockedRegister()
    {
        PgServer *server = TestHome::postgres();
        if (!server)
            QSKIP("only a database server has other connections that hold locks");
        QTemporaryDir home;
        QVERIFY(freshServerRegister(home.path()));
        OrvexProcess orvex(home.path());
        ProgramDatabase db(home.filePath("Orvex.db"));
        unsigned long window = 0;
        QString uuid;
        if (!startAndRegister(orvex, db, &window, &uuid))
            return;
        const QString day = dayFolder(home.path());
        takeFirstPhoto(window, orvex);
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid).size(), 1, windowTimeout);

        PgTableLock lock(*server, QStringLiteral("recd"));
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        QElapsedTimer held;
        held.start();

        const WindowPinger pinger(window);
        const QList<unsigned long> beforeMessage = X11Windows::topLevelWindows();
        QTest::qWait(1100); // one capture per second
        QVERIFY(X11Windows::pressKey(window, XK_F10));
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".png").size(), 2, windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("record kept on this computer"),
                                 windowTimeout);
        const unsigned long message = waitForNewWindow(beforeMessage);
        QVERIFY2(message, "the user was not told that the server cannot be reached");
        // The lock lasts 20 s in all.
        QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() >= 20000, 60000);
        pinger.report("F10 on a register locked by another connection");
        QVERIFY2(pinger.answered() > 20, qPrintable(QString::number(pinger.answered())));
        // (The register is not read here: the lock holds this test's reads too.)

        lock.release();
        QTRY_COMPARE_WITH_TIMEOUT(files(db, uuid).size(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("patient database server is back"),
                                 windowTimeout);
        QStringList photos = TestHome::filesBelow(day, ".png");
        QStringList rows = files(db, uuid);
        photos.sort();
        rows.sort();
        QCOMPARE(rows, photos);
        QCOMPARE(orvex.log().count("patient database server lost"), 1);

        QVERIFY(sendKey(message, XK_Return));
        QTRY_VERIFY_WITH_TIMEOUT(!X11Windows::topLevelWindows().contains(message), windowTimeout);
        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // The patient's folder on a small drive that fills up during a
    // recording (the record root itself has room, so the once-a-second
    // check of the root's free space does not stop the recording first): the
    // recording ends, the user is told why, and what was written plays and
    // has its row.
    void fullDriveEndsTheRecording()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs for the patient's folder needs root");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(freshServerRegister(home.path()));
        const QString drive = home.filePath("RecFiles/e2e42_anne-smith");
        QVERIFY(QDir().mkpath(drive));
        if (::mount("tmpfs", QFile::encodeName(drive).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs can be mounted here");
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(drive)};
        {
            QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("lastAudioDevice", "sim#audio#mic");
        }
        OrvexProcess orvex(home.path());
        const WidgetMap map(home.filePath("widgets.txt"));
        map.addTo(orvex);
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set audio dev:"), qPrintable(orvex.log()),
                                  windowTimeout);
        ProgramDatabase db(home.filePath("Orvex.db"));
        QString uuid;
        registerPatient(window, db, &uuid);
        if (QTest::currentTestFailed())
            return;
        beginRecording(window, orvex);
        if (QTest::currentTestFailed())
            return;

        // The drive fills up: the recording ends, and the user is told so,
        // why, how much was saved, and the system's reason (each on a line of
        // its own; the widget map shows line breaks as spaces).
        const unsigned long box = waitForTitle("Warning", 120000);
        QVERIFY2(box, qPrintable(orvex.log()));
        const QRegularExpression told(
            "^The recording stopped: the disk is full\\. The first (\\d+\\.\\d) s were saved\\. " +
            QRegularExpression::escape(QString::fromLocal8Bit(strerror(ENOSPC))) + "$");
        QRegularExpressionMatch match;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (match = told.match(map.widget("MessageBoxTextLabel").text)).hasMatch(),
            qPrintable(map.widget("MessageBoxTextLabel").text), windowTimeout);
        QList<QStringList> rows;
        QTRY_COMPARE_WITH_TIMEOUT((rows = db.rows("SELECT uuid,file FROM recd")).size(), 1,
                                  windowTimeout);
        QCOMPARE(rows.first().value(0), uuid);
        const QString clip = rows.first().value(1);
        QVERIFY2(clip.startsWith(drive + "/e2e42_"), qPrintable(clip));
        const QJsonObject probed = FfProbe::probe(clip);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        const double seconds = FfProbe::duration(probed, "video");
        QVERIFY(seconds > 1.0);
        // What it said was saved is what the file holds.
        const double said = match.captured(1).toDouble();
        QVERIFY2(std::abs(said - seconds) <= 0.35,
                 qPrintable(QString("said %1 s, the file holds %2 s").arg(said).arg(seconds)));
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(clip, &errors), qPrintable(errors));

        QVERIFY(sendKey(box, XK_Return));
        QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find("Warning").isEmpty(), windowTimeout);
        // Finished and entered: no journal is left for the next start. (The
        // box is shown while the row is being entered, so this follows it.)
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(RecordingJournal::journalPath(clip)),
                                 windowTimeout);
        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // The camera drops out during the patient's recording and is found again
    // a second later: the camera box closes by itself, but a notice of its
    // own says when and why the recording stopped and that it was saved; it
    // stays while the picture runs again, until the user answers "OK". What
    // was recorded plays and has the patient's row.
    void cameraLossDuringRecordingIsTold()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(freshServerRegister(home.path()));
        OrvexProcess orvex(home.path());
        // Every opening of the camera reads for this long, then fails. A loss
        // before the recording only delays it: the camera is found again.
        orvex.setEnv("ORVEX_SIMULATE_STOP_AFTER", "10");
        const WidgetMap map(home.filePath("widgets.txt"));
        map.addTo(orvex);
        ProgramDatabase db(home.filePath("Orvex.db"));
        unsigned long window = 0;
        QString uuid;
        if (!startAndRegister(orvex, db, &window, &uuid))
            return;
        beginRecording(window, orvex);
        if (QTest::currentTestFailed())
            return;
        const int openings = orvex.log().count("set video dev:");

        // The camera goes: the notice comes, over the camera box.
        const QRegularExpression told(
            "^The recording stopped at \\d\\d:\\d\\d:\\d\\d: the connection to the camera "
            "was lost\\. What was recorded until then has been saved\\.$");
        ShownWidget text;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (text = map.widget("MessageBoxTextLabel", "RecordingStoppedBox")).isValid(),
            qPrintable(orvex.log()), windowTimeout);
        QVERIFY2(told.match(text.text).hasMatch(), qPrintable(text.text));

        // It is found again: the live picture runs, the camera box is gone.
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().count("set video dev:") > openings, windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(map.widget("widgetCameraViewer").isValid() &&
                                     !map.widget("NoCamearHintLabel").isValid(),
                                 windowTimeout);
        QList<ShownWidget> shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            WidgetMap::findAll(shown = map.widgets(), "MessageBoxTextLabel").size() == 1,
            windowTimeout);
        // The notice is still there, the one box of its kind, unchanged.
        QCOMPARE(WidgetMap::find(shown, "MessageBoxTextLabel", "RecordingStoppedBox").text,
                 text.text);
        QCOMPARE(orvex.log().count("recording stopped notice:"), 1);

        // "OK" takes it away.
        const ShownWidget ok = WidgetMap::find(shown, "msgButtonOK", "RecordingStoppedBox");
        QVERIFY(ok.isValid());
        QVERIFY(clickAt(ok.rect.center()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !map.widget("MessageBoxTextLabel", "RecordingStoppedBox").isValid(), windowTimeout);

        // What was recorded until the loss is his, and plays.
        const QString day = dayFolder(home.path());
        QList<QStringList> rows;
        QTRY_COMPARE_WITH_TIMEOUT((rows = db.rows("SELECT uuid,file FROM recd")).size(), 1,
                                  windowTimeout);
        QCOMPARE(rows.first().value(0), uuid);
        const QString clip = QDir::fromNativeSeparators(rows.first().value(1));
        QVERIFY2(clip.startsWith(day + "/e2e42_") && clip.endsWith(".mp4"), qPrintable(clip));
        QCOMPARE(TestHome::filesBelow(day, ".mp4"), QStringList{clip});
        const QJsonObject probed = FfProbe::probe(clip);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QVERIFY(FfProbe::duration(probed, "video") > 0.5);
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(clip, &errors), qPrintable(errors));

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // The record tab lists the photo and the video just captured under
    // "Today"; "Send" stores each on the configured PACS with the patient's
    // ID and name; "Delete" removes the file, its thumbnails, its row and its
    // tile, and the folders it leaves empty.
    void browseSendAndDelete()
    {
        QTemporaryDir home;
        QTemporaryDir received;
        QVERIFY(home.isValid() && received.isValid());
        DicomTest::Peer storescp;
        const quint16 port = DicomTest::freePort();
        QVERIFY(storescp.start(
            "storescp", {"+xa", "-aet", "PACS", "-od", received.path(), QString::number(port)},
            port));
        {
            QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("pacs.host", "127.0.0.1");
            settings.setValue("pacs.port", QString::number(port));
            settings.setValue("pacs.aet", "PACS");
            settings.setValue("pacs.ourae", "ORVEX");
        }
        QVERIFY(freshServerRegister(home.path()));
        OrvexProcess orvex(home.path());
        const WidgetMap map(home.filePath("widgets.txt"));
        map.addTo(orvex);
        // A desktop without a program for photos or videos: its xdg-mime
        // names none, and its xdg-open would leave a trace.
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        const QString launched = desktop.filePath("launched");
        QVERIFY(TestHome::writeScript(desktop.filePath("xdg-mime"), "exit 0"));
        QVERIFY(TestHome::writeScript(desktop.filePath("xdg-open"),
                                      QString("echo \"$1\" >> '%1'").arg(launched)));
        orvex.setEnv("PATH", desktop.path() + ":" + qEnvironmentVariable("PATH"));
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set video dev:"), qPrintable(orvex.log()),
                                  windowTimeout);
        ProgramDatabase db(home.filePath("Orvex.db"));

        QString uuid;
        registerPatient(window, db, &uuid);
        if (QTest::currentTestFailed())
            return;
        const QString patientDir = home.path() + "/RecFiles/e2e42_anne-smith";
        const QString day = patientDir + "/e2e42_" + QDate::currentDate().toString("yyMMdd");
        QString photo, video;
        capturePhotoAndVideo(window, orvex, db, uuid, day, &photo, &video);
        if (QTest::currentTestFailed())
            return;
        // The video's thumbnail lies beside it.
        QStringList thumbnails;
        QTRY_VERIFY_WITH_TIMEOUT(!(thumbnails = TestHome::filesBelow(day, "").filter(
                                       QFileInfo(video).fileName() + "-thumbnail."))
                                      .isEmpty(),
                                 windowTimeout);

        // The examination began with its first capture: every object of it
        // carries that moment as its study date and time, the one sent after
        // the first capture's record was deleted too.
        QDateTime firstCapture;
        for (const QStringList &row :
             db.rows("SELECT dttm FROM recd WHERE uuid=? ORDER BY dttm", {uuid})) {
            QString text = row.value(0);
            const QDateTime when =
                QDateTime::fromString(text.replace(QLatin1Char(' '), QLatin1Char('T')),
                                      Qt::ISODateWithMs);
            if (!firstCapture.isValid() || when < firstCapture)
                firstCapture = when;
        }
        QVERIFY(firstCapture.isValid());

        // The record tab's start page counts one of each.
        click(map, "pushButtonDiagnosticRecord");
        QTRY_VERIFY_WITH_TIMEOUT(map.widget("pushButtonDiagnosticRecord").checked, windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(map.widget("labelPhotoCount").text, QString("1 Sheets"),
                                  windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(map.widget("labelVideoCount").text, QString("1 Paragraph"),
                                  windowTimeout);

        struct Kind
        {
            const char *folder, *back, *grid, *filter, *count, *emptyCount, *send, *del;
            QString file;
            const char *sopClass;
        };
        const Kind kinds[] = {
            {"toolButtonPhoto", "toolButtonPBack", "widgetThumbnailPhoto", "comboBoxPDate",
             "labelPhotoCount", "0 Sheets", "pushButtonIDICOMSend", "pushButtonImageDel", photo,
             "1.2.840.10008.5.1.4.1.1.77.1.4"},
            {"toolButtonVideo", "toolButtonVBack", "widgetThumbnailVideo", "comboBoxVDate",
             "labelVideoCount", "0 Paragraph", "pushButtonVDICOMSend", "pushButtonVideoDel", video,
             "1.2.840.10008.5.1.4.1.1.77.1.1.1"},
        };
        for (const Kind &kind : kinds) {
            // The folder opens at "Today" with the one record in its grid.
            click(map, kind.folder);
            QTRY_COMPARE_WITH_TIMEOUT(map.widget(kind.filter).text, QString("Today"),
                                      windowTimeout);
            ShownWidget grid, tile;
            QTRY_VERIFY_WITH_TIMEOUT(
                (grid = map.widget(kind.grid)).isValid() && map.tiles(kind.grid).size() == 1 &&
                    (tile = map.tiles(kind.grid).first()).rect.width() >= 100 &&
                    grid.rect.contains(tile.rect.center()),
                windowTimeout);
            QVERIFY(!map.widget(kind.send).enabled);

            // A double click would hand the file to the desktop's program
            // for it; there is none, and the user is told so.
            QVERIFY(clickAt(tile.rect.center(), 2));
            const unsigned long none = X11Windows::waitFor("Remind", windowTimeout);
            QVERIFY(none);
            QTRY_COMPARE_WITH_TIMEOUT(
                map.widget("MessageBoxTextLabel").text,
                // The widget map gives a line break as a space.
                QString("No program on this computer is set up to open this file: ") +
                    QFileInfo(kind.file).fileName(),
                windowTimeout);
            QVERIFY(sendKey(none, XK_Return));
            QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find("Remind").isEmpty(), windowTimeout);
            QVERIFY(!QFileInfo::exists(launched));
            // The double click left the tile as it was: not selected.
            QVERIFY(!map.widget(kind.send).enabled);

            // A click selects the tile, which enables "Send" and "Delete".
            QVERIFY(clickAt(tile.rect.center()));
            QTRY_VERIFY_WITH_TIMEOUT(map.widget(kind.send).enabled, windowTimeout);
            QVERIFY(map.widget(kind.del).enabled);

            // "Send": one object on the PACS, the patient's.
            click(map, kind.send);
            answerYes(map, "Store this record to PACS?");
            const unsigned long remind = X11Windows::waitFor("Remind", 60000);
            QVERIFY2(remind, qPrintable(storescp.output()));
            QTRY_COMPARE_WITH_TIMEOUT(map.widget("MessageBoxTextLabel").text,
                                      QString("Success to operate C-Store"), windowTimeout);
            QStringList objects;
            for (const QString &object : TestHome::filesBelow(received.path(), "")) {
                if (DicomTest::dumpValue(object, "0008,0016") == kind.sopClass)
                    objects << object;
            }
            QCOMPARE(objects.size(), 1);
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0010,0020"), QString("e2e42"));
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0010,0010"), QString("smith^anne"));
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0008,0020"),
                     firstCapture.toString("yyyyMMdd"));
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0008,0030"),
                     firstCapture.toString("hhmmss.zzz"));
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0008,0070"), QString("Veltor"));
            QCOMPARE(DicomTest::dumpValue(objects.first(), "0008,1010"),
                     QSysInfo::machineHostName().left(16));
            QVERIFY(!DicomTest::dumpValue(objects.first(), "0018,1020").isEmpty());
            QVERIFY(sendKey(remind, XK_Return));
            QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find("Remind").isEmpty(), windowTimeout);

            // "Delete": the file, its thumbnails, its row and its tile go.
            QVERIFY(QFileInfo::exists(kind.file));
            click(map, kind.del);
            answerYes(map, "Delete records?");
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(kind.file), windowTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!files(db, uuid).contains(kind.file), windowTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(map.tiles(kind.grid).isEmpty(), windowTimeout);
            QVERIFY(orvex.log().contains("delete record : \"" + kind.file + "\""));

            // Back on the start page the count is 0.
            click(map, kind.back);
            QTRY_COMPARE_WITH_TIMEOUT(map.widget(kind.count).text, QString(kind.emptyCount),
                                      windowTimeout);
        }

        // Nothing of him is left: no row, no thumbnail, no folder.
        QVERIFY(files(db, uuid).isEmpty());
        for (const QString &thumbnail : thumbnails)
            QVERIFY2(!QFileInfo::exists(thumbnail), qPrintable(thumbnail));
        QVERIFY2(!QFileInfo::exists(day), qPrintable(TestHome::filesBelow(day, "").join(' ')));
        QVERIFY(!QFileInfo::exists(patientDir));

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexExam)
#include "tst_orvexexam.moc"
