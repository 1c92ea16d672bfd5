// The on-screen capture controls and the "no sound" mark of a live view:
// their size on the screen, hiding in full screen, and when the mark is due.

#include "app/utilhelper.h"
#include "recording/avrecorder.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameracontrols.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"
#include "viewer/nosoundmark.h"

#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

class TestCameraControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<CameraViewerStackedWidget> view;

    CameraControls *controls() const { return view->controls(); }
    void movePointerOverView()
    {
        QWidget *viewer = view->viewer();
        const QPoint at = viewer->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, viewer->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewer, &move);
    }

private slots:
    void init()
    {
        view = std::make_unique<CameraViewerStackedWidget>(UtilHelper::instance()->recorder());
        view->resize(1280, 720);
        view->show();
        QVERIFY(TestWindows::waitExposed(view.get()));
        // The viewer page, as when a camera is connected.
        view->setCurrentIndex(0);
    }
    void cleanup() { view.reset(); }

    // 15 mm at the screen's logical resolution, never less than at 96 dpi.
    void targetSizeIsFifteenMillimetres_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("96 dpi") << qreal(96) << 57;
        QTest::newRow("120 dpi") << qreal(120) << 71;
        QTest::newRow("144 dpi") << qreal(144) << 86;
        QTest::newRow("72 dpi counts as 96") << qreal(72) << 57;
    }
    void targetSizeIsFifteenMillimetres()
    {
        QFETCH(qreal, dpi);
        QFETCH(int, pixels);
        QCOMPARE(CameraControls::targetSize(dpi), pixels);
    }

    // Every control is at least 15 mm wide and high on this screen, and all
    // lie inside the view, over the picture.
    void controlsAreLargeAndOverTheView()
    {
        QVERIFY(controls()->isVisible());
        const int least = CameraControls::targetSize(view->screen()->logicalDotsPerInch());
        QVERIFY(least >= 57);
        for (QToolButton *button :
             {controls()->photoButton(), controls()->recordButton(), controls()->freezeButton()}) {
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
            QVERIFY2(button->width() >= least && button->height() >= least,
                     qPrintable(QString("%1 %2x%3")
                                    .arg(button->objectName())
                                    .arg(button->width())
                                    .arg(button->height())));
            const QRect onView(button->mapTo(view.get(), QPoint(0, 0)), button->size());
            QVERIFY2(view->rect().contains(onView), qPrintable(button->objectName()));
            QVERIFY(!button->toolTip().isEmpty());
        }
        // Native, so X11 stacks them above the viewer's SDL window.
        QVERIFY(controls()->testAttribute(Qt::WA_NativeWindow));
    }

    // In full screen the controls hide until the pointer moves over the view
    // and hide again a while after the last movement; outside full screen
    // they stay.
    void fullScreenShowsThemOnPointerMovement()
    {
        view->setFullScreen(true);
        QVERIFY(!controls()->isVisible());
        movePointerOverView();
        QVERIFY(controls()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!controls()->isVisible(), CameraControls::HideAfterMs * 4);
        movePointerOverView();
        QVERIFY(controls()->isVisible());
        view->setFullScreen(false);
        QVERIFY(controls()->isVisible());
        // Nothing hides them now, however long the pointer rests.
        QTest::qWait(CameraControls::HideAfterMs + 500);
        QVERIFY(controls()->isVisible());
        // Without a picture (looking for the camera) there are none.
        view->setCurrentIndex(1);
        QVERIFY(!controls()->isVisible());
    }

    // The controls only ask; photo and record once per press (a bounce of the
    // record press is dropped), freeze as the viewer's state needs.
    void controlsAskForTheOperations()
    {
        QSignalSpy asked(view.get(), &CameraViewerStackedWidget::operationRequested);
        controls()->photoButton()->click();
        controls()->recordButton()->click();
        controls()->recordButton()->click(); // a bounce
        controls()->freezeButton()->click();
        view->viewer()->setFreeze(true);
        controls()->freezeButton()->click();
        view->viewer()->setFreeze(false);
        QList<CAM_OPERATION> operations;
        for (const QList<QVariant> &arguments : asked)
            operations << arguments.at(0).value<CAM_OPERATION>();
        QCOMPARE(operations,
                 (QList<CAM_OPERATION>{CAM_SNAPSHOT, CAM_RECORD, CAM_FREEZE, CAM_UNFREEZE}));
        // The record control shows the viewer's recording mark, not its own clicks.
        QVERIFY(!controls()->recordButton()->isChecked());
        view->viewer()->setRecording(true);
        QTRY_VERIFY(controls()->recordButton()->isChecked());
        QTRY_COMPARE(controls()->recordButton()->text(), QStringLiteral("00:00:00"));
        view->viewer()->setRecording(false);
        QTRY_VERIFY(!controls()->recordButton()->isChecked());
    }

    // The mark is due while a recording takes no sound although it could.
    void noSoundMarkText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("microphoneListed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not recording") << int(AVRecorder::NotRecording) << true << QString();
        QTest::newRow("with sound") << int(AVRecorder::WithSound) << true << QString();
        QTest::newRow("none chosen, one listed")
            << int(AVRecorder::NoMicrophoneChosen) << true << "No microphone chosen";
        QTest::newRow("none chosen, none listed")
            << int(AVRecorder::NoMicrophoneChosen) << false << QString();
        QTest::newRow("not opened")
            << int(AVRecorder::MicrophoneNotOpened) << false << "The microphone did not open";
        QTest::newRow("lost") << int(AVRecorder::MicrophoneLost) << false << "Microphone lost";
    }
    void noSoundMarkText()
    {
        QFETCH(int, state);
        QFETCH(bool, microphoneListed);
        QFETCH(QString, reason);
        const QString text = NoSoundMark::textFor(AVRecorder::SoundState(state), microphoneListed);
        if (reason.isEmpty())
            QCOMPARE(text, QString());
        else
            QCOMPARE(text, "No sound\n" + reason);
    }
};

ORVEX_TEST_MAIN(TestCameraControls)
#include "tst_cameracontrols.moc"
