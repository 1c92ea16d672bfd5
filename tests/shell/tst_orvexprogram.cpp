// The real program on the simulated camera, driven like a user would drive
// it: F10 writes an anonymous snapshot, F11 twice writes an MP4, and closing
// asks first; the first button of the (simulated) camera head writes a
// snapshot too.

#include "tests/support/ffprobe.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const int windowTimeout = OrvexProcess::timeout;
} // namespace

class TestOrvexProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void snapshotAndRecordingWithFunctionKeys()
    {
        QTemporaryDir home;
        OrvexProcess orvex(home.path());
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set video dev:"), qPrintable(orvex.log()),
                                  windowTimeout);

        const QString day = home.path() + "/RecFiles/anonymous_anonymous/anonymous_" +
                            QDate::currentDate().toString("yyMMdd");
        QVERIFY(X11Windows::pressKey(window, XK_F10));
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".png").size(), 1, 10000);

        QTest::qWait(1100); // one capture per second
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("begin recording:"), windowTimeout);
        QTest::qWait(2000);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("finish recording"), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".mp4").size(), 1, 15000);
        const QString video = TestHome::filesBelow(day, ".mp4").first();
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("MuxThreadProc exit"), 15000);
        const QJsonObject probed = FfProbe::probe(video);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::stream(probed, "video").value("codec_name").toString(),
                 QStringLiteral("h264"));
        QVERIFY2(FfProbe::duration(probed) > 1.0, qPrintable(video));

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // Key 1 of the camera head, pressed through the simulated head's FIFO,
    // takes a snapshot on the home form's preview: an anonymous picture in
    // the record root.
    void cameraHeadButtonTakesSnapshot()
    {
        QTemporaryDir home;
        const QString fifo = home.filePath("buttons");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        OrvexProcess orvex(home.path());
        orvex.setEnv("ORVEX_SIMULATE_BUTTONS", fifo);
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set video dev:"), qPrintable(orvex.log()),
                                  windowTimeout);

        // The program opens the head with the camera, so a writer that does
        // not wait for a reader finds one.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY2(writer >= 0, "the program does not hold the FIFO open");
        const ssize_t written = ::write(writer, "S", 1);
        ::close(writer);
        QCOMPARE(written, ssize_t(1));

        const QString root = home.filePath("RecFiles");
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(root, ".png").size(), 1, windowTimeout);
        const QString photo = TestHome::filesBelow(root, ".png").first();
        QVERIFY2(photo.contains("/anonymous_anonymous/"), qPrintable(photo));
        QVERIFY(orvex.log().contains("take snap:"));

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexProgram)
#include "tst_orvexprogram.moc"
