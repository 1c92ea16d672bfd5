// The home form on the simulated camera: anonymous snapshots and recordings
// with the one-request-per-second guard, the pages that ignore camera
// operations, the new-patient page and the full-screen navigation bar.

#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "dicom/worklistdialog.h"
#include "patients/patientchoicedialog.h"
#include "patients/patientinfodialog.h"
#include "patients/patientstore.h"
#include "recording/avrecorder.h"
#include "shell/mainform.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/readonlyroot.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <algorithm>

using namespace ShellTestKit;

namespace {
// The paths are sorted because QDirIterator promises no order, and tests compare the result with
// an expected list. A root without files gives an empty list. Hidden files are left out, as
// QDir::Hidden is not asked for.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The match is case-sensitive and keeps the sorted order of filesBelow(). A recording's thumbnail
// ends in "-thumbnail.png", so asking for ".png" finds it as well as the snapshots; callers that
// count snapshots must allow for that.
QStringList endingWith(const QString &root, const QString &suffix)
{
    QStringList files;
    const QStringList all = filesBelow(root);
    for (const QString &file : all) {
        if (file.endsWith(suffix))
            files << file;
    }
    return files;
}

// Waits until a new calendar second has just begun.
void alignToSecondStart()
{
    // Called at 12:00:05.300, this returns just after 12:00:06.000. The caller then has nearly a
    // whole second in which its requests share one calendar second. qWait() also lets pending
    // events run meanwhile.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QTest::qWait(2);
}
} // namespace

// Each test gets a new form and a new record folder from init() and drives the form through the
// shared UtilHelper signal, as well as by clicking its buttons. The settings, the recorder and the
// camera are reached through static calls and outlive the form. init() rewrites only "path" and
// "ImageFormat", so a test that changes another setting, such as the worklist host, has to put it
// back itself.
class TestMainForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainForm> form;
    // The record folder, deleted with its files when init() replaces it. cleanup() leaves it in
    // place, so it still exists while the form is destroyed.
    std::unique_ptr<QTemporaryDir> root;

    // The tests read the resulting state on the very next line, so they rely on the form having
    // handled the operation before the emit returns.
    void send(CAM_OPERATION operation) { emit UtilHelper::instance()->operateCamera(operation); }
    CameraViewerWidget *viewer() { return form->cameraViewer()->viewer(); }
    // Finds a widget of the form by object name and type at any depth, and gives null when there
    // is none. Callers mostly use the result unchecked, so renaming a widget in the form means
    // changing the names here too.
    template <class T> T *child(const char *name)
    {
        return form->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        // Set before init() opens the first camera. The size is also what anonymousFileNames()
        // expects of a saved picture: 640 x 360.
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        QVERIFY(SimulatedDevices::enabled());
        // cleanup() destroys the form after each test, which can be the last open window. The
        // application must not quit then, since the following tests still need event loops.
        qApp->setQuitOnLastWindowClosed(false);
    }

    // The order matters: the settings are in place before the form exists, the camera left by the
    // previous test is closed before a new one is opened, and the form is shown before the camera
    // is activated. The viewer must be visible before a test starts, since operations are ignored
    // while another page covers it.
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        Settings::write(QStringLiteral("path"), root->path());
        Settings::write(QStringLiteral("ImageFormat"), QStringLiteral("png"));
        UtilHelper::instance()->closeCamera();
        form = std::make_unique<MainForm>(UtilHelper::instance()->recorder());
        form->resize(800, 600);
        form->show();
        QVERIFY(TestWindows::waitExposed(form.get()));
        // openCamera() answers 0 when the camera is open; any other value ends the test here.
        QCOMPARE(UtilHelper::instance()->openCamera(QLatin1String(SimulatedDevices::cameraAltName)),
                 0);
        form->activateCamera();
        QTRY_VERIFY(viewer()->isVisible());
    }

    void cleanup()
    {
        // A failed check returns from its test at once and may leave a recording running. It is
        // stopped here while the form that handles the request still exists.
        if (AVRecorder::isRecording()) {
            // 1100 ms is longer than a calendar second, so the stop never shares its second with
            // the test's last request.
            QTest::qWait(1100);
            send(CAM_RECORD);
        }
        form.reset();
        QVERIFY(!AVRecorder::isRecording());
    }

    void startsOnThePreviewPage()
    {
        // The page indexes used in these tests are 0 for the new patient, 1 for the preview and 2
        // for the patient list.
        QCOMPARE(child<QStackedWidget>("stackedWidgetMainForm")->currentIndex(), 1);
        QVERIFY(child<QPushButton>("pushButtonPreview")->isChecked());
        QVERIFY(child<QWidget>("labelIndicatorPreview")->isVisible());
        QVERIFY(!child<QWidget>("labelIndicatorNewPatient")->isVisible());
        QVERIFY(!child<QWidget>("labelIndicatorRecord")->isVisible());
        QCOMPARE(child<QPushButton>("pushButtonRecord")->toolTip(),
                 QStringLiteral("List of Patient"));
    }

    // Two snapshots in one calendar second give one file; two in successive
    // seconds give two, however close.
    void oneSnapshotPerSecond()
    {
        // Both requests have to fall in one calendar second. Without this, the first could come at
        // the end of a second and the next one would rightly be accepted.
        alignToSecondStart();
        send(CAM_SNAPSHOT);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root->path()).size(), 1, 5000);
        QVERIFY(viewer()->isSnapshotHintShown());

        // From here each request waits for the clock to turn. If the first pair was sent in second
        // 10, the next two go out in seconds 11 and 12 at the earliest: one file from the pair and
        // one from each single request make three.
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == second)
            QTest::qWait(1);
        send(CAM_SNAPSHOT);
        const qint64 next = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == next)
            QTest::qWait(1);
        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root->path()).size(), 3, 5000);
        // The count of three may be reached while a surplus file is still on its way, so the check
        // is repeated a little later.
        QTest::qWait(300);
        QCOMPARE(filesBelow(root->path()).size(), 3);
    }

    // A record request in the same second as an accepted snapshot is dropped.
    void recordInTheSnapshotSecondIsDropped()
    {
        alignToSecondStart();
        send(CAM_SNAPSHOT);
        send(CAM_RECORD);
        // Read without waiting, because an accepted record request shows in isRecording() as soon
        // as send() returns.
        QVERIFY(!AVRecorder::isRecording());
        QVERIFY(!viewer()->isRecordingShown());
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root->path()).size(), 1, 5000);
    }

    // A stop of a running recording always gets through: neither a snapshot
    // in the same second nor a record folder that cannot be made (the drive
    // is gone) swallows it.
    void stopGetsThrough_data()
    {
        QTest::addColumn<bool>("snapshotFirst");
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("snapshot in the same second") << true << false;
        QTest::newRow("record folder cannot be made") << false << true;
    }
    void stopGetsThrough()
    {
        QFETCH(bool, snapshotFirst);
        QFETCH(bool, folderGone);
        // The path is kept for the guard below, which puts it back on every way out, including the
        // early return of a failed check.
        const QString path = Settings::read(QStringLiteral("path"));
        auto restorePath = qScopeGuard([path] { Settings::write(QStringLiteral("path"), path); });

        // The guard must see the snapshot and the stop in one second; when
        // the second turns between them, the round proves nothing and runs
        // again.
        bool sameSecond = false;
        bool stopped = false;
        QStringList texts;
        // At most five rounds; the loop ends after the first one in which the stop came within the
        // second of the snapshot.
        for (int round = 0; round < 5 && !sameSecond; ++round) {
            // An earlier round with folderGone leaves the path pointing below a file. The next
            // recording could not start there.
            Settings::write(QStringLiteral("path"), path);
            alignToSecondStart();
            send(CAM_RECORD);
            QVERIFY(AVRecorder::isRecording());
            QVERIFY(viewer()->isRecordingShown());
            // The folder is taken away only after the recording has started, so the stop alone
            // meets the bad path.
            if (folderGone) {
                // A file where the record root's parent folder should be.
                QFile blocker(root->filePath(QStringLiteral("drive")));
                // Opening for writing creates an empty file named "drive". No folder can be made
                // below a file, so "drive/RecFiles" cannot come into being.
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                Settings::write(QStringLiteral("path"), blocker.fileName() + "/RecFiles");
            }
            // Moves on from the second in which the recording was started, so that only the
            // snapshot can stand in the way of the stop.
            alignToSecondStart();
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            ModalWatcher watcher;
            if (snapshotFirst)
                send(CAM_SNAPSHOT);
            send(CAM_RECORD);
            // The clock is read after both requests. If it still shows the second read before
            // them, both were sent within it.
            sameSecond = QDateTime::currentSecsSinceEpoch() == second;
            stopped = !AVRecorder::isRecording();
            texts = watcher.texts;
            if (!stopped) {
                // Today's fault: end the recording some other way.
                Settings::write(QStringLiteral("path"), path);
                alignToSecondStart();
                send(CAM_RECORD);
                QVERIFY(!AVRecorder::isRecording());
            }
        }
        // Fails when the second turned in all five rounds, as the result would then say nothing
        // about the guard.
        QVERIFY(sameSecond);
        QVERIFY2(stopped, "the stop was swallowed");
        QVERIFY(!viewer()->isRecordingShown());
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(", ")));
        // The video is looked for below the original root even when the path was changed during
        // the recording: the file belongs where the recording began.
        QTRY_VERIFY_WITH_TIMEOUT(!endingWith(root->path(), ".mp4").isEmpty(), 10000);
        if (snapshotFirst) {
            // The snapshot of that second was taken (the video's thumbnail
            // is a picture too).
            auto snapshots = [this] {
                // init() sets the format to png, so snapshots and thumbnails share the suffix. A
                // name such as "a.mp4-thumbnail.png" is removed and "a.png" stays.
                QStringList pictures = endingWith(root->path(), ".png");
                pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                              [](const QString &file) {
                                                  return file.endsWith("-thumbnail.png");
                                              }),
                               pictures.end());
                return pictures;
            };
            QTRY_VERIFY_WITH_TIMEOUT(!snapshots().isEmpty(), 10000);
        }
    }

    // Files go to root/anonymous_anonymous/anonymous_yyMMdd/anonymous_yyMMddHHmmss
    // with the suffix of "ImageFormat".
    void anonymousFileNames()
    {
        Settings::write(QStringLiteral("ImageFormat"), QStringLiteral("jpg"));
        // The expected name is built from the clock read here, and the form reads the clock again
        // for the snapshot. Starting at the turn of a second gives both the same one. A snapshot
        // at 14:07:09 on 5 March 2024 is expected as anonymous_240305/anonymous_240305140709.jpg.
        alignToSecondStart();
        const QDateTime now = QDateTime::currentDateTime();
        send(CAM_SNAPSHOT);
        const QString expected = root->path() + "/anonymous_anonymous/anonymous_" +
                                 now.toString("yyMMdd") + "/anonymous_" +
                                 now.toString("yyMMddHHmmss") + ".jpg";
        // Comparing the whole list also shows that the snapshot left no other file in the record
        // folder.
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root->path()), QStringList{expected}, 5000);
        // The file is listed as soon as it is created, before it is written.
        QTRY_COMPARE_WITH_TIMEOUT(QImage(expected).size(), QSize(640, 360), 5000);

        // Leaves the second of the snapshot, in which a record request would be dropped.
        QTest::qWait(1100);
        send(CAM_RECORD);
        QVERIFY(AVRecorder::isRecording());
        QVERIFY(viewer()->isRecordingShown());
        QTest::qWait(1300);
        send(CAM_RECORD);
        QVERIFY(!AVRecorder::isRecording());
        QVERIFY(!viewer()->isRecordingShown());
        QTRY_COMPARE_WITH_TIMEOUT(endingWith(root->path(), ".mp4").size(), 1, 10000);
    }

    // Anonymous captures are filed under the same English names whatever the
    // interface language, so one day's files stay in one folder; only the
    // texts on the screen follow the language.
    void anonymousNamesInEveryLanguage()
    {
        QTranslator german;
        QVERIFY(german.load(TestHome::binDir() + QStringLiteral("/lang/orvex_de.qm")));
        QVERIFY(QCoreApplication::installTranslator(&german));
        // The guard is declared after the translator and therefore runs before the translator is
        // destroyed. The second retranslate brings the texts back to English even when a check
        // fails.
        auto english = qScopeGuard([&german] {
            QCoreApplication::removeTranslator(&german);
            emit UtilHelper::instance()->retranslate();
        });
        emit UtilHelper::instance()->retranslate();
        // Proves that German is in effect; otherwise the English file name below would show
        // nothing.
        QCOMPARE(child<QPushButton>("pushButtonRecord")->toolTip(),
                 QStringLiteral("Patientenliste"));

        alignToSecondStart();
        const QDateTime now = QDateTime::currentDateTime();
        send(CAM_SNAPSHOT);
        const QString expected = root->path() + "/anonymous_anonymous/anonymous_" +
                                 now.toString("yyMMdd") + "/anonymous_" +
                                 now.toString("yyMMddHHmmss") + ".png";
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(root->path()), QStringList{expected}, 10000);
    }

    // With the list page current, snapshot, freeze and zoom are ignored but
    // a running recording can still be stopped.
    void listPageIgnoresAllButStoppingARecording()
    {
        send(CAM_RECORD);
        QVERIFY(AVRecorder::isRecording());
        child<QPushButton>("pushButtonRecord")->click();
        QCOMPARE(child<QStackedWidget>("stackedWidgetMainForm")->currentIndex(), 2);
        QVERIFY(child<QWidget>("labelIndicatorRecord")->isVisible());
        QVERIFY(!child<QWidget>("labelIndicatorPreview")->isVisible());
        QVERIFY(!viewer()->isVisible());

        // Lets the second of the record request pass. A snapshot ignored after this is ignored
        // because of the page and not because of the one-per-second guard.
        QTest::qWait(1100);
        const double scale = viewer()->scale();
        send(CAM_SNAPSHOT);
        send(CAM_FREEZE);
        send(CAM_ZOOM_IN);
        send(CAM_WHITE_BALANCE);
        QVERIFY(!CameraViewerWidget::isFrozen());
        QCOMPARE(viewer()->scale(), scale);
        QVERIFY(!viewer()->isSnapshotHintShown());
        QVERIFY(!viewer()->isWhiteBalanceHintShown());

        // Sent right after the ignored snapshot: a request that was not carried out must not use
        // up the second either.
        send(CAM_RECORD);
        QVERIFY(!AVRecorder::isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(endingWith(root->path(), ".mp4").size(), 1, 10000);
        // Only the video's thumbnail is a picture: no snapshot was taken.
        const QStringList pictures = endingWith(root->path(), ".png");
        QCOMPARE(pictures.size(), 1);
        QVERIFY2(pictures.first().endsWith(".mp4-thumbnail.png"), qPrintable(pictures.first()));

        // Back on the preview the operations work again.
        child<QPushButton>("pushButtonPreview")->click();
        QTRY_VERIFY(viewer()->isVisible());
        send(CAM_FREEZE);
        QVERIFY(CameraViewerWidget::isFrozen());
        send(CAM_UNFREEZE);
        QVERIFY(!CameraViewerWidget::isFrozen());
        send(CAM_ZOOM_OUT);
        // One zoom step is 0.1. QCOMPARE allows for rounding in doubles, so the subtraction need
        // not be exact to the last bit.
        QCOMPARE(viewer()->scale(), scale - 0.1);
        send(CAM_WHITE_BALANCE);
        QVERIFY(viewer()->isWhiteBalanceHintShown());
    }

    // A deactivated form gets no operations and its freeze is released.
    void deactivateReleasesFreeze()
    {
        send(CAM_FREEZE);
        QVERIFY(CameraViewerWidget::isFrozen());
        form->deactivateCamera();
        QVERIFY(!CameraViewerWidget::isFrozen());
        QVERIFY(!viewer()->isDisplaying());
        // With the form deactivated the signal has no effect on the view. Were it still connected,
        // this would freeze the picture again.
        send(CAM_FREEZE);
        QVERIFY(!CameraViewerWidget::isFrozen());
        form->activateCamera();
        // A second connection would carry out each operation twice. From a scale of 1.1, one zoom
        // out must give 1.0; two connections would give 0.9.
        form->activateCamera(); // still one connection
        QSignalSpy spy(UtilHelper::instance(), &UtilHelper::operateCamera);
        send(CAM_ZOOM_IN);
        const double scale = viewer()->scale();
        send(CAM_ZOOM_OUT);
        QVERIFY(qAbs(viewer()->scale() - (scale - 0.1)) < 1e-9);
    }

    // The day's folder is on a read-only drive: each snapshot and recording
    // is told once, with the system's reason; the live view goes on and the
    // recording mark goes off, so the next request starts a new recording.
    void readOnlyDayFolderIsTold()
    {
        const QString day = QStringLiteral("anonymous_anonymous/anonymous_") +
                            QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        // The day's folder exists in advance, so it is the writing of the files that fails and not
        // the making of the folder.
        ReadOnlyRoot readOnly({day});
        if (!readOnly.isValid())
            QSKIP("no read-only file system can be made here (root without mount rights)");
        Settings::write(QStringLiteral("path"), readOnly.path());
        // One watcher covers the whole test, so its texts grow with each message and can be
        // compared with everything told so far.
        ModalWatcher watcher;
        const QString picture = QStringLiteral("Failed to save picture!\n") + readOnly.reason();
        const QString video = QStringLiteral("Failed to save video!\n") + readOnly.reason();

        send(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{picture}, 30000);
        QCOMPARE(watcher.titles, QStringList{QStringLiteral("Warning")});

        const QList<CAM_OPERATION> requests{CAM_RECORD, CAM_RECORD, CAM_SNAPSHOT};
        QStringList expected{picture};
        // The expected list grows by one text per request and ends as picture, video, video,
        // picture. Comparing all of it each time catches a message told twice as well as a missing
        // one.
        for (const CAM_OPERATION request : requests) {
            // One capture request per second.
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() != second, 5000);
            send(request); // a record request starts a recording: only a start can fail
            expected << (request == CAM_RECORD ? video : picture);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, expected, 30000);
            QVERIFY(!AVRecorder::isRecording());
            QVERIFY(!viewer()->isRecordingShown());
            QVERIFY(viewer()->isDisplaying());
        }
        // The failed attempts must not leave empty or partial files behind.
        QCOMPARE(readOnly.files(), QStringList());
    }

    // Without a worklist server nothing of the worklist shows; with one,
    // the new-patient page and the patient list have a "Worklist" button.
    void worklistButtonsFollowTheSettings()
    {
        auto *onPage = child<QPushButton>("pushButtonWorklist");
        auto *inList = child<QPushButton>("pushButtonWorklistList");
        QVERIFY(onPage && inList);
        Settings::write(QStringLiteral("worklist.host"), QString());
        child<QPushButton>("pushButtonNewPatient")->click();
        // isHidden() asks whether the button itself was hidden. The list's button lies on a page
        // that is not current, where isVisible() would be false in either case.
        QVERIFY(onPage->isHidden());
        QVERIFY(inList->isHidden());
        Settings::write(QStringLiteral("worklist.host"), QStringLiteral("ris.example"));
        // The buttons take up the changed setting when a page is entered, so the test leaves the
        // new-patient page and comes back.
        child<QPushButton>("pushButtonRecord")->click();
        child<QPushButton>("pushButtonNewPatient")->click();
        QVERIFY(onPage->isVisible());
        QCOMPARE(onPage->text(), QStringLiteral("Worklist"));
        child<QPushButton>("pushButtonRecord")->click();
        QVERIFY(inList->isVisible());
        Settings::write(QStringLiteral("worklist.host"), QString());
        // Here the setting changes while the list page stays current, so the form has to be told.
        form->refreshWorklistButtons();
        QVERIFY(inList->isHidden());
    }

    // An item taken from the worklist adds its patient once and opens him.
    void worklistItemOpensThePatient()
    {
        QTemporaryDir folder;
        DicomTest::Peer server;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const quint16 port = DicomTest::startWorklistServer(
            server, folder.path(), QStringLiteral("RIS"),
            {{"ISO_IR 192", QStringLiteral("Schäfer^Lena"), "WL-4711", "ACC4711",
              "1.2.826.0.1.3680043.9.7784.1", "ES", "ORVEX", today, "101500", "19820607", "F"}});
        // Port 0 means that the server did not start.
        QVERIFY(port != 0);
        Settings::write(QStringLiteral("worklist.host"), QStringLiteral("127.0.0.1"));
        Settings::write(QStringLiteral("worklist.port"), QString::number(port));
        Settings::write(QStringLiteral("worklist.aet"), QStringLiteral("RIS"));
        Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));
        // The host is emptied on every way out, since init() does not reset it and a later form
        // would show the worklist buttons.
        auto cleanup =
            qScopeGuard([] { Settings::write(QStringLiteral("worklist.host"), QString()); });
        QSignalSpy spy(form.get(), &MainForm::sig_showDiagnosticForm);
        // The first round adds the patient; the second takes the same item and must find him
        // instead of adding him again.
        for (int round = 0; round < 2; ++round) {
            child<QPushButton>("pushButtonNewPatient")->click();
            ModalWatcher watcher;
            bool listed = false;
            // Runs while the click on the worklist button is still waiting for the dialog. A
            // dialog of another kind is rejected, so that the click can return and the checks
            // after it can fail.
            watcher.onDialog = [&listed](QDialog *dialog) {
                auto *worklist = qobject_cast<WorklistDialog *>(dialog);
                if (!worklist) {
                    dialog->reject();
                    return;
                }
                auto *table = worklist->findChild<QTableWidget *>("tableWidgetItems");
                // A failed check here leaves only this lambda and not the test. That is why
                // "listed" is set after it and verified once the click has returned.
                QTRY_VERIFY_WITH_TIMEOUT(!worklist->isQuerying() && table->rowCount() == 1, 30000);
                listed = true;
                table->selectRow(0);
                worklist->findChild<QPushButton *>("pushButtonOpen")->click();
            };
            child<QPushButton>("pushButtonWorklist")->click();
            QVERIFY(listed);
            // The patient is looked up after the worklist closed.
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), round + 1, 30000);
            // Only the worklist dialog appeared: neither a message nor a form for the patient's
            // data came in between.
            QCOMPARE(watcher.dialogClasses, QStringList{"WorklistDialog"});
        }
        const QString uuid = spy.at(0).at(0).toString();
        QCOMPARE(spy.at(1).at(0).toString(), uuid);
        QList<Patient> found;
        bool answered = false;
        // The answer comes later through the callback, so the found patients may be read only
        // after "answered" has become true.
        PatientStore::withIdNumber(QStringLiteral("WL-4711"), form.get(),
                                   [&](bool ok, const QList<Patient> &patients, const QString &) {
                                       answered = ok;
                                       found = patients;
                                   });
        QTRY_VERIFY(answered);
        QCOMPARE(found.size(), 1);
        const Patient patient = found.first();
        QCOMPARE(patient.uuid, uuid);
        // The server's "Schäfer^Lena" is split at the caret into last and first name, "F" becomes
        // gender 1, and "19820607" becomes "1982-06-07".
        QCOMPARE(patient.lastName, QStringLiteral("Schäfer"));
        QCOMPARE(patient.firstName, QStringLiteral("Lena"));
        QCOMPARE(patient.gender, 1);
        QCOMPARE(patient.birthday, QStringLiteral("1982-06-07"));
    }

    void cancelledNewPatientEmitsNothing()
    {
        QSignalSpy spy(form.get(), &MainForm::sig_showDiagnosticForm);
        child<QPushButton>("pushButtonNewPatient")->click();
        QCOMPARE(child<QStackedWidget>("stackedWidgetMainForm")->currentIndex(), 0);
        // The watcher must exist before the click, because the click runs the dialog and returns
        // only when it has closed.
        ModalWatcher watcher;
        child<QPushButton>("pushButtonNew")->click();
        QCOMPARE(watcher.dialogClasses, QStringList{"PatientInfoDialog"});
        QVERIFY(spy.isEmpty());
        QCOMPARE(child<QStackedWidget>("stackedWidgetMainForm")->currentIndex(), 0);
    }

    void acceptedNewPatientOpensHim()
    {
        QSignalSpy spy(form.get(), &MainForm::sig_showDiagnosticForm);
        child<QPushButton>("pushButtonNewPatient")->click();
        ModalWatcher watcher;
        QPoint dialogCentre;
        watcher.onDialog = [&dialogCentre](QDialog *dialog) {
            // The position is taken while the dialog is open; it is gone by the time the click
            // returns.
            dialogCentre = dialog->geometry().center();
            dialog->findChild<QLineEdit *>("lineEditIDNumber")->setText("P-77");
            dialog->findChild<QLineEdit *>("lineEditFirstName")->setText("Ada");
            dialog->findChild<QLineEdit *>("lineEditLastName")->setText("Lovelace");
            dialog->findChild<QLineEdit *>("lineEditBirthday")->setText("1815-12-10");
            // The click on OK is queued, so the dialog closes after this handler has returned and
            // not in the middle of it.
            QTimer::singleShot(0, dialog->findChild<QPushButton *>("pushButtonOK"),
                               &QPushButton::click);
        };
        child<QPushButton>("pushButtonNew")->click();
        QCOMPARE(watcher.dialogClasses, QStringList{"PatientInfoDialog"});
        QCOMPARE(spy.size(), 1);
        const QString uuid = spy.first().first().toString();
        // A UUID as text without braces has 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(uuid.size(), 36);
        // Centred over the page.
        QWidget *page = child<QWidget>("stackedWidgetPageNewPatient");
        // The geometry of a dialog is in screen coordinates, so the centre of the page is
        // converted to them before the two are compared.
        const QPoint pageCentre = page->mapToGlobal(page->rect().center());
        // Halving odd sizes may shift a centre by a pixel. An offset of 1 in both directions sums
        // to 2 and passes; 2 and 1 make 3 and fail.
        QVERIFY2((dialogCentre - pageCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(dialogCentre.x())
                                .arg(dialogCentre.y())
                                .arg(pageCentre.x())
                                .arg(pageCentre.y())));
        // A fresh dialog reads the patient by his UUID, which shows that he was stored and not
        // only announced.
        PatientInfoDialog stored;
        QVERIFY(stored.setPatient(uuid));
        QCOMPARE(stored.idNumber(), QStringLiteral("P-77"));
    }

    // Registering a second person under an ID that is taken: the holder is
    // shown, and choosing him opens him; no second row is stored.
    void takenIdNumberOpensItsHolder()
    {
        const QString holder = PatientStore::newUuid();
        Patient stored;
        stored.uuid = holder;
        stored.idNumber = QStringLiteral("P-0001");
        stored.firstName = QStringLiteral("Max");
        stored.lastName = QStringLiteral("Mustermann");
        stored.gender = Patient::Male;
        stored.birthday = QStringLiteral("1961-02-03");
        // The holder has to be in the store before the dialog is used, or the ID number would
        // still count as free.
        QVERIFY(PatientStore::addAndWait(stored, form.get()));

        QSignalSpy spy(form.get(), &MainForm::sig_showDiagnosticForm);
        child<QPushButton>("pushButtonNewPatient")->click();
        ModalWatcher watcher;
        QStringList listed;
        // The same handler serves both dialogs: first the patient's data with the taken number,
        // then the choice that this leads to.
        watcher.onDialog = [&listed](QDialog *dialog) {
            if (auto *choice = qobject_cast<PatientChoiceDialog *>(dialog)) {
                auto *table = choice->findChild<QTableWidget *>("tableWidgetPatients");
                for (int column = 0; column < table->columnCount(); ++column)
                    listed << table->item(0, column)->text();
                QTimer::singleShot(0, choice->findChild<QPushButton *>("pushButtonOpenChosen"),
                                   &QPushButton::click);
                return;
            }
            dialog->findChild<QLineEdit *>("lineEditIDNumber")->setText("P-0001");
            dialog->findChild<QLineEdit *>("lineEditFirstName")->setText(QStringLiteral("Zoë"));
            dialog->findChild<QLineEdit *>("lineEditLastName")->setText(QStringLiteral("Ångström"));
            dialog->findChild<QCheckBox *>("checkBoxBirthdayUnknown")->setChecked(true);
            QTimer::singleShot(0, dialog->findChild<QPushButton *>("pushButtonOK"),
                               &QPushButton::click);
        };
        child<QPushButton>("pushButtonNew")->click();
        QCOMPARE(watcher.dialogClasses,
                 (QStringList{"PatientInfoDialog", "PatientChoiceDialog"}));
        // The row shows the stored holder's name and birthday and not the ones typed in for the
        // second person.
        QCOMPARE(listed, (QStringList{"P-0001", "Max Mustermann", "1961-02-03", "Male"}));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), holder);
        QList<Patient> withId;
        bool answered = false;
        // Asking the store by ID number shows that the refused registration left no second row
        // behind.
        PatientStore::withIdNumber(QStringLiteral("P-0001"), form.get(),
                                   [&](bool ok, const QList<Patient> &patients, const QString &) {
                                       answered = ok;
                                       withId = patients;
                                   });
        QTRY_VERIFY(answered);
        QCOMPARE(withId.size(), 1);
        QCOMPARE(withId.first().uuid, holder);
    }

    void fullScreenHidesTheBarOverThePreview()
    {
        QWidget *bar = child<QWidget>("widgetButtons");
        QVERIFY(bar->isVisible());
        form->setFullScreen(true);
        QVERIFY(!bar->isVisible());
        form->setFullScreen(false);
        QVERIFY(bar->isVisible());
        // The bar depends on both the page and the full-screen state. On the list page it stays in
        // full screen, and going to the preview while in full screen hides it without another call
        // of setFullScreen().
        child<QPushButton>("pushButtonRecord")->click();
        form->setFullScreen(true);
        QVERIFY(bar->isVisible());
        child<QPushButton>("pushButtonPreview")->click();
        QVERIFY(!bar->isVisible());
        form->setFullScreen(false);
        QVERIFY(bar->isVisible());
    }
};

ORVEX_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
