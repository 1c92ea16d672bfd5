// Starts the real program: one instance at a time, the refusal notice of a
// second copy, the ordered shutdown, and the industrial product by file name.

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <X11/keysym.h>

namespace {
const int windowTimeout = 30000;

// One started copy of Orvex with its own home folder and log file.
struct Orvex
{
    QTemporaryDir home;
    QProcess process;
    QString log;

    explicit Orvex(const QString &program)
    {
        log = home.filePath("orvex.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {"-log=" + log});
        process.waitForStarted(windowTimeout);
    }
    ~Orvex()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString logText() const { return TestHome::readTextFile(log); }
};

// The failure message when a started copy shows no main window. A refusal
// notice means another Orvex on this machine holds the single-instance port
// (a test of another build running at the same time), not a fault here.
QByteArray noWindow(const char *what)
{
    QByteArray message = what;
    if (!X11Windows::find("Remind").isEmpty())
        message += " (it says \"Start failed, check if it is running\": another Orvex holds "
                   "port 10382)";
    return message;
}

QString program()
{
    return TestHome::binDir() + "/orvex";
}

// Closes the window like a user would, answers "Yes" to "Exit this
// software?" when Orvex asks, and waits for the end.
bool closeAndWait(Orvex &orvex, unsigned long window, bool confirm = true)
{
    if (!window || !X11Windows::requestClose(window))
        return false;
    if (confirm) {
        const unsigned long question = X11Windows::waitFor("Confirm", windowTimeout);
        // "Yes" is the default button of the question.
        if (!question || !X11Windows::pressKey(question, XK_Return))
            return false;
    }
    return orvex.process.waitForFinished(windowTimeout);
}
} // namespace

class TestInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(program()), qPrintable(program()));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server");
    }

    void secondInstanceIsRefusedWhileTheFirstRuns()
    {
        Orvex first(program());
        const unsigned long firstWindow = X11Windows::waitFor("Orvex", windowTimeout);
        QVERIFY2(firstWindow, noWindow("the first copy shows no window").constData());

        Orvex second(program());
        const unsigned long notice = X11Windows::waitFor("Remind", windowTimeout);
        QVERIFY2(notice, "the second copy shows no notice");
        QVERIFY(closeAndWait(second, notice, false));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        // It left before touching the record folder or the database.
        QVERIFY(!QFileInfo::exists(second.home.filePath("RecFiles")));
        QVERIFY(!QFileInfo::exists(second.home.filePath("Orvex.db")));

        // The first one keeps running, then ends in order.
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY(QFileInfo(first.home.filePath("RecFiles")).isDir());
        QVERIFY(closeAndWait(first, firstWindow));
        QCOMPARE(first.process.exitCode(), 0);
        const QString log = first.logText();
        QVERIFY2(log.indexOf("\texit\n") >= 0 &&
                     log.indexOf("\texit\n") < log.indexOf("\tclose sock\n"),
                 qPrintable(log));

        // Once the first has ended, a new start is accepted.
        Orvex third(program());
        const unsigned long thirdWindow = X11Windows::waitFor("Orvex", windowTimeout);
        QVERIFY2(thirdWindow, noWindow("a start after the first ended is refused").constData());
        QVERIFY(X11Windows::find("Remind").isEmpty());
        QVERIFY(closeAndWait(third, thirdWindow));
        QCOMPARE(third.process.exitCode(), 0);
    }

    // A copy named PELLO-5 is the industrial product: it takes
    // style-industry.qss; a copy with another name looks for style.qss.
    void industrialProductByFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("missingStyleLogged");
        QTest::newRow("PELLO-5") << "PELLO-5" << false;
        QTest::newRow("orvex") << "orvex" << true;
    }
    void industrialProductByFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, missingStyleLogged);
        QTemporaryDir programDir;
        const QString copy = programDir.filePath(name);
        QVERIFY(QFile::copy(program(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(program())));
        QVERIFY(QFile::copy(TestHome::binDir() + "/style-industry.qss",
                            programDir.filePath("style-industry.qss")));

        Orvex orvex(copy);
        const unsigned long window = X11Windows::waitFor("Orvex", windowTimeout);
        QVERIFY2(window, noWindow("the copy shows no window").constData());
        QVERIFY(closeAndWait(orvex, window));
        const QString log = orvex.logText();
        QVERIFY2(log.contains("\tclose sock\n"), qPrintable(log));
        QCOMPARE(log.contains("style file not exist or empty, will use built in style!"),
                 missingStyleLogged);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
