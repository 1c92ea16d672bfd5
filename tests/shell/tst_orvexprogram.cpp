// The real program on the simulated camera, driven like a user would drive
// it: F10 writes an anonymous snapshot, F11 twice writes an MP4, and closing
// asks first.

#include "tests/support/ffprobe.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int windowTimeout = 30000;

QStringList filesBelow(const QString &root, const QString &suffix)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(suffix))
            files << file;
    }
    return files;
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestOrvexProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void snapshotAndRecordingWithFunctionKeys()
    {
        QTemporaryDir home;
        const QString log = home.filePath("orvex.log");
        QProcess orvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ORVEX_SIMULATE_SIZE", "640x360");
        orvex.setProcessEnvironment(env);
        orvex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        orvex.start(TestHome::binDir() + "/orvex", {"-simulate", "-log=" + log});
        QVERIFY(orvex.waitForStarted(windowTimeout));
        const unsigned long window = X11Windows::waitFor("Orvex", windowTimeout);
        // A refusal notice means another Orvex on this machine holds the
        // single-instance port (a test of another build running meanwhile).
        QVERIFY2(window, X11Windows::find("Remind").isEmpty()
                             ? "no main window"
                             : "no main window: it says \"Start failed, check if it is "
                               "running\", another Orvex holds port 10382");
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains("set video dev:"),
                                  qPrintable(readFile(log)), windowTimeout);

        const QString day = home.path() + "/RecFiles/anonymous_anonymous/anonymous_" +
                            QDate::currentDate().toString("yyMMdd");
        QVERIFY(X11Windows::pressKey(window, XK_F10));
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(day, ".png").size(), 1, 10000);

        QTest::qWait(1100); // one capture per second
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains("begin recording:"), windowTimeout);
        QTest::qWait(2000);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains("finish recording"), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(day, ".mp4").size(), 1, 15000);
        const QString video = filesBelow(day, ".mp4").first();
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains("MuxThreadProc exit"), 15000);
        const QJsonObject probed = FfProbe::probe(video);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::stream(probed, "video").value("codec_name").toString(),
                 QStringLiteral("h264"));
        QVERIFY2(FfProbe::duration(probed) > 1.0, qPrintable(video));

        QVERIFY(X11Windows::requestClose(window));
        const unsigned long question = X11Windows::waitFor("Confirm", windowTimeout);
        QVERIFY2(question, "no exit question");
        QVERIFY(X11Windows::pressKey(question, XK_Return));
        QVERIFY(orvex.waitForFinished(windowTimeout));
        QCOMPARE(orvex.exitCode(), 0);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexProgram)
#include "tst_orvexprogram.moc"
