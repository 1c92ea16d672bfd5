// The real program on the simulated camera and microphone, recording with F11
// while the microphone drops out: the recording goes on without new sound and
// loses no picture; the live view marks a recording without sound until the
// microphone is back.

#include "tests/exam/orvexdriver.h"
#include "tests/support/ffprobe.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <cmath>

namespace {
const int windowTimeout = OrvexProcess::timeout;

int countLines(const OrvexProcess &orvex, const QString &text)
{
    int count = 0;
    for (const QString &line : orvex.logLines())
        count += line.contains(text);
    return count;
}

// When the program logged the first line containing text (each log line
// starts with its time stamp and a tab); invalid when it did not.
QDateTime loggedAt(const OrvexProcess &orvex, const QString &text)
{
    for (const QString &line : orvex.logLines()) {
        if (line.contains(text))
            return QDateTime::fromString(line.section(QLatin1Char('\t'), 0, 0),
                                         QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
    }
    return QDateTime();
}
} // namespace

class TestOrvexRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    // The microphone stops delivering two seconds into a six-second recording:
    // every picture still reaches the file, which lasts as long as the
    // recording did.
    void microphoneDropOutKeepsEveryPicture()
    {
        QTemporaryDir home;
        {
            QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("lastAudioDevice", "sim#audio#mic");
        }
        OrvexProcess orvex(home.path());
        orvex.setEnv("ORVEX_SIMULATE_MIC_STOP_AFTER", "2");
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(countLines(orvex, "set video dev:") > 0, windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(orvex, "set audio dev:") > 0, windowTimeout);

        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(orvex, "begin recording:").isValid(), windowTimeout);
        const QDateTime begun = loggedAt(orvex, "begin recording:");
        // The microphone gives up during the recording (its reads fail)...
        QTRY_VERIFY_WITH_TIMEOUT(countLines(orvex, "AVRecorder failed, -2") > 0, windowTimeout);
        // ...and the recording goes on to six seconds by the program's clock.
        QTRY_VERIFY_WITH_TIMEOUT(begun.msecsTo(QDateTime::currentDateTime()) >= 6000,
                                 windowTimeout);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(orvex, "finish recording").isValid(), windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(orvex, "MuxThreadProc exit") > 0, windowTimeout);
        // The recording time by the program's clock: from the muxer's first
        // picture to the key press that stopped it.
        const QDateTime firstPicture = loggedAt(orvex, "add video frame, current:");
        QVERIFY(firstPicture.isValid());
        const double recorded = firstPicture.msecsTo(loggedAt(orvex, "finish recording")) / 1000.0;

        QCOMPARE(countLines(orvex, "buf full, video frame dropped"), 0);
        const QStringList videos = TestHome::filesBelow(home.filePath("RecFiles"), ".mp4");
        QCOMPARE(videos.size(), 1);
        const QJsonObject probed = FfProbe::probe(videos.first());
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        const double videoSeconds = FfProbe::duration(probed, "video");
        QVERIFY2(std::abs(videoSeconds - recorded) <= 0.5,
                 qPrintable(QString("video %1 s of %2 s").arg(videoSeconds).arg(recorded)));
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(videos.first(), &errors), qPrintable(errors));
        QVERIFY2(FfProbe::timestampsIncrease(videos.first(), &errors), qPrintable(errors));

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }

    // A recording from the home form's on-screen record control while the
    // microphone stops two seconds in: the "no sound" mark shows on the live
    // view while it is lost and goes when it is opened again, while the
    // recording runs on; with no microphone chosen (one is listed) the mark
    // shows for the whole recording. Read from the shown widgets.
    void noSoundMarkFollowsTheMicrophone_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<QString>("reason");
        QTest::newRow("lost and back") << "sim#audio#mic"
                                       << "Microphone lost";
        QTest::newRow("none chosen") << QString() << "No microphone chosen";
    }
    void noSoundMarkFollowsTheMicrophone()
    {
        QFETCH(QString, microphone);
        QFETCH(QString, reason);
        QTemporaryDir home;
        {
            QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("lastAudioDevice", microphone);
        }
        OrvexProcess orvex(home.path());
        orvex.setEnv("ORVEX_SIMULATE_MIC_STOP_AFTER", "2");
        const OrvexDriver::WidgetMap map(home.filePath("widgets.txt"));
        map.addTo(orvex);
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(countLines(orvex, "set video dev:") > 0, windowTimeout);

        OrvexDriver::click(map, "buttonOnScreenRecord");
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(orvex, "begin recording:").isValid(), windowTimeout);
        const QString mark = "No sound " + reason;
        QTRY_COMPARE_WITH_TIMEOUT(map.widget("labelNoSound").text, mark, windowTimeout);
        if (!microphone.isEmpty()) {
            // The microphone is opened again and delivers: the mark goes.
            QTRY_VERIFY_WITH_TIMEOUT(!map.widget("labelNoSound").isValid(), windowTimeout);
            QVERIFY(countLines(orvex, "microphone delivers again") > 0);
            QVERIFY(map.widget("buttonOnScreenRecord").checked);
        }
        QTest::qWait(1100); // one request per second
        OrvexDriver::click(map, "buttonOnScreenRecord");
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(orvex, "finish recording").isValid(), windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!map.widget("labelNoSound").isValid(), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(home.filePath("RecFiles"), ".mp4").size(), 1,
                                  windowTimeout);
        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexRecording)
#include "tst_orvexrecording.moc"
