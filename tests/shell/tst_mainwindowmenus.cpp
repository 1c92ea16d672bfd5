// The main window's menus: the device menu built from the device list (a
// fixture camera beside the simulated one), the setup dialogs, the image and
// name formats, the view entries and the check marks kept in step.

#include "app/utilhelper.h"
#include "capture/backend/capturebackend.h"
#include "capture/backend/simulateddevices.h"
#include "capture/devicestore.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "shell/mainform.h"
#include "shell/mainwindow.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ShellTestKit;

namespace {
// The alternative name is what the tests store as the last device and what a device entry carries
// as its data, so one constant serves for both.
const QString simCamera = QLatin1String(SimulatedDevices::cameraAltName);
const QString simMicrophone = QLatin1String(SimulatedDevices::microphoneAltName);

// Device tree in the sources that cameraChoice() hands to CaptureBackend::setRoot(), which adds a
// second camera to the list.
QString devRoot()
{
    return TestHome::sourceDir() + QStringLiteral("/tests/capture/fixtures/devroot");
}

// A missing label must not look like an empty one: cameraChoice() expects label_Camera to be empty
// when the camera fails to open.
QString labelText(MainWindow *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}
} // namespace

// A test writes its settings first and then calls createWindow(), which acts on them. Most tests
// then wait until label_Camera shows "Simulated Endoscope", the sign that the camera is open,
// before they use the menus. Camera, recording, flip and rotation are reached through static
// functions or the one UtilHelper, so they can outlast a window and are put back by init(),
// cleanup() or the test itself.
class TestMainWindowMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    // Save folder of the running test. It is replaced in init(), after cleanup() has destroyed the
    // window that wrote to it, and the old folder is deleted with its object.
    std::unique_ptr<QTemporaryDir> root;

    // Settings that a test depends on must be written before this call. The wait for exposure
    // matters for the later checks of visibility and for key presses sent to the window.
    void createWindow()
    {
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        // The probe reports 100 * 2^30 = 107374182400 free whatever the path, so the real disk
        // cannot influence a test. The cast comes before the shift because the result does not fit
        // into an int.
        window->setStorageProbe([](const QString &) { return qint64(100) << 30; });
        window->show();
        QVERIFY(TestWindows::waitExposed(window.get()));
    }

    // Finds entries by their data rather than their text, which leaves the tests independent of
    // wording. The warning names the entry that was not found, which a null pointer alone would
    // not tell.
    QAction *entry(const char *data)
    {
        QAction *action = actionByData(window.get(), QLatin1String(data));
        if (!action)
            qWarning() << "no entry" << data;
        return action;
    }

private slots:
    void initTestCase()
    {
        // The environment is set before any test creates a window or refreshes a device list, so
        // all of them find the simulated devices.
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        // A fresh folder for each test lets imageFormat() count files without meeting those of an
        // earlier one.
        root = std::make_unique<QTemporaryDir>();
        Settings::write(QStringLiteral("path"), root->path());
        // UtilHelper outlives the window, so a camera noted by the previous test is dropped before
        // the next one starts.
        UtilHelper::instance()->closeCamera();
    }

    void cleanup()
    {
        // CAM_RECORD is a toggle: the command that starts a recording in the tests ends it here.
        // It has to be sent while the window still exists, and this also covers tests that fail or
        // finish while recording.
        if (AVRecorder::isRecording()) {
            QTest::qWait(1100);
            emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        }
        window.reset();
        // Takes back the fixture tree set by cameraChoice(), so the other tests do not see its
        // camera.
        CaptureBackend::setRoot(QString());
    }

    // The simulated camera comes first, the fixture camera second. The
    // stored camera is checked and opened; an unknown one gives the first.
    void cameraChoice_data()
    {
        QTest::addColumn<bool>("storeSecond");
        QTest::newRow("stored second camera") << true;
        QTest::newRow("unknown stored camera") << false;
    }
    void cameraChoice()
    {
        QFETCH(bool, storeSecond);
        CaptureBackend::setRoot(devRoot());
        // A device list of the test's own, used to learn the names and the order that the window
        // should show. The fixture camera's name is thus taken from the backend instead of being
        // written down here.
        DeviceStore store;
        QStringList cameras;
        for (const DeviceInfo *device : store.refresh()) {
            if (device->kind == DeviceInfo::Video)
                cameras << device->altName;
        }
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(cameras.first(), simCamera);
        const QString fixtureName = store.displayName(cameras.at(1), DeviceInfo::Video);
        // The second choice is a well-formed name that belongs to no device in the list, which
        // forces the fallback to the first camera.
        Settings::write(QStringLiteral("lastVideoDevice"),
                        storeSecond ? cameras.at(1) : QStringLiteral("usb#vid_4e45&pid_5501#gone"));
        Settings::write(QStringLiteral("lastAudioDevice"), simMicrophone);

        createWindow();
        // The entries may arrive after the window is shown, so they are awaited before the list is
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(deviceEntries(window.get()).size() >= 4, 15000);
        const QStringList entries = deviceEntries(window.get());
        QCOMPARE(entries.at(0), QStringLiteral("Video devices||-|disabled"));
        // An entry reads "text|data|state", with "-" for unchecked. With the second camera stored,
        // this one ends in "-" and the next in "checked"; with the unknown name it is the other
        // way round.
        QCOMPARE(entries.at(1), QStringLiteral("Simulated Endoscope|%1|%2")
                                    .arg(simCamera, storeSecond ? "-" : "checked"));
        QCOMPARE(entries.at(2),
                 QStringLiteral("%1|%2|%3")
                     .arg(fixtureName, cameras.at(1), storeSecond ? "checked" : "-"));
        QCOMPARE(entries.at(3), QStringLiteral("Audio devices||-|disabled"));
        QCOMPARE(entries.at(4), QStringLiteral("None||-"));
        // last() instead of a fixed index leaves room for other microphones between "None" and the
        // simulated one.
        QCOMPARE(entries.last(),
                 QStringLiteral("Simulated Microphone|%1|checked").arg(simMicrophone));

        if (storeSecond) {
            // The fixture camera has no real device behind it: it cannot open.
            ZMessageBox *box = window->deviceMessageBox();
            QTRY_VERIFY(box->isVisible());
            // Only the beginning and the closing bracket are compared, because the reason between
            // them may differ from system to system.
            QVERIFY2(box->text().startsWith("Failed to open the video device ("),
                     qPrintable(box->text()));
            QVERIFY(box->text().endsWith(")"));
            QCOMPARE(labelText(window.get(), "label_Camera"), QString());
            // A camera that fails on opening is not tried again by itself: the timer rests, and no
            // camera counts as the current one.
            QVERIFY(!window->retryTimer()->isActive());
            QCOMPARE(UtilHelper::instance()->currentCamera(), QString());
        } else {
            QCOMPARE(labelText(window.get(), "label_Camera"),
                     QStringLiteral("Simulated Endoscope"));
            QCOMPARE(UtilHelper::instance()->currentCamera(), simCamera);
            // The unknown name has been replaced by that of the camera opened in its place.
            QCOMPARE(Settings::read("lastVideoDevice"), simCamera);
            QVERIFY(!window->deviceMessageBox()->isVisible());
        }
        QCOMPARE(Settings::read("lastAudioDevice"), simMicrophone);
    }

    // Repeated refreshes replace the entries and their separators.
    void refreshReplacesEntries()
    {
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        // The device menu is reached through the widget that holds its "refresh" entry. value(0)
        // gives null for an empty list and the cast gives null for any other widget, so both cases
        // end at the check below.
        QMenu *menu = entry("refresh")->associatedWidgets().value(0)
                          ? qobject_cast<QMenu *>(entry("refresh")->associatedWidgets().value(0))
                          : nullptr;
        QVERIFY(menu);
        // Counts all actions of the menu, separators included, so separators that pile up are
        // noticed even if the device entries look the same.
        const int count = menu->actions().size();
        const QStringList entries = deviceEntries(window.get());
        for (int i = 0; i < 3; ++i)
            entry("refresh")->trigger();
        // Objects given to deleteLater() go only when their delete event is handled, and no event
        // loop runs between the three triggers. Handling these events now keeps replaced actions
        // out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(menu->actions().size(), count);
        QCOMPARE(deviceEntries(window.get()), entries);
        QCOMPARE(UtilHelper::instance()->currentCamera(), simCamera);
    }

    // An unknown stored microphone checks "None" and stores "".
    void unknownMicrophone()
    {
        Settings::write(QStringLiteral("lastAudioDevice"), QStringLiteral("alsa#gone"));
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        QVERIFY(deviceEntries(window.get()).contains("None||checked"));
        QCOMPARE(Settings::read("lastAudioDevice", "unset"), QString());
    }

    // Refreshing or choosing another device while recording is refused and
    // the check marks come back.
    void devicesLockedWhileRecording()
    {
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        // Starts without a microphone, so that choosing the simulated one below is a real change
        // that has to be refused.
        Settings::write(QStringLiteral("lastAudioDevice"), QString());
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        const QStringList before = deviceEntries(window.get());
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QVERIFY(AVRecorder::isRecording());

        // Created before the triggers, so that it catches both refusals: one for the refresh and
        // one for the microphone.
        ModalWatcher watcher;
        entry("refresh")->trigger();
        QAction *microphone = entry(simMicrophone.toLatin1().constData());
        QVERIFY(microphone);
        // Triggering a checkable action moves its check mark before the handler can refuse. The
        // comparison with the earlier entries shows that the mark was put back.
        microphone->trigger();
        QCOMPARE(watcher.texts, (QStringList{"Please stop recording", "Please stop recording"}));
        QCOMPARE(deviceEntries(window.get()), before);
        QCOMPARE(Settings::read("lastAudioDevice"), QString());
    }

    // "jpg" makes later snapshots end in ".jpg".
    void imageFormat()
    {
        // Begins with the other format, so that the jpg file found later can only come from the
        // choice made in the menu.
        Settings::write(QStringLiteral("ImageFormat"), QStringLiteral("bmp"));
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        createWindow();
        QVERIFY(entry("bmp")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        QTRY_VERIFY(window->mainForm()->cameraViewer()->viewer()->isVisible());
        entry("jpg")->trigger();
        QVERIFY(entry("jpg")->isChecked());
        QCOMPARE(Settings::read("ImageFormat"), QStringLiteral("jpg"));
        // F10 is the shortcut of the snapshot entry, so the picture is taken the way a user takes
        // it.
        QTest::keyClick(window.get(), Qt::Key_F10);
        // The file may appear some time after the key press, so the folder is polled for up to 5
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(root->path(), ".jpg").size(), 1, 5000);
        QCOMPARE(TestHome::filesBelow(root->path(), ".bmp").size(), 0);
    }

    // Freeze, Record and Full Screen follow the real state every 100 ms.
    void checkMarksFollowTheState()
    {
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        entry("freeze")->trigger();
        // The picture is frozen as soon as the trigger returns, while the check mark is awaited,
        // since it follows on the next poll.
        QVERIFY(CameraViewerWidget::isFrozen());
        QTRY_VERIFY(entry("freeze")->isChecked());
        // Sent past the menu on purpose: the mark has to follow the state and not merely the
        // clicks on the entry.
        emit UtilHelper::instance()->operateCamera(CAM_UNFREEZE);
        QTRY_VERIFY(!entry("freeze")->isChecked());
        QTest::qWait(1100);
        emit UtilHelper::instance()->operateCamera(CAM_RECORD);
        QTRY_VERIFY(entry("record")->isChecked());
        QVERIFY(!entry("full")->isChecked());
    }

    void viewEntries()
    {
        createWindow();
        QVERIFY(entry("noflip")->isChecked());
        QVERIFY(entry("0")->isChecked());
        entry("horizontal")->trigger();
        // The modes are plain numbers: 0 for no flip, 1 for horizontal, 2 for vertical. They and
        // the rotation are read without a window, so the test ends on "noflip" and "0" to leave
        // the starting state behind.
        QCOMPARE(CameraViewerWidget::flipMode(), 1);
        entry("vertical")->trigger();
        QCOMPARE(CameraViewerWidget::flipMode(), 2);
        entry("noflip")->trigger();
        QCOMPARE(CameraViewerWidget::flipMode(), 0);
        entry("270")->trigger();
        QCOMPARE(CameraViewerWidget::rotation(), 270.0);
        entry("0")->trigger();
        QCOMPARE(CameraViewerWidget::rotation(), 0.0);
        QCOMPARE(entry("full")->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(entry("snapshot")->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(entry("record")->shortcut(), QKeySequence(Qt::Key_F11));
    }

    void nameFormat()
    {
        // Set before the window is created, so "namefl" starts checked whatever order was stored
        // earlier.
        UtilHelper::instance()->setNameLastFirst(false);
        createWindow();
        QVERIFY(entry("namefl")->isChecked());
        // Attached after the window is built, so the count holds only the change made through the
        // menu.
        QSignalSpy spy(UtilHelper::instance(), &UtilHelper::nameformat_changed);
        entry("namelf")->trigger();
        QVERIFY(UtilHelper::instance()->nameLastFirst());
        QCOMPARE(Settings::read("NameLastFirst"), QStringLiteral("1"));
        QCOMPARE(spy.size(), 1);
        entry("namefl")->trigger();
        QVERIFY(!UtilHelper::instance()->nameLastFirst());
    }

    void about()
    {
        createWindow();
        ModalWatcher watcher;
        // Looked up by its text and not through entry(), so this test relies on the window showing
        // its English texts.
        const QList<QAction *> actions = window->findChildren<QAction *>();
        QAction *aboutEntry = nullptr;
        for (QAction *action : actions) {
            if (action->text() == QLatin1String("About"))
                aboutEntry = action;
        }
        QVERIFY(aboutEntry);
        aboutEntry->trigger();
        QCOMPARE(watcher.titles, QStringList{"About"});
        // The version is written out here and has to be changed together with the program's.
        QCOMPARE(watcher.texts, QStringList{"Orvex 1.1"});
    }

    // Each settings entry opens its dialog modally; only the watermark
    // dialog's OK makes the live views reload the watermark.
    void settingsDialogs()
    {
        Settings::write(QStringLiteral("lastVideoDevice"), simCamera);
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), 15000);
        QTRY_VERIFY(window->mainForm()->cameraViewer()->viewer()->canRender());
        QVERIFY(!window->mainForm()->cameraViewer()->viewer()->hasWatermark());
        // With the simulated camera open, the entry for the video settings cannot be used, which
        // is why it is missing from the list of dialogs below.
        QVERIFY(!entry("video")->isEnabled());
        QSignalSpy watermark(UtilHelper::instance(), &UtilHelper::setWaterMark);
        {
            // The block ends this watcher before the second one is made, so the two never handle
            // the same dialog.
            ModalWatcher watcher;
            for (const char *data :
                 {"path", "pacs", "hospital", "reportname", "key", "water", "database"})
                entry(data)->trigger();
            // The classes stand in the order of the entries triggered above; a new entry needs its
            // dialog at the same position.
            QCOMPARE(watcher.dialogClasses,
                     (QStringList{"SavePathDialog", "PACSDialog", "HospitalDialog",
                                  "ReportNameDialog", "KeySettingDialog", "WaterMarkSettingDialog",
                                  "DatabaseDialog"}));
        }
        // The watermark dialog was among the seven, but it was closed without OK, so no reload may
        // have been asked for.
        QCOMPARE(watermark.size(), 0);

        ModalWatcher watcher;
        watcher.onDialog = [](QDialog *dialog) {
            dialog->findChild<QRadioButton *>("radioButtonText")->click();
            dialog->findChild<QLineEdit *>("lineEditText")->setText("Ward 3");
            // The click on OK is queued, so this function returns before the dialog closes. Radio
            // button and text are set first, because OK takes over what the dialog holds at that
            // moment.
            QTimer::singleShot(0, dialog->findChild<QPushButton *>("msgButtonOK"),
                               &QPushButton::click);
        };
        entry("water")->trigger();
        QCOMPARE(watcher.dialogClasses, QStringList{"WaterMarkSettingDialog"});
        QCOMPARE(watermark.size(), 1);
        QCOMPARE(Settings::read("watertype"), QStringLiteral("1"));
        QVERIFY(window->mainForm()->cameraViewer()->viewer()->hasWatermark());
    }
};

ORVEX_TEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"
