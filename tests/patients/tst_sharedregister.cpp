// One patient register on a PostgreSQL server for several rooms: two
// processes with homes of their own see each other's patients and records
// through the patient store, and a room's SQLite register is copied onto the
// server once (a second run copies nothing twice; a failure copies nothing),
// by the function and by the program's command.
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/dbwait.h"
#include "patients/patientstore.h"
#include "patients/registercopy.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// The child process of one room: adds a patient with a record through the
// store, then waits until it lists every uuid named in expected (the other
// room's too) and prints the list.
int room(const QString &uuid, const QStringList &expected)
{
    QObject receiver;
    Patient patient;
    patient.uuid = uuid;
    patient.idNumber = uuid.left(8);
    patient.firstName = QStringLiteral("Room");
    patient.lastName = uuid.left(4);
    patient.birthday = QStringLiteral("1970-01-01");
    QString error;
    // The record is added only once its patient is in. A failure of either ends the child with
    // code 1, and the parent shows what it wrote to stderr.
    if (!PatientStore::addAndWait(patient, &receiver, &error) ||
        !PatientStore::addRecord({uuid, QStringLiteral("2025-03-04 10:11:12.131"),
                                  QStringLiteral("/shared/") + uuid + QStringLiteral(".png")},
                                 &receiver, &error)) {
        std::fprintf(stderr, "room: %s\n", qPrintable(error));
        return 1;
    }
    // Shorter than the 120 seconds the parent waits, so a room that never sees the other one can
    // still report that itself.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // -1 means no answer yet, 0 a failed search, 1 a list. The callback writes to state and
        // seen by reference, so the wait below has to come before they are read or go out of
        // scope.
        int state = -1;
        QStringList seen;
        PatientStore::searchUuids(PatientFilter(), &receiver,
                                  [&](bool ok, const QStringList &uuids) {
                                      seen = uuids;
                                      state = ok ? 1 : 0;
                                  });
        DbWait::until(state, &receiver);
        // The other room adds its patient first and its record afterwards, so a pass may find the
        // patient with no record yet. That counts as not there, and the next pass asks again.
        // After the first miss the && chain makes no further record queries.
        bool all = true;
        for (const QString &other : expected) {
            QList<Record> records;
            all = all && seen.contains(other) &&
                  PatientStore::records(other, QDate(), &receiver, &records) &&
                  records.size() == 1 && records.first().file.endsWith(other + ".png");
        }
        if (all) {
            std::printf("%s\n", qPrintable(seen.join(',')));
            return 0;
        }
        // Keeps the loop from flooding the server with searches while the other room is still
        // starting.
        QThread::msleep(50);
    }
    std::fprintf(stderr, "room: the other room's patient never came\n");
    return 1;
}

// Makes a SQLite register in file with patients (uuid, bday) and one record
// each.
bool makeRegister(const QString &file, const QList<QPair<QString, QString>> &patients)
{
    // Qt keeps connections by name, so each file gets a name of its own.
    const QString name = QStringLiteral("register-") + QFileInfo(file).fileName();
    bool ok = true;
    {
        // The inner block ends the life of the connection object and its query before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery query(db);
        // SQLite does not enforce the DATE type, so bday takes any text; failedCopyCopiesNothing
        // depends on that. The table name user needs no quotes here, but it is a reserved word in
        // PostgreSQL and is quoted in serverRows.
        query.exec(QStringLiteral("CREATE TABLE user (uuid VARCHAR(64) NOT NULL, idno "
                                  "VARCHAR(64) NOT NULL, fnam VARCHAR(32) NOT NULL, lnam "
                                  "VARCHAR(32) NOT NULL, gend SMALLINT NOT NULL DEFAULT 0, bday "
                                  "DATE NOT NULL, ctry TEXT, area TEXT, strt TEXT, rmrk TEXT)"));
        query.exec(QStringLiteral("CREATE TABLE recd (uuid VARCHAR(64) NOT NULL, dttm TIMESTAMP "
                                  "NOT NULL, file VARCHAR(128) NOT NULL)"));
        for (const auto &patient : patients) {
            query.prepare(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) "
                                         "VALUES (?,?,?,?,?,?,?)"));
            // The values follow the column order of the INSERT. The apostrophe and the line break
            // are there to trip a copy that pastes values into SQL text or works line by line.
            // ctry, area and strt are not named and stay NULL, so the copy meets empty columns
            // too.
            for (const QVariant &value : QVariantList{patient.first, "ID-" + patient.first, "Ann",
                                                      "O'Neil", 1, patient.second, "line\nbreak"})
                query.addBindValue(value);
            // Once one insert has failed, ok stays false and the later ones are not run.
            ok = ok && query.exec();
            query.prepare(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"));
            query.addBindValue(patient.first);
            query.addBindValue(QStringLiteral("2024-07-08 09:10:11.012"));
            query.addBindValue("/records/" + patient.first + ".mp4");
            ok = ok && query.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// The slots share one server and one folder, and Qt Test runs them in the order declared here.
// Later ones build on what earlier ones leave behind: exportBackToAFile looks for patient c-1 from
// copyOnce, and programCommand imports the room2.db made by failedCopyCopiesNothing. Moving a
// slot, or running one of these two alone, takes that away.
class TestSharedRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoRoomsSeeEachOther();
    void copyOnce();
    void failedCopyCopiesNothing();
    void exportBackToAFile();
    void programCommand();

private:
    DatabaseConfig serverConfig() const;
    // Patients and records on the server, as "uuid|fnam|lnam|bday|rmrk" and
    // "uuid|dttm|file" lines.
    QStringList serverRows(const char *table);

    PgServer server_;
    // Holds the SQLite registers of all slots and is deleted with the test object.
    QTemporaryDir dir_;
};

DatabaseConfig TestSharedRegister::serverConfig() const
{
    // Describes the running server. The copy tests use it as the target, exportBackToAFile as the
    // source.
    DatabaseConfig config;
    config.postgres = true;
    config.host = server_.host();
    config.port = server_.port();
    config.name = server_.database();
    config.user = server_.user();
    config.password = server_.password();
    return config;
}

QStringList TestSharedRegister::serverRows(const char *table)
{
    // Stays empty when the connection cannot be opened, just as for an empty table.
    QStringList rows;
    {
        // Reads through plain Qt SQL, not through the patient store or RegisterCopy, so the result
        // does not depend on the code being tested.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "check");
        db.setHostName(server_.host());
        db.setPort(server_.port());
        db.setDatabaseName(server_.database());
        db.setUserName(server_.user());
        db.setPassword(server_.password());
        if (db.open()) {
            QSqlQuery query(db);
            // Any table name other than "user" reads recd.
            const bool patients = qstrcmp(table, "user") == 0;
            // to_char fixes the text form of dates and times, with three digits of milliseconds,
            // whatever the server's date style is. The order by uuid lets two calls be compared as
            // whole lists.
            query.exec(patients ? QStringLiteral("SELECT uuid,fnam,lnam,to_char(bday,'YYYY-MM-DD'),"
                                                 "rmrk FROM \"user\" ORDER BY uuid")
                                : QStringLiteral("SELECT uuid,to_char(dttm,'YYYY-MM-DD "
                                                 "HH24:MI:SS.MS'),file FROM recd ORDER BY uuid"));
            while (query.next()) {
                QStringList row;
                // A NULL column becomes an empty string, so a patient without a remark gives a
                // line that ends in "|".
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                rows << row.join('|');
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

void TestSharedRegister::initTestCase()
{
    // A skip in initTestCase skips every slot of the class, so a machine without the server
    // programs reports a skip and no failures.
    QString why;
    if (PgServer::binDir(&why).isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(dir_.isValid());
    QVERIFY2(server_.start(&why), qPrintable(why));
}

void TestSharedRegister::twoRoomsSeeEachOther()
{
    const QString first = PatientStore::newUuid();
    const QString second = PatientStore::newUuid();
    QTemporaryDir homes[2];
    QProcess rooms[2];
    const QString uuids[2] = {first, second};
    // Both rooms are started before either is waited for. Each one exits only after it has seen
    // the other's patient, so waiting inside this loop would let the first run into its deadline.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(homes[i].isValid());
        QVERIFY(server_.configureHome(homes[i].path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), homes[i].path());
        // Keeps the child from finding the session bus of whoever runs the test.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        rooms[i].setProcessEnvironment(env);
        // Starts this same test binary again. main recognises --room by exactly three arguments
        // after the program name, and splits the last one at the comma.
        rooms[i].start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--room"), uuids[i], first + ',' + second});
    }
    for (QProcess &room : rooms) {
        QVERIFY(room.waitForFinished(120000));
        QVERIFY2(room.exitCode() == 0, room.readAllStandardError().constData());
        const QString seen = QString::fromUtf8(room.readAllStandardOutput()).trimmed();
        QVERIFY2(seen.contains(first) && seen.contains(second), qPrintable(seen));
    }
    // Each home kept no register of its own.
    for (const QTemporaryDir &home : homes)
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Orvex.db"))));
}

void TestSharedRegister::copyOnce()
{
    const QString file = dir_.filePath(QStringLiteral("room1.db"));
    QVERIFY(makeRegister(file, {{"c-1", "1961-02-03"}, {"c-2", "1972-04-05"}}));
    // The server already holds the patients of twoRoomsSeeEachOther, so the check below is for two
    // more rows and not for a total of two.
    const QStringList patientsBefore = serverRows("user");
    RegisterCopy::Outcome outcome;
    QVERIFY2(RegisterCopy::copy(RegisterCopy::sqliteFile(file), serverConfig(), &outcome),
             qPrintable(outcome.error));
    QCOMPARE(outcome.patientsCopied, 2);
    QCOMPARE(outcome.recordsCopied, 2);
    QCOMPARE(outcome.patientsThere, 0);
    const QStringList patients = serverRows("user");
    QCOMPARE(patients.size(), patientsBefore.size() + 2);
    // Apostrophe, line break and date have to arrive unchanged.
    QVERIFY(patients.contains("c-1|Ann|O'Neil|1961-02-03|line\nbreak"));
    QVERIFY(serverRows("recd").contains("c-2|2024-07-08 09:10:11.012|/records/c-2.mp4"));

    // Again: nothing twice.
    const QStringList records = serverRows("recd");
    // The same outcome object goes in again, still holding the 2 and 2 of the first copy. The
    // zeros below therefore also show that copy sets its counts afresh.
    QVERIFY(RegisterCopy::copy(RegisterCopy::sqliteFile(file), serverConfig(), &outcome));
    QCOMPARE(outcome.patientsCopied, 0);
    QCOMPARE(outcome.recordsCopied, 0);
    QCOMPARE(outcome.patientsThere, 2);
    QCOMPARE(outcome.recordsThere, 2);
    QCOMPARE(serverRows("user"), patients);
    QCOMPARE(serverRows("recd"), records);
}

void TestSharedRegister::failedCopyCopiesNothing()
{
    // SQLite took a birthday that is no date; the server does not.
    const QString file = dir_.filePath(QStringLiteral("room2.db"));
    // The good patient f-1 stands before the bad f-2. Unchanged rows on the server thus show that
    // f-1 was not left behind when f-2 failed.
    QVERIFY(makeRegister(file, {{"f-1", "1980-01-01"}, {"f-2", "the 3rd of May"}}));
    const QStringList patients = serverRows("user");
    const QStringList records = serverRows("recd");
    RegisterCopy::Outcome outcome;
    QVERIFY(!RegisterCopy::copy(RegisterCopy::sqliteFile(file), serverConfig(), &outcome));
    QVERIFY2(outcome.summary().startsWith("The register was not copied: "),
             qPrintable(outcome.summary()));
    // The message has to quote the refused value, which lets a user find the patient to correct.
    QVERIFY2(outcome.error.contains("the 3rd of May"), qPrintable(outcome.error));
    QCOMPARE(serverRows("user"), patients);
    QCOMPARE(serverRows("recd"), records);
}

void TestSharedRegister::exportBackToAFile()
{
    const QString file = dir_.filePath(QStringLiteral("export.db"));
    RegisterCopy::Outcome outcome;
    // The same function with source and target swapped. No makeRegister has run for this file, so
    // the copy has to create the tables itself.
    QVERIFY2(RegisterCopy::copy(serverConfig(), RegisterCopy::sqliteFile(file), &outcome),
             qPrintable(outcome.error));
    // Counts everything on the server, including the patients of the two rooms.
    QCOMPARE(outcome.patientsCopied, serverRows("user").size());
    QStringList times;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "exported");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT dttm,file FROM recd WHERE uuid='c-1'"));
        while (query.next())
            times << query.value(0).toString() + '|' + query.value(1).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase("exported");
    // The time is stored as the same text the program writes.
    QCOMPARE(times, QStringList{"2024-07-08 09:10:11.012|/records/c-1.mp4"});
}

void TestSharedRegister::programCommand()
{
    const QString program = TestHome::binDir() + QStringLiteral("/orvex");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program is not built");
    const QString file = dir_.filePath(QStringLiteral("room3.db"));
    QVERIFY(makeRegister(file, {{"p-1", "1990-09-09"}}));
    QTemporaryDir home;
    QVERIFY(server_.configureHome(home.path()));
    // The same file is imported twice: the first run copies p-1, the second finds it there and
    // still has to exit with 0.
    for (int run = 0; run < 2; ++run) {
        QProcess orvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // The import has to work without a display.
        env.remove(QStringLiteral("DISPLAY"));
        orvex.setProcessEnvironment(env);
        orvex.start(program, {QStringLiteral("--import-database"), file});
        QVERIFY(orvex.waitForFinished(120000));
        const QString said = QString::fromUtf8(orvex.readAllStandardOutput());
        QCOMPARE(orvex.exitCode(), 0);
        QVERIFY2(said.contains(run == 0 ? "Copied 1 patients (0 were there already)"
                                        : "Copied 0 patients (1 were there already)"),
                 qPrintable(said));
    }
    QProcess orvex;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    orvex.setProcessEnvironment(env);
    // Still holds the birthday that is no date. This failure has to show as exit code 1 with the
    // message on stderr, whereas the successful runs report on stdout.
    orvex.start(program, {QStringLiteral("--import-database"), dir_.filePath("room2.db")});
    QVERIFY(orvex.waitForFinished(120000));
    QCOMPARE(orvex.exitCode(), 1);
    QVERIFY(orvex.readAllStandardError().contains("The register was not copied"));
}

int main(int argc, char *argv[])
{
    // A room of twoRoomsSeeEachOther: its HOME is set by the test.
    if (argc == 4 && qstrcmp(argv[1], "--room") == 0) {
        // The child returns before TestHome::setUp and runs no tests.
        QCoreApplication app(argc, argv);
        return room(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]).split(','));
    }
    TestHome::setUp();
    QCoreApplication app(argc, argv);
    TestSharedRegister tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_sharedregister.moc"
