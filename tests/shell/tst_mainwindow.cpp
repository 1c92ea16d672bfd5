// The main window on the simulated camera: hit regions and cursors, the
// camera-button dispatch with its record guard, the disk watch, the lost
// camera, the close flow and a camera-head button that records end to end.

#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "exam/diagnosticcamerapage.h"
#include "exam/diagnosticform.h"
#include "recording/avrecorder.h"
#include "recording/recordingjournal.h"
#include "shell/mainform.h"
#include "shell/mainwindow.h"
#include "tests/patients/patientstestkit.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/ffprobe.h"
#include "tests/support/mp4boxes.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

using namespace ShellTestKit;

Q_DECLARE_METATYPE(Qt::CursorShape)

namespace {
const qint64 MiB = 1024 * 1024;
const int cameraTimeout = 20000;

QString labelText(MainWindow *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QList<int> operations(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result << int(arguments.at(0).value<CAM_OPERATION>());
    return result;
}

// The files below the record root whose names end in suffix.
QStringList recordFiles(const QString &suffix)
{
    QStringList files;
    QDirIterator it(Settings::read(QStringLiteral("path")), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(suffix))
            files << file;
    }
    return files;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<HidBus> bus;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> recordRoot;
    qint64 available = 0;

    // A window on a HID bus of its own whose free space is `available`.
    void createWindow(bool show)
    {
        window = std::make_unique<MainWindow>(nullptr, fakeHid(bus));
        window->setStorageProbe([this](const QString &) { return available; });
        if (show) {
            window->show();
            QVERIFY(TestWindows::waitExposed(window.get()));
        }
    }

    void waitForCamera()
    {
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), cameraTimeout);
    }

    void stopRecording()
    {
        if (AVRecorder::isRecording()) {
            // The home form takes one snapshot or record request per second.
            QTest::qWait(1100);
            emit UtilHelper::instance()->operateCamera(CAM_RECORD);
            QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording(), 10000);
        }
    }

private slots:
    void initTestCase()
    {
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        QVERIFY(SimulatedDevices::enabled());
        // A closed window must not end the test's event loops.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        bus = std::make_shared<HidBus>();
        available = 100 * 1024 * MiB;
        UtilHelper::instance()->closeCamera();
        recordRoot = std::make_unique<QTemporaryDir>();
        Settings::write(QStringLiteral("path"), recordRoot->path());
    }

    void cleanup()
    {
        stopRecording();
        window.reset();
        qunsetenv("ORVEX_SIMULATE_STOP_AFTER");
        Settings settings;
        settings.setValue(QStringLiteral("camera_key_1"), QStringLiteral("snapshot"));
        settings.setValue(QStringLiteral("camera_key_2"), QStringLiteral("record"));
    }

    void hitRegions_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("region");
        QTest::addColumn<Qt::CursorShape>("cursor");
        // A 1000 x 600 window with a 50 pixel title bar.
        QTest::newRow("top-left corner") << QPoint(0, 0) << 11 << Qt::SizeFDiagCursor;
        QTest::newRow("top edge") << QPoint(500, 9) << 12 << Qt::SizeVerCursor;
        QTest::newRow("top-right corner") << QPoint(995, 3) << 13 << Qt::SizeBDiagCursor;
        QTest::newRow("title bar, left edge") << QPoint(2, 30) << 21 << Qt::SizeHorCursor;
        QTest::newRow("title bar") << QPoint(500, 10) << 22 << Qt::ArrowCursor;
        QTest::newRow("title bar, right edge") << QPoint(991, 49) << 23 << Qt::SizeHorCursor;
        QTest::newRow("left edge") << QPoint(9, 300) << 31 << Qt::SizeHorCursor;
        QTest::newRow("middle") << QPoint(10, 50) << 32 << Qt::ArrowCursor;
        QTest::newRow("right edge") << QPoint(999, 300) << 33 << Qt::SizeHorCursor;
        QTest::newRow("bottom-left corner") << QPoint(0, 591) << 41 << Qt::SizeBDiagCursor;
        QTest::newRow("bottom edge") << QPoint(500, 599) << 42 << Qt::SizeVerCursor;
        QTest::newRow("bottom-right corner") << QPoint(991, 591) << 43 << Qt::SizeFDiagCursor;
        QTest::newRow("just above the bottom edge") << QPoint(990, 590) << 32 << Qt::ArrowCursor;
    }
    void hitRegions()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, region);
        QFETCH(Qt::CursorShape, cursor);
        QCOMPARE(MainWindow::hitRegion(pos, QSize(1000, 600), 50), region);
        QCOMPARE(MainWindow::regionCursor(region), cursor);
        QCOMPARE(MainWindow::isResizeRegion(region), cursor != Qt::ArrowCursor);
    }

    void versionText()
    {
        QCOMPARE(MainWindow::versionText(0x0102), QStringLiteral("V1.02"));
        QCOMPARE(MainWindow::versionText(0x1A0F), QStringLiteral("V1A.0F"));
        QCOMPARE(MainWindow::versionText(0), QString());
    }

    // Resizing from the left edge moves only the left edge and never below
    // the minimum width; dragging by the title bar moves the window, and a
    // release at the very top maximises it.
    void dragAndResize()
    {
        createWindow(true);
        window->showNormal();
        window->setGeometry(100, 100, 900, 600);
        QTRY_COMPARE(window->geometry(), QRect(100, 100, 900, 600));
        auto send = [this](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, window->mapToGlobal(local),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(window.get(), &event);
        };
        auto sendGlobal = [this](QEvent::Type type, const QPoint &global) {
            QMouseEvent event(type, window->mapFromGlobal(global), global,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(window.get(), &event);
        };

        const QRect start = window->geometry();
        send(QEvent::MouseButtonPress, QPoint(3, 300), Qt::LeftButton);
        sendGlobal(QEvent::MouseMove, start.topLeft() + QPoint(3 + 50, 300));
        QCOMPARE(window->geometry().left(), start.left() + 50);
        QCOMPARE(window->geometry().right(), start.right());
        const QRect narrower = window->geometry();
        sendGlobal(QEvent::MouseMove, start.topLeft() + QPoint(3 + 50 + 5000, 300));
        QCOMPARE(window->geometry(), narrower);
        sendGlobal(QEvent::MouseButtonRelease, start.topLeft() + QPoint(3 + 50 + 5000, 300));

        const int titleY = window->findChild<QWidget *>("frameTitleBar")->height() / 2;
        const QRect before = window->geometry();
        send(QEvent::MouseButtonPress, QPoint(300, titleY), Qt::LeftButton);
        const QPoint pressGlobal = window->mapToGlobal(QPoint(300, titleY));
        sendGlobal(QEvent::MouseMove, pressGlobal + QPoint(30, 40));
        QTRY_COMPARE(window->pos(), before.topLeft() + QPoint(30, 40));
        QCOMPARE(window->size(), before.size());
        QVERIFY(!window->isMaximized());
        sendGlobal(QEvent::MouseMove, QPoint(pressGlobal.x() + 30, 1));
        sendGlobal(QEvent::MouseButtonRelease, QPoint(pressGlobal.x() + 30, 1));
        QTRY_VERIFY(window->isMaximized());
    }

    // F12 twice returns to the previous state; Esc leaves full screen only.
    void fullScreenKeys()
    {
        createWindow(true);
        window->showNormal();
        QTRY_VERIFY(!window->isMaximized());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isFullScreen());
        QTest::keyClick(window.get(), Qt::Key_F12);
        QTRY_VERIFY(window->isFullScreen());
        QVERIFY(!window->findChild<QWidget *>("frameTitleBar")->isVisible());
        QVERIFY(!window->findChild<QWidget *>("frameStatusBar")->isVisible());
        QVERIFY(!window->mainForm()->findChild<QWidget *>("widgetButtons")->isVisible());
        QTest::keyClick(window.get(), Qt::Key_F12);
        QTRY_VERIFY(!window->isFullScreen());
        QVERIFY(!window->isMaximized());
        QVERIFY(window->findChild<QWidget *>("frameStatusBar")->isVisible());

        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        QTest::keyClick(window.get(), Qt::Key_F12);
        QTRY_VERIFY(window->isFullScreen());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!window->isFullScreen());
        QVERIFY(window->isMaximized());
        QCOMPARE(window->findChild<QWidget *>("toolButtonMax")->property("isMaximized"),
                 QVariant(true));
    }

    // A record button pressed twice within a second toggles once; a press
    // more than a second after the accepted one is accepted again.
    void recordButtonGuard()
    {
        createWindow(false);
        QSignalSpy spy(UtilHelper::instance(), &UtilHelper::operateCamera);
        UtilHelper *hub = UtilHelper::instance();
        emit hub->cameraKey_pressed(2);
        emit hub->cameraKey_pressed(2);
        QCOMPARE(operations(spy), QList<int>{CAM_RECORD});
        QTest::qWait(1100);
        emit hub->cameraKey_pressed(2);
        QCOMPARE(operations(spy), (QList<int>{CAM_RECORD, CAM_RECORD}));
        // Snapshots have no such guard here (the form keeps one per second).
        emit hub->cameraKey_pressed(1);
        emit hub->cameraKey_pressed(1);
        QCOMPARE(operations(spy), (QList<int>{CAM_RECORD, CAM_RECORD, CAM_SNAPSHOT, CAM_SNAPSHOT}));
    }

    void cameraButtons_data()
    {
        QTest::addColumn<QString>("key1");
        QTest::addColumn<QString>("key2");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("sent");
        QTest::newRow("button 3, whatever the settings")
            << "zoomin"
            << "zoomout" << 3 << QList<int>{CAM_WHITE_BALANCE};
        QTest::newRow("button 1 zoom in") << "zoomin"
                                          << "record" << 1 << QList<int>{CAM_ZOOM_IN};
        QTest::newRow("button 2 zoom out") << "snapshot"
                                           << "zoomout" << 2 << QList<int>{CAM_ZOOM_OUT};
        QTest::newRow("button 1 freeze") << "freeze"
                                         << "record" << 1 << QList<int>{CAM_FREEZE};
        QTest::newRow("unknown operation") << "jump"
                                           << "record" << 1 << QList<int>{};
        QTest::newRow("unknown button") << "snapshot"
                                        << "record" << -1 << QList<int>{};
    }
    void cameraButtons()
    {
        QFETCH(QString, key1);
        QFETCH(QString, key2);
        QFETCH(int, key);
        QFETCH(QList<int>, sent);
        Settings::write(QStringLiteral("camera_key_1"), key1);
        Settings::write(QStringLiteral("camera_key_2"), key2);
        createWindow(false);
        QSignalSpy spy(UtilHelper::instance(), &UtilHelper::operateCamera);
        emit UtilHelper::instance()->cameraKey_pressed(key);
        QCOMPARE(operations(spy), sent);
    }

    // The button reader emits its codes itself; the main window hands each
    // of them to the hub exactly once, unknown ones (-1) too.
    void cameraHeadCodesReachTheHub()
    {
        const QString path = QStringLiteral("/dev/hidraw-fake0");
        bus->addCamera(path, QStringLiteral("Simulated Endoscope"), 0x0102);
        createWindow(false);
        QSignalSpy keys(UtilHelper::instance(), &UtilHelper::cameraKey_pressed);
        QCOMPARE(window->cameraButtons()->update(QString()), static_cast<unsigned short>(0x0102));
        bus->pending[path].push_back('W');
        bus->pending[path].push_back('A');
        QTRY_COMPARE_WITH_TIMEOUT(keys.count(), 2, 30000);
        QCOMPARE(keys.at(0).at(0).toInt(), 3);
        QCOMPARE(keys.at(1).at(0).toInt(), -1);
    }

    // Snapshots and recordings are refused from buttons, keys, menus and the
    // on-screen controls with less than 5 MiB free.
    void fullDiskRefusesCaptures()
    {
        createWindow(true);
        available = 4 * MiB;
        QSignalSpy spy(UtilHelper::instance(), &UtilHelper::operateCamera);
        ModalWatcher watcher;
        // On a slow run the disk watch's own low-space warning may come in
        // between; the refusals are counted apart from it.
        const QString full = QStringLiteral("Disk full, please change path or release disk space");
        const auto refusals = [&] { return watcher.texts.count(full); };
        emit UtilHelper::instance()->cameraKey_pressed(1);
        QTRY_COMPARE(refusals(), 1);
        QTest::keyClick(window.get(), Qt::Key_F11);
        QTRY_COMPARE(refusals(), 2);
        QAction *snapshot = actionByData(window.get(), "snapshot");
        QVERIFY(snapshot);
        snapshot->setEnabled(true);
        snapshot->trigger();
        QTRY_COMPARE(refusals(), 3);
        // The on-screen record control asks as the F11 key does.
        emit UtilHelper::instance()->cameraOperationRequested(CAM_RECORD);
        QTRY_COMPARE(refusals(), 4);
        for (int i = 0; i < watcher.texts.size(); ++i) {
            if (watcher.texts.at(i) == full)
                QCOMPARE(watcher.titles.at(i), QStringLiteral("Remind"));
            else
                QCOMPARE(watcher.texts.at(i),
                         QStringLiteral("Disk available space is less than 500MB"));
        }
        QVERIFY(spy.isEmpty());
    }

    void diskLabel_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("TB") << (qint64(3) << 40) + (qint64(1) << 39) << "3.50TB";
        QTest::newRow("GB") << qint64(1000204886016) << "931.51GB";
        QTest::newRow("MB") << 600 * MiB << "600.00MB";
        QTest::newRow("KB") << qint64(1536) << "1.50KB";
        QTest::newRow("unknown") << qint64(-1) << "Unknown";
    }
    void diskLabel()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        createWindow(false);
        available = bytes;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_diskTimer_timeout"));
        QCOMPARE(labelText(window.get(), "label_Disk"), text);
    }

    // The warning comes once, not every second; a new storage path lets it
    // come again; 0.5 MiB warns as well.
    void lowSpaceWarning()
    {
        createWindow(false);
        ZMessageBox *box = window->lowSpaceMessageBox();
        available = 400 * MiB;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_diskTimer_timeout"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(box->text(), QStringLiteral("Disk available space is less than 500MB"));
        box->hide();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_diskTimer_timeout"));
        QTest::qWait(1200); // the window's own timer runs too
        QVERIFY(!box->isVisible());

        {
            ModalWatcher watcher;
            watcher.ignored << box;
            QAction *path = actionByData(window.get(), "path");
            QVERIFY(path);
            path->trigger();
            QCOMPARE(watcher.dialogClasses, QStringList{"SavePathDialog"});
        }
        available = MiB / 2;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_diskTimer_timeout"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Disk available space is less than 500MB"));
        QCOMPARE(labelText(window.get(), "label_Disk"), QStringLiteral("512.00KB"));
    }

    // Less than 5 MiB during a recording stops it within a second.
    void fullDiskStopsRecording()
    {
        createWindow(true);
        waitForCamera();
        QTest::keyClick(window.get(), Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 10000);
        QTest::qWait(1200);
        available = 4 * MiB;
        QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording(), 2000);
        ZMessageBox *box = window->lowSpaceMessageBox();
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Disk is full, stop recording"));
        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".mp4").size(), 1, 10000);
        // The next disk checks leave that message for the user to read.
        for (int check = 0; check < 3; ++check)
            QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_diskTimer_timeout"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Disk is full, stop recording"));
    }

    // The record drive goes away during a recording: its free space is
    // unknown and the record folder cannot be made again. The disk check
    // stops the recording at once, without a box.
    void recordDriveGoneStopsRecording()
    {
        createWindow(true);
        waitForCamera();
        QTest::keyClick(window.get(), Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 10000);

        const QString path = Settings::read(QStringLiteral("path"));
        auto restore = qScopeGuard([this, path] {
            Settings::write(QStringLiteral("path"), path);
            available = 100 * 1024 * MiB;
        });
        QFile mountPoint(recordRoot->filePath(QStringLiteral("drive")));
        QVERIFY(mountPoint.open(QIODevice::WriteOnly)); // a file: no folder can be made below
        Settings::write(QStringLiteral("path"), mountPoint.fileName() + "/RecFiles");
        ModalWatcher watcher;
        available = -1;
        QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording() || !watcher.texts.isEmpty(), 30000);
        QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(", ")));
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(labelText(window.get(), "label_Disk"), QStringLiteral("Unknown"));
        Settings::write(QStringLiteral("path"), path);
        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".mp4").size(), 1, 10000);
    }

    // A camera that stops: "Looking for camera...", a refresh every second,
    // and the box closes when the camera comes back.
    void lostCamera()
    {
        qputenv("ORVEX_SIMULATE_STOP_AFTER", "1");
        createWindow(true);
        waitForCamera();
        ZMessageBox *box = window->deviceMessageBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 10000);
        QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(box->text(), QStringLiteral("Looking for camera..."));
        QCOMPARE(labelText(window.get(), "label_Camera"), QString());
        QVERIFY(window->retryTimer()->isActive());
        QCOMPARE(window->retryTimer()->interval(), 1000);
        QVERIFY(!actionByData(window.get(), "snapshot")->isEnabled());
        QVERIFY(!actionByData(window.get(), "record")->isEnabled());

        qunsetenv("ORVEX_SIMULATE_STOP_AFTER");
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), cameraTimeout);
        QVERIFY(!window->retryTimer()->isActive());
        QVERIFY(actionByData(window.get(), "snapshot")->isEnabled());
    }

    // The camera stops during a recording: the recording ends, its file is
    // finished and plays. Beside the camera box ("Looking for camera...",
    // closed by the camera's return) a notice says when and why the
    // recording stopped; it does not hold the window, outlasts the camera
    // box, is one box however often the camera goes, and goes with "OK".
    void lostCameraEndsTheRecording()
    {
        qputenv("ORVEX_SIMULATE_STOP_AFTER", "5");
        createWindow(true);
        waitForCamera();
        ZMessageBox *notice = window->recordingStoppedMessageBox();
        ZMessageBox *box = window->deviceMessageBox();
        QString before;
        for (int loss = 1; loss <= 2; ++loss) {
            QTest::keyClick(window.get(), Qt::Key_F11);
            QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 10000);
            const QTime recording = QTime::currentTime();
            QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording(), 30000);
            // The second loss replaces the first one's text.
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && notice->text() != before, 10000);
            before = notice->text();
            const QTime told = QTime::currentTime();
            QCOMPARE(box->text(), QStringLiteral("Looking for camera..."));
            QCOMPARE(notice->windowTitle(), QStringLiteral("Warning"));
            const QRegularExpression text(QStringLiteral(
                "^The recording stopped at (\\d\\d:\\d\\d:\\d\\d): the connection to the "
                "camera was lost\\.\nWhat was recorded until then has been saved\\.$"));
            const QRegularExpressionMatch match = text.match(notice->text());
            QVERIFY2(match.hasMatch(), qPrintable(notice->text()));
            // The time of day of the loss: while it recorded, by the time told
            // (unless midnight came between).
            const QTime stopped = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss"));
            QVERIFY2(told < recording ||
                         (stopped >= recording.addMSecs(-recording.msec()) && stopped <= told),
                     qPrintable(match.captured(1)));
            QVERIFY(!notice->isModal());
            QVERIFY(!QApplication::activeModalWidget());

            // The camera comes back: the camera box closes, the notice stays.
            waitForCamera();
            QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 10000);
            QVERIFY(notice->isVisible());
            QCOMPARE(window->findChildren<ZMessageBox *>(QStringLiteral("RecordingStoppedBox")),
                     QList<ZMessageBox *>{notice});
            // One request per second.
            QTest::qWait(1100);
        }
        QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("msgButtonOK")),
                          Qt::LeftButton);
        QVERIFY(!notice->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".mp4").size(), 2, 30000);
        for (const QString &file : recordFiles(".mp4")) {
            QTRY_VERIFY_WITH_TIMEOUT(Mp4Boxes::isRegular(Mp4Boxes::topLevel(file)), 30000);
            QCOMPARE(FfProbe::count(FfProbe::probe(file), "video"), 1);
            QVERIFY(FfProbe::duration(FfProbe::probe(file), "video") > 0.5);
            QVERIFY(FfProbe::decodesCleanly(file));
        }
        qunsetenv("ORVEX_SIMULATE_STOP_AFTER");
    }

    // The same during a patient's recording in the examination form: the
    // file up to the loss plays and has his row, and no journal is left.
    void lostCameraKeepsThePatientsRecording()
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(!PatientsTestKit::insertUser(uuid, "P-7", "Ada", "Lovelace", 2, "1990-01-02")
                     .isEmpty());
        qputenv("ORVEX_SIMULATE_STOP_AFTER", "8");
        createWindow(true);
        waitForCamera();
        emit window->mainForm()->sig_showDiagnosticForm(uuid);
        // Captures are the patient's once he is read.
        QTRY_VERIFY(window->diagnosticForm()->examination().isOpen());
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 10000);
        ZMessageBox *notice = window->recordingStoppedMessageBox();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
        QVERIFY(!AVRecorder::isRecording());
        QVERIFY2(notice->text().startsWith(QStringLiteral("The recording stopped at ")),
                 qPrintable(notice->text()));
        QList<QList<QVariant>> rows;
        QTRY_COMPARE_WITH_TIMEOUT(
            (PatientsTestKit::sql("SELECT uuid,file FROM recd", {}, &rows), rows.size()), 1, 30000);
        QCOMPARE(rows.first().value(0).toString(), uuid);
        const QString file = rows.first().value(1).toString();
        QVERIFY2(file.contains("/P-7_Ada-Lovelace/P-7_"), qPrintable(file));
        QVERIFY(Mp4Boxes::isRegular(Mp4Boxes::topLevel(file)));
        QCOMPARE(FfProbe::count(FfProbe::probe(file), "video"), 1);
        QVERIFY(FfProbe::duration(FfProbe::probe(file), "video") > 0.5);
        QVERIFY(FfProbe::decodesCleanly(file));
        QVERIFY(!QFileInfo::exists(RecordingJournal::journalPath(file)));
        QCOMPARE(RecordingJournal::listed(), QStringList());
        qunsetenv("ORVEX_SIMULATE_STOP_AFTER");
    }

    // Once the user closed the camera box, later failures stay silent until
    // a camera opens again; a lost microphone shows nothing.
    void dismissedDeviceBox()
    {
        createWindow(true);
        waitForCamera();
        ZMessageBox *box = window->deviceMessageBox();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_recorderError", Q_ARG(int, -2)));
        QVERIFY(!box->isVisible());
        QCOMPARE(labelText(window.get(), "label_Camera"), QStringLiteral("Simulated Endoscope"));

        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_recorderError", Q_ARG(int, -1)));
        QVERIFY(box->isVisible());
        box->reject();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_recorderError", Q_ARG(int, -1)));
        QVERIFY(!box->isVisible());
        // The retry finds the camera again, which clears the dismissal.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), cameraTimeout);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_recorderError", Q_ARG(int, -1)));
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Looking for camera..."));
    }

    void closeFlow()
    {
        createWindow(true);
        waitForCamera();
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 10000);
        {
            ModalWatcher watcher({true});
            QVERIFY(!window->close());
            QCOMPARE(watcher.texts, QStringList{"Please stop recording"});
            QVERIFY(window->isVisible());
        }
        stopRecording();
        {
            ModalWatcher watcher({false});
            QVERIFY(!window->close());
            QCOMPARE(watcher.titles, QStringList{"Confirm"});
            QCOMPARE(watcher.texts, QStringList{"Exit this software?"});
            QVERIFY(window->isVisible());
        }
        {
            ModalWatcher watcher({true});
            QVERIFY(window->close());
            QVERIFY(!window->isVisible());
            QCOMPARE(UtilHelper::instance()->currentCamera(), QString());
        }
    }

    // A "V" from the camera head with "camera_key_2" = "record" starts a
    // recording in the home preview; another more than a second later stops
    // it. The head's release number is shown under "HID:".
    void cameraHeadRecordsEndToEnd()
    {
        bus->addCamera(QStringLiteral("/dev/hidraw-fake0"), QStringLiteral("Simulated Endoscope"),
                       0x0102);
        Settings::write(QStringLiteral("camera_key_2"), QStringLiteral("record"));
        createWindow(true);
        waitForCamera();
        QCOMPARE(labelText(window.get(), "label_HID"), QStringLiteral("V1.02"));
        QVERIFY(window->cameraButtons()->polling());

        bus->pending[QStringLiteral("/dev/hidraw-fake0")].push_back('V');
        QTRY_VERIFY_WITH_TIMEOUT(AVRecorder::isRecording(), 5000);
        QTest::qWait(1300);
        bus->pending[QStringLiteral("/dev/hidraw-fake0")].push_back('V');
        QTRY_VERIFY_WITH_TIMEOUT(!AVRecorder::isRecording(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".mp4").size(), 1, 10000);
        QVERIFY2(recordFiles(".mp4").first().contains("/anonymous_anonymous/anonymous_"),
                 qPrintable(recordFiles(".mp4").first()));
    }

    // Opening a patient stops a running recording and shows the examination
    // page with the patient made current; an unknown patient leaves the home
    // form; going back clears the hub's patient and activates the home form.
    void openAndLeavePatient()
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(!PatientsTestKit::insertUser(uuid, "P-9", "Grace", "Hopper", 1, "1990-01-02")
                     .isEmpty());
        createWindow(true);
        waitForCamera();
        auto *stack = window->findChild<QStackedWidget *>("stackedWidgetMain");
        QVERIFY(stack);

        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_showDiagnosticForm",
                                          Q_ARG(QString, QStringLiteral("no-such-patient"))));
        QTRY_COMPARE(stack->currentIndex(), 0);

        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QVERIFY(AVRecorder::isRecording());
        QTRY_VERIFY(actionByData(window.get(), "record")->isChecked());
        QTest::qWait(1100);
        emit window->mainForm()->sig_showDiagnosticForm(uuid);
        QVERIFY(!AVRecorder::isRecording());
        QCOMPARE(stack->currentIndex(), 1);
        QTRY_VERIFY(window->diagnosticForm()->examination().isOpen());
        // The main window hands the report wizard to the examination form.
        QVERIFY(window->findChild<QToolButton *>(QStringLiteral("toolButtonReport"))->isEnabled());
        QCOMPARE(UtilHelper::instance()->patientId(), QStringLiteral("P-9"));
        QCOMPARE(UtilHelper::instance()->patientName(), QStringLiteral("Grace-Hopper"));
        QVERIFY(!window->mainForm()->cameraViewer()->viewer()->isDisplaying());
        // The examination form takes the operations now: a recording goes
        // into the patient's folder, none into the home form's.
        QTest::qWait(1100);
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QVERIFY(AVRecorder::isRecording());
        QTest::qWait(1100);
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QVERIFY(!AVRecorder::isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".mp4").size(), 2, 10000);
        QStringList patientVideos = recordFiles(".mp4").filter("/P-9_Grace-Hopper/P-9_");
        QCOMPARE(patientVideos.size(), 1);

        ModalWatcher watcher;
        window->diagnosticForm()->findChild<QToolButton *>("toolButtonHome")->click();
        QVERIFY(watcher.texts.isEmpty());
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(UtilHelper::instance()->patientId(), QString());
        QCOMPARE(UtilHelper::instance()->patientName(), QString());
        QTRY_VERIFY(window->mainForm()->cameraViewer()->viewer()->isDisplaying());
        QTest::qWait(1100);
        emit UtilHelper::instance()->operateCamera(CAM_SNAPSHOT);
        QTRY_COMPARE_WITH_TIMEOUT(recordFiles(".png").filter("/anonymous_anonymous/").size() -
                                      recordFiles("-thumbnail.png").filter("/anonymous_").size(),
                                  1, 5000);
    }

    // A snapshot asked for between going home and the next patient being
    // read (here: while he is being opened) belongs to nobody: it is
    // refused, so no capture lands in a "_" folder or with a row for the
    // patient before. The next one, once he is shown, is his.
    void snapshotWhileTheNextPatientOpensIsRefused()
    {
        const QString anne = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString bob = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(!PatientsTestKit::insertUser(anne, "A-1", "Anne", "First", 2, "1980-01-02")
                     .isEmpty());
        QVERIFY(!PatientsTestKit::insertUser(bob, "B-2", "Bob", "Second", 1, "1970-03-04")
                     .isEmpty());
        createWindow(true);
        waitForCamera();
        DiagnosticForm *exam = window->diagnosticForm();
        emit window->mainForm()->sig_showDiagnosticForm(anne);
        QTRY_COMPARE(exam->examination().uuid(), anne);
        exam->findChild<QToolButton *>("toolButtonHome")->click();
        auto *stack = window->findChild<QStackedWidget *>("stackedWidgetMain");
        QCOMPARE(stack->currentIndex(), 0);

        // The snapshot comes as the next event, while Bob is being opened.
        QTimer::singleShot(0, [] { emit UtilHelper::instance()->operateCamera(CAM_SNAPSHOT); });
        emit window->mainForm()->sig_showDiagnosticForm(bob);
        QTRY_COMPARE(exam->examination().uuid(), bob);
        QTRY_VERIFY(!exam->cameraPage()->isLoading());
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() != second);
        emit UtilHelper::instance()->operateCamera(CAM_SNAPSHOT);
        QList<QList<QVariant>> rows;
        QTRY_COMPARE_WITH_TIMEOUT(
            (PatientsTestKit::sql("SELECT uuid,file FROM recd WHERE uuid=? OR uuid=?", {anne, bob},
                                  &rows),
             rows.size()),
            1, 10000);
        QCOMPARE(rows.first().value(0).toString(), bob);
        QVERIFY2(rows.first().value(1).toString().contains("/B-2_Bob-Second/B-2_"),
                 qPrintable(rows.first().value(1).toString()));
        const QStringList pictures = recordFiles(".png");
        QCOMPARE(pictures.size(), 1);
        QVERIFY(!pictures.first().contains("/_"));
    }

    // Without a camera head on the bus the label stays empty.
    void noCameraHead()
    {
        createWindow(false);
        waitForCamera();
        QCOMPARE(labelText(window.get(), "label_HID"), QString());
        QVERIFY(!window->cameraButtons()->polling());
    }
};

ORVEX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
