// The real program asked to exit while its camera is still opening (a slow
// simulated camera): the program waits for the opening, then ends cleanly.

#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int timeout = 30000;
// Long enough that the exit request reaches the program while the camera
// opens, also on a busy machine.
const int openDelayMs = 5000;

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestOrvexCameraOpen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void exitWhileCameraOpens()
    {
        QTemporaryDir home;
        const QString log = home.filePath("orvex.log");
        QProcess orvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ORVEX_SIMULATE_SIZE", "640x360");
        env.insert("ORVEX_SIMULATE_OPEN_DELAY_MS", QString::number(openDelayMs));
        orvex.setProcessEnvironment(env);
        orvex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        orvex.start(TestHome::binDir() + "/orvex", {"-simulate", "-log=" + log});
        QVERIFY(orvex.waitForStarted(timeout));
        const unsigned long window = X11Windows::waitFor("Orvex", timeout);
        QVERIFY2(window, "no main window");
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains("opening camera(grabber), url:"),
                                  qPrintable(readFile(log)), timeout);

        // File > Exit, the title bar's close button and the window manager
        // all close the window; the question comes while the camera opens.
        QVERIFY(X11Windows::requestClose(window));
        const unsigned long question = X11Windows::waitFor("Confirm", timeout);
        QVERIFY2(question, "no exit question");
        QVERIFY2(!readFile(log).contains("camera opened successfully"),
                 "the camera opened before the exit request came");
        QVERIFY(X11Windows::pressKey(question, XK_Return));

        QVERIFY(orvex.waitForFinished(timeout + openDelayMs));
        QCOMPARE(orvex.exitStatus(), QProcess::NormalExit);
        QCOMPARE(orvex.exitCode(), 0);
        const QString text = readFile(log);
        // The opening ended, then the program closed the camera and left.
        QVERIFY2(text.contains("camera opened successfully"), qPrintable(text));
        const int exitLine = text.lastIndexOf("\texit\n");
        QVERIFY2(exitLine > text.indexOf("camera opened successfully"), qPrintable(text));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexCameraOpen)
#include "tst_orvexcameraopen.moc"
