// The real program started on a home folder whose patient database cannot
// store patients: it says so once, at start, in a "Warning" box that names
// the file and the reason, logs it, keeps running, and leaves the file as it
// is. A healthy database starts without that box.

#include "tests/patients/brokendatabase.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int timeout = 30000;
const char notice[] = "patient database cannot be used:";

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestUnusableDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }
    void noticeAtStart_data();
    void noticeAtStart();
};

void TestUnusableDatabase::noticeAtStart_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason"); // SQLite's own words; empty: no notice
    QTest::newRow("not a SQLite file")
        << int(BrokenDatabase::NotSqlite) << QStringLiteral("file is not a database");
    QTest::newRow("a folder in its place")
        << int(BrokenDatabase::Folder) << QStringLiteral("unable to open database file");
    QTest::newRow("read-only file") << int(BrokenDatabase::ReadOnlyFile)
                                    << QStringLiteral("attempt to write a readonly database");
    QTest::newRow("home folder not writable")
        << int(BrokenDatabase::ReadOnlyHome) << QStringLiteral("unable to open database file");
    QTest::newRow("home folder not writable, database file writable")
        << int(BrokenDatabase::ReadOnlyHomeWithDatabase) << QStringLiteral("cannot be written");
    QTest::newRow("healthy database") << -1 << QString();
}

void TestUnusableDatabase::noticeAtStart()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const bool healthy = kind < 0;
    // The healthy case is a read-only file's home made writable again.
    BrokenDatabase::Home home{healthy ? BrokenDatabase::ReadOnlyFile : BrokenDatabase::Kind(kind)};
    QVERIFY(home.isValid());
    if (healthy)
        QVERIFY(QFile::setPermissions(home.databasePath(), QFile::ReadOwner | QFile::WriteOwner));
    const QString untouched = home.fingerprint();
    // Only the read-only cases need a user other than root.
    const bool unprivileged = kind == BrokenDatabase::ReadOnlyFile ||
                              kind == BrokenDatabase::ReadOnlyHome ||
                              kind == BrokenDatabase::ReadOnlyHomeWithDatabase;

    // The log (and the X authority for an unprivileged program) lie where
    // that program may read and write them.
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    const QString log = shared.filePath(QStringLiteral("orvex.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORVEX_SIMULATE_SIZE"), QStringLiteral("640x360"));
    if (unprivileged && BrokenDatabase::runsAsRoot() &&
        env.contains(QStringLiteral("XAUTHORITY"))) {
        const QString authority = shared.filePath(QStringLiteral("Xauthority"));
        QVERIFY(QFile::copy(env.value(QStringLiteral("XAUTHORITY")), authority));
        QVERIFY(QFile::setPermissions(authority, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
        env.insert(QStringLiteral("XAUTHORITY"), authority);
    }

    const QStringList arguments{QStringLiteral("-simulate"), QStringLiteral("-log=") + log};
    const QString program = TestHome::binDir() + QStringLiteral("/orvex");
    const QStringList command = unprivileged
                                    ? BrokenDatabase::unprivilegedCommand(program, arguments)
                                    : QStringList{program} + arguments;
    QProcess orvex;
    orvex.setProcessEnvironment(env);
    orvex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    orvex.start(command.first(), command.mid(1));
    QVERIFY(orvex.waitForStarted(timeout));
    const unsigned long window = X11Windows::waitFor(QStringLiteral("Orvex"), timeout);
    // Without a window, say whether another Orvex held the instance port
    // (the program then only shows its "Remind" box).
    QVERIFY2(window, qPrintable(QStringLiteral("no main window%1\n")
                                    .arg(X11Windows::find(QStringLiteral("Remind")).isEmpty()
                                             ? QString()
                                             : QStringLiteral(" (instance port taken)")) +
                                readFile(log)));
    // The live picture runs: the start is over.
    QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains(QLatin1String("set video dev:")),
                              qPrintable(readFile(log)), timeout);

    if (healthy) {
        // The check was posted before the event loop ran; the camera opens a
        // second later, so its answer is in by now.
        QVERIFY2(!readFile(log).contains(QLatin1String(notice)), qPrintable(readFile(log)));
        QVERIFY(X11Windows::find(QStringLiteral("Warning")).isEmpty());
    } else {
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
        QVERIFY2(box, "no warning at start");
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains(QLatin1String(notice)),
                                  qPrintable(readFile(log)), timeout);
        const QString text = readFile(log);
        const QString line = text.mid(text.indexOf(QLatin1String(notice))).section('\n', 0, 0);
        QVERIFY2(line.contains(home.databasePath()), qPrintable(line));
        QVERIFY2(line.contains(reason), qPrintable(line));
        QCOMPARE(text.count(QLatin1String(notice)), 1);
        QVERIFY(X11Windows::pressKey(box, XK_Return));
        QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find(QStringLiteral("Warning")).isEmpty(), timeout);
    }
    QCOMPARE(orvex.state(), QProcess::Running);

    QVERIFY(X11Windows::requestClose(window));
    const unsigned long question = X11Windows::waitFor(QStringLiteral("Confirm"), timeout);
    QVERIFY2(question, "no exit question");
    QVERIFY(X11Windows::pressKey(question, XK_Return));
    QVERIFY(orvex.waitForFinished(timeout));
    QCOMPARE(orvex.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvex.exitCode(), 0);
    // Said once: the whole run logged the notice at most once.
    QVERIFY(readFile(log).count(QLatin1String(notice)) <= 1);
    QCOMPARE(home.fingerprint(), untouched);
}

ORVEX_TEST_GUILESS_MAIN(TestUnusableDatabase)
#include "tst_unusabledatabase.moc"
