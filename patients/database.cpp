#include "patients/database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <memory>

namespace {

Database *theDatabase = nullptr;
// The driver's text of the last failed opening, handed to requests posted
// while the file cannot be opened.
QString lastOpenError;

const char *const createUser = "CREATE TABLE user ("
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
                               ")";

const char *const createRecd = "CREATE TABLE recd ("
                               "    uuid    VARCHAR(64)     NOT NULL,"
                               "    dttm    TIMESTAMP       NOT NULL,"
                               "    file    VARCHAR(128)    NOT NULL"
                               ")";

// The patient list orders patients by uuid and looks up the newest record
// of each; these indexes make both a walk through an index instead of a sort
// of every record. Created on every start, so a database made before them
// gets them too; the tables themselves stay as they are.
const char *const indexUser = "CREATE INDEX IF NOT EXISTS user_uuid ON user (uuid)";
const char *const indexRecd = "CREATE INDEX IF NOT EXISTS recd_uuid_dttm ON recd (uuid, dttm)";

// What travels from the executing slot to the callback. It lives as long as
// the function object that delivers it; when the receiver is destroyed before
// the delivery, the queued call is dropped and this frees the request and
// the response.
struct Delivery
{
    std::unique_ptr<DbRequester> req;
    std::unique_ptr<DbResponser> resp;
};

// SQLite's "database is locked": another connection holds a lock the
// statement needed for longer than the connection waits.
bool isLockError(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric &&
           ((code & 0xff) == 5 /* SQLITE_BUSY */ || (code & 0xff) == 6 /* SQLITE_LOCKED */);
}

} // namespace

DbRequester::DbRequester(const DbRequester &other)
    : QObject(), sql(other.sql), values(other.values), batch(other.batch)
{}

bool DbResponser::next()
{
    ++cursor;
    return cursor < rows.size();
}

QVariant DbResponser::value(int column) const
{
    if (cursor < 0 || cursor >= rows.size())
        return QVariant();
    const QList<QVariant> &row = rows.at(cursor);
    if (column < 0 || column >= row.size())
        return QVariant();
    return row.at(column);
}

QVariant DbResponser::value(const QString &name) const
{
    return value(fieldIndex.value(name, -1));
}

Database::Database()
{
    connect(this, &Database::exec_start, this, &Database::exec_finish, Qt::QueuedConnection);
}

Database::~Database()
{
    qDeleteAll(pending_);
    pending_.clear();
    if (db_.isValid() && db_.isOpen())
        db_.close();
    const QString name = db_.connectionName();
    db_ = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    if (theDatabase == this)
        theDatabase = nullptr;
}

Database *Database::instance()
{
    if (theDatabase)
        return theDatabase;

    const QString path = filePath();

    auto *database = new Database;
    qRegisterMetaType<db_result>("db_result");
    qRegisterMetaType<DbRequester>("DbRequester");
    database->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));

    if (database->db_.isValid() && database->db_.isOpen())
        database->db_.close();
    database->db_.setHostName(QString());
    database->db_.setPort(0);
    database->db_.setUserName(QString());
    database->db_.setPassword(QString());
    database->db_.setDatabaseName(path);
    database->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs));
    if (!database->db_.open()) {
        lastOpenError = database->db_.lastError().text();
        delete database;
        qDebug() << "open sqlite failed" << lastOpenError;
        return nullptr;
    }
    lastOpenError.clear();

    // On every start after the first the tables exist and these fail; nobody
    // listens, so that stays silent.
    database->post(QString::fromLatin1(createUser), {}, nullptr, db_result(), false);
    database->post(QString::fromLatin1(createRecd), {}, nullptr, db_result(), false);
    database->post(QString::fromLatin1(indexUser), {}, nullptr, db_result(), false);
    database->post(QString::fromLatin1(indexRecd), {}, nullptr, db_result(), false);

    // Freed with the application object at the end of the process.
    if (QCoreApplication::instance() &&
        database->thread() == QCoreApplication::instance()->thread())
        database->setParent(QCoreApplication::instance());
    theDatabase = database;
    return database;
}

QString Database::filePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QDir::separator() +
                                    QStringLiteral("Orvex.db"));
}

void Database::checkWritable(QObject *dest, std::function<void(const QString &reason)> done)
{
    if (!done)
        return;
    // A write statement that matches no row: SQLite starts a write
    // transaction, which it refuses for a file it may not write or cannot
    // read as a database, yet no page is written, so the file stays as it is.
    exec(
        QStringLiteral("DELETE FROM user WHERE 0"), {}, dest,
        [done](bool ok, DbResponser *resp) {
            if (!ok) {
                done(resp->error.isEmpty() ? QStringLiteral("unknown error") : resp->error);
                return;
            }
            // That statement needs no journal; a real change does, and SQLite
            // creates it beside the file.
            const QString folder = QFileInfo(filePath()).absolutePath();
            if (!QFileInfo(folder).isWritable()) {
                done(QStringLiteral("the folder %1 cannot be written")
                         .arg(QDir::toNativeSeparators(folder)));
                return;
            }
            done(QString());
        },
        false);
}

void Database::exec(const QString &sql, const QList<QVariant> &values, QObject *dest, db_result cbf,
                    bool batch)
{
    Database *database = instance();
    if (database) {
        database->post(sql, values, dest, std::move(cbf), batch);
        return;
    }
    // No database: the caller still gets its outcome, a failure, on a later
    // turn of dest's event loop, as it would with an open database.
    if (!dest || !cbf)
        return;
    auto resp = std::make_shared<DbResponser>();
    resp->error = lastOpenError;
    QMetaObject::invokeMethod(
        dest, [cbf, resp]() { cbf(false, resp.get()); }, Qt::QueuedConnection);
}

void Database::post(const QString &sql, const QList<QVariant> &values, QObject *dest, db_result cbf,
                    bool batch)
{
    auto *req = new DbRequester;
    req->sql = sql;
    req->values = values;
    req->batch = batch;
    req->receiver = dest;
    pending_.insert(req);
    emit exec_start(req, dest, std::move(cbf));
}

void Database::setBusyWait(int ms)
{
    QSqlQuery pragma(db_);
    if (!pragma.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms)))
        qDebug().noquote() << "busy_timeout failed" << pragma.lastError().text();
}

void Database::exec_finish(DbRequester *request, QObject *dest, db_result db_cbf)
{
    pending_.remove(request);
    std::unique_ptr<DbRequester> req(request);

    QSqlQuery query(db_);
    query.setForwardOnly(true);
    bool ok = query.prepare(req->sql);
    if (ok) {
        for (const QVariant &value : qAsConst(req->values))
            query.addBindValue(value);
        ok = req->batch ? query.execBatch() : query.exec();
    }

    // A lock of another program costs one full wait; while it lasts the
    // following statements give up soon, so the window does not stand still
    // for each of them.
    const bool lockedNow = !ok && isLockError(query.lastError());
    if (lockedNow != locked_) {
        locked_ = lockedNow;
        if (locked_)
            qDebug().noquote() << "patient database is locked:" << query.lastError().text();
        setBusyWait(locked_ ? LockedWaitMs : BusyWaitMs);
    }

    // The receiver may be gone since posting; the pointer must not be used then.
    if (!req->receiver)
        dest = nullptr;
    if (!dest || !db_cbf) {
        query.finish();
        return;
    }

    auto resp = std::make_unique<DbResponser>();
    resp->cursor = -1;
    if (ok) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        for (int i = 0; i < columns; ++i)
            resp->fieldIndex.insert(record.fieldName(i), i);
        while (query.next()) {
            QList<QVariant> row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(query.value(i));
            resp->rows.append(row);
        }
        resp->lastInsertId = query.lastInsertId();
    } else {
        resp->error = query.lastError().text();
    }
    query.finish();

    // The request travels to the receiver's thread and is freed there.
    if (dest->thread() != req->thread())
        req->moveToThread(dest->thread());

    auto delivery = std::make_shared<Delivery>();
    delivery->req = std::move(req);
    delivery->resp = std::move(resp);
    DbRequester *sender = delivery->req.get();
    delivery->resp->connection = connect(
        sender, &DbRequester::finished, dest,
        [delivery, db_cbf, ok]() {
            if (!delivery->resp)
                return;
            db_cbf(ok, delivery->resp.get());
            QObject::disconnect(delivery->resp->connection);
            delivery->resp.reset();
            delivery->req.reset();
        },
        Qt::QueuedConnection);
    emit sender->finished();
}
