/*
 * Drives the database layer through its public calls and checks what a caller sees: the outcome,
 * the order and thread of the answers, and what is left in the file or on the server. Requests go
 * out through Database::exec, DbWait or the helper run(), and the answers come back as callbacks
 * while an event loop turns. The cases share one database, so rows stored by an early case are
 * counted on by later ones and their order matters. Cases that need a broken, locked or old file
 * close the connection, point HOME at a temporary folder, and restore HOME afterwards. A few cases
 * concern SQLite alone or PostgreSQL alone and skip themselves on the other.
 */
#include "patients/database.h"
#include "patients/dbwait.h"
#include "tests/patients/brokendatabase.h"
#include "tests/support/eventloopturns.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <time.h>

namespace {

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, and two cases compare that
// text with this string. The runs of blanks between the words therefore count: a change of spacing
// here fails the comparison even when the columns stay the same.
const QString createUser = QStringLiteral("CREATE TABLE user ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    idno    VARCHAR(64)     NOT NULL,"
                                          "    fnam    VARCHAR(32)     NOT NULL,"
                                          "    lnam    VARCHAR(32)     NOT NULL,"
                                          "    gend    SMALLINT        NOT NULL    DEFAULT 0,"
                                          "    bday    DATE            NOT NULL,"
                                          "    ctry    TEXT,"
                                          "    area    TEXT,"
                                          "    strt    TEXT,"
                                          "    rmrk    TEXT"
                                          ")");
// Compared with the stored text letter for letter, like createUser. oldDatabaseGetsIndexes also
// executes both strings to build its old file, so they must stay valid SQLite statements and not
// merely text to compare with.
const QString createRecd = QStringLiteral("CREATE TABLE recd ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    dttm    TIMESTAMP       NOT NULL,"
                                          "    file    VARCHAR(128)    NOT NULL"
                                          ")");

// The outcome of one request as seen by its callback.
struct Outcome
{
    // Zero means no answer yet, which is what run() loops on. A number rather than a flag lets a
    // case check that the callback ran exactly once.
    int calls = 0;
    bool ok = false;
    QString error;
    QVariant lastInsertId;
    // Copied out of the response inside the callback, so a case can read the rows after the
    // callback has returned. Empty for a failed statement.
    QList<QList<QVariant>> rows;
    QMap<QString, int> fields;
};

// Posts and processes events until the callback ran.
Outcome run(const QString &sql, const QList<QVariant> &values = {})
{
    // Lives on this thread, so the callback is delivered by the event loop below. Both locals must
    // outlive the callback, which writes to out by reference; the loop guarantees that by not
    // returning before the callback ran.
    QObject receiver;
    Outcome out;
    Database::exec(
        sql, values, &receiver,
        [&out](bool ok, DbResponser *resp) {
            ++out.calls;
            out.ok = ok;
            out.error = resp->error;
            out.lastInsertId = resp->lastInsertId;
            out.rows = resp->rows;
            out.fields = resp->fieldIndex;
        },
        false);
    // There is no time limit: a request that is not answered hangs here until the test program is
    // stopped. processEvents() returns at once when nothing is pending, so this loop keeps the
    // processor busy; a case that measures processor time has to wait through DbWait instead.
    while (out.calls == 0)
        QCoreApplication::processEvents();
    return out;
}

// The argument is appended to the statement as it stands, so it may carry a condition: "recd WHERE
// uuid='early'" counts just those rows. A failed statement gives -1, which no real count can
// equal, so a comparison with an expected number fails instead of passing by accident.
int count(const QString &table)
{
    const Outcome out = run(QStringLiteral("SELECT count(*) FROM ") + table);
    return out.ok ? out.rows.value(0).value(0).toInt() : -1;
}

// The processor time the whole process has used so far.
qint64 processCpuMs()
{
    // Sums the time of all threads of the process, so work done on the database's thread counts as
    // well as a busy loop on this one. Both parts are cut to whole milliseconds: 1 s and 250999999
    // ns give 1000 + 250 = 1250.
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Follows HOME as it is at the moment of the call, so the result changes while a case has HOME
// pointed elsewhere.
QString dbPath()
{
    return QDir::homePath() + QStringLiteral("/Orvex.db");
}

} // namespace

// Qt Test runs the private slots in the order of this declaration, not in the order of the
// definitions below, and runs a slot ending in _data to fill the table of its test. The order
// carries state: the first case needs a home without a database file, the second creates the
// tables, the third stores the patient Ann with the number ID1, and later cases expect exactly
// that one row in user. A new case that stores patients in the shared database must remove them or
// use its own home folder.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void unopenableFileFailsRequests();
    void firstStartCreatesTables();
    void secondStartKeepsRows();
    void metaTypes();
    void readableError_data();
    void readableError();
    void selectWithoutRows();
    void valueByMissingName();
    void requestWithoutReceiverStillRuns();
    void failedStatement();
    void insertIdAndBatch();
    void burstAnsweredInPostingOrder();
    void transactionThroughTheWorker();
    void receiverDeletedBeforeExecution();
    void receiverDeletedBeforeDelivery();
    void callbackOnReceiverThread();
    void waitEndsWhenReceiverGoes();
    void writableCheck_data();
    void writableCheck();
    void lockedDatabase();
    void lockCostsOneWait();
    void oldDatabaseGetsIndexes();
    void statementTimeOut_data();
    void statementTimeOut();
};

void TestDatabase::unopenableFileFailsRequests()
{
    // A home folder that does not exist: SQLite cannot create the file there.
    const QByteArray home = qgetenv("HOME");
    // QDir::homePath() reads HOME anew, so the change takes effect with the next attempt to open.
    // SQLite creates a missing file but not missing folders, so a path two levels below nothing
    // cannot be opened.
    qputenv("HOME", home + "/missing/deeper");
    QVERIFY(!Database::instance());

    QObject receiver;
    // The start values are the opposite of what is expected (gotOk is true, the error is empty),
    // so a callback that left them alone would fail the checks.
    int calls = 0;
    bool gotOk = true;
    QString error;
    Database::exec(
        QStringLiteral("SELECT 1"), {}, &receiver,
        [&](bool ok, DbResponser *resp) {
            ++calls;
            gotOk = ok;
            error = resp->error;
        },
        false);
    QCOMPARE(calls, 0); // never inside exec itself
    QTRY_COMPARE(calls, 1);
    QVERIFY(!gotOk);
    QVERIFY(!error.isEmpty());

    // A request whose receiver is gone before its failure is delivered is dropped.
    auto *gone = new QObject;
    Database::exec(
        QStringLiteral("SELECT 1"), {}, gone, [&](bool, DbResponser *) { ++calls; }, false);
    // The event loop has not turned since the request was posted, so its failure cannot have been
    // delivered yet. Two rounds of events then give a queued delivery the chance to show up; calls
    // staying at 1 means it was dropped.
    delete gone;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);

    // HOME has to be back before the next check, because dbPath() is built from it. The failed
    // attempts must not have left a file in the real test home, which the next case requires to be
    // empty.
    qputenv("HOME", home);
    QVERIFY(!QFileInfo::exists(dbPath()));
}

void TestDatabase::firstStartCreatesTables()
{
    if (TestHome::onPostgres()) {
        // On the server: both tables, their columns and the two indexes.
        QVERIFY(Database::instance());
        // Limited to the current schema, so system tables and other schemas of the server do not
        // appear. Sorting by ordinal_position keeps the columns in the order they were created,
        // which the list below depends on.
        Outcome out = run(QStringLiteral(
            "SELECT table_name,column_name,data_type FROM information_schema.columns "
            "WHERE table_schema=current_schema() ORDER BY table_name,ordinal_position"));
        QVERIFY2(out.ok, qPrintable(out.error));
        QStringList columns;
        for (const QList<QVariant> &row : qAsConst(out.rows))
            columns << row.value(0).toString() + '.' + row.value(1).toString() + ' ' +
                           row.value(2).toString();
        QCOMPARE(
            columns,
            QStringList({"recd.uuid character varying", "recd.dttm timestamp without time zone",
                         "recd.file character varying", "user.uuid character varying",
                         "user.idno character varying", "user.fnam character varying",
                         "user.lnam character varying", "user.gend smallint", "user.bday date",
                         "user.ctry text", "user.area text", "user.strt text", "user.rmrk text"}));
        out = run(QStringLiteral("SELECT indexname FROM pg_indexes "
                                 "WHERE schemaname=current_schema() ORDER BY indexname"));
        QCOMPARE(out.rows.size(), 3);
        QCOMPARE(out.rows.at(0).at(0).toString(), QStringLiteral("recd_uuid_dttm"));
        QCOMPARE(out.rows.at(1).at(0).toString(), QStringLiteral("user_idno"));
        QCOMPARE(out.rows.at(2).at(0).toString(), QStringLiteral("user_uuid"));
        QCOMPARE(count(QStringLiteral("user")), 0);
        return;
    }
    // Shows that the file found two lines below was made by instance() and not by an earlier case.
    QVERIFY(!QFileInfo::exists(dbPath()));
    QVERIFY(Database::instance()); // the next call after a failure tries again
    QVERIFY(QFileInfo::exists(dbPath()));

    // Posted right after instance(): the CREATE statements run before it.
    const Outcome out = run(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type='table' "
                                           "ORDER BY name"));
    QVERIFY2(out.ok, qPrintable(out.error));
    // Exactly two tables: an additional one, or an internal table of SQLite such as the one
    // AUTOINCREMENT brings, would show up here. Sorted by name, recd comes before user.
    QCOMPARE(out.rows.size(), 2);
    QCOMPARE(out.rows.at(0).at(0).toString(), QStringLiteral("recd"));
    QCOMPARE(out.rows.at(0).at(1).toString(), createRecd);
    QCOMPARE(out.rows.at(1).at(0).toString(), QStringLiteral("user"));
    QCOMPARE(out.rows.at(1).at(1).toString(), createUser);
    QCOMPARE(count(QStringLiteral("user")), 0);
}

void TestDatabase::secondStartKeepsRows()
{
    // This patient stays in the database for the rest of the run. valueByMissingName,
    // failedStatement and callbackOnReceiverThread rely on it being the only one and on its values
    // Ann and ID1.
    Outcome out = run(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) VALUES "
                                     "(?,?,?,?,?,?)"),
                      {QStringLiteral("u-1"), QStringLiteral("ID1"), QStringLiteral("Ann"),
                       QStringLiteral("Lee"), 1, QStringLiteral("1980-02-03")});
    QVERIFY2(out.ok, qPrintable(out.error));
    out = run(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
              {QStringLiteral("u-1"), QStringLiteral("2024-01-01 10:00:00.000"),
               QStringLiteral("/x/a.png")});
    QVERIFY(out.ok);

    // Closing the connection and opening again is a second start.
    delete Database::instance();
    // Deleting the instance closed the connection, so this call opens the existing file or schema
    // again. The table statements of that start must leave the rows in place, which the two counts
    // show.
    QVERIFY(Database::instance());
    QCOMPARE(count(QStringLiteral("user")), 1);
    QCOMPARE(count(QStringLiteral("recd")), 1);
    out = run(QStringLiteral("SELECT fnam,gend,ctry FROM user WHERE uuid=?"),
              {QStringLiteral("u-1")});
    QCOMPARE(out.rows.value(0).value(0).toString(), QStringLiteral("Ann"));
    QCOMPARE(out.rows.value(0).value(1).toInt(), 1);
    // ctry was left out of the INSERT and has no default, so it must come back as null and not as
    // an empty string.
    QVERIFY(out.rows.value(0).value(2).isNull());
}

void TestDatabase::readableError_data()
{
    // Each row gives a raw error text and the text expected from it. A line break followed by a
    // tab continues a sentence and becomes one blank, while the break before "QPSQL:" separates
    // two messages and stays.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("libpq, nobody at the port")
        << "could not connect to server: Connection refused\n\tIs the server running on host "
           "\"127.0.0.1\" and accepting\n\tTCP/IP connections on port 55432?\nQPSQL: Unable to "
           "connect"
        << "could not connect to server: Connection refused Is the server running on host "
           "\"127.0.0.1\" and accepting TCP/IP connections on port 55432?\nQPSQL: Unable to "
           "connect";
    // Covers what the first row does not: breaks at the start and the end go away entirely, and
    // two blanks in a row become one.
    QTest::newRow("blank lines and runs of blanks")
        << "\nFATAL:  password authentication failed for user \"orvex\"\n\n"
        << "FATAL: password authentication failed for user \"orvex\"";
    QTest::newRow("one line") << "database is locked"
                              << "database is locked";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestDatabase::readableError()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Database::readableError(text), shown);
}

void TestDatabase::metaTypes()
{
    // Qt looks up the types of queued signal arguments by name when they cross threads, and a name
    // that is not registered gives UnknownType. Such a signal would then be dropped at run time
    // with just a warning, so the lookup is checked here directly.
    QVERIFY(QMetaType::type("db_result") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("DbRequester") != QMetaType::UnknownType);
    DbRequester original;
    original.sql = QStringLiteral("SELECT ?");
    original.values = {42, QStringLiteral("x")};
    original.batch = true;
    // The round trip through QVariant copies the request the way a queued call does. The fields
    // must survive the copy, the mixed types in values included.
    const QVariant carried = QVariant::fromValue(original);
    const DbRequester copy = carried.value<DbRequester>();
    QCOMPARE(copy.sql, original.sql);
    QCOMPARE(copy.values, original.values);
    QVERIFY(copy.batch);
}

void TestDatabase::selectWithoutRows()
{
    QObject receiver;
    // -1 means unanswered, and the callback turns it into 1 or 0. nextResult and cursor also start
    // with values that differ from the expected ones, so the checks cannot pass on untouched
    // variables.
    int state = -1;
    bool nextResult = true;
    QVariant first;
    QVariant byName;
    int cursor = 0;
    Database::exec(
        QStringLiteral("SELECT uuid,idno FROM user WHERE uuid=?"), {QStringLiteral("nobody")},
        &receiver,
        [&](bool ok, DbResponser *resp) {
            // Read before the first next(): the cursor stands before the first row, and value()
            // there must give an invalid QVariant instead of reaching into an empty list.
            cursor = resp->cursor;
            first = resp->value(0);
            nextResult = resp->next();
            byName = resp->value(QStringLiteral("uuid"));
            state = ok ? 1 : 0;
        },
        false);
    QCOMPARE(DbWait::until(state, &receiver), 1);
    QCOMPARE(cursor, -1);
    QVERIFY(!first.isValid());
    QVERIFY(!nextResult);
    QVERIFY(!byName.isValid());
}

void TestDatabase::valueByMissingName()
{
    QVariant known, missing, pastRow, negative, afterEnd;
    int nextCount = 0;
    const int state = DbWait::exec(QStringLiteral("SELECT idno,fnam FROM user"), {}, this,
                                   [&](bool ok, DbResponser *resp) {
                                       // Steps onto the first row. Returning 0 makes DbWait::exec
                                       // return 0, so a failed statement or a missing row shows up
                                       // in the check of state below.
                                       if (!ok || !resp->next())
                                           return 0;
                                       known = resp->value(QStringLiteral("fnam"));
                                       // lnam is a column of the table but not of this SELECT, so
                                       // the lookup by name must fail. Index 2 fails likewise,
                                       // since the two selected columns have the indexes 0 and 1.
                                       missing = resp->value(QStringLiteral("lnam"));
                                       pastRow = resp->value(2);
                                       negative = resp->value(-1);
                                       // Starts at 1 for the row already reached above. The table
                                       // holds one patient, so the loop finds no more rows and
                                       // leaves the cursor behind the last one, where value(0)
                                       // must be invalid.
                                       nextCount = 1;
                                       while (resp->next())
                                           ++nextCount;
                                       afterEnd = resp->value(0);
                                       return 1;
                                   });
    QCOMPARE(state, 1);
    QCOMPARE(known.toString(), QStringLiteral("Ann"));
    QVERIFY(!missing.isValid());
    QVERIFY(!pastRow.isValid());
    QVERIFY(!negative.isValid());
    QCOMPARE(nextCount, 1);
    QVERIFY(!afterEnd.isValid());
}

void TestDatabase::requestWithoutReceiverStillRuns()
{
    const int before = count(QStringLiteral("recd"));
    // With no receiver the statement still has to run, but there is nobody to answer, so its
    // callback fails the test if it is called. The second request is the reverse: it has a
    // receiver but an empty callback, which must not be called through.
    Database::exec(
        QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
        {QStringLiteral("u-2"), QStringLiteral("2024-01-02 10:00:00.000"), QStringLiteral("/f1")},
        nullptr, [](bool, DbResponser *) { QFAIL("callback without receiver"); }, false);
    Database::exec(
        QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
        {QStringLiteral("u-2"), QStringLiteral("2024-01-02 10:00:01.000"), QStringLiteral("/f2")},
        this, db_result(), false);
    // Posted later, so answered after both have run.
    QCOMPARE(count(QStringLiteral("recd")), before + 2);
}

void TestDatabase::failedStatement()
{
    Outcome out = run(QStringLiteral("SELEKT nothing"));
    QCOMPARE(out.calls, 1);
    QVERIFY(!out.ok);
    QVERIFY(!out.error.isEmpty());
    QVERIFY(out.rows.isEmpty());

    // The error has to carry the database's own words, because the name of the missing table is
    // what makes such a message useful.
    out = run(QStringLiteral("SELECT * FROM nosuchtable"));
    QVERIFY(!out.ok);
    QVERIFY(out.error.contains(QStringLiteral("nosuchtable")));

    // A NOT NULL column left out.
    out = run(QStringLiteral("INSERT INTO user (uuid) VALUES (?)"), {QStringLiteral("u-3")});
    QVERIFY(!out.ok);
    QVERIFY(!out.error.isEmpty());
    // Still just Ann: the refused INSERT left no partial row behind.
    QCOMPARE(count(QStringLiteral("user")), 1);
}

void TestDatabase::insertIdAndBatch()
{
    Outcome out = run(
        QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
        {QStringLiteral("u-4"), QStringLiteral("2024-01-03 10:00:00.000"), QStringLiteral("/g")});
    QVERIFY2(out.ok, qPrintable(out.error));
    // The tables have no key of their own; only SQLite numbers the rows.
    if (!TestHome::onPostgres()) {
        // SQLite gives a table without an integer primary key a hidden rowid, and the id reported
        // for an INSERT is that number. Reading it back by uuid avoids assuming a fixed value,
        // which would depend on the rows stored before.
        const Outcome rowid = run(QStringLiteral("SELECT rowid FROM recd WHERE uuid='u-4'"));
        QCOMPARE(out.lastInsertId.toLongLong(), rowid.rows.value(0).value(0).toLongLong());
    }

    QObject receiver;
    int state = -1;
    // In a batch each value is a list holding one column, not one row, and the lists must have
    // equal lengths. Here the entries at index 0 make the row u-5, 10:00, /1, those at index 1
    // make u-5, 11:00, /2, and so on, giving three rows from one request.
    Database::exec(
        QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
        {QVariantList{QStringLiteral("u-5"), QStringLiteral("u-5"), QStringLiteral("u-5")},
         QVariantList{QStringLiteral("2024-01-04 10:00:00.000"),
                      QStringLiteral("2024-01-04 11:00:00.000"),
                      QStringLiteral("2024-01-04 12:00:00.000")},
         QVariantList{QStringLiteral("/1"), QStringLiteral("/2"), QStringLiteral("/3")}},
        &receiver, [&state](bool ok, DbResponser *) { state = ok ? 1 : 0; }, true);
    QCOMPARE(DbWait::until(state, &receiver), 1);
    out = run(QStringLiteral("SELECT dttm FROM recd WHERE uuid=? ORDER BY dttm"),
              {QStringLiteral("u-5")});
    QCOMPARE(out.rows.size(), 3);
    QCOMPARE(out.rows.at(2).at(0).toString(), QStringLiteral("2024-01-04 12:00:00.000"));
}

void TestDatabase::burstAnsweredInPostingOrder()
{
    // The test's disk need not survive a power cut: skip the sync per write.
    QVERIFY(run(QStringLiteral("PRAGMA synchronous=OFF")).ok);
    // Declared before the two lists its callbacks write to, so the lists are destroyed first. The
    // waits at the end make sure that the answers have arrived by then.
    QObject receiver;
    QList<int> answers;
    QList<int> seenCounts;
    const int n = 1000;
    // Even numbers post a read that returns the number itself; odd numbers post an INSERT and then
    // a count. That is 500 reads, 500 writes and 500 counts, queued without waiting in between. A
    // failed statement adds -1 to its list, which the comparison at the end catches.
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            Database::exec(
                QStringLiteral("SELECT ?"), {i}, &receiver,
                [&answers](bool ok, DbResponser *resp) {
                    answers.append(ok && resp->next() ? resp->value(0).toInt() : -1);
                },
                false);
        } else {
            // Writes interleaved with reads: each read sees every earlier write.
            Database::exec(
                QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES ('burst',?,'/b')"),
                {QStringLiteral("2024-02-01 10:00:00.%1").arg(i, 3, 10, QLatin1Char('0'))},
                &receiver, [&answers, i](bool ok, DbResponser *) { answers.append(ok ? i : -1); },
                false);
            Database::exec(
                QStringLiteral("SELECT count(*) FROM recd WHERE uuid='burst'"), {}, &receiver,
                [&seenCounts](bool ok, DbResponser *resp) {
                    seenCounts.append(ok && resp->next() ? resp->value(0).toInt() : -1);
                },
                false);
        }
    }
    // This list gets one entry per number, 1000 in all. The counts are waited for separately
    // because the last of them is posted after the last INSERT and may still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), n, 30000);
    QTRY_COMPARE(seenCounts.size(), n / 2);
    for (int i = 0; i < n; ++i)
        QCOMPARE(answers.at(i), i);
    // The count posted after i = 1 sees one row, the one after i = 3 sees two, and the one after i
    // = 999 sees 500. A count that overtook its INSERT, or an INSERT that ran late, would break
    // this sequence.
    for (int k = 0; k < n / 2; ++k)
        QCOMPARE(seenCounts.at(k), k + 1);
}

// Statements posted between BEGIN and COMMIT form one transaction (the
// bench fills its database so); a failed statement inside one spoils that
// transaction only, not the connection.
void TestDatabase::transactionThroughTheWorker()
{
    const int before = count(QStringLiteral("recd"));
    const QString insert = QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)");
    QVERIFY(run(QStringLiteral("BEGIN")).ok);
    // run() waits for each answer before posting the next statement, so the three rows fall
    // between BEGIN and COMMIT. The rows are dated 2024-03-01 to 2024-03-03 and name the files
    // /tx0 to /tx2.
    for (int i = 0; i < 3; ++i) {
        const Outcome out = run(insert, {QStringLiteral("tx"),
                                         QStringLiteral("2024-03-0%1 10:00:00.000").arg(i + 1),
                                         QStringLiteral("/tx%1").arg(i)});
        QVERIFY2(out.ok, qPrintable(out.error));
    }
    QVERIFY(run(QStringLiteral("COMMIT")).ok);
    QCOMPARE(count(QStringLiteral("recd")), before + 3);

    QVERIFY(run(QStringLiteral("BEGIN")).ok);
    QVERIFY(!run(QStringLiteral("SELECT * FROM nosuchtable")).ok);
    // PostgreSQL refuses further statements after an error inside a transaction until it is rolled
    // back. The ROLLBACK has to succeed, and the failure must not be taken for a lost server.
    QVERIFY(run(QStringLiteral("ROLLBACK")).ok);
    QVERIFY(!Database::instance()->isLost());
    QCOMPARE(count(QStringLiteral("recd")), before + 3);
}

void TestDatabase::receiverDeletedBeforeExecution()
{
    int calls = 0;
    auto *receiver = new QObject;
    Database::exec(
        QStringLiteral(
            "INSERT INTO recd (uuid,dttm,file) VALUES ('early','2024-01-05 10:00:00.000','/e')"),
        {}, receiver, [&calls](bool, DbResponser *) { ++calls; }, false);
    delete receiver; // before the statement even ran
    // Posted after the INSERT, so its answer also shows that the INSERT is finished. The row is
    // there although the receiver is gone: deleting a receiver cancels the answer, not the
    // statement.
    QCOMPARE(count(QStringLiteral("recd WHERE uuid='early'")), 1);
    QCOMPARE(calls, 0);
}

void TestDatabase::receiverDeletedBeforeDelivery()
{
    // The first callback deletes the second request's receiver after that
    // request has run and its delivery is queued.
    QObject keeper;
    auto *victim = new QObject;
    // Becomes null when the victim is destroyed, which proves that the first callback did delete
    // it and that the second answer really had no receiver.
    QPointer<QObject> watch(victim);
    int victimCalls = 0;
    int keeperCalls = 0;
    Database::exec(
        QStringLiteral("SELECT 1"), {}, &keeper,
        [&](bool, DbResponser *) {
            ++keeperCalls;
            delete victim;
        },
        false);
    // The blob gives the dropped answer a sizeable payload, so a response that is not freed stands
    // out in a leak check.
    Database::exec(
        QStringLiteral("SELECT zeroblob(100000)"), {}, victim,
        [&](bool, DbResponser *) { ++victimCalls; }, false);
    QTRY_COMPARE(keeperCalls, 1);
    QVERIFY(watch.isNull());
    // Later requests are answered, the dropped one never (and is freed: the
    // sanitizer build checks for leaks at exit).
    QCOMPARE(count(QStringLiteral("user")), 1);
    QCOMPARE(victimCalls, 0);
}

void TestDatabase::callbackOnReceiverThread()
{
#ifdef __SANITIZE_THREAD__
    // The hand-over between threads goes through Qt's event queue, whose
    // futex-based locks the thread sanitizer cannot see in the system's
    // uninstrumented Qt: every cross-thread delivery would show as a race.
    QSKIP("cross-thread delivery is checked in the plain and address-sanitizer builds");
#endif
    QThread worker;
    // The default run() of QThread starts an event loop, and the callback can be delivered to the
    // receiver only while that loop runs.
    worker.start();
    auto *receiver = new QObject;
    receiver->moveToThread(&worker);

    // Written on the worker thread and read on this one, hence atomic. The callback raises calls
    // last, so once 1 is seen here the two flags already hold their final values.
    std::atomic<int> calls{0};
    std::atomic<bool> onWorker{false};
    std::atomic<bool> okSeen{false};
    Database::exec(
        QStringLiteral("SELECT idno FROM user"), {}, receiver,
        [&](bool ok, DbResponser *resp) {
            onWorker = QThread::currentThread() == &worker;
            okSeen = ok && resp->next() && resp->value(0).toString() == QLatin1String("ID1");
            ++calls;
        },
        false);
    QTRY_COMPARE(calls.load(), 1);
    QVERIFY(onWorker.load());
    QVERIFY(okSeen.load());

    // The receiver belongs to the worker thread, and a QObject must not be deleted from another
    // thread while it may be receiving events. The deletion is therefore queued to its own thread
    // before that thread is asked to stop.
    QMetaObject::invokeMethod(
        receiver, [receiver]() { delete receiver; }, Qt::QueuedConnection);
    worker.quit();
    QVERIFY(worker.wait(10000));
}

void TestDatabase::waitEndsWhenReceiverGoes()
{
    QObject keeper;
    auto *waiter = new QObject;
    // Posted first, so its callback runs inside the wait below and takes the
    // waiting receiver away.
    Database::exec(
        QStringLiteral("SELECT 1"), {}, &keeper, [waiter](bool, DbResponser *) { delete waiter; },
        false);
    // The wait must notice that its receiver is gone and return 0, as for a failure; otherwise it
    // would wait for an answer that is not delivered. The same statement with a living receiver
    // gives 1 on the next line, so the 0 comes from the deletion and not from the SQL.
    QCOMPARE(DbWait::exec(QStringLiteral("SELECT 2"), {}, waiter), 0);
    QCOMPARE(DbWait::exec(QStringLiteral("SELECT 2"), {}, &keeper), 1);
}

void TestDatabase::writableCheck_data()
{
    // An empty reason: patients can be stored.
    BrokenDatabase::addRows(QStringLiteral("cannot be written"), true);
}

void TestDatabase::writableCheck()
{
    if (TestHome::onPostgres())
        QSKIP("about the SQLite file in the home folder");
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const bool healthy = kind < 0;
    // There is no kind for a healthy database, so that row (kind -1) starts from ReadOnlyFile,
    // whose file has valid tables and one patient, and gets write permission below.
    BrokenDatabase::Home home{healthy ? BrokenDatabase::ReadOnlyFile : BrokenDatabase::Kind(kind)};
    QVERIFY(home.isValid());
    // The healthy case: that file and its folder writable for everybody.
    if (healthy) {
        const QFileDevice::Permissions all(0x7777);
        QVERIFY(QFile::setPermissions(home.databasePath(), all));
        QVERIFY(QFile::setPermissions(home.path(), all));
    }
    // Taken after the permissions are final, because the fingerprint contains those of the file,
    // and before the database layer touches the folder.
    const QString untouched = home.fingerprint();

    const QByteArray ownHome = qgetenv("HOME");
    // An open connection would stay with the old file whatever HOME says. Once it is gone, the
    // next use opens the database in the new home.
    delete Database::instance();
    qputenv("HOME", QFile::encodeName(home.path()));
    bool called = false;
    QString said;
    {
        // The ids hold for this thread and for threads started from it in the meantime, so the
        // database has to be opened inside this block for the read-only cases to mean anything to
        // root. The block ends before the fingerprint is taken again, and the destructor restores
        // the rights even when a check returns early.
        BrokenDatabase::Unprivileged unprivileged;
        QVERIFY(unprivileged.isValid());
        QObject receiver;
        Database::checkWritable(&receiver, [&](const QString &why) {
            called = true;
            said = why;
        });
        QVERIFY(!called); // the answer comes through the event loop
        QTRY_VERIFY_WITH_TIMEOUT(called, 30000);
    }
    // An empty answer means that patients can be stored. Otherwise SQLite's words only need to be
    // contained in the answer, which may say more around them.
    if (reason.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.contains(reason), qPrintable(said));
    // The check changed nothing, not even in a healthy file.
    QCOMPARE(home.fingerprint(), untouched);
    // And a healthy database still stores.
    if (healthy)
        QVERIFY(run(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) VALUES "
                                   "('n','N','Na','Ne',0,'2000-01-01')"))
                    .ok);
    qputenv("HOME", ownHome);
    delete Database::instance();
}

// Another program (a second Orvex, a backup tool) holds the database locked:
// the check says so in SQLite's words, and the patients in the file are all
// still there once the lock is gone - nothing was overwritten or emptied.
void TestDatabase::lockedDatabase()
{
    if (TestHome::onPostgres())
        QSKIP("about the SQLite file in the home folder");
    // Chosen for its valid database with one patient. Giving the owner write permission back
    // leaves the lock as the sole reason for a failure.
    BrokenDatabase::Home home{BrokenDatabase::ReadOnlyFile};
    QVERIFY(home.isValid());
    QVERIFY(QFile::setPermissions(home.databasePath(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(
        QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString untouched = home.fingerprint();

    // The block below ends the life of the QSqlDatabase and QSqlQuery objects before
    // removeDatabase(); Qt warns about a connection that is still in use when such a copy is
    // alive.
    const QString holderName = QStringLiteral("lock-holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(home.databasePath());
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        // EXCLUSIVE takes the lock at once instead of at the first write, and with SQLite's
        // rollback journal it keeps other connections from reading as well as from writing.
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        const QByteArray ownHome = qgetenv("HOME");
        delete Database::instance();
        qputenv("HOME", QFile::encodeName(home.path()));
        bool called = false;
        QString said;
        QObject receiver;
        Database::checkWritable(&receiver, [&](const QString &why) {
            called = true;
            said = why;
        });
        // SQLite waits a few seconds for the lock before it gives up, for each
        // statement ahead of the check too.
        QTRY_VERIFY_WITH_TIMEOUT(called, 90000);
        QVERIFY2(said.contains(QLatin1String("database is locked")), qPrintable(said));
        // A patient stored meanwhile is refused, not half written.
        const Outcome insert =
            run(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,"
                               "bday) VALUES ('n','N','Na','Ne',0,'2000-01-01')"));
        QVERIFY(!insert.ok);
        QVERIFY2(insert.error.contains(QLatin1String("database is locked")),
                 qPrintable(insert.error));
        // Closed while the lock is still held, so no statement of this connection can reach the
        // file between the release of the lock and the comparison of the fingerprint.
        delete Database::instance();
        qputenv("HOME", ownHome);

        // Nothing was written in this transaction, so ending it leaves the file as it was and the
        // fingerprint can be compared.
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    QCOMPARE(home.fingerprint(), untouched);
}

// A lock of another program costs one wait, not one wait per statement, so a
// queue of statements is not held up for long. At start the check
// comes after the two table statements; later statements give up soon while
// the lock lasts, and once one got through a new lock gets the full wait again
// (a short lock of a backup tool is waited out).
void TestDatabase::lockCostsOneWait()
{
    if (TestHome::onPostgres())
        QSKIP("about the SQLite file in the home folder");
    BrokenDatabase::Home home{BrokenDatabase::ReadOnlyFile};
    QVERIFY(home.isValid());
    QVERIFY(QFile::setPermissions(home.databasePath(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(
        QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString untouched = home.fingerprint();

    const QString holderName = QStringLiteral("lock-holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(home.databasePath());
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        const QByteArray ownHome = qgetenv("HOME");
        delete Database::instance();
        qputenv("HOME", QFile::encodeName(home.path()));

        // The start: two table statements, then the check.
        QElapsedTimer clock;
        // Started before checkWritable(), because that call also opens the database and so causes
        // the two table statements whose waits are to be measured.
        clock.start();
        bool called = false;
        QString said;
        QObject receiver;
        Database::checkWritable(&receiver, [&](const QString &why) {
            called = true;
            said = why;
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 90000);
        QVERIFY2(said.contains(QLatin1String("database is locked")), qPrintable(said));
        // Three statements met the lock; three full waits would take this long.
        QVERIFY2(clock.elapsed() < 3 * Database::BusyWaitMs,
                 qPrintable(QString::number(clock.elapsed())));

        // While the lock lasts, no statement waits the full time again.
        for (int i = 0; i < 5; ++i) {
            // Measured per statement, so a single one that waits the full time fails the case even
            // when the other four are quick.
            clock.restart();
            const Outcome out = run(QStringLiteral("SELECT count(*) FROM user"));
            const qint64 took = clock.elapsed();
            QVERIFY(!out.ok);
            QVERIFY2(out.error.contains(QLatin1String("database is locked")),
                     qPrintable(out.error));
            QVERIFY2(took < Database::BusyWaitMs, qPrintable(QString::number(took)));
        }

        // The lock goes: statements get through at once.
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        // The one patient written with the file. The success matters for the next step too: it is
        // what entitles the following statement to the full wait again.
        QCOMPARE(count(QStringLiteral("user")), 1);

        // A new lock is waited for the full time before the statement gives
        // up, on the database's thread: the caller's event loop turns
        // meanwhile, and a caller that waits for the outcome sleeps.
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));
        clock.restart();
        const EventLoopTurns turns;
        // Taken right before the request, so the difference covers the work of the waiting thread
        // and of the database's thread during the wait.
        const qint64 cpuBefore = processCpuMs();
        QObject waiter;
        // DbWait instead of run(), whose loop would use the processor for the whole wait and spoil
        // the measurement. 0 is the failure after the wait has run out.
        QCOMPARE(DbWait::exec(QStringLiteral("SELECT count(*) FROM user"), {}, &waiter), 0);
        const qint64 cpu = processCpuMs() - cpuBefore;
        const qint64 waited = clock.elapsed();
        turns.report("a statement waiting for another program's lock");
        qInfo() << "the wait took" << cpu << "ms of processor time in" << waited << "ms";
        // Half the full wait is enough to tell it from the shortened one without depending on
        // exact timing. The limit on processor time is relative as well: a wait of 5000 ms may use
        // less than 2500 ms, while a busy loop would use about all of it.
        QVERIFY2(waited >= Database::BusyWaitMs / 2, qPrintable(QString::number(waited)));
        QVERIFY2(turns.turns() > 5, qPrintable(QString::number(turns.turns())));
        QVERIFY2(cpu < waited / 2, qPrintable(QString::number(cpu)));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(count(QStringLiteral("user")), 1);

        delete Database::instance();
        qputenv("HOME", ownHome);
        lock.finish();
        holder.close();
    }
    // Possible now that the block has destroyed the handles of the connection. It also frees the
    // name lock-holder, which lockedDatabase uses too.
    QSqlDatabase::removeDatabase(holderName);
    QCOMPARE(home.fingerprint(), untouched);
}

// A statement the server works on longer than the statement time-out ends
// with the server's error and counts as a lost server (the rows of captures
// wait on this computer) until the reconnection finds it taking statements
// again; making a table or an index may take longer.
void TestDatabase::statementTimeOut_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("lost");
    // The division drops the fraction of a second, and adding 1 puts the result above the limit in
    // every case: 2500 ms would give 2 + 1 = 3 s, and 3000 ms would give 4 s.
    const int seconds = Database::StatementTimeoutMs / 1000 + 1;
    QTest::newRow("query") << QStringLiteral("SELECT pg_sleep(%1)").arg(seconds) << true;
    // Sleeps just as long as the query, but as part of making a table, which is allowed to pass
    // the limit. The two rows together show that the kind of statement decides and not the time
    // alone.
    QTest::newRow("making a table")
        << QStringLiteral("CREATE TABLE slow_made AS SELECT 1 AS s FROM pg_sleep(%1)").arg(seconds)
        << false;
}

void TestDatabase::statementTimeOut()
{
    if (!TestHome::onPostgres())
        QSKIP("about the server's time-out");
    QFETCH(QString, sql);
    QFETCH(bool, lost);
    Database *database = Database::instance();
    // Connected before the statement is sent, since the loss may be reported while run() is still
    // waiting.
    QSignalSpy lostSpy(database, &Database::serverLost);
    QSignalSpy backSpy(database, &Database::serverBack);
    const EventLoopTurns turns;
    const Outcome out = run(sql);
    turns.report("a statement past the statement time-out");
    // The statement sleeps on the server for seconds, and the event loop of this thread must keep
    // turning meanwhile. A call that blocked the thread would leave the count near zero.
    QVERIFY(turns.turns() > 5);
    QCOMPARE(out.ok, !lost);
    QCOMPARE(lostSpy.count(), lost ? 1 : 0);
    if (lost) {
        QVERIFY2(out.error.contains(QLatin1String("statement timeout")), qPrintable(out.error));
        // Waiting for the reconnection keeps the cases apart: the next one would otherwise start
        // on a server still counted as lost. The limit is generous because the moment of the next
        // attempt is not under the test's control.
        QTRY_COMPARE_WITH_TIMEOUT(backSpy.count(), 1, 60000);
    } else {
        // Removes the table made by the other row, so a repeated run on the same schema does not
        // fail because it already exists.
        QVERIFY(run(QStringLiteral("DROP TABLE slow_made")).ok);
    }
    QVERIFY(!database->isLost());
    QVERIFY(run(QStringLiteral("SELECT 1")).ok);
}

// A database written before the indexes existed gets them when it is opened;
// its two tables keep their statements and their rows, and opening it again
// changes nothing more.
void TestDatabase::oldDatabaseGetsIndexes()
{
    if (TestHome::onPostgres())
        QSKIP("about the SQLite file in the home folder");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString oldName = QStringLiteral("old-file");
    {
        // Opened directly through Qt and not through Database, which would add the indexes at once
        // and leave no old file to test.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), oldName);
        old.setDatabaseName(home.path() + QStringLiteral("/Orvex.db"));
        QVERIFY(old.open());
        QSqlQuery query(old);
        QVERIFY(query.exec(createUser));
        QVERIFY(query.exec(createRecd));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) "
                                          "VALUES ('o-1','ID','Olga','Old',1,'1950-01-01')")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES "
                                          "('o-1','2020-01-01 10:00:00.000','/o/1.png'),"
                                          "('o-1','2021-01-01 10:00:00.000','/o/2.mp4')")));
        query.finish();
        old.close();
    }
    QSqlDatabase::removeDatabase(oldName);

    const QByteArray ownHome = qgetenv("HOME");
    delete Database::instance();
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString schema = QStringLiteral("SELECT type,name,tbl_name,sql FROM sqlite_master "
                                          "ORDER BY type,name");
    QList<QList<QVariant>> firstOpen;
    // The first pass adds the indexes and remembers the whole schema; the second must find the
    // very same rows. An index created again under another name, or a rewritten table, would show
    // as a difference.
    for (int open = 0; open < 2; ++open) {
        QVERIFY(Database::instance());
        const Outcome tables = run(schema);
        QVERIFY2(tables.ok, qPrintable(tables.error));
        if (open == 0)
            firstOpen = tables.rows;
        else
            QCOMPARE(tables.rows, firstOpen);

        // The columns of a schema row are type, name, tbl_name and sql. Rows are sorted by type
        // and then name, so recd precedes user in tableSql, as the expected list has it.
        QStringList indexes, tableSql;
        for (const QList<QVariant> &row : tables.rows) {
            if (row.at(0).toString() == QLatin1String("table"))
                tableSql << row.at(1).toString() + ": " + row.at(3).toString();
            else if (row.at(0).toString() == QLatin1String("index"))
                indexes << row.at(1).toString();
        }
        QCOMPARE(tableSql, (QStringList{"recd: " + createRecd, "user: " + createUser}));
        // Which columns each index covers, in index order.
        QStringList covered;
        for (const QString &index : qAsConst(indexes)) {
            const Outcome info = run(QStringLiteral("SELECT name FROM pragma_index_info(?) "
                                                    "ORDER BY seqno"),
                                     {index});
            QVERIFY2(info.ok, qPrintable(info.error));
            QStringList columns;
            for (const QList<QVariant> &row : info.rows)
                columns << row.at(0).toString();
            const QString table = run(QStringLiteral("SELECT tbl_name FROM sqlite_master "
                                                     "WHERE name=?"),
                                      {index})
                                      .rows.value(0)
                                      .value(0)
                                      .toString();
            covered << table + "(" + columns.join(',') + ")";
        }
        // Sorted by table and columns so that the names of the indexes play no part in the
        // comparison.
        covered.sort();
        QCOMPARE(covered, (QStringList{"recd(uuid,dttm)", "user(idno)", "user(uuid)"}));

        // The join brings the patient and both records together in one result, so a lost row or a
        // changed uuid on either side would make it shorter.
        const Outcome rows = run(QStringLiteral("SELECT u.fnam,r.dttm,r.file FROM user u JOIN "
                                                "recd r ON r.uuid=u.uuid ORDER BY r.dttm"));
        QCOMPARE(rows.rows,
                 (QList<QList<QVariant>>{{"Olga", "2020-01-01 10:00:00.000", "/o/1.png"},
                                         {"Olga", "2021-01-01 10:00:00.000", "/o/2.mp4"}}));
        // Closing at the end of each pass makes the second pass a real new opening of the file.
        // After the last pass it also leaves no connection to the temporary home, which is removed
        // when the function returns.
        delete Database::instance();
    }
    qputenv("HOME", ownHome);
}

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file. Its
// generated code holds the list of slots that Qt Test runs, and without it the program would not
// link.
ORVEX_TEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
