// Choosing cameras in the main window's Device menu: switching from one
// simulated camera to another, and what the user does while a camera opens.
// The opening waits in a local event loop, so the window takes menu input
// meanwhile; a refresh or another camera then waits for the opening.

#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "shell/mainform.h"
#include "shell/mainwindow.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/testhome.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"
#include "viewer/viewgeometry.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

using namespace ShellTestKit;

namespace {
const int timeout = 30000;
const QString firstCamera = SimulatedDevices::cameraAltNameAt(1);
const QString secondCamera = SimulatedDevices::cameraAltNameAt(2);
const QString simMicrophone = QLatin1String(SimulatedDevices::microphoneAltName);

QString labelText(MainWindow *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

// The camera entry of the device menu with that alternative name.
QAction *cameraEntry(MainWindow *window, const QString &altName)
{
    QMenu *menu = deviceMenu(window);
    const QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
    for (QAction *action : actions) {
        if (action->data().toString() == altName)
            return action;
    }
    return nullptr;
}

// Runs an action once, from inside the event loop in which the recorder
// waits for a camera to open: where a user's click would be handled.
class DuringOpen : public QObject
{
public:
    explicit DuringOpen(std::function<void()> action) : action(std::move(action))
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            if (done || !UtilHelper::instance()->recorder()->isOpening())
                return;
            done = true;
            timer.stop();
            this->action();
        });
        timer.start();
    }
    bool done = false;

private:
    std::function<void()> action;
    QTimer timer;
};

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

// The share of the pixels in the first colour bar of the simulated picture
// (left, above the clock) that pass test. A band of changing colours moves
// through the bars and covers at most a quarter of the area.
double firstBarShare(CameraViewerWidget *viewer, const std::function<bool(QRgb)> &test)
{
    const QImage image = viewer->lastRendered();
    const QRect picture = ViewGeometry::pictureRect(viewer->size(), viewer->displaySize());
    if (image.isNull() || picture.width() < 50 || picture.height() < 50)
        return 0;
    const QRect bar(picture.left() + picture.width() * 2 / 100,
                    picture.top() + picture.height() / 2, picture.width() / 10,
                    picture.height() / 4);
    int passed = 0;
    int all = 0;
    for (int y = bar.top(); y <= bar.bottom(); y += 2) {
        for (int x = bar.left(); x <= bar.right(); x += 2) {
            passed += test(image.pixel(x, y)) ? 1 : 0;
            ++all;
        }
    }
    return all ? double(passed) / all : 0;
}

bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 70 && qBlue(p) < 70;
}
bool isGreen(QRgb p)
{
    return qGreen(p) > 100 && qRed(p) < 70 && qBlue(p) < 70;
}
} // namespace

class TestCameraChoice : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> root;
    // Every showing of the window's "Failed to open the video device" box.
    std::unique_ptr<ShowCounter> boxShown;

    void createWindow()
    {
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        boxShown = std::make_unique<ShowCounter>(window->deviceMessageBox());
        window->setStorageProbe([](const QString &) { return qint64(100) << 30; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void initTestCase()
    {
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        qputenv("ORVEX_SIMULATE_CAMERAS", "2");
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        Settings::write(QStringLiteral("path"), root->path());
        Settings::write(QStringLiteral("lastVideoDevice"), firstCamera);
        Settings::write(QStringLiteral("lastAudioDevice"), simMicrophone);
        UtilHelper::instance()->closeCamera();
    }

    void cleanup()
    {
        boxShown.reset();
        window.reset();
        qunsetenv("ORVEX_SIMULATE_OPEN_DELAY_MS");
    }

    // Two simulated cameras are listed; choosing the second one while the
    // first runs closes the first and shows the second one's picture, with
    // no message, and remembers it. And back again.
    void switchCameras()
    {
        createWindow();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope"), timeout);
        QVERIFY(cameraEntry(window.get(), firstCamera));
        QVERIFY(cameraEntry(window.get(), secondCamera));
        QCOMPARE(cameraEntry(window.get(), secondCamera)->text(),
                 QStringLiteral("Simulated Endoscope 2"));
        CameraViewerWidget *viewer = window->mainForm()->cameraViewer()->viewer();
        viewer->setKeepRendered(true);
        // The first camera's first colour bar is red.
        QTRY_VERIFY_WITH_TIMEOUT(firstBarShare(viewer, isRed) > 0.6, timeout);

        cameraEntry(window.get(), secondCamera)->trigger();
        QCOMPARE(UtilHelper::instance()->currentCamera(), secondCamera);
        QCOMPARE(labelText(window.get(), "label_Camera"), QStringLiteral("Simulated Endoscope 2"));
        QCOMPARE(Settings::read("lastVideoDevice"), secondCamera);
        QVERIFY(cameraEntry(window.get(), secondCamera)->isChecked());
        QVERIFY(!cameraEntry(window.get(), firstCamera)->isChecked());
        QCOMPARE(UtilHelper::instance()->recorder()->frameSize(), QSize(640, 360));
        // The second camera's picture: the same bars in other colours.
        QTRY_VERIFY_WITH_TIMEOUT(
            firstBarShare(viewer, isGreen) > 0.6 && firstBarShare(viewer, isRed) < 0.1, timeout);

        cameraEntry(window.get(), firstCamera)->trigger();
        QCOMPARE(UtilHelper::instance()->currentCamera(), firstCamera);
        QCOMPARE(labelText(window.get(), "label_Camera"), QStringLiteral("Simulated Endoscope"));
        QCOMPARE(Settings::read("lastVideoDevice"), firstCamera);
        QTRY_VERIFY_WITH_TIMEOUT(
            firstBarShare(viewer, isRed) > 0.6 && firstBarShare(viewer, isGreen) < 0.1, timeout);

        QCOMPARE(boxShown->count, 0);
        QVERIFY(!window->deviceMessageBox()->isVisible());
    }

    // Device > Refresh while the camera of the first refresh opens: the
    // entries the opening uses stay, the refresh follows once the camera is
    // open, and the menu holds each device once.
    void refreshWhileCameraOpens()
    {
        qputenv("ORVEX_SIMULATE_OPEN_DELAY_MS", "2000");
        QSignalSpy connected(UtilHelper::instance(), &UtilHelper::cameraConnected);
        DuringOpen during([this] {
            QAction *refresh = actionByData(window.get(), QStringLiteral("refresh"));
            QVERIFY(refresh);
            refresh->trigger();
        });
        createWindow();
        QTRY_VERIFY_WITH_TIMEOUT(during.done, timeout);
        // The opening, then the refresh that found the camera open.
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 2, timeout);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QList<QVariant> &signal : qAsConst(connected))
            QCOMPARE(signal.at(0).toBool(), true);
        QCOMPARE(labelText(window.get(), "label_Camera"), QStringLiteral("Simulated Endoscope"));
        QCOMPARE(UtilHelper::instance()->currentCamera(), firstCamera);
        QCOMPARE(boxShown->count, 0);

        const QStringList entries = deviceEntries(window.get());
        QCOMPARE(entries.count(QStringLiteral("Video devices||-|disabled")), 1);
        QCOMPARE(entries.count(QStringLiteral("Audio devices||-|disabled")), 1);
        QCOMPARE(entries.count(QStringLiteral("Simulated Endoscope|%1|checked").arg(firstCamera)),
                 1);
        QCOMPARE(entries.count(QStringLiteral("Simulated Endoscope 2|%1|-").arg(secondCamera)), 1);
        QCOMPARE(
            entries.count(QStringLiteral("Simulated Microphone|%1|checked").arg(simMicrophone)), 1);

        // A refresh now leaves the menu as it is.
        QMenu *menu = deviceMenu(window.get());
        const int count = menu->actions().size();
        actionByData(window.get(), QStringLiteral("refresh"))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(deviceEntries(window.get()), entries);
        QCOMPARE(menu->actions().size(), count);
    }

    // The second camera chosen while the first one opens: the first opening
    // ends, then the second camera is opened, without a message.
    void otherCameraWhileCameraOpens()
    {
        qputenv("ORVEX_SIMULATE_OPEN_DELAY_MS", "2000");
        DuringOpen during([this] {
            QAction *second = cameraEntry(window.get(), secondCamera);
            QVERIFY(second);
            second->trigger();
        });
        createWindow();
        QTRY_VERIFY_WITH_TIMEOUT(during.done, timeout);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window.get(), "label_Camera"),
                                  QStringLiteral("Simulated Endoscope 2"), timeout);
        QCOMPARE(UtilHelper::instance()->currentCamera(), secondCamera);
        QCOMPARE(Settings::read("lastVideoDevice"), secondCamera);
        QVERIFY(cameraEntry(window.get(), secondCamera)->isChecked());
        QVERIFY(!cameraEntry(window.get(), firstCamera)->isChecked());
        QCOMPARE(UtilHelper::instance()->recorder()->frameSize(), QSize(640, 360));
        QCOMPARE(boxShown->count, 0);
        QVERIFY(!window->deviceMessageBox()->isVisible());
    }

    // Closing the window while the camera opens: the window stays until
    // the opening has returned, then closes and closes the camera.
    void closeWhileCameraOpens()
    {
        qputenv("ORVEX_SIMULATE_OPEN_DELAY_MS", "2000");
        ModalWatcher watcher({true});
        QSignalSpy connected(UtilHelper::instance(), &UtilHelper::cameraConnected);
        bool closeWaited = false;
        DuringOpen during([this, &closeWaited] { closeWaited = !window->close(); });
        createWindow();
        QTRY_VERIFY_WITH_TIMEOUT(during.done, timeout);
        QVERIFY(closeWaited);
        QCOMPARE(watcher.texts, QStringList{"Exit this software?"});
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), timeout);
        // The camera opened, then the closing window closed it.
        QCOMPARE(connected.count(), 2);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QCOMPARE(connected.at(1).at(0).toBool(), false);
        QCOMPARE(boxShown->count, 0);
        QCOMPARE(UtilHelper::instance()->currentCamera(), QString());
        QVERIFY(!UtilHelper::instance()->recorder()->frameSize().isValid());
        QVERIFY(!UtilHelper::instance()->recorder()->isOpening());
    }
};

ORVEX_TEST_MAIN(TestCameraChoice)
#include "tst_camerachoice.moc"
