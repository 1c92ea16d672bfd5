#include "patients/database.h"

#include "patients/databaseconfig.h"
#include "patients/schema.h"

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

#include <atomic>
#include <memory>

namespace {

Database *theDatabase = nullptr;
// The driver's text of the last failed opening, handed to requests posted
// while the file cannot be opened.
QString lastOpenError;

// The dialect of the open database, or of the settings until one is open.
Database::Dialect openDialect = Database::Dialect::SQLite;
bool dialectKnown = false;

// The server answered the statement, with an error of its own: inside a
// failed transaction (SQLSTATE 25P02) even "SELECT 1" fails, yet the server is
// there. A lost connection has no state or one of class 08 (connection
// exception) or 57P (the server shuts down).
bool serverAnswered(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return !state.isEmpty() && !state.startsWith(QLatin1String("08")) &&
           !state.startsWith(QLatin1String("57P"));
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

void Database::markLost(const QString &reason)
{
    if (lost_)
        return;
    lost_ = true;
    lostReason_ = reason.isEmpty() ? QStringLiteral("the database server does not answer") : reason;
    if (db_.isOpen())
        db_.close();
    qDebug().noquote() << "patient database server lost:" << lostReason_;
    if (!reconnectTimer_) {
        reconnectTimer_ = new QTimer(this);
        reconnectTimer_->setInterval(ReconnectIntervalMs);
        connect(reconnectTimer_, &QTimer::timeout, this, &Database::tryReconnect);
    }
    reconnectTimer_->start();
    emit serverLost(lostReason_);
}

void Database::tryReconnect()
{
    if (!lost_ || probing_)
        return;
    probing_ = true;
    const DatabaseConfig config = DatabaseConfig::read();
    QPointer<Database> self(this);
    // The attempt waits on the network in a thread of its own, so a server
    // that does not answer never holds the window.
    QThread *probe = QThread::create([self, config]() {
        const QString name = QStringLiteral("orvex-reconnect-%1")
                                 .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        bool reached = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            setServer(db, config);
            reached = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self, // not called when the database is gone
            [self, config, reached]() {
                Database *database = self.data();
                database->probing_ = false;
                if (!reached || !database->lost_)
                    return;
                if (!database->db_.open())
                    return;
                QSqlQuery quiet(database->db_);
                quiet.exec(QStringLiteral("SET client_min_messages TO WARNING"));
                database->lost_ = false;
                database->lostReason_.clear();
                database->reconnectTimer_->stop();
                qDebug() << "patient database server is back";
                // A server reached for the first time has no tables yet.
                for (const QString &statement : Schema::statements(true))
                    database->post(statement, {}, nullptr, db_result(), false);
                emit database->serverBack();
            },
            Qt::QueuedConnection);
    });
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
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
        // A server that does not answer at start is a lost server: the
        // program starts, statements fail at once, and the connection comes
        // when the server does.
        if (!database->openPostgres(config)) {
            const QString reason = database->db_.lastError().text().trimmed();
            qDebug().noquote() << "open postgresql failed" << config.describe() << reason;
            database->markLost(reason);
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
    // listens, so that stays silent.
    for (const QString &statement : Schema::statements(config.postgres))
        database->post(statement, {}, nullptr, db_result(), false);

    // Freed with the application object at the end of the process.
    if (QCoreApplication::instance() &&
        database->thread() == QCoreApplication::instance()->thread())
        database->setParent(QCoreApplication::instance());
    theDatabase = database;
    return database;
}

void Database::setServer(QSqlDatabase &db, const DatabaseConfig &config)
{
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setDatabaseName(config.name);
    db.setUserName(config.user);
    db.setPassword(config.password);
    // A server that does not answer must not hold anyone for long.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutS));
}

bool Database::openPostgres(const DatabaseConfig &config)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    if (db_.isValid() && db_.isOpen())
        db_.close();
    setServer(db_, config);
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
    // Tests may overlap (a dialog closed while its test runs, another opened).
    static std::atomic<int> probes{0};
    const QString name = QStringLiteral("orvex-probe-%1").arg(++probes);
    QString found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            config.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (config.postgres) {
            setServer(db, config);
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
                    sql = Schema::forServer(sql);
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
    QString lostError;
    if (server && lost_) {
        // Nothing waits on a server that is known to be away.
        lostError = lostReason_;
    } else if (server &&
               req->sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)) {
        // SQLite's own settings (sync, busy wait, ...) mean nothing to the
        // server: they succeed without effect and without rows.
        ok = true;
    } else if (server && req->values.isEmpty() && !req->batch) {
        // The server prepares only queries and changes of rows, not CREATE
        // and the like; a statement without values needs no preparing.
        ok = query.exec(Schema::forServer(req->sql));
    } else {
        ok = query.prepare(server ? Schema::forServer(req->sql) : req->sql);
        if (ok) {
            for (const QVariant &value : qAsConst(req->values))
                query.addBindValue(value);
            ok = req->batch ? query.execBatch() : query.exec();
        }
    }

    // A statement that failed on a server that no longer answers even the
    // simplest query: the server is lost, not the statement wrong.
    if (server && !ok && !lost_) {
        QSqlQuery alive(db_);
        if (!alive.exec(QStringLiteral("SELECT 1")) && !serverAnswered(alive.lastError()))
            markLost(query.lastError().text().trimmed());
    }
    if (server && lost_ && lostError.isEmpty())
        lostError = lostReason_;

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
        // The server's driver asks for lastval(), which fails where no
        // sequence was used (the tables have none) and spoils an open
        // transaction; the row id is SQLite's.
        if (!server)
            resp->lastInsertId = query.lastInsertId();
        resp->rowsAffected = query.numRowsAffected();
    } else {
        resp->error = lostError.isEmpty() ? query.lastError().text() : lostError;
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
