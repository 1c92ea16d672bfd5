// The real program asked to exit while its camera is still opening (a slow
// simulated camera): the program waits for the opening, then ends cleanly.

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int timeout = OrvexProcess::timeout;
// Long enough that the exit request reaches the program while the camera
// opens, also on a busy machine.
const int openDelayMs = 5000;
} // namespace

class TestOrvexCameraOpen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void exitWhileCameraOpens()
    {
        QTemporaryDir home;
        OrvexProcess orvex(home.path());
        orvex.setEnv("ORVEX_SIMULATE_OPEN_DELAY_MS", QString::number(openDelayMs));
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("opening camera(grabber), url:"),
                                  qPrintable(orvex.log()), timeout);

        // File > Exit, the title bar's close button and the window manager
        // all close the window; the question comes while the camera opens.
        QVERIFY(X11Windows::requestClose(window));
        const unsigned long question = X11Windows::waitFor("Confirm", timeout);
        QVERIFY2(question, "no exit question");
        QVERIFY2(!orvex.log().contains("camera opened successfully"),
                 "the camera opened before the exit request came");
        QVERIFY(X11Windows::pressKey(question, XK_Return));

        QVERIFY(orvex.process().waitForFinished(timeout + openDelayMs));
        QCOMPARE(orvex.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(orvex.process().exitCode(), 0);
        const QString text = orvex.log();
        // The opening ended, then the program closed the camera and left.
        QVERIFY2(text.contains("camera opened successfully"), qPrintable(text));
        const int exitLine = text.lastIndexOf("\texit\n");
        QVERIFY2(exitLine > text.indexOf("camera opened successfully"), qPrintable(text));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexCameraOpen)
#include "tst_orvexcameraopen.moc"
