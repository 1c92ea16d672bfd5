// The real program on the simulated camera, driven like a user would drive
// it: F10 writes an anonymous snapshot, F11 twice writes an MP4, and closing
// asks first.

#include "tests/support/ffprobe.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QTemporaryDir>

#include <X11/keysym.h>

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
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexProgram)
#include "tst_orvexprogram.moc"
