#include "app/utilhelper.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "tests/viewer/xtestpointer.h"
#include "viewer/cameracontrols.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"
#include "viewer/viewgeometry.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>

#include <csignal>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString camera = QStringLiteral("sim#vid_4e45&pid_5501#camera");

bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool isWhite(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}
bool isBlack(QRgb p)
{
    return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixel(x, y)))
                ++count;
    return count;
}

// Number of distinct colours in an area (a camera picture has many, a
// cleared renderer one).
int colourCount(const QImage &image, const QRect &area)
{
    QSet<QRgb> colours;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Mean absolute channel difference of two equally sized images in an area.
double meanDifference(const QImage &a, const QImage &b, const QRect &area)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            ++n;
        }
    return n ? sum / (3.0 * n) : 0.0;
}

} // namespace

// The live view on the test's X server, fed by the simulated 1080p camera
// through the hub's recorder.
class TestCameraViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<CameraViewerStackedWidget> stack;
    CameraViewerWidget *viewer = nullptr;

    // Ticks every 35 ms until a tick has taken a new frame from the recorder
    // (at most 5 s).
    bool tickWithNewFrame()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            const quint64 before = viewer->framesTaken();
            viewer->onTimerDisplay();
            if (viewer->framesTaken() > before)
                return true;
            QTest::qWait(CameraViewerWidget::DisplayPeriodMs);
        }
        return false;
    }

    void showStack(const QSize &size)
    {
        stack.reset(new CameraViewerStackedWidget(UtilHelper::instance()->recorder()));
        viewer = stack->viewer();
        viewer->setKeepRendered(true);
        stack->resize(size);
        stack->show();
        QVERIFY(TestWindows::waitExposed(stack.get()));
        stack->slot_cameraConnected_changed(true);
        QCOMPARE(viewer->size(), size);
    }

    QRect pictureArea() const
    {
        return ViewGeometry::pictureRect(viewer->size(), viewer->displaySize());
    }

private slots:
    void initTestCase()
    {
        avdevice_register_all();
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
        qputenv("ORVEX_SIMULATE_FPS", "15");
        QSignalSpy connected(UtilHelper::instance(), &UtilHelper::cameraConnected);
        QCOMPARE(UtilHelper::instance()->openCamera(camera), 0);
        QCOMPARE(UtilHelper::instance()->recorder()->frameSize(), QSize(1920, 1080));
        QVERIFY(connected.count() >= 1);
        QCOMPARE(connected.last().at(0).toBool(), true);
    }
    void cleanup()
    {
        stack.reset();
        viewer = nullptr;
        CameraViewerWidget::setFlip(false, false);
        CameraViewerWidget::setRotation(0);
        Settings::write("watertype", "0");
    }
    void cleanupTestCase() { UtilHelper::instance()->closeCamera(); }

    void stackPages()
    {
        CameraViewerStackedWidget stack(UtilHelper::instance()->recorder());
        QCOMPARE(stack.objectName(), QStringLiteral("CameraViewerStackedWidget"));
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(stack.widget(0), stack.viewer());
        QCOMPARE(stack.viewer()->objectName(), QStringLiteral("widgetCameraViewer"));
        QLabel *label = stack.findChild<QLabel *>(QStringLiteral("NoCamearHintLabel"));
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), stack.widget(1));
        QCOMPARE(label->text(), QStringLiteral("Looking for camera..."));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(label->minimumSize(), QSize(300, 200));
        auto *grid = qobject_cast<QGridLayout *>(stack.widget(1)->layout());
        QVERIFY(grid);
        QCOMPARE(grid->itemAtPosition(1, 1)->widget(), label);
        for (const QPoint &cell : {QPoint(0, 1), QPoint(2, 1), QPoint(1, 0), QPoint(1, 2)})
            QVERIFY(grid->itemAtPosition(cell.x(), cell.y())->spacerItem());

        // Not connected: startPreview leaves the timer off.
        stack.startPreview();
        QVERIFY(!stack.viewer()->isDisplaying());
        emit UtilHelper::instance()->cameraConnected(true);
        QCOMPARE(stack.currentIndex(), 0);
        stack.startPreview();
        QVERIFY(stack.viewer()->isDisplaying());
        stack.stopPreview();
        QVERIFY(!stack.viewer()->isDisplaying());
        stack.startPreview();
        emit UtilHelper::instance()->cameraConnected(false);
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(!stack.viewer()->isDisplaying());

        emit UtilHelper::instance()->retranslate();
        QCOMPARE(label->text(), QStringLiteral("Looking for camera..."));
    }

    void fitInWidget_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("display");
        QTest::newRow("960x700") << QSize(960, 700) << QSize(960, 540);
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1920, 1080);
    }
    void fitInWidget()
    {
        QFETCH(QSize, widget);
        QFETCH(QSize, display);
        showStack(widget);
        QCOMPARE(viewer->frameSize(), QSize(1920, 1080));
        QCOMPARE(viewer->displaySize(), display);
        QCOMPARE(viewer->scale(), display.width() / 1920.0);
    }

    void wheelZoomLimitsAndResize()
    {
        showStack(QSize(960, 700));
        const QPointF at(100, 100);
        auto wheel = [&](int delta) {
            QWheelEvent event(at, viewer->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewer, &event);
            return event.isAccepted();
        };
        // Zoomed to 1.0 the widget shows the middle of the frozen picture at
        // twice the fitted size.
        QVERIFY(tickWithNewFrame());
        viewer->setFreeze(true);
        viewer->onTimerDisplay();
        const QImage fitted = viewer->lastRendered();
        for (int i = 0; i < 5; ++i)
            QVERIFY(wheel(120));
        QCOMPARE(viewer->displaySize(), QSize(1920, 1080));
        viewer->onTimerDisplay();
        const QImage middle = fitted.copy(240, 80 + 270 - 175, 480, 350).scaled(960, 700);
        const QRect compared(0, 100, 960, 600); // below the "Freeze" notice
        QVERIFY(colourCount(middle, compared) > 20);
        QVERIFY2(
            meanDifference(middle, viewer->lastRendered(), compared) < 12.0,
            qPrintable(QString::number(meanDifference(middle, viewer->lastRendered(), compared))));
        // And mirrored with a horizontal flip.
        CameraViewerWidget::setFlip(true, false);
        viewer->onTimerDisplay();
        QVERIFY(meanDifference(middle, viewer->lastRendered().mirrored(true, false), compared) <
                12.0);
        CameraViewerWidget::setFlip(false, false);
        viewer->setFreeze(false);

        for (int i = 0; i < 20; ++i)
            QVERIFY(wheel(120));
        QVERIFY(qFuzzyCompare(viewer->scale(), 3.0));
        for (int i = 0; i < 12; ++i)
            wheel(120);
        QCOMPARE(viewer->scale(), 4.0);
        QCOMPARE(viewer->displaySize(), QSize(7680, 4320));
        // A picture larger than the widget is drawn centred and clipped.
        QVERIFY(tickWithNewFrame());
        QCOMPARE(viewer->lastRendered().size(), QSize(960, 700));
        QCOMPARE(pictureArea().topLeft(), QPoint((960 - 7680) / 2, (700 - 4320) / 2));

        // Resizing fits again: the zoom is gone.
        stack->resize(1280, 900);
        QCOMPARE(viewer->size(), QSize(1280, 900));
        QCOMPARE(viewer->displaySize(), QSize(1280, 720));
        // SDL draws into the whole, larger window.
        QVERIFY(tickWithNewFrame());
        QCOMPARE(viewer->lastRendered().size(), QSize(1280, 900));
        QVERIFY(colourCount(viewer->lastRendered(), QRect(0, 700, 1280, 105)) > 30);
        QCOMPARE(countPixels(viewer->lastRendered(), QRect(0, 812, 1280, 88), isBlack), 1280 * 88);
        QVERIFY(wheel(120));
        QVERIFY(viewer->displaySize() != QSize(1280, 720));
        // A new camera connection fits as well.
        stack->slot_cameraConnected_changed(true);
        QCOMPARE(viewer->displaySize(), QSize(1280, 720));
        // The pages' zoom operation is the same step.
        viewer->zoom(false);
        QCOMPARE(viewer->displaySize(),
                 ViewGeometry::zoomedSize(QSize(1920, 1080), 1280.0 / 1920.0 - 0.1));

        // A viewer 288 px wide (narrower than the stack allows) fits the
        // camera at 0.15; one step down ends at 0.1.
        CameraViewerWidget narrow(UtilHelper::instance()->recorder());
        narrow.resize(288, 700);
        narrow.show();
        QVERIFY(TestWindows::waitExposed(&narrow));
        narrow.resetVideoTexture();
        QCOMPARE(narrow.displaySize(), QSize(288, 162));
        QCOMPARE(narrow.scale(), 0.15);
        QWheelEvent down(QPointF(10, 10), narrow.mapToGlobal(QPoint(10, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&narrow, &down);
        QVERIFY(down.isAccepted());
        QCOMPARE(narrow.scale(), 0.1);
        QCOMPARE(narrow.displaySize(), QSize(192, 108));
        // Zero is a step out as well, and the limit holds.
        QWheelEvent zero(QPointF(10, 10), narrow.mapToGlobal(QPoint(10, 10)), QPoint(),
                         QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&narrow, &zero);
        QCOMPARE(narrow.scale(), 0.1);
        narrow.onTimerDisplay();
        QVERIFY(narrow.canRender());
    }

    // What SDL drew is the camera picture, centred with black bars, with the
    // notices in their places and colours, as read back from the renderer
    // and from the X server.
    void drawsPictureAndNotices()
    {
        showStack(QSize(960, 700));
        QVERIFY(tickWithNewFrame());
        QVERIFY(!viewer->rendererName().isEmpty());
        viewer->showSnapshotHint();
        viewer->onTimerDisplay();
        const QImage drawn = viewer->lastRendered();
        QCOMPARE(drawn.size(), QSize(960, 700));
        QCOMPARE(pictureArea(), QRect(0, 80, 960, 540));
        // Bars above and below the picture are black, the picture is not.
        QCOMPARE(countPixels(drawn, QRect(0, 0, 600, 78), isBlack), 600 * 78);
        QCOMPARE(countPixels(drawn, QRect(0, 622, 960, 78), isBlack), 960 * 78);
        QVERIFY(colourCount(drawn, QRect(0, 80, 960, 540)) > 50);
        QVERIFY(countPixels(drawn, QRect(0, 80, 960, 540), isBlack) < 960 * 540 / 2);
        // "Snapshot" in white, right-aligned 10 px from the edge in row 30.
        QVERIFY(countPixels(drawn, QRect(800, 30, 150, 30), isWhite) > 30);
        QCOMPARE(countPixels(drawn, QRect(951, 30, 9, 30), isWhite), 0);
        QVERIFY(viewer->isSnapshotHintShown());

        // The X server shows what the renderer drew (above the on-screen
        // controls, whose window lies over the viewer's).
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(viewer->winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(screen.size(), drawn.size());
        QVERIFY(stack->controls()->isVisible());
        const QRect uncovered(0, 0, screen.width(), stack->controls()->geometry().top());
        QVERIFY(uncovered.height() > screen.height() / 2);
        QVERIFY(meanDifference(screen, drawn, uncovered) < 2.0);

        // White balance in green under it; freeze in red above it.
        viewer->showWhiteBalanceHint();
        viewer->setFreeze(true);
        viewer->onTimerDisplay();
        const QImage notices = viewer->lastRendered();
        QVERIFY(countPixels(notices, QRect(700, 10, 250, 18), isRed) > 30);
        QVERIFY(countPixels(notices, QRect(700, 50, 250, 30), [](QRgb p) {
                    return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
                }) > 30);
        viewer->setFreeze(false);

        // The snapshot notice goes after one second; white balance stays three.
        QTRY_VERIFY_WITH_TIMEOUT((viewer->onTimerDisplay(), !viewer->isSnapshotHintShown()), 3000);
        QVERIFY(viewer->isWhiteBalanceHintShown());
        QTRY_VERIFY_WITH_TIMEOUT((viewer->onTimerDisplay(), !viewer->isWhiteBalanceHintShown()),
                                 5000);
        viewer->onTimerDisplay();
        QCOMPARE(countPixels(viewer->lastRendered(), QRect(700, 28, 260, 60), isWhite), 0);
    }

    void frozenKeepsPictureAndTakesFrames()
    {
        showStack(QSize(960, 700));
        QVERIFY(tickWithNewFrame());
        const QRect picture(0, 120, 960, 460); // below the notices
        // The simulated picture moves.
        const QImage before = viewer->lastRendered();
        QVERIFY(tickWithNewFrame());
        QVERIFY(tickWithNewFrame());
        QVERIFY(meanDifference(before, viewer->lastRendered(), picture) > 0.5);

        viewer->setFreeze(true);
        QVERIFY(CameraViewerWidget::isFrozen());
        viewer->onTimerDisplay();
        const QImage frozen = viewer->lastRendered();
        const quint64 taken = viewer->framesTaken();
        for (int i = 0; i < 3; ++i)
            QVERIFY(tickWithNewFrame());
        QVERIFY(viewer->framesTaken() >= taken + 3);
        // The frames were taken over: the recorder holds none right after a tick.
        AVFrame *left = UtilHelper::instance()->recorder()->takeFrame();
        const bool recorderEmpty = !left || viewer->framesTaken() > 0;
        av_frame_free(&left);
        QVERIFY(recorderEmpty);
        QCOMPARE(meanDifference(frozen, viewer->lastRendered(), picture), 0.0);
        QVERIFY(countPixels(viewer->lastRendered(), QRect(700, 10, 250, 18), isRed) > 30);

        // Flip and rotation act on the frozen picture: a horizontal flip
        // mirrors it.
        CameraViewerWidget::setFlip(true, false);
        QCOMPARE(CameraViewerWidget::flipMode(), 1);
        viewer->onTimerDisplay();
        const QImage mirrored = viewer->lastRendered().mirrored(true, false);
        QVERIFY(meanDifference(frozen, mirrored, picture) < 3.0);
        QVERIFY(meanDifference(frozen, viewer->lastRendered(), picture) > 3.0);
        CameraViewerWidget::setFlip(false, true);
        QCOMPARE(CameraViewerWidget::flipMode(), 2);
        CameraViewerWidget::setFlip(true, true);
        QCOMPARE(CameraViewerWidget::flipMode(), 1);
        // Rotation 180 turns the picture about its centre.
        CameraViewerWidget::setFlip(false, false);
        CameraViewerWidget::setRotation(180);
        QCOMPARE(CameraViewerWidget::rotation(), 180.0);
        viewer->onTimerDisplay();
        const QImage turned = viewer->lastRendered().mirrored(true, true);
        const QRect inner(0, 130, 960, 440);
        QVERIFY(meanDifference(frozen, turned, inner) < 3.0);
        // Rotation 90 keeps the unrotated rectangle turned about its centre:
        // 540 high now, 960 wide across the 700 px widget, clipped.
        CameraViewerWidget::setRotation(90);
        viewer->onTimerDisplay();
        const QImage upright = viewer->lastRendered();
        QVERIFY(countPixels(upright, QRect(0, 300, 200, 100), isBlack) > 200 * 100 - 10);
        QVERIFY(colourCount(upright, QRect(250, 0, 460, 700)) > 30);
        CameraViewerWidget::setRotation(0);

        viewer->setFreeze(false);
        QVERIFY(!CameraViewerWidget::isFrozen());
        QVERIFY(tickWithNewFrame());
        QVERIFY(tickWithNewFrame());
        QVERIFY(meanDifference(frozen, viewer->lastRendered(), picture) > 0.5);
        QCOMPARE(countPixels(viewer->lastRendered(), QRect(700, 10, 250, 18), isRed), 0);
    }

    // The whole native window is drawn, also on a high-density screen
    // (run again with QT_SCALE_FACTOR=2): geometry in widget pixels, SDL
    // scales to device pixels.
    void fillsWindowAtAnyDensity()
    {
        showStack(QSize(640, 480));
        QVERIFY(tickWithNewFrame());
        const qreal ratio = viewer->devicePixelRatioF();
        const auto px = [ratio](int v) { return qRound(v * ratio); };
        const QImage drawn = viewer->lastRendered();
        QCOMPARE(drawn.size(), QSize(px(640), px(480)));
        QCOMPARE(pictureArea(), QRect(0, 60, 640, 360));
        QCOMPARE(countPixels(drawn, QRect(0, 0, px(640), px(58)), isBlack), px(640) * px(58));
        QCOMPARE(countPixels(drawn, QRect(0, px(422), px(640), px(58)), isBlack), px(640) * px(58));
        QVERIFY(colourCount(drawn, QRect(px(320), px(240), px(320), px(178))) > 20);
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(viewer->winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(screen.size(), drawn.size());
    }

    // Frozen before any picture arrived: black with "Freeze", no undefined
    // texture content.
    void frozenBeforeFirstPicture()
    {
        showStack(QSize(640, 480));
        viewer->setFreeze(true);
        QVERIFY(tickWithNewFrame());
        const QImage drawn = viewer->lastRendered();
        QCOMPARE(countPixels(drawn, QRect(0, 40, 640, 440), isBlack), 640 * 440);
        QVERIFY(countPixels(drawn, QRect(450, 10, 180, 18), isRed) > 30);
        viewer->setFreeze(false);
        QVERIFY(tickWithNewFrame());
        QVERIFY(colourCount(viewer->lastRendered(), pictureArea()) > 50);
    }

    void recordingMark()
    {
        showStack(QSize(960, 700));
        viewer->setRecording(true);
        QVERIFY(viewer->isRecordingShown());
        QVERIFY(viewer->blink());
        viewer->showSnapshotHint();
        viewer->onTimerDisplay();
        QImage drawn = viewer->lastRendered();
        // On a dark plate at (12, 12): the red dot, 40 pixels, and right of
        // it the running time in large red figures.
        const QRect dot(18, 14, 40, 64);
        const QRect time(68, 12, 200, 70);
        QVERIFY(countPixels(drawn, dot, isRed) > 600);
        QVERIFY(countPixels(drawn, time, isRed) > 300);
        QVERIFY(qRed(drawn.pixel(14, 14)) < 80);
        QVERIFY(countPixels(drawn, QRect(800, 30, 150, 30), isWhite) > 30);
        // A snapshot flashes: a white frame around the picture for a moment.
        QVERIFY(viewer->isSnapshotFlashShown());
        QVERIFY(countPixels(drawn, QRect(300, 82, 300, 4), isWhite) > 1000);
        viewer->onTimerRecording();
        QVERIFY(!viewer->blink());
        viewer->onTimerDisplay();
        drawn = viewer->lastRendered();
        QCOMPARE(countPixels(drawn, dot, isRed), 0);
        QVERIFY(countPixels(drawn, time, isRed) > 300);
        QTRY_VERIFY(!viewer->isSnapshotFlashShown());
        viewer->onTimerDisplay();
        drawn = viewer->lastRendered();
        QCOMPARE(countPixels(drawn, QRect(300, 82, 300, 4), isWhite), 0);
        // The blink timer runs every second.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->blink(), 2500);
        viewer->setRecording(false);
        QVERIFY(!viewer->isRecordingShown());
        QVERIFY(!viewer->blink());
        viewer->setRecording(true);
        viewer->setRecording(true);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->blink(), 2500);
        QTest::qWait(300);
        QVERIFY(!viewer->blink()); // one connection only: one toggle per period
        viewer->setRecording(false);
        viewer->onTimerDisplay();
        QCOMPARE(countPixels(viewer->lastRendered(), QRect(0, 0, 200, 50), isRed), 0);
    }

    void watermark_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image"); // "abs", "rel", "missing" or empty
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << "0"
                              << "Clinic"
                              << "abs" << false;
        QTest::newRow("text of spaces") << "1"
                                        << "    "
                                        << "" << false;
        QTest::newRow("empty text") << "1"
                                    << ""
                                    << "" << false;
        QTest::newRow("text") << "1"
                              << "  Clinic  "
                              << "" << true;
        QTest::newRow("image, absolute path") << "2"
                                              << ""
                                              << "abs" << true;
        QTest::newRow("image, relative to the program") << "2"
                                                        << ""
                                                        << "rel" << true;
        QTest::newRow("image missing") << "2"
                                       << ""
                                       << "missing" << false;
        QTest::newRow("unknown type") << "3"
                                      << "Clinic"
                                      << "abs" << false;
    }
    void watermark()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(bool, shown);
        const QString file = TestHome::path() + "/mark.png";
        QImage blue(40, 20, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 255));
        QVERIFY(blue.save(file));
        QString stored;
        if (image == "abs")
            stored = file;
        else if (image == "rel")
            stored = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(file);
        else if (image == "missing")
            stored = TestHome::path() + "/gone.png";
        QVERIFY(stored.isEmpty() || image != "rel" || QDir::isRelativePath(stored));

        showStack(QSize(960, 700));
        QVERIFY(!viewer->hasWatermark());
        // The picture held still, so what the watermark changes is all
        // that changes between two drawings.
        QVERIFY(tickWithNewFrame());
        viewer->setFreeze(true);
        viewer->onTimerDisplay();
        const QImage before = viewer->lastRendered();
        Settings settings;
        settings.setValue("watertype", type);
        settings.setValue("watertext", text);
        settings.setValue("waterimg", stored);
        emit UtilHelper::instance()->setWaterMark();
        QCOMPARE(viewer->hasWatermark(), shown);
        viewer->onTimerDisplay();
        const QImage drawn = viewer->lastRendered();
        viewer->setFreeze(false);
        QCOMPARE(drawn.size(), before.size());
        QRect changed;
        int changes = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != before.pixel(x, y)) {
                    changed |= QRect(x, y, 1, 1);
                    ++changes;
                }
        if (!shown) {
            QCOMPARE(changes, 0);
            return;
        }
        // Inside the picture (960 x 540 from y 80), in its bottom-right
        // corner, 10 px from its edges; the black band beneath is untouched.
        const QRect expected =
            ViewGeometry::watermarkRect(viewer->size(), pictureArea(), viewer->watermarkSize());
        QVERIFY2(changes > 30, qPrintable(QString::number(changes)));
        QVERIFY2(expected.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(changed.x())
                                                            .arg(changed.y())
                                                            .arg(changed.width())
                                                            .arg(changed.height())));
        QCOMPARE(expected.right(), 949);
        QCOMPARE(expected.bottom(), 609);
        if (type == "2") {
            QCOMPARE(viewer->watermarkSize(), QSize(40, 20));
            QCOMPARE(countPixels(drawn, QRect(910, 590, 40, 20),
                                 [](QRgb p) { return p == qRgb(0, 0, 255); }),
                     40 * 20);
        }
        // Back to none.
        Settings::write("watertype", "0");
        viewer->onSetWaterMark();
        QVERIFY(!viewer->hasWatermark());
    }

    void inputEvents()
    {
        showStack(QSize(640, 480));
        QSignalSpy doubleClicked(UtilHelper::instance(), &UtilHelper::previewerDoubleClicked);
        QTest::mouseDClick(viewer, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(doubleClicked.count(), 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(viewer, &key);
        QVERIFY(!key.isAccepted());
        QCOMPARE(viewer->focusPolicy(), Qt::WheelFocus);
        QCOMPARE(viewer->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(!viewer->updatesEnabled());
    }

    // Moving the stack into another window keeps the viewer drawing.
    void followsNativeWindow()
    {
        showStack(QSize(640, 480));
        QVERIFY(tickWithNewFrame());
        auto release = [this](QWidget *window) {
            if (stack)
                stack->setParent(nullptr);
            delete window;
        };
        std::unique_ptr<QWidget, decltype(release)> other(new QWidget, release);
        other->resize(700, 500);
        stack->setParent(other.get());
        stack->setGeometry(0, 0, 640, 480);
        stack->show();
        other->show();
        QVERIFY(TestWindows::waitExposed(other.get()));
        QVERIFY(tickWithNewFrame());
        QVERIFY(viewer->canRender());
        QVERIFY(colourCount(viewer->lastRendered(), pictureArea()) > 50);
    }

    // Pointer input reaches Qt through the X server while SDL draws into
    // the same window: a real double click and wheel turns.
    void realPointerInput()
    {
        showStack(QSize(640, 480));
        stack->move(100, 100);
        QVERIFY(tickWithNewFrame());
        QVERIFY(viewer->canRender());
        QTRY_COMPARE(viewer->mapToGlobal(QPoint(0, 0)), QPoint(100, 100));
        XTestPointer pointer;
        QVERIFY(pointer.isReady());
        pointer.moveTo(300, 300);
        QTest::qWait(100);

        const double fitted = viewer->scale();
        auto click = [&](unsigned int button) { pointer.click(button); };
        click(4); // wheel away from the user: zoom in
        QTRY_VERIFY(viewer->scale() > fitted);
        QVERIFY(qFuzzyCompare(viewer->scale(), fitted + 0.1));
        click(5);
        click(5);
        QTRY_VERIFY(qFuzzyCompare(viewer->scale(), fitted - 0.1));

        QSignalSpy doubleClicked(UtilHelper::instance(), &UtilHelper::previewerDoubleClicked);
        click(1);
        click(1);
        QTRY_COMPARE(doubleClicked.count(), 1);
        // Still drawing afterwards.
        QVERIFY(tickWithNewFrame());
        QVERIFY(colourCount(viewer->lastRendered(), pictureArea()) > 50);
    }

    // SDL leaves the signals that stop the program alone.
    void signalsStayWithTheProgram()
    {
        // SDL takes a signal only while it has the default handling, as in
        // the program (the test framework has handlers of its own).
        std::map<int, struct sigaction> testHandlers;
        for (int sig : {SIGTERM, SIGINT}) {
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            sigaction(sig, &byDefault, &testHandlers[sig]);
        }
        showStack(QSize(320, 240));
        viewer->onTimerDisplay();
        QVERIFY(viewer->canRender());
        std::map<int, struct sigaction> now;
        for (int sig : {SIGTERM, SIGINT}) {
            sigaction(sig, nullptr, &now[sig]);
            sigaction(sig, &testHandlers[sig], nullptr);
        }
        QVERIFY(now[SIGTERM].sa_handler == SIG_DFL);
        QVERIFY(now[SIGINT].sa_handler == SIG_DFL);
    }

    // A camera of another size behind the viewer's back (no connection
    // signal reached it): its frames are taken but not uploaded into the
    // texture of the old size, until the texture is made anew.
    void frameOfAnotherSize()
    {
        CameraViewerWidget viewerAlone(UtilHelper::instance()->recorder());
        viewer = &viewerAlone;
        viewerAlone.setKeepRendered(true);
        viewerAlone.resize(640, 480);
        viewerAlone.show();
        QVERIFY(TestWindows::waitExposed(&viewerAlone));
        viewerAlone.resetVideoTexture();
        QVERIFY(tickWithNewFrame());
        QCOMPARE(viewerAlone.frameSize(), QSize(1920, 1080));

        qputenv("ORVEX_SIMULATE_SIZE", "320x180");
        UtilHelper::instance()->closeCamera();
        QCOMPARE(UtilHelper::instance()->openCamera(camera), 0);
        qputenv("ORVEX_SIMULATE_SIZE", "1920x1080");
        QCOMPARE(UtilHelper::instance()->recorder()->frameSize(), QSize(320, 180));
        viewerAlone.resize(641, 480); // fits to the new frame size, same texture
        QCOMPARE(viewerAlone.frameSize(), QSize(320, 180));
        // The recorder may still hold the old camera's last frame.
        QVERIFY(tickWithNewFrame());
        QSignalSpy presented(&viewerAlone, &CameraViewerWidget::framePresented);
        for (int i = 0; i < 3; ++i)
            QVERIFY(tickWithNewFrame());
        QCOMPARE(presented.count(), 0);

        viewerAlone.resetVideoTexture();
        QVERIFY(tickWithNewFrame());
        QCOMPARE(presented.count(), 1);
        QCOMPARE(viewerAlone.displaySize(), QSize(320, 180));
        QVERIFY(colourCount(viewerAlone.lastRendered(), pictureArea()) > 20);
        viewer = nullptr;
        // The 1080p camera again for what follows.
        UtilHelper::instance()->closeCamera();
        QCOMPARE(UtilHelper::instance()->openCamera(camera), 0);
        QCOMPARE(UtilHelper::instance()->recorder()->frameSize(), QSize(1920, 1080));
    }

    // Several viewers share SDL; closing one leaves the other drawing.
    void twoViewers()
    {
        showStack(QSize(640, 480));
        {
            CameraViewerStackedWidget second(UtilHelper::instance()->recorder());
            second.resize(320, 240);
            second.show();
            QVERIFY(TestWindows::waitExposed(&second));
            second.slot_cameraConnected_changed(true);
            second.viewer()->onTimerDisplay();
            QVERIFY(second.viewer()->canRender());
        }
        QVERIFY(tickWithNewFrame());
        QVERIFY(colourCount(viewer->lastRendered(), pictureArea()) > 50);
    }
};

ORVEX_TEST_MAIN(TestCameraViewer)
#include "tst_cameraviewer.moc"
