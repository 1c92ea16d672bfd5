// Choosing cameras in the main window's Device menu: switching from one
// simulated camera to another.

#include "app/settings.h"
#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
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

QMenu *deviceMenu(MainWindow *window)
{
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (menu->title() == QLatin1String("Device"))
            return menu;
    }
    return nullptr;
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
};

ORVEX_TEST_MAIN(TestCameraChoice)
#include "tst_camerachoice.moc"
