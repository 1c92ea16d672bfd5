// The real program started on a home folder whose patient database cannot
// store patients: it says so once, at start, in a "Warning" box that names
// the file and the reason, logs it, keeps running, and leaves the file as it
// is. A healthy database starts without that box. A database another program
// holds locked is reported the same way.

#include "tests/patients/brokendatabase.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int timeout = OrvexProcess::timeout;
const char notice[] = "patient database cannot be used:";
} // namespace

class TestUnusableDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }
    void noticeAtStart_data();
    void noticeAtStart();
    void lockedByAnotherProgram();
    void serverAwayAtStart();
};

void TestUnusableDatabase::noticeAtStart_data()
{
    // An empty reason: no notice.
    BrokenDatabase::addRows(QStringLiteral("cannot be written"), true);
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
    OrvexProcess orvex(home.path());
    orvex.setLogPath(shared.filePath(QStringLiteral("orvex.log")));
    QProcessEnvironment &env = orvex.environment();
    if (unprivileged && BrokenDatabase::runsAsRoot() &&
        env.contains(QStringLiteral("XAUTHORITY"))) {
        const QString authority = shared.filePath(QStringLiteral("Xauthority"));
        QVERIFY(QFile::copy(env.value(QStringLiteral("XAUTHORITY")), authority));
        QVERIFY(QFile::setPermissions(authority, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
        env.insert(QStringLiteral("XAUTHORITY"), authority);
    }
    QVERIFY(orvex.start(
        unprivileged ? BrokenDatabase::unprivilegedCommand(orvex.program(), orvex.arguments())
                     : QStringList()));
    QString why;
    const unsigned long window = orvex.waitForMainWindow(&why);
    QVERIFY2(window, qPrintable(why + QLatin1Char('\n') + orvex.log()));
    // The live picture runs: the start is over.
    QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("set video dev:")),
                              qPrintable(orvex.log()), timeout);

    if (healthy) {
        // The check was posted before the event loop ran; the camera opens a
        // second later, so its answer is in by now.
        QVERIFY2(!orvex.log().contains(QLatin1String(notice)), qPrintable(orvex.log()));
        QVERIFY(X11Windows::find(QStringLiteral("Warning")).isEmpty());
    } else {
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
        QVERIFY2(box, "no warning at start");
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String(notice)),
                                  qPrintable(orvex.log()), timeout);
        const QString text = orvex.log();
        const QString line = text.mid(text.indexOf(QLatin1String(notice))).section('\n', 0, 0);
        QVERIFY2(line.contains(home.databasePath()), qPrintable(line));
        QVERIFY2(line.contains(reason), qPrintable(line));
        QCOMPARE(text.count(QLatin1String(notice)), 1);
        QVERIFY(X11Windows::pressKey(box, XK_Return));
        QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find(QStringLiteral("Warning")).isEmpty(), timeout);
    }
    QCOMPARE(orvex.process().state(), QProcess::Running);

    QCOMPARE(orvex.quitThroughQuestion(window), QString());
    // Said once: the whole run logged the notice at most once.
    QVERIFY(orvex.log().count(QLatin1String(notice)) <= 1);
    QCOMPARE(home.fingerprint(), untouched);
}

// Another program holds the database locked while Orvex starts: the notice
// names the lock, and once the lock is gone the file is exactly as it was.
void TestUnusableDatabase::lockedByAnotherProgram()
{
    BrokenDatabase::Home home{BrokenDatabase::ReadOnlyFile};
    QVERIFY(home.isValid());
    QVERIFY(QFile::setPermissions(home.databasePath(), QFile::ReadOwner | QFile::WriteOwner));
    const QString untouched = home.fingerprint();
    const QString holderName = QStringLiteral("lock-holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(home.databasePath());
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        OrvexProcess orvex(home.path());
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why + QLatin1Char('\n') + orvex.log()));
        // SQLite waits a few seconds for the lock before each statement gives up.
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), 3 * timeout);
        QVERIFY2(box, qPrintable(orvex.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String(notice)),
                                  qPrintable(orvex.log()), timeout);
        const QString text = orvex.log();
        const QString line = text.mid(text.indexOf(QLatin1String(notice))).section('\n', 0, 0);
        QVERIFY2(line.contains(home.databasePath()), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("database is locked")), qPrintable(line));
        QVERIFY(X11Windows::pressKey(box, XK_Return));
        QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find(QStringLiteral("Warning")).isEmpty(), timeout);
        QCOMPARE(orvex.process().state(), QProcess::Running);
        QCOMPARE(orvex.quitThroughQuestion(window), QString());

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    QCOMPARE(home.fingerprint(), untouched);
}

// The patient register is on a database server that is away when Orvex
// starts: one "Warning" box says so, the program runs on, and it connects
// by itself once the server is there.
void TestUnusableDatabase::serverAwayAtStart()
{
    QString why;
    if (PgServer::binDir(&why).isEmpty())
        QSKIP(qPrintable(why));
    PgServer server;
    QVERIFY2(server.start(&why), qPrintable(why));
    QTemporaryDir home;
    QVERIFY(home.isValid() && server.configureHome(home.path()));
    QVERIFY(server.stop());

    const char lost[] = "patient database server lost:";
    OrvexProcess orvex(home.path());
    QVERIFY(orvex.start());
    const unsigned long window = orvex.waitForMainWindow(&why);
    QVERIFY2(window, qPrintable(why + QLatin1Char('\n') + orvex.log()));
    const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
    QVERIFY2(box, "no warning at start");
    QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("set video dev:")),
                              qPrintable(orvex.log()), timeout);
    QCOMPARE(orvex.log().count(QLatin1String(lost)), 1);
    // The file's notice is not given besides.
    QVERIFY2(!orvex.log().contains(QLatin1String(notice)), qPrintable(orvex.log()));
    QVERIFY(X11Windows::pressKey(box, XK_Return));
    QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find(QStringLiteral("Warning")).isEmpty(), timeout);

    QVERIFY2(server.restart(&why), qPrintable(why));
    QTRY_VERIFY2_WITH_TIMEOUT(
        orvex.log().contains(QLatin1String("patient database server is back")),
        qPrintable(orvex.log()), timeout);
    QCOMPARE(orvex.process().state(), QProcess::Running);
    QCOMPARE(orvex.quitThroughQuestion(window), QString());
    QCOMPARE(orvex.log().count(QLatin1String(lost)), 1);
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Orvex.db"))));
}

ORVEX_TEST_GUILESS_MAIN(TestUnusableDatabase)
#include "tst_unusabledatabase.moc"
