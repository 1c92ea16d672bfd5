// Patient search on a large database: 10,000 patients with 20 records each.
// Measures one search of the patient list (posting the query to the table
// being filled) with an empty filter and with a one-letter name filter, and
// the start of the list page (construction, first search, first paint). The
// reference is the same SELECTs (the order of all matching patients, the
// first rows' columns) run straight through QSqlQuery, reading every row,
// without the request mechanism and the table; for comparison also every
// column of every matching patient. Peak memory is given for filling the
// database and, separately, for the list page and its searches, over the
// memory of the process that has shown an empty window of the list's size
// (the peak is reset once the fill's data is freed and that window was
// shown).
//
// Everything runs on SQLite and then again on a PostgreSQL server the bench
// starts (when the server programs are installed), with "compare:" lines for
// both and for the server against the file.
//
// Usage: patients [patients=10000] [records-per-patient=20] [repeats=5]
// Runs in a temporary home folder; needs an X server or QT_QPA_PLATFORM
// (offscreen is chosen when DISPLAY is unset).

#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/dbwait.h"
#include "patients/patientlistform.h"
#include "patients/patientstore.h"
#include "patients/schema.h"
#include "tests/support/pgserver.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool post(const QString &sql, const QList<QVariant> &values, bool batch, QObject *receiver)
{
    int state = -1;
    Database::exec(
        sql, values, receiver,
        [&state, sql](bool ok, DbResponser *resp) {
            if (!ok)
                std::fprintf(stderr, "patients: %s: %s\n", qPrintable(sql.left(40)),
                             qPrintable(resp->error));
            state = ok ? 1 : 0;
        },
        batch);
    return DbWait::until(state, receiver) == 1;
}

void drain(QObject *receiver)
{
    DbWait::exec(QStringLiteral("SELECT 1"), {}, receiver);
}

struct Figures
{
    double median = 0;
    double min = 0;
};

Figures summarize(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

// A connection of the bench's own to the register the program uses (the
// program's connection belongs to the database's thread).
QSqlDatabase rawConnection()
{
    const QString name = QStringLiteral("bench-raw");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    const DatabaseConfig config = DatabaseConfig::read();
    QSqlDatabase db = QSqlDatabase::addDatabase(
        config.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (config.postgres)
        Database::setServer(db, config);
    else
        db.setDatabaseName(Database::filePath());
    if (!db.open())
        std::fprintf(stderr, "raw connection: %s\n", qPrintable(db.lastError().text()));
    return db;
}

// The same statement straight through the driver, every row read.
double rawQuery(const QString &sql, const QList<QVariant> &values, int *rowsRead)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(rawConnection());
    query.setForwardOnly(true);
    query.prepare(Database::dialect() == Database::Dialect::PostgreSQL ? Schema::forServer(sql)
                                                                       : sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    query.exec();
    int rows = 0;
    // The columns the statement has (at most the list's eight): asking the
    // server's driver for more costs a warning per value.
    const int columns = std::min(8, query.record().count());
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            (void)query.value(i);
        ++rows;
    }
    *rowsRead = rows;
    return timer.nsecsElapsed() / 1e6;
}

// The process's peak resident memory since the start or the last reset.
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a new peak at the memory in use now.
void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

// What one database gave.
struct Result
{
    Figures all, letter, start, refAll, refLetter;
};

// The whole measurement on the database the home's settings name; false when
// it cannot be opened or filled.
bool runOn(const char *database, int patients, int perPatient, int repeats, Result *result)
{
    std::printf("== %s\n", database);
    if (!Database::instance()) {
        std::fprintf(stderr, "patients: cannot open the database\n");
        return false;
    }
    QObject receiver;
    drain(&receiver);

    // Fill through the request mechanism's batch form, in one transaction.
    static const char *const firstNames[] = {"Anna",  "Bernd", "Chloe", "Dmitri", "Elif",  "Farid",
                                             "Greta", "Hugo",  "Ines",  "Jonas",  "Kaori", "Lena"};
    static const char *const lastNames[] = {"Meyer", "Novak", "Olsen",  "Petrov", "Quist",
                                            "Rossi", "Silva", "Tanaka", "Ueda",   "Vogel",
                                            "Weber", "Xu",    "Yilmaz", "Zhou",   "Brown"};
    {
        QRandomGenerator rng(20240501);
        QVariantList uuid, idno, fnam, lnam, gend, bday, rmrk;
        QVariantList ruuid, dttm, file;
        const QDateTime base(QDate(2022, 1, 1), QTime(8, 0));
        for (int p = 0; p < patients; ++p) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            uuid << id;
            idno << QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0'));
            fnam << QString::fromLatin1(firstNames[rng.bounded(12)]);
            lnam << QString::fromLatin1(lastNames[rng.bounded(15)]);
            gend << int(rng.bounded(2));
            bday << QDate(1940, 1, 1)
                        .addDays(rng.bounded(30000))
                        .toString(QStringLiteral("yyyy-MM-dd"));
            rmrk << QStringLiteral("remark %1").arg(p);
            for (int r = 0; r < perPatient; ++r) {
                const QDateTime t = base.addSecs(qint64(rng.bounded(2 * 365 * 24 * 3600)));
                ruuid << id;
                dttm << t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
                file
                    << QStringLiteral("/rec/P%1/P%1_%2.png").arg(p).arg(t.toString("yyMMddHHmmss"));
            }
        }
        QElapsedTimer fillTimer;
        fillTimer.start();
        bool filled = post(QStringLiteral("BEGIN"), {}, false, &receiver) &&
                      post(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) "
                                          "VALUES (?,?,?,?,?,?,?)"),
                           {uuid, idno, fnam, lnam, gend, bday, rmrk}, true, &receiver) &&
                      post(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
                           {ruuid, dttm, file}, true, &receiver) &&
                      post(QStringLiteral("COMMIT"), {}, false, &receiver);
        if (!filled) {
            std::fprintf(stderr, "patients: filling the database failed\n");
            return false;
        }
        std::printf("patients: %d patients, %d records each (%d records), filled in %.0f ms\n",
                    patients, perPatient, patients * perPatient, fillTimer.nsecsElapsed() / 1e6);
    }
    const long fillPeakKiB = peakRssKiB();
    // The fill's rows are gone, and what the first window costs (fonts, the
    // window system's buffers) is paid; what follows is measured on its own.
    {
        QWidget window;
        window.resize(1600, 900);
        window.show();
        drain(&receiver);
        QApplication::processEvents();
    }
    QApplication::processEvents();
    malloc_trim(0);
    resetPeakRss();
    const long idleKiB = peakRssKiB();

    // Start of the list page: construction, first search, first paint.
    std::vector<double> startMs;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto *form = new PatientListForm;
        form->resize(1600, 900);
        form->show();
        form->search();
        drain(&receiver);
        QApplication::processEvents();
        startMs.push_back(timer.nsecsElapsed() / 1e6);
        delete form;
        QApplication::processEvents();
    }

    PatientListForm form;
    form.resize(1600, 900);
    form.show();
    QApplication::processEvents();
    auto *table = form.findChild<QTableWidget *>(QStringLiteral("tableWidgetPatientInfo"));
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("lineEditName"));

    auto measure = [&](const QString &filter, int *rowsShown) {
        name->blockSignals(true);
        name->setText(filter);
        name->blockSignals(false);
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            form.search();
            drain(&receiver);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        *rowsShown = table->rowCount();
        return summarize(ms);
    };
    auto reference = [&](const QList<QPair<QString, QList<QVariant>>> &statements, int *rowsRead) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            double total = 0;
            for (int s = 0; s < statements.size(); ++s) {
                // The rows of the first statement: one per matching patient.
                int rows = 0;
                total += rawQuery(statements.at(s).first, statements.at(s).second, &rows);
                if (s == 0)
                    *rowsRead = rows;
            }
            ms.push_back(total);
        }
        return summarize(ms);
    };

    // The request mechanism alone: the same statement posted, all rows read
    // into the response, an empty callback.
    auto mechanism = [&](const QString &sql, const QList<QVariant> &values) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            DbWait::exec(sql, values, &receiver);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        return summarize(ms);
    };

    // The statements the list runs: the order of all patients and the
    // first rows, with no filter and with the name filter "a".
    PatientFilter nameA;
    nameA.name = QStringLiteral("a");
    auto statements = [](const PatientFilter &filter) {
        QList<QPair<QString, QList<QVariant>>> list;
        QList<QVariant> values;
        QString sql = PatientStore::searchStatement(filter, &values, true);
        list.append({sql, values});
        sql = PatientStore::searchStatement(filter, &values, false, 40);
        list.append({sql, values});
        return list;
    };

    int shownAll = 0, shownA = 0, readAll = 0, readA = 0, everyAll = 0;
    const Figures all = measure(QString(), &shownAll);
    const Figures letter = measure(QStringLiteral("a"), &shownA);
    // The list's part ends here; the references read more than the list.
    const long peakKiB = peakRssKiB();
    const Figures refAll = reference(statements(PatientFilter()), &readAll);
    const Figures refLetter = reference(statements(nameA), &readA);
    QList<QVariant> valuesAll;
    const QString sqlAll = PatientStore::searchStatement(PatientFilter(), &valuesAll);
    const Figures everyColumn = reference({{sqlAll, valuesAll}}, &everyAll);
    const Figures start = summarize(startMs);
    const Figures mechAll = mechanism(sqlAll, valuesAll);

    std::printf("search, empty filter:      median %8.1f ms  min %8.1f ms  (%d patients, %d "
                "rows)\n",
                all.median, all.min, readAll, shownAll);
    std::printf("  reference raw queries:   median %8.1f ms  min %8.1f ms  ratio %.2f\n",
                refAll.median, refAll.min, all.median / refAll.median);
    std::printf("  every column, raw:       median %8.1f ms  min %8.1f ms  (%d rows)\n",
                everyColumn.median, everyColumn.min, everyAll);
    std::printf("  every column, request:   median %8.1f ms  min %8.1f ms\n", mechAll.median,
                mechAll.min);
    std::printf("search, name filter \"a\":  median %8.1f ms  min %8.1f ms  (%d patients, %d "
                "rows)\n",
                letter.median, letter.min, readA, shownA);
    std::printf("  reference raw queries:   median %8.1f ms  min %8.1f ms  ratio %.2f\n",
                refLetter.median, refLetter.min, letter.median / refLetter.median);
    std::printf("list page start:           median %8.1f ms  min %8.1f ms\n", start.median,
                start.min);
    std::printf("peak resident memory:      %ld MiB filling; %ld MiB after, over %ld MiB with a "
                "window shown: %ld MiB for the list\n",
                fillPeakKiB / 1024, peakKiB / 1024, idleKiB / 1024, (peakKiB - idleKiB) / 1024);
    std::printf(
        "compare: patient list peak memory, %s | ours %ld MiB | target 100 MiB | ratio %.2f\n",
        database, (peakKiB - idleKiB) / 1024, (peakKiB - idleKiB) / 1024 / 100.0);
    *result = Result{all, letter, start, refAll, refLetter};
    return true;
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    if (qgetenv("DISPLAY").isEmpty() && qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int patients = argc > 1 ? atoi(argv[1]) : 10000;
    const int perPatient = argc > 2 ? atoi(argv[2]) : 20;
    const int repeats = std::max(1, argc > 3 ? atoi(argv[3]) : 5);

    Result sqlite;
    if (!runOn("SQLite", patients, perPatient, repeats, &sqlite))
        return 1;
    auto compare = [](const char *what, const Figures &ours, const Figures &reference) {
        std::printf("compare: %s | ours %.1f ms | reference %.1f ms | ratio %.2f\n", what,
                    ours.median, reference.median, ours.median / reference.median);
    };
    compare("patient search, empty filter, SQLite (request vs raw query)", sqlite.all,
            sqlite.refAll);
    compare("patient search, name filter, SQLite (request vs raw query)", sqlite.letter,
            sqlite.refLetter);
    // Against the targets, where there is no reference.
    auto target = [](const char *what, const Figures &ours, double limit) {
        std::printf("compare: %s | ours %.1f ms | target %.0f ms | ratio %.2f\n", what, ours.median,
                    limit, ours.median / limit);
    };
    target("patient search, empty filter, SQLite", sqlite.all, 50);
    target("patient search, name filter, SQLite", sqlite.letter, 50);
    target("patient list page start, SQLite", sqlite.start, 200);

    // The same on a PostgreSQL server of the bench's own, on this machine
    // (loopback): what a room pays for the shared register.
    QString why;
    if (PgServer::binDir(&why).isEmpty()) {
        std::printf("PostgreSQL: skipped, %s\n", qPrintable(why));
        return 0;
    }
    PgServer server;
    QTemporaryDir serverHome;
    if (!serverHome.isValid() || !server.start(&why) || !server.configureHome(serverHome.path())) {
        std::fprintf(stderr, "patients: no PostgreSQL server: %s\n", qPrintable(why));
        return 1;
    }
    delete Database::instance();
    qputenv("HOME", QFile::encodeName(serverHome.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    Result postgres;
    if (!runOn("PostgreSQL", patients, perPatient, repeats, &postgres))
        return 1;
    compare("patient search, empty filter, PostgreSQL (request vs raw query)", postgres.all,
            postgres.refAll);
    compare("patient search, name filter, PostgreSQL (request vs raw query)", postgres.letter,
            postgres.refLetter);
    compare("patient search, empty filter (PostgreSQL vs SQLite)", postgres.all, sqlite.all);
    compare("patient search, name filter (PostgreSQL vs SQLite)", postgres.letter, sqlite.letter);
    compare("list page start (PostgreSQL vs SQLite)", postgres.start, sqlite.start);
    return 0;
}
