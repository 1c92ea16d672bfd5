#include "patients/patientstore.h"

#include "patients/database.h"
#include "patients/dbwait.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

namespace {

// Runs a statement that returns no rows and waits for it; on failure reason
// gets the driver's text (empty when the receiver went away meanwhile).
bool run(const QString &sql, const QList<QVariant> &values, QObject *receiver, QString *reason)
{
    return DbWait::exec(sql, values, receiver, [reason](bool ok, DbResponser *resp) {
               if (!ok)
                   *reason = resp->error;
               return ok ? 1 : 0;
           }) == 1;
}

bool onServer()
{
    return Database::dialect() == Database::Dialect::PostgreSQL;
}

// A text for a column that may not be NULL: a null QString is bound as NULL,
// so an unknown value (an empty given name) is written as the empty text.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Makes a table of the worklist when it is missing (the tables come with
// their first row) and then inserts into it; done gets the outcome and the
// driver's text. what names the row in the log.
void createThenInsert(const QString &create, const QString &insert,
                      const QList<QVariant> &values, QObject *receiver, const char *what,
                      std::function<void(bool ok, const QString &error)> done)
{
    const QPointer<QObject> guard(receiver);
    Database::exec(
        create, {}, receiver,
        [guard, insert, values, what, done](bool ok, DbResponser *resp) {
            if (!ok) {
                qDebug() << "creating the table of" << what << "failed" << resp->error;
                if (done)
                    done(false, resp->error);
                return;
            }
            if (!guard)
                return;
            Database::exec(
                insert, values, guard,
                [done, values, what](bool ok, DbResponser *resp) {
                    if (!ok)
                        qDebug() << "saving" << what << "failed" << resp->error << values;
                    if (done)
                        done(ok, ok ? QString() : resp->error);
                },
                false);
        },
        false);
}

// The statement that finds the table name (bound) among the database's
// tables: the tables of the worklist come with their first row.
QString tableStatement()
{
    return onServer() ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                       "WHERE table_schema=current_schema() AND table_name=?")
                      : QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                       "name=?");
}

// A date or time for a DATE or TIME column: its text, or NULL when it is
// not known.
QVariant dateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                          : QVariant(QVariant::String);
}

QVariant timeValue(const QTime &time)
{
    return time.isValid() ? QVariant(time.toString(QStringLiteral("hh:mm:ss")))
                          : QVariant(QVariant::String);
}

// A DATE or TIME column as read: the server's driver gives a date or time,
// SQLite the stored text.
QDate dateOfColumn(const QVariant &value)
{
    return value.type() == QVariant::Date
               ? value.toDate()
               : QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime timeOfColumn(const QVariant &value)
{
    return value.type() == QVariant::Time
               ? value.toTime()
               : QTime::fromString(value.toString().left(8), QStringLiteral("hh:mm:ss"));
}

// Keeps what the worklist item of order says beyond its identifiers in table
// "exam_order_detail" (made with its first row), replacing the row of the
// same examination.
void saveOrderDetail(const ExamOrder &order, QObject *receiver,
                     std::function<void(bool ok, const QString &error)> done)
{
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS exam_order_detail ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    day     DATE            NOT NULL,"
                                          "    pname   TEXT,"
                                          "    issuer  VARCHAR(64),"
                                          "    refphys TEXT,"
                                          "    spds    TEXT,"
                                          "    spdate  DATE,"
                                          "    sptime  TIME,"
                                          "    rpcodes TEXT,"
                                          "    spcodes TEXT,"
                                          "    PRIMARY KEY (uuid, day)"
                                          ")");
    const QString insert =
        onServer()
            ? QStringLiteral("INSERT INTO exam_order_detail "
                             "(uuid,day,pname,issuer,refphys,spds,spdate,sptime,rpcodes,spcodes) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?) ON CONFLICT (uuid,day) DO UPDATE SET "
                             "pname=EXCLUDED.pname,issuer=EXCLUDED.issuer,"
                             "refphys=EXCLUDED.refphys,spds=EXCLUDED.spds,"
                             "spdate=EXCLUDED.spdate,sptime=EXCLUDED.sptime,"
                             "rpcodes=EXCLUDED.rpcodes,spcodes=EXCLUDED.spcodes")
            : QStringLiteral("INSERT OR REPLACE INTO exam_order_detail "
                             "(uuid,day,pname,issuer,refphys,spds,spdate,sptime,rpcodes,spcodes) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?)");
    const QList<QVariant> values{order.uuid,
                                 order.day,
                                 order.patientName,
                                 order.issuerOfPatientId,
                                 order.referringPhysicianName,
                                 order.scheduledProcedureStepDescription,
                                 dateValue(order.scheduledDate),
                                 timeValue(order.scheduledTime),
                                 order.requestedProcedureCodes,
                                 order.scheduledProtocolCodes};
    createThenInsert(create, insert, values, receiver, "the examination order's detail",
                     std::move(done));
}

// Reads the detail row of order (uuid and day set) into it; an examination
// without one (the table is missing, or the order was kept before it was
// made) keeps the detail empty. done gets false when a query failed.
void readOrderDetail(const ExamOrder &order, QObject *receiver,
                     std::function<void(bool ok, const ExamOrder &order)> done)
{
    const QPointer<QObject> guard(receiver);
    Database::exec(
        tableStatement(), {QStringLiteral("exam_order_detail")}, receiver,
        [order, guard, done](bool ok, DbResponser *resp) {
            if (!ok || !resp->next() || !guard) {
                if (!ok)
                    qDebug() << "query failed: the order detail table" << resp->error;
                if (done)
                    done(ok, order);
                return;
            }
            const QString sql =
                QStringLiteral("SELECT pname,issuer,refphys,spds,spdate,sptime,rpcodes,spcodes "
                               "FROM exam_order_detail WHERE uuid=? AND day=?");
            Database::exec(
                sql, {order.uuid, order.day}, guard,
                [order, sql, done](bool ok, DbResponser *resp) {
                    ExamOrder read = order;
                    if (!ok)
                        qDebug() << "query failed:" << sql << resp->error;
                    if (ok && resp->next()) {
                        read.patientName = resp->value(0).toString();
                        read.issuerOfPatientId = resp->value(1).toString();
                        read.referringPhysicianName = resp->value(2).toString();
                        read.scheduledProcedureStepDescription = resp->value(3).toString();
                        read.scheduledDate = dateOfColumn(resp->value(4));
                        read.scheduledTime = timeOfColumn(resp->value(5));
                        read.requestedProcedureCodes = resp->value(6).toString();
                        read.scheduledProtocolCodes = resp->value(7).toString();
                    }
                    if (done)
                        done(ok, read);
                },
                false);
        },
        false);
}

// The pattern match of a search on the server: SQLite's LIKE ignores the
// case of ASCII letters and knows no escape character, PostgreSQL's LIKE
// does neither; ILIKE without an escape character matches as SQLite does.
void likeOnServer(QString *clause)
{
    if (onServer())
        clause->replace(QLatin1String(" LIKE ?"), QLatin1String(" ILIKE ? ESCAPE ''"));
}

// The condition "r.dttm lies on day" (day as the list's date text) with its
// values. SQLite keeps the time as text and matches its start; PostgreSQL
// keeps a time and takes the day's range, which its record index serves.
QString dayCondition(const QString &day, QList<QVariant> *values)
{
    if (!onServer()) {
        *values << QString(day + QLatin1Char('%'));
        return QStringLiteral("r.dttm LIKE ?");
    }
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        const QString start = QStringLiteral("yyyy-MM-dd 00:00:00.000");
        *values << date.toString(start) << date.addDays(1).toString(start);
        return QStringLiteral("r.dttm >= ? AND r.dttm < ?");
    }
    // Not a whole day: the start of the stored text form, as on SQLite.
    *values << QString(day + QLatin1Char('%'));
    return QStringLiteral("to_char(r.dttm, 'YYYY-MM-DD HH24:MI:SS.MS') LIKE ?");
}

} // namespace

QString PatientStore::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

const char *const loadSql = "SELECT uuid,idno,fnam,lnam,gend,bday,ctry,area,strt,rmrk "
                            "FROM user where uuid=?";

// The patient of the response's current row, read with the columns of loadSql.
Patient patientOfRow(DbResponser *resp)
{
    Patient patient;
    patient.uuid = resp->value(0).toString();
    patient.idNumber = resp->value(1).toString();
    patient.firstName = resp->value(2).toString();
    patient.lastName = resp->value(3).toString();
    patient.gender = Patient::genderFromColumn(resp->value(4));
    patient.birthday = Patient::birthdayFromColumn(resp->value(5));
    patient.country = resp->value(6).toString();
    patient.area = resp->value(7).toString();
    patient.street = resp->value(8).toString();
    patient.remark = resp->value(9).toString();
    return patient;
}

// Reads the one patient row of a load; false (and the log line) when the
// query failed or did not find exactly one row.
bool readPatient(bool ok, DbResponser *resp, Patient *patient)
{
    const QString sql = QLatin1String(loadSql);
    if (!ok) {
        qDebug() << "query failed:" << sql;
        return false;
    }
    if (resp->rows.size() != 1) {
        qDebug() << "query failed, count:" << resp->rows.size() << sql;
        return false;
    }
    if (!resp->next()) {
        qDebug() << "query failed: resp->next() == false";
        return false;
    }
    *patient = patientOfRow(resp);
    return true;
}

} // namespace

bool PatientStore::load(const QString &uuid, QObject *receiver, Patient *patient)
{
    Patient read;
    const int state =
        DbWait::exec(QLatin1String(loadSql), {uuid}, receiver, [&read](bool ok, DbResponser *resp) {
            return readPatient(ok, resp, &read) ? 1 : 0;
        });
    if (state != 1)
        return false;
    *patient = read;
    return true;
}

void PatientStore::load(const QString &uuid, QObject *receiver,
                        std::function<void(bool ok, const Patient &patient)> done)
{
    Database::exec(
        QLatin1String(loadSql), {uuid}, receiver,
        [done](bool ok, DbResponser *resp) {
            Patient read;
            const bool found = readPatient(ok, resp, &read);
            if (done)
                done(found, found ? read : Patient());
        },
        false);
}

namespace {

// The statement of a patient search. With allColumns it gives what the list
// shows of each patient, else only his uuid; only (when not null) restricts it
// to those uuids, limit (when positive) to the first patients.
QString searchSql(const PatientFilter &filter, bool allColumns, const QStringList *only, int limit,
                  QList<QVariant> *boundValues)
{
    // One row per patient. His newest record time is the first of his
    // records ordered newest first, looked up in the record index, instead of
    // joining every record of every patient and sorting them all; with the
    // examination-day filter it is the newest record of that day, and only
    // patients with one are listed. So the rows and times are those of the
    // join ordered by uuid and then newest record first, when only the first
    // row of each patient is kept.
    const bool byDay = !filter.recordDay.isEmpty();
    QList<QVariant> values;
    QString sql = QStringLiteral("SELECT u.uuid");
    if (allColumns) {
        sql += QLatin1String(",u.idno,u.fnam,u.lnam,u.gend,u.bday,"
                             "(SELECT r.dttm FROM recd r WHERE r.uuid=u.uuid");
        if (byDay)
            sql += QLatin1String(" AND ") + dayCondition(filter.recordDay, &values);
        sql += QLatin1String(" ORDER BY r.dttm DESC LIMIT 1) AS dttm,u.rmrk,"
                             "(SELECT COUNT(*) FROM user d WHERE d.idno=u.idno AND "
                             "d.uuid<>u.uuid) AS same_id");
    }
    sql += QLatin1String(" FROM user u");
    bool first = true;
    auto add = [&sql, &first](const char *where, const char *andForm) {
        QString clause = QLatin1String(first ? where : andForm);
        likeOnServer(&clause);
        sql += clause;
        first = false;
    };
    if (!filter.name.isEmpty()) {
        add(" WHERE (u.fnam LIKE ? or u.lnam LIKE ?)", " AND (u.fnam LIKE ? or u.lnam LIKE ?)");
        const QString pattern = QLatin1Char('%') + filter.name + QLatin1Char('%');
        values << pattern << pattern;
    }
    if (!filter.idNumber.isEmpty()) {
        add(" WHERE u.idno LIKE ?", " AND u.idno LIKE ?");
        values << QString(QLatin1Char('%') + filter.idNumber + QLatin1Char('%'));
    }
    const bool byGender = filter.gender >= Patient::Male && filter.gender <= Patient::UnknownGender;
    if (byGender && filter.gender != Patient::UnknownGender) {
        add(" WHERE u.gend = ?", " AND u.gend = ?");
        values << filter.gender;
    } else if (byGender) {
        add(" WHERE u.gend NOT IN (0,1,2)", " AND u.gend NOT IN (0,1,2)");
    }
    if (!filter.birthday.isEmpty()) {
        add(" WHERE u.bday = ?", " AND u.bday = ?");
        values << filter.birthday;
    }
    if (byDay) {
        add(" WHERE EXISTS (SELECT 1 FROM recd r WHERE r.uuid=u.uuid AND ",
            " AND EXISTS (SELECT 1 FROM recd r WHERE r.uuid=u.uuid AND ");
        sql += dayCondition(filter.recordDay, &values) + QLatin1Char(')');
    }
    if (only) {
        QString marks;
        for (const QString &uuid : *only) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            values << uuid;
        }
        add(" WHERE u.uuid IN (", " AND u.uuid IN (");
        sql += marks + QLatin1Char(')');
    }
    // The uuids of patients filtered by their own columns: reading the table
    // in its stored order and sorting the matches is much quicker than
    // reading it row by row in the order of the uuid index ("+" keeps the
    // planner from that index; the order is the same).
    const bool byPatient = !filter.name.isEmpty() || !filter.idNumber.isEmpty() || byGender ||
                           !filter.birthday.isEmpty();
    // PostgreSQL has no "+" for text and chooses its plan by itself.
    sql += QLatin1String(!allColumns && byPatient && !onServer() ? " ORDER BY +u.uuid ASC"
                                                                 : " ORDER BY u.uuid ASC");
    if (limit > 0) {
        sql += QLatin1String(" LIMIT ?");
        values << limit;
    }
    *boundValues = values;
    return sql;
}

// Posts a search statement with every column and hands the patients, each
// once, in the statement's order to done.
void runSearch(const QString &sql, const QList<QVariant> &values, QObject *receiver,
               std::function<void(bool ok, const QList<PatientSummary> &patients)> done)
{
    Database::exec(
        sql, values, receiver,
        [done, sql](bool ok, DbResponser *resp) {
            QList<PatientSummary> patients;
            if (!ok) {
                qDebug() << "query failed:" << sql;
                if (done)
                    done(false, patients);
                return;
            }
            // Rows come ordered by uuid; a uuid stored twice in the patient
            // table is listed once.
            patients.reserve(resp->rows.size());
            for (int i = 0; i < resp->rows.size(); ++i) {
                const QList<QVariant> &row = resp->rows.at(i);
                const QString uuid = row.value(0).toString();
                if (!patients.isEmpty() && patients.constLast().patient.uuid == uuid)
                    continue;
                PatientSummary summary;
                summary.patient.uuid = uuid;
                summary.patient.idNumber = row.value(1).toString();
                summary.patient.firstName = row.value(2).toString();
                summary.patient.lastName = row.value(3).toString();
                summary.patient.gender = Patient::genderFromColumn(row.value(4));
                summary.patient.birthday = Patient::birthdayFromColumn(row.value(5));
                summary.lastRecordTime = row.value(6).toString();
                summary.patient.remark = row.value(7).toString();
                summary.sameIdCount = row.value(8).toInt();
                patients.append(summary);
            }
            if (done)
                done(true, patients);
        },
        false);
}

} // namespace

QString PatientStore::searchStatement(const PatientFilter &filter, QList<QVariant> *values,
                                      bool uuidsOnly, int limit)
{
    return searchSql(filter, !uuidsOnly, nullptr, limit, values);
}

void PatientStore::search(const PatientFilter &filter, QObject *receiver,
                          std::function<void(bool ok, const QList<PatientSummary> &patients)> done)
{
    QList<QVariant> values;
    const QString sql = searchSql(filter, true, nullptr, 0, &values);
    runSearch(sql, values, receiver, std::move(done));
}

void PatientStore::searchFirst(
    const PatientFilter &filter, int count, QObject *receiver,
    std::function<void(bool ok, const QList<PatientSummary> &patients)> done)
{
    QList<QVariant> values;
    const QString sql = searchSql(filter, true, nullptr, qMax(1, count), &values);
    runSearch(sql, values, receiver, std::move(done));
}

void PatientStore::searchAmong(
    const PatientFilter &filter, const QStringList &uuids, QObject *receiver,
    std::function<void(bool ok, const QList<PatientSummary> &patients)> done)
{
    QList<QVariant> values;
    const QString sql = searchSql(filter, true, &uuids, 0, &values);
    runSearch(sql, values, receiver, std::move(done));
}

void PatientStore::searchUuids(const PatientFilter &filter, QObject *receiver,
                               std::function<void(bool ok, const QStringList &uuids)> done)
{
    QList<QVariant> values;
    const QString sql = searchSql(filter, false, nullptr, 0, &values);
    Database::exec(
        sql, values, receiver,
        [done, sql](bool ok, DbResponser *resp) {
            QStringList uuids;
            if (!ok) {
                qDebug() << "query failed:" << sql;
                if (done)
                    done(false, uuids);
                return;
            }
            uuids.reserve(resp->rows.size());
            for (const QList<QVariant> &row : qAsConst(resp->rows)) {
                const QString uuid = row.value(0).toString();
                if (uuids.isEmpty() || uuids.constLast() != uuid)
                    uuids.append(uuid);
            }
            if (done)
                done(true, uuids);
        },
        false);
}

void PatientStore::add(const Patient &patient, QObject *receiver,
                       std::function<void(bool ok, const QString &error)> done)
{
    QStringList names{QStringLiteral("uuid"), QStringLiteral("idno"), QStringLiteral("fnam"),
                      QStringLiteral("lnam"), QStringLiteral("gend"), QStringLiteral("bday")};
    QList<QVariant> values{patient.uuid,
                           notNull(patient.idNumber),
                           notNull(patient.firstName),
                           notNull(patient.lastName),
                           patient.gender,
                           Patient::birthdayToColumn(patient.birthday)};
    const std::pair<const char *, const QString *> optional[] = {{"ctry", &patient.country},
                                                                 {"area", &patient.area},
                                                                 {"strt", &patient.street},
                                                                 {"rmrk", &patient.remark}};
    for (const auto &field : optional) {
        if (!field.second->isEmpty()) {
            names << QLatin1String(field.first);
            values << *field.second;
        }
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO user (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                        QStringLiteral(")");
    Database::exec(
        sql, values, receiver,
        [done, sql](bool ok, DbResponser *resp) {
            if (!ok)
                qDebug() << "insert failed" << resp->error << sql;
            if (done)
                done(ok, ok ? QString() : resp->error);
        },
        false);
}

bool PatientStore::save(const Patient &patient, QObject *receiver, QString *error)
{
    const QString sql =
        QStringLiteral("UPDATE user SET idno=?,fnam=?,lnam=?,gend=?,bday=?,ctry=?,area=?,strt=?,"
                       "rmrk=? WHERE uuid=?");
    const QList<QVariant> values{notNull(patient.idNumber),
                                 notNull(patient.firstName),
                                 notNull(patient.lastName),
                                 patient.gender,
                                 Patient::birthdayToColumn(patient.birthday),
                                 patient.country,
                                 patient.area,
                                 patient.street,
                                 patient.remark,
                                 patient.uuid};
    QString reason;
    if (run(sql, values, receiver, &reason))
        return true;
    qDebug() << "update failed" << sql << reason;
    if (error)
        *error = reason;
    return false;
}

bool PatientStore::remove(const QString &uuid, QObject *receiver)
{
    QString reason;
    if (!run(QStringLiteral("DELETE FROM recd WHERE uuid=?"), {uuid}, receiver, &reason)) {
        qDebug() << "delete form recd failed" << reason;
        return false;
    }
    if (!run(QStringLiteral("DELETE FROM user WHERE uuid=?"), {uuid}, receiver, &reason)) {
        qDebug() << "delete form user failed" << reason;
        return false;
    }
    return true;
}

bool PatientStore::recordFiles(const QString &uuid, QObject *receiver, QStringList *files)
{
    QStringList read;
    const int state =
        DbWait::exec(QStringLiteral("SELECT file FROM recd WHERE uuid=?"), {uuid}, receiver,
                     [&read](bool ok, DbResponser *resp) {
                         if (!ok)
                             return 0;
                         while (resp->next())
                             read.append(resp->value(QStringLiteral("file")).toString());
                         return 1;
                     });
    *files = read;
    return state == 1;
}

namespace {

// The statement of a record query with its values: every photo and video of
// the patient in time order, with a valid after date only those of later
// days.
QString recordsSql(const QString &uuid, const QDate &after, QList<QVariant> *values)
{
    *values = {uuid};
    if (after.isValid() && onServer()) {
        // The server keeps times: later days start at midnight after it.
        *values << after.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00.000"));
        return QStringLiteral("SELECT dttm,file FROM recd WHERE uuid=? and dttm>=? order by dttm");
    }
    if (after.isValid()) {
        // The bound is the day followed by the time pattern's letters: every
        // stored time of that day has digits where it has letters and sorts
        // below it, so only later days are listed.
        *values << QString(after.toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(" hh:mm:ss.zzz"));
        return QStringLiteral("SELECT dttm,file FROM recd WHERE uuid=? and dttm>? order by dttm");
    }
    return QStringLiteral("SELECT dttm,file FROM recd WHERE uuid=? order by dttm");
}

// The photos and videos of a record query's answer; false when it failed.
bool readRecords(bool ok, DbResponser *resp, const QString &uuid, const QString &sql,
                 QList<Record> *records)
{
    if (!ok) {
        qDebug() << "query failed:" << sql << resp->error;
        return false;
    }
    while (resp->next()) {
        Record record{uuid, resp->value(0).toString(), resp->value(1).toString()};
        if (record.isPhoto() || record.isVideo())
            records->append(record);
    }
    return true;
}

} // namespace

bool PatientStore::records(const QString &uuid, const QDate &after, QObject *receiver,
                           QList<Record> *records)
{
    QList<QVariant> values;
    const QString sql = recordsSql(uuid, after, &values);
    QList<Record> read;
    const int state =
        DbWait::exec(sql, values, receiver, [&read, &uuid, &sql](bool ok, DbResponser *resp) {
            return readRecords(ok, resp, uuid, sql, &read) ? 1 : 0;
        });
    *records = state == 1 ? read : QList<Record>();
    return state == 1;
}

void PatientStore::records(const QString &uuid, const QDate &after, QObject *receiver,
                           std::function<void(bool ok, const QList<Record> &records)> done)
{
    QList<QVariant> values;
    const QString sql = recordsSql(uuid, after, &values);
    Database::exec(
        sql, values, receiver,
        [done, uuid, sql](bool ok, DbResponser *resp) {
            QList<Record> read;
            const bool good = readRecords(ok, resp, uuid, sql, &read);
            if (done)
                done(good, good ? read : QList<Record>());
        },
        false);
}

bool PatientStore::addRecord(const Record &record, QObject *receiver, QString *error)
{
    QString reason;
    if (run(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
            {record.uuid, record.time, record.file}, receiver, &reason)) {
        // Rows of an earlier loss (or of a run that ended meanwhile) follow.
        if (QFile::exists(pendingFilePath()))
            writePendingRecords();
        return true;
    }
    if (keepPending(record)) {
        qDebug() << "database server away, record kept on this computer:" << record.file;
        return true;
    }
    qDebug() << "insert record failed" << reason << record.file;
    if (error)
        *error = reason;
    return false;
}

int PatientStore::hasRecord(const QString &uuid, const QString &file, QObject *receiver)
{
    int found = 0;
    const int state =
        DbWait::exec(QStringLiteral("SELECT count(*) FROM recd WHERE uuid=? and file=?"),
                     {uuid, file}, receiver, [&found](bool ok, DbResponser *resp) {
                         if (!ok || !resp->next())
                             return 0;
                         found = resp->value(0).toInt() > 0 ? 1 : 0;
                         return 1;
                     });
    return state == 1 ? found : -1;
}

namespace {

QJsonObject toJson(const Record &record)
{
    return QJsonObject{{QStringLiteral("uuid"), record.uuid},
                       {QStringLiteral("dttm"), record.time},
                       {QStringLiteral("file"), record.file}};
}

bool sameRecord(const QJsonObject &entry, const Record &record)
{
    return entry.value(QStringLiteral("uuid")).toString() == record.uuid &&
           entry.value(QStringLiteral("dttm")).toString() == record.time &&
           entry.value(QStringLiteral("file")).toString() == record.file;
}

QJsonArray readPending()
{
    QFile file(PatientStore::pendingFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Replaces the pending file as a whole (never half written); an empty list
// removes it.
bool writePending(const QJsonArray &entries)
{
    const QString path = PatientStore::pendingFilePath();
    if (entries.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        qDebug() << "pending records cannot be written:" << path << file.errorString();
        return false;
    }
    return true;
}

// The pending records are being posted; their callbacks have not all come.
bool writingPending = false;

// The pending records are written once the server is back.
void watchServer(Database *database)
{
    static QPointer<Database> watched;
    if (watched == database)
        return;
    watched = database;
    QObject::connect(database, &Database::serverBack, database, &PatientStore::writePendingRecords);
}

} // namespace

bool PatientStore::keepPending(const Record &record)
{
    Database *database = Database::instance();
    if (!database || !database->isLost())
        return false;
    QJsonArray entries = readPending();
    entries.append(toJson(record));
    if (!writePending(entries))
        return false;
    watchServer(database);
    return true;
}

QString PatientStore::pendingFilePath()
{
    return QDir::toNativeSeparators(QDir::homePath() +
                                    QStringLiteral("/Orvex-pending-records.json"));
}

QList<Record> PatientStore::pendingRecords()
{
    QList<Record> records;
    const QJsonArray entries = readPending();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        records << Record{entry.value(QStringLiteral("uuid")).toString(),
                          entry.value(QStringLiteral("dttm")).toString(),
                          entry.value(QStringLiteral("file")).toString()};
    }
    return records;
}

void PatientStore::writePendingRecords()
{
    Database *database = Database::instance();
    if (writingPending || !database)
        return;
    // Records that do not get through now (the server is away, or turns
    // out to be while they are posted) are written when it is back.
    if (QFile::exists(pendingFilePath()))
        watchServer(database);
    if (database->isLost())
        return;
    const QList<Record> records = pendingRecords();
    if (records.isEmpty()) {
        writePending(QJsonArray());
        return;
    }
    writingPending = true;
    qDebug() << "writing" << records.size() << "records kept while the database server was away";
    // Only the server loses its connection, so only its statement is needed:
    // the time is cast from its text as a bound value of INSERT would be.
    const QString sql = onServer()
                            ? QStringLiteral("INSERT INTO recd (uuid,dttm,file) "
                                             "SELECT ?,CAST(? AS TIMESTAMP),? WHERE NOT EXISTS "
                                             "(SELECT 1 FROM recd WHERE uuid=? AND file=?)")
                            : QStringLiteral("INSERT INTO recd (uuid,dttm,file) "
                                             "SELECT ?,?,? WHERE NOT EXISTS "
                                             "(SELECT 1 FROM recd WHERE uuid=? AND file=?)");
    for (int i = 0; i < records.size(); ++i) {
        const Record record = records.at(i);
        const bool last = i == records.size() - 1;
        Database::exec(
            sql, {record.uuid, record.time, record.file, record.uuid, record.file}, database,
            [record, last](bool ok, DbResponser *resp) {
                if (ok) {
                    QJsonArray entries = readPending();
                    for (int k = 0; k < entries.size(); ++k) {
                        if (sameRecord(entries.at(k).toObject(), record)) {
                            entries.removeAt(k);
                            break;
                        }
                    }
                    writePending(entries);
                } else {
                    qDebug() << "pending record not written yet:" << record.file << resp->error;
                }
                if (last)
                    writingPending = false;
            },
            false);
    }
}

int PatientStore::deleteRecord(const QString &uuid, const QString &file, QObject *receiver)
{
    int deleted = 0;
    QString reason;
    const int state =
        DbWait::exec(QStringLiteral("DELETE FROM recd WHERE uuid=? AND file=?"), {uuid, file},
                     receiver, [&deleted, &reason](bool ok, DbResponser *resp) {
                         if (!ok) {
                             reason = resp->error;
                             return 0;
                         }
                         deleted = resp->rowsAffected;
                         return 1;
                     });
    if (state != 1) {
        qDebug() << "delete form recd failed" << reason;
        return -1;
    }
    // A driver that cannot count the rows is asked whether the row is gone.
    if (deleted < 0)
        return hasRecord(uuid, file, receiver) == 0 ? 1 : -1;
    return deleted > 0 ? 1 : 0;
}

bool PatientStore::addAndWait(const Patient &patient, QObject *receiver, QString *error)
{
    int state = -1;
    QString reason;
    add(patient, receiver, [&state, &reason](bool ok, const QString &why) {
        reason = why;
        state = ok ? 1 : 0;
    });
    const bool ok = DbWait::until(state, receiver) == 1;
    if (!ok && error)
        *error = reason;
    return ok;
}

void PatientStore::withIdNumber(
    const QString &idNumber, QObject *receiver,
    std::function<void(bool ok, const QList<Patient> &patients, const QString &error)> done)
{
    const QString sql = QString::fromLatin1(loadSql).replace(
        QLatin1String("where uuid=?"), QLatin1String("WHERE idno=? ORDER BY uuid"));
    Database::exec(
        sql, {idNumber}, receiver,
        [done, sql](bool ok, DbResponser *resp) {
            QList<Patient> patients;
            if (!ok)
                qDebug() << "query failed:" << sql << resp->error;
            while (ok && resp->next())
                patients << patientOfRow(resp);
            if (done)
                done(ok, patients, ok ? QString() : resp->error);
        },
        false);
}

bool PatientStore::saveOrder(const ExamOrder &order, QObject *receiver)
{
    int state = -1;
    saveOrder(order, receiver, [&state](bool ok, const QString &) { state = ok ? 1 : 0; });
    return DbWait::until(state, receiver) == 1;
}

void PatientStore::saveOrder(const ExamOrder &order, QObject *receiver,
                             std::function<void(bool ok, const QString &error)> done)
{
    // The table comes with the first order: a database of a station without
    // a worklist keeps its two tables.
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS exam_order ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    day     DATE            NOT NULL,"
                                          "    stuid   VARCHAR(64)     NOT NULL,"
                                          "    accn    VARCHAR(16),"
                                          "    rqid    VARCHAR(16),"
                                          "    rqds    TEXT,"
                                          "    spid    VARCHAR(16),"
                                          "    PRIMARY KEY (uuid, day)"
                                          ")");
    // PostgreSQL replaces a row of the same key through ON CONFLICT.
    const QString insert =
        onServer() ? QStringLiteral("INSERT INTO exam_order (uuid,day,stuid,accn,rqid,rqds,spid) "
                                    "VALUES (?,?,?,?,?,?,?) ON CONFLICT (uuid,day) DO UPDATE SET "
                                    "stuid=EXCLUDED.stuid,accn=EXCLUDED.accn,rqid=EXCLUDED.rqid,"
                                    "rqds=EXCLUDED.rqds,spid=EXCLUDED.spid")
                   : QStringLiteral("INSERT OR REPLACE INTO exam_order "
                                    "(uuid,day,stuid,accn,rqid,rqds,spid) VALUES (?,?,?,?,?,?,?)");
    const QList<QVariant> values{order.uuid,
                                 order.day,
                                 notNull(order.studyInstanceUid),
                                 order.accessionNumber,
                                 order.requestedProcedureId,
                                 order.requestedProcedureDescription,
                                 order.scheduledProcedureStepId};
    // The item's other values have a table of their own, so that a database
    // whose order table was made before keeps it as it is.
    const QPointer<QObject> guard(receiver);
    createThenInsert(create, insert, values, receiver, "the examination order",
                     [order, guard, done](bool ok, const QString &error) {
                         if (!ok || !guard) {
                             if (done)
                                 done(ok, error);
                             return;
                         }
                         saveOrderDetail(order, guard, done);
                     });
}

void PatientStore::issuers(
    const QStringList &uuids, QObject *receiver,
    std::function<void(bool ok, const QHash<QString, QStringList> &issuers)> done)
{
    if (uuids.isEmpty()) {
        // Nothing to read; the answer still comes later, as every answer.
        QMetaObject::invokeMethod(
            receiver,
            [done] {
                if (done)
                    done(true, {});
            },
            Qt::QueuedConnection);
        return;
    }
    // Where the table is missing no patient has an issuer yet.
    const QPointer<QObject> guard(receiver);
    Database::exec(
        tableStatement(), {QStringLiteral("patient_issuer")}, receiver,
        [uuids, guard, done](bool ok, DbResponser *resp) {
            if (!ok) {
                qDebug() << "query failed: the issuer table" << resp->error;
                if (done)
                    done(false, {});
                return;
            }
            if (!resp->next()) {
                if (done)
                    done(true, {});
                return;
            }
            if (!guard)
                return;
            QString marks;
            QList<QVariant> values;
            for (const QString &uuid : uuids) {
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
                values << uuid;
            }
            const QString sql =
                QStringLiteral("SELECT uuid,issuer FROM patient_issuer WHERE uuid IN (") + marks +
                QStringLiteral(") ORDER BY uuid,issuer");
            Database::exec(
                sql, values, guard,
                [sql, done](bool ok, DbResponser *resp) {
                    QHash<QString, QStringList> read;
                    if (!ok)
                        qDebug() << "query failed:" << sql << resp->error;
                    while (ok && resp->next())
                        read[resp->value(0).toString()] << resp->value(1).toString();
                    if (done)
                        done(ok, ok ? read : QHash<QString, QStringList>());
                },
                false);
        },
        false);
}

void PatientStore::saveIssuer(const QString &uuid, const QString &issuer, QObject *receiver,
                              std::function<void(bool ok, const QString &error)> done)
{
    // Like the order table, this one comes with its first row.
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS patient_issuer ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    issuer  VARCHAR(64)     NOT NULL,"
                                          "    PRIMARY KEY (uuid, issuer)"
                                          ")");
    const QString insert =
        onServer() ? QStringLiteral("INSERT INTO patient_issuer (uuid,issuer) VALUES (?,?) "
                                    "ON CONFLICT (uuid,issuer) DO NOTHING")
                   : QStringLiteral("INSERT OR IGNORE INTO patient_issuer (uuid,issuer) "
                                    "VALUES (?,?)");
    const QList<QVariant> values{uuid, notNull(issuer)};
    createThenInsert(create, insert, values, receiver, "the issuer", std::move(done));
}

int PatientStore::order(const QString &uuid, const QString &day, QObject *receiver,
                        ExamOrder *order)
{
    int state = -1;
    int found = -1;
    ExamOrder read;
    PatientStore::order(uuid, day, receiver,
                        [&state, &found, &read](int result, const ExamOrder &answer) {
                            found = result;
                            read = answer;
                            state = 1;
                        });
    if (DbWait::until(state, receiver) != 1)
        return -1;
    if (found == 1)
        *order = read;
    return found;
}

void PatientStore::order(const QString &uuid, const QString &day, QObject *receiver,
                         std::function<void(int found, const ExamOrder &order)> done)
{
    // The table comes with the first order taken from a worklist: where it
    // is missing there is no order.
    const QPointer<QObject> guard(receiver);
    Database::exec(
        tableStatement(), {QStringLiteral("exam_order")}, receiver,
        [uuid, day, guard, done](bool ok, DbResponser *resp) {
            if (!ok || !resp->next() || !guard) {
                if (done)
                    done(ok ? 0 : -1, ExamOrder());
                return;
            }
            const QString sql = QStringLiteral(
                "SELECT stuid,accn,rqid,rqds,spid FROM exam_order WHERE uuid=? AND day=?");
            Database::exec(
                sql, {uuid, day}, guard,
                [uuid, day, sql, guard, done](bool ok, DbResponser *resp) {
                    ExamOrder read;
                    if (!ok) {
                        qDebug() << "query failed:" << sql << resp->error;
                        if (done)
                            done(-1, read);
                        return;
                    }
                    if (!resp->next()) {
                        if (done)
                            done(0, read);
                        return;
                    }
                    read.uuid = uuid;
                    read.day = day;
                    read.studyInstanceUid = resp->value(0).toString();
                    read.accessionNumber = resp->value(1).toString();
                    read.requestedProcedureId = resp->value(2).toString();
                    read.requestedProcedureDescription = resp->value(3).toString();
                    read.scheduledProcedureStepId = resp->value(4).toString();
                    if (!guard)
                        return;
                    readOrderDetail(read, guard, [done](bool ok, const ExamOrder &whole) {
                        if (done)
                            done(ok ? 1 : -1, ok ? whole : ExamOrder());
                    });
                },
                false);
        },
        false);
}

namespace {

// Keeps a row with create / insert (which keeps an existing row of the same
// key), then reads one value with select: the kept one. Empty when the
// database failed.
QVariant keepAndRead(const QString &create, const QString &insert, const QList<QVariant> &values,
                     const QString &select, const QList<QVariant> &keys, QObject *receiver,
                     const char *what)
{
    int state = -1;
    QVariant kept;
    const QPointer<QObject> guard(receiver);
    createThenInsert(create, insert, values, receiver, what,
                     [&state, &kept, guard, select, keys](bool ok, const QString &) {
                         if (!ok || !guard) {
                             state = 0;
                             return;
                         }
                         Database::exec(
                             select, keys, guard,
                             [&state, &kept, select](bool ok, DbResponser *resp) {
                                 if (!ok)
                                     qDebug() << "query failed:" << select << resp->error;
                                 else if (resp->next())
                                     kept = resp->value(0);
                                 state = ok ? 1 : 0;
                             },
                             false);
                     });
    if (DbWait::until(state, receiver) != 1)
        return QVariant();
    return kept;
}

} // namespace

QString PatientStore::examStart(const QString &uuid, const QString &day, const QString &proposed,
                                QObject *receiver)
{
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS exam_start ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    day     VARCHAR(10)     NOT NULL,"
                                          "    start   VARCHAR(23)     NOT NULL,"
                                          "    PRIMARY KEY (uuid, day)"
                                          ")");
    const QString insert =
        onServer() ? QStringLiteral("INSERT INTO exam_start (uuid,day,start) VALUES (?,?,?) "
                                    "ON CONFLICT (uuid,day) DO NOTHING")
                   : QStringLiteral("INSERT OR IGNORE INTO exam_start (uuid,day,start) "
                                    "VALUES (?,?,?)");
    return keepAndRead(create, insert, {uuid, day, notNull(proposed)},
                       QStringLiteral("SELECT start FROM exam_start WHERE uuid=? AND day=?"),
                       {uuid, day}, receiver, "the examination start")
        .toString();
}

int PatientStore::reportInstance(const QString &uuid, const QString &day, const QString &digest,
                                 QObject *receiver)
{
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS report_instance ("
                                          "    uuid    VARCHAR(64)     NOT NULL,"
                                          "    day     VARCHAR(10)     NOT NULL,"
                                          "    digest  VARCHAR(64)     NOT NULL,"
                                          "    number  INTEGER         NOT NULL,"
                                          "    PRIMARY KEY (uuid, day, digest)"
                                          ")");
    // A content seen before keeps its number; a new one takes the next.
    const QString select = QStringLiteral("SELECT ?,?,?,COALESCE(MAX(number),0)+1 FROM "
                                          "report_instance WHERE uuid=? AND day=?");
    const QString insert =
        onServer()
            ? QStringLiteral("INSERT INTO report_instance (uuid,day,digest,number) ") + select +
                  QStringLiteral(" ON CONFLICT (uuid,day,digest) DO NOTHING")
            : QStringLiteral("INSERT OR IGNORE INTO report_instance (uuid,day,digest,number) ") +
                  select;
    return keepAndRead(create, insert, {uuid, day, digest, uuid, day},
                       QStringLiteral("SELECT number FROM report_instance WHERE uuid=? AND "
                                      "day=? AND digest=?"),
                       {uuid, day, digest}, receiver, "the report instance")
        .toInt();
}
