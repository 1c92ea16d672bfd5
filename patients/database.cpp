#include "patients/database.h"

#include "patients/databaseconfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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

// The dialect of the open database, or of the settings until one is open.
Database::Dialect openDialect = Database::Dialect::SQLite;
bool dialectKnown = false;

// The statement as PostgreSQL takes it. "user" is a reserved word there and
// is quoted wherever it names the table. Tables are made without the VARCHAR
// lengths, which SQLite never enforced (a long record path must not be
// refused in one room and taken in another), and with uuids compared byte by
// byte as SQLite does, whatever the server's collation.
QString postgresStatement(const QString &sql)
{
    static const QRegularExpression userTable(QStringLiteral("(?<![\\w\".])user(?![\\w\"])"));
    QString out = sql;
    out.replace(userTable, QStringLiteral("\"user\""));
    if (out.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
        static const QRegularExpression uuidColumn(QStringLiteral("\\buuid(\\s+)VARCHAR\\(\\d+\\)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        out.replace(uuidColumn, QStringLiteral("uuid\\1VARCHAR COLLATE \"C\""));
        static const QRegularExpression length(QStringLiteral("VARCHAR\\(\\d+\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
        out.replace(length, QStringLiteral("VARCHAR"));
    }
    return out;
}

// PostgreSQL hands dates and times back as such; SQLite hands back the text
// that was stored. Callers read text, so they get it in the stored forms.
QVariant storedForm(const QVariant &value)
{
    if (value.isNull())
        return value;
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value;
    }
}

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

    const DatabaseConfig config = DatabaseConfig::read();
    openDialect = config.postgres ? Dialect::PostgreSQL : Dialect::SQLite;
    dialectKnown = true;

    auto *database = new Database;
    qRegisterMetaType<db_result>("db_result");
    qRegisterMetaType<DbRequester>("DbRequester");
    if (config.postgres) {
        if (!database->openPostgres(config)) {
            lastOpenError = database->db_.lastError().text();
            delete database;
            qDebug().noquote() << "open postgresql failed" << config.describe() << lastOpenError;
            return nullptr;
        }
    } else {
        const QString path = filePath();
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
    }
    lastOpenError.clear();

    // On every start after the first the tables exist and these fail; nobody
    // listens, so that stays silent. The server is asked only to make what is
    // missing, so its log does not fill with failed statements.
    const bool pg = config.postgres;
    auto create = [pg](const char *statement) {
        QString sql = QString::fromLatin1(statement);
        if (pg)
            sql.replace(QLatin1String("CREATE TABLE "),
                        QLatin1String("CREATE TABLE IF NOT EXISTS "));
        return sql;
    };
    database->post(create(createUser), {}, nullptr, db_result(), false);
    database->post(create(createRecd), {}, nullptr, db_result(), false);
    database->post(QString::fromLatin1(indexUser), {}, nullptr, db_result(), false);
    database->post(QString::fromLatin1(indexRecd), {}, nullptr, db_result(), false);

    // Freed with the application object at the end of the process.
    if (QCoreApplication::instance() &&
        database->thread() == QCoreApplication::instance()->thread())
        database->setParent(QCoreApplication::instance());
    theDatabase = database;
    return database;
}

bool Database::openPostgres(const DatabaseConfig &config)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    if (db_.isValid() && db_.isOpen())
        db_.close();
    db_.setHostName(config.host);
    db_.setPort(config.port);
    db_.setDatabaseName(config.name);
    db_.setUserName(config.user);
    db_.setPassword(config.password);
    // A server that does not answer must not hold the window for long.
    db_.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutS));
    if (!db_.open())
        return false;
    // "already exists, skipping" of the table statements is no news.
    QSqlQuery quiet(db_);
    quiet.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    return true;
}

Database::Dialect Database::dialect()
{
    if (theDatabase || dialectKnown)
        return openDialect;
    return DatabaseConfig::read().postgres ? Dialect::PostgreSQL : Dialect::SQLite;
}

QString Database::probe(const DatabaseConfig &config)
{
    const QString name = QStringLiteral("orvex-probe");
    QString found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            config.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (config.postgres) {
            db.setHostName(config.host);
            db.setPort(config.port);
            db.setDatabaseName(config.name);
            db.setUserName(config.user);
            db.setPassword(config.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutS));
        } else {
            db.setDatabaseName(filePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        if (!db.open()) {
            found = QStringLiteral("Connection failed: %1").arg(db.lastError().text().trimmed());
        } else {
            QSqlQuery query(db);
            QString version;
            if (config.postgres && query.exec(QStringLiteral("SHOW server_version")) &&
                query.next())
                version = QStringLiteral("PostgreSQL ") + query.value(0).toString();
            else if (!config.postgres && query.exec(QStringLiteral("SELECT sqlite_version()")) &&
                     query.next())
                version = QStringLiteral("SQLite ") + query.value(0).toString();
            QStringList counts;
            const char *const tables[] = {"user", "recd"};
            for (const char *table : tables) {
                QString sql = QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table);
                if (config.postgres)
                    sql = postgresStatement(sql);
                if (query.exec(sql) && query.next())
                    counts << QStringLiteral("%1 %2")
                                  .arg(query.value(0).toLongLong())
                                  .arg(QLatin1String(table[0] == 'u' ? "patients" : "records"));
            }
            query.finish();
            found = QStringLiteral("Connected to %1").arg(version);
            found += counts.size() == 2 ? QStringLiteral(": ") + counts.join(QStringLiteral(", "))
                                        : QStringLiteral(": no patient tables yet");
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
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
    // On a server the same statement checks the user's right to change the
    // table; there is no file and no folder of ours.
    const bool server = dialect() == Dialect::PostgreSQL;
    exec(
        server ? QStringLiteral("DELETE FROM user WHERE 1=0")
               : QStringLiteral("DELETE FROM user WHERE 0"),
        {}, dest,
        [done, server](bool ok, DbResponser *resp) {
            if (!ok) {
                done(resp->error.isEmpty() ? QStringLiteral("unknown error") : resp->error);
                return;
            }
            if (server) {
                done(QString());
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
    bool ok = false;
    const bool server = openDialect == Dialect::PostgreSQL;
    if (server && req->sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)) {
        // SQLite's own settings (sync, busy wait, ...) mean nothing to the
        // server: they succeed without effect and without rows.
        ok = true;
    } else if (server && req->values.isEmpty() && !req->batch) {
        // The server prepares only queries and changes of rows, not CREATE
        // and the like; a statement without values needs no preparing.
        ok = query.exec(postgresStatement(req->sql));
    } else {
        ok = query.prepare(server ? postgresStatement(req->sql) : req->sql);
        if (ok) {
            for (const QVariant &value : qAsConst(req->values))
                query.addBindValue(value);
            ok = req->batch ? query.execBatch() : query.exec();
        }
    }

    // A lock of another program costs one full wait; while it lasts the
    // following statements give up soon, so the window does not stand still
    // for each of them.
    const bool lockedNow = openDialect == Dialect::SQLite && !ok && isLockError(query.lastError());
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
    if (ok && query.isActive()) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        for (int i = 0; i < columns; ++i)
            resp->fieldIndex.insert(record.fieldName(i), i);
        while (query.next()) {
            QList<QVariant> row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(storedForm(query.value(i)));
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
