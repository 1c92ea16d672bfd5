// The real program on the simulated camera and microphone, recording with F11
// while the microphone drops out: the recording goes on without new sound and
// loses no picture.

#include "tests/support/ffprobe.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <cmath>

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

QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int countLines(const QString &log, const QString &text)
{
    int count = 0;
    for (const QString &line : logLines(log))
        count += line.contains(text);
    return count;
}

// When the program logged the first line containing text (each log line
// starts with its time stamp and a tab); invalid when it did not.
QDateTime loggedAt(const QString &log, const QString &text)
{
    for (const QString &line : logLines(log)) {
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
        const QString log = home.filePath("orvex.log");
        QProcess orvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ORVEX_SIMULATE_SIZE", "640x360");
        env.insert("ORVEX_SIMULATE_MIC_STOP_AFTER", "2");
        orvex.setProcessEnvironment(env);
        orvex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        orvex.start(TestHome::binDir() + "/orvex", {"-simulate", "-log=" + log});
        QVERIFY(orvex.waitForStarted(windowTimeout));
        const unsigned long window = X11Windows::waitFor("Orvex", windowTimeout);
        QVERIFY2(window, "no main window");
        QTRY_VERIFY_WITH_TIMEOUT(countLines(log, "set video dev:") > 0, windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(log, "set audio dev:") > 0, windowTimeout);

        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(log, "begin recording:").isValid(), windowTimeout);
        const QDateTime begun = loggedAt(log, "begin recording:");
        // The microphone gives up during the recording (its reads fail)...
        QTRY_VERIFY_WITH_TIMEOUT(countLines(log, "AVRecorder failed, -2") > 0, windowTimeout);
        // ...and the recording goes on to six seconds by the program's clock.
        QTRY_VERIFY_WITH_TIMEOUT(begun.msecsTo(QDateTime::currentDateTime()) >= 6000,
                                 windowTimeout);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(loggedAt(log, "finish recording").isValid(), windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(log, "MuxThreadProc exit") > 0, windowTimeout);
        // The recording time by the program's clock: from the muxer's first
        // picture to the key press that stopped it.
        const QDateTime firstPicture = loggedAt(log, "add video frame, current:");
        QVERIFY(firstPicture.isValid());
        const double recorded = firstPicture.msecsTo(loggedAt(log, "finish recording")) / 1000.0;

        QCOMPARE(countLines(log, "buf full, video frame dropped"), 0);
        const QStringList videos = filesBelow(home.filePath("RecFiles"), ".mp4");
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

        QVERIFY(X11Windows::requestClose(window));
        const unsigned long question = X11Windows::waitFor("Confirm", windowTimeout);
        QVERIFY2(question, "no exit question");
        QVERIFY(X11Windows::pressKey(question, XK_Return));
        QVERIFY(orvex.waitForFinished(windowTimeout));
        QCOMPARE(orvex.exitCode(), 0);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexRecording)
#include "tst_orvexrecording.moc"
