#include "patients/database.h"

#include "patients/databaseconfig.h"
#include "patients/databaseworker.h"
#include "patients/schema.h"
#include "patients/statementwatch.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <mutex>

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

// What travels from the database's thread to the callback: written there
// before the request's signal, read by the callback on the receiver's thread.
// Freed with the last of the two (a callback dropped with its receiver frees
// it too).
struct Answer
{
    std::mutex mutex;
    bool ok = false;
    std::unique_ptr<DbResponser> resp;
};

// A lock another connection holds longer than the lock time-out, or a
// statement the server worked on longer than the statement time-out: the
// server answers, but the register cannot be written now.
bool serverBusy(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return state == QLatin1String("55P03") /* lock_not_available */ ||
           state == QLatin1String("57014") /* query_canceled */;
}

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

// The connection and what is known about it. Used on the connection's thread
// only (the worker's), except where said.
struct Database::Connection
{
    QSqlDatabase db;
    bool server = false;
    // The last statement failed because another program holds the file locked.
    bool locked = false;
    // The server is lost: statements fail at once with the reason.
    bool lost = false;
    QString lostReason;
    // Ends a statement the server leaves unanswered (a server only).
    std::unique_ptr<StatementWatch> watch;

    static QString name() { return QStringLiteral("orvex-register"); }

    bool openSqlite(const QString &path, QString *error);
    bool openServer(const DatabaseConfig &config, QString *error);
    void close();
    // Runs req; with resp, fills it with the rows or the error. A server
    // lost by this statement gives its reason in lostNow.
    bool execute(const DbRequester &req, DbResponser *resp, QString *lostNow);
    // The server is reached again: the connection is opened and the tables
    // made where missing; false while the register is still held by a lock.
    bool reopen(const DatabaseConfig &config);
    void setBusyWait(int ms);
    // The server's time-out of the statements that follow (0: none).
    void setStatementTimeout(int ms);
    void markLost(const QString &reason);
    // The server's settings of this program's sessions.
    bool configureServer();
};

bool Database::Connection::openSqlite(const QString &path, QString *error)
{
    server = false;
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs));
    if (db.open())
        return true;
    *error = db.lastError().text();
    return false;
}

bool Database::Connection::openServer(const DatabaseConfig &config, QString *error)
{
    server = true;
    if (!watch)
        watch = std::make_unique<StatementWatch>(std::chrono::milliseconds(AnswerTimeoutMs));
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name());
    if (db.isOpen())
        close();
    setServer(db, config);
    if (!db.open()) {
        *error = db.lastError().text().trimmed();
        return false;
    }
    // The watch keeps the socket of this connection.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "PGconn*") == 0) {
        if (PGconn *conn = *static_cast<PGconn *const *>(handle.data()))
            watch->setSocket(PQsocket(conn));
    }
    if (!configureServer()) {
        *error = db.lastError().text().trimmed();
        close();
        return false;
    }
    return true;
}

bool Database::Connection::configureServer()
{
    QSqlQuery query(db);
    const QString statements[] = {
        // "already exists, skipping" of the table statements is no news.
        QStringLiteral("SET client_min_messages TO WARNING"),
        QStringLiteral("SET lock_timeout = %1").arg(LockTimeoutMs),
    };
    for (const QString &sql : statements) {
        watch->started();
        const bool ok = query.exec(sql);
        watch->ended();
        if (!ok) {
            qDebug().noquote() << "database server setting failed:" << sql
                               << query.lastError().text();
            return false;
        }
    }
    setStatementTimeout(StatementTimeoutMs);
    return !watch->fired();
}

void Database::Connection::close()
{
    if (watch)
        watch->setSocket(-1);
    if (db.isOpen())
        db.close();
}

void Database::Connection::markLost(const QString &reason)
{
    lost = true;
    lostReason = reason.isEmpty() ? QStringLiteral("the database server does not answer")
                                  : readableError(reason);
    close();
}

bool Database::Connection::reopen(const DatabaseConfig &config)
{
    if (!lost)
        return true;
    QString error;
    if (!openServer(config, &error)) {
        qDebug().noquote() << "database server reached, but the connection failed:" << error;
        return false;
    }
    lost = false;
    // A server reached for the first time has no tables yet.
    for (const QString &statement : Schema::statements(true)) {
        DbRequester req;
        req.sql = statement;
        QString lostNow;
        execute(req, nullptr, &lostNow);
        if (lost)
            return false;
    }
    // A register another connection holds locked is not back yet: the rows
    // kept meanwhile would only wait for the lock again. (The probe fails
    // at once on such a lock, which counts as a loss; any other failure,
    // such as a user who may only read, is for the statements to tell.)
    DbRequester begin;
    begin.sql = QStringLiteral("BEGIN");
    DbRequester probe;
    probe.sql = QStringLiteral("LOCK TABLE recd, user IN ROW EXCLUSIVE MODE NOWAIT");
    DbRequester rollback;
    rollback.sql = QStringLiteral("ROLLBACK");
    QString lostNow;
    for (const DbRequester *req : {&begin, &probe, &rollback}) {
        execute(*req, nullptr, &lostNow);
        if (lost)
            return false;
    }
    return true;
}

void Database::Connection::setStatementTimeout(int ms)
{
    QSqlQuery set(db);
    watch->started();
    if (!set.exec(QStringLiteral("SET statement_timeout = %1").arg(ms)))
        qDebug().noquote() << "statement_timeout failed" << set.lastError().text();
    watch->ended();
}

void Database::Connection::setBusyWait(int ms)
{
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms)))
        qDebug().noquote() << "busy_timeout failed" << pragma.lastError().text();
}

bool Database::Connection::execute(const DbRequester &req, DbResponser *resp, QString *lostNow)
{
    if (server && lost) {
        // Nothing waits on a server that is known to be away.
        if (resp)
            resp->error = lostReason;
        return false;
    }
    if (server && req.sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)) {
        // SQLite's own settings (sync, busy wait, ...) mean nothing to the
        // server: they succeed without effect and without rows.
        return true;
    }

    // Making a table or an index may take long the first time (an index over
    // the rows of a register written before it existed): the server's
    // statement time-out is lifted for it, and the watch waits longer.
    const bool making =
        server && req.sql.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive);
    if (making)
        setStatementTimeout(0);

    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (watch)
        watch->started(making ? std::chrono::milliseconds(MakingTimeoutMs)
                              : std::chrono::milliseconds::zero());
    if (server && req.values.isEmpty() && !req.batch) {
        // The server prepares only queries and changes of rows, not CREATE
        // and the like; a statement without values needs no preparing.
        ok = query.exec(Schema::forServer(req.sql));
    } else {
        ok = query.prepare(server ? Schema::forServer(req.sql) : req.sql);
        if (ok) {
            for (const QVariant &value : req.values)
                query.addBindValue(value);
            ok = req.batch ? query.execBatch() : query.exec();
        }
    }
    // The rows are read while the watch still runs: the server's driver
    // fetches them as they are read.
    if (resp && ok && query.isActive()) {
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
        // A row the server's driver could not fetch fails the statement.
        if (query.lastError().isValid())
            ok = false;
        // The server's driver asks for lastval(), which fails where no
        // sequence was used (the tables have none) and spoils an open
        // transaction; the row id is SQLite's.
        if (ok && !server)
            resp->lastInsertId = query.lastInsertId();
        resp->rowsAffected = query.numRowsAffected();
    }
    const QSqlError error = query.lastError();
    query.finish();
    if (watch)
        watch->ended();
    if (making && !watch->fired())
        setStatementTimeout(StatementTimeoutMs);

    if (server && !ok) {
        // A statement that failed on a server that no longer answers even
        // the simplest query, that did not answer in time, or that keeps the
        // register locked: the server is lost, not the statement wrong.
        QString reason;
        if (watch->fired()) {
            reason = QStringLiteral("the database server did not answer within %1 s")
                         .arg(AnswerTimeoutMs / 1000);
        } else if (serverBusy(error)) {
            reason = error.text().trimmed();
        } else {
            QSqlQuery alive(db);
            watch->started();
            const bool answered =
                alive.exec(QStringLiteral("SELECT 1")) || serverAnswered(alive.lastError());
            watch->ended();
            if (!answered)
                reason = watch->fired() ? QStringLiteral("the database server did not answer "
                                                         "within %1 s")
                                              .arg(AnswerTimeoutMs / 1000)
                                        : error.text().trimmed();
        }
        if (!reason.isEmpty()) {
            markLost(reason);
            *lostNow = lostReason;
        }
    }

    // A lock of another program costs one full wait; while it lasts the
    // following statements give up soon, so a queue of them does not wait in
    // full for each.
    const bool lockedNow = !server && !ok && isLockError(error);
    if (lockedNow != locked) {
        locked = lockedNow;
        if (locked)
            qDebug().noquote() << "patient database is locked:" << error.text();
        setBusyWait(locked ? LockedWaitMs : BusyWaitMs);
    }

    if (resp && !ok)
        resp->error = server && lost ? lostReason : error.text();
    return ok;
}

Database::Database() : connection_(std::make_unique<Connection>()) {}

Database::~Database()
{
    // The statements posted so far still run (a row posted as the program
    // closes is written); then the connection is closed on its thread.
    if (probe_)
        probe_->wait();
    Connection *connection = connection_.get();
    worker_->post([connection] {
        connection->close();
        connection->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Connection::name());
    });
    worker_.reset();
    connection_.reset();
    if (theDatabase == this)
        theDatabase = nullptr;
}

void Database::noteLost(const QString &reason)
{
    if (lost_)
        return;
    lost_ = true;
    lostReason_ = reason;
    qDebug().noquote() << "patient database server lost:" << lostReason_;
    if (!reconnectTimer_) {
        reconnectTimer_ = new QTimer(this);
        reconnectTimer_->setInterval(ReconnectIntervalMs);
        connect(reconnectTimer_, &QTimer::timeout, this, &Database::tryReconnect);
    }
    reconnectTimer_->start();
    emit serverLost(lostReason_);
}

void Database::noteBack()
{
    probing_ = false;
    if (!lost_)
        return;
    lost_ = false;
    lostReason_.clear();
    reconnectTimer_->stop();
    qDebug() << "patient database server is back";
    emit serverBack();
}

void Database::tryReconnect()
{
    if (!lost_ || probing_)
        return;
    probing_ = true;
    // The attempt, the settings' password (maybe from the desktop's secret
    // store) included, waits in a thread of its own: neither the window nor
    // the statements, which fail at once meanwhile, wait behind it. The
    // database waits for it when it goes, so the thread may call it back.
    probe_ = QThread::create([this]() {
        const DatabaseConfig config = DatabaseConfig::read();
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
        QMetaObject::invokeMethod(
            this, // dropped when the database is gone
            [this, config, reached]() {
                if (!reached || !lost_) {
                    probing_ = false;
                    return;
                }
                Connection *connection = connection_.get();
                worker_->post([this, connection, config] {
                    const bool back = connection->reopen(config);
                    QMetaObject::invokeMethod(
                        this,
                        [this, back] {
                            if (back)
                                noteBack();
                            else
                                probing_ = false;
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    });
    connect(probe_, &QThread::finished, probe_, &QObject::deleteLater);
    probe_->start();
}

Database *Database::instance()
{
    if (theDatabase)
        return theDatabase;

    const DatabaseConfig config = DatabaseConfig::read();
    openDialect = config.postgres ? Dialect::PostgreSQL : Dialect::SQLite;
    dialectKnown = true;
    qRegisterMetaType<db_result>("db_result");
    qRegisterMetaType<DbRequester>("DbRequester");

    auto *database = new Database;
    database->worker_ = std::make_unique<DatabaseWorker>();
    Connection *connection = database->connection_.get();
    if (config.postgres) {
        // The connection is made on the database's thread while the caller
        // goes on; statements posted meanwhile run after it. A server that
        // does not answer at start is a lost server: the program starts,
        // statements fail at once, and the connection comes when the server
        // does.
        database->worker_->post([database, connection, config] {
            QString error;
            if (connection->openServer(config, &error))
                return;
            qDebug().noquote() << "open postgresql failed" << config.describe() << error;
            connection->markLost(error);
            const QString reason = connection->lostReason;
            QMetaObject::invokeMethod(
                database, [database, reason] { database->noteLost(reason); }, Qt::QueuedConnection);
        });
    } else {
        bool opened = false;
        QString error;
        const QString path = filePath();
        database->worker_->runAndWait([&] { opened = connection->openSqlite(path, &error); });
        if (!opened) {
            lastOpenError = error;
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
    // A server that does not answer must not hold anyone for long: the
    // connection is given up after the connect time-out, and an idle one to
    // a server gone silent is found out by keep-alives within seconds.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;"
                                        "keepalives_interval=2;keepalives_count=3;"
                                        "tcp_user_timeout=%2")
                             .arg(ConnectTimeoutS)
                             .arg(AnswerTimeoutMs));
}

Database::Dialect Database::dialect()
{
    if (theDatabase || dialectKnown)
        return openDialect;
    return DatabaseConfig::read().postgres ? Dialect::PostgreSQL : Dialect::SQLite;
}

Database::ProbeResult Database::probe(const DatabaseConfig &config)
{
    // Tests may overlap (a dialog closed while its test runs, another opened).
    static std::atomic<int> probes{0};
    const QString name = QStringLiteral("orvex-probe-%1").arg(++probes);
    ProbeResult found;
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
            found.reason = readableError(db.lastError().text());
        } else {
            found.connected = true;
            QSqlQuery query(db);
            if (config.postgres && query.exec(QStringLiteral("SHOW server_version")) &&
                query.next())
                found.version = QStringLiteral("PostgreSQL ") + query.value(0).toString();
            else if (!config.postgres && query.exec(QStringLiteral("SELECT sqlite_version()")) &&
                     query.next())
                found.version = QStringLiteral("SQLite ") + query.value(0).toString();
            qint64 *const counts[] = {&found.patients, &found.records};
            const char *const tables[] = {"user", "recd"};
            for (int i = 0; i < 2; ++i) {
                QString sql = QStringLiteral("SELECT count(*) FROM ") + QLatin1String(tables[i]);
                if (config.postgres)
                    sql = Schema::forServer(sql);
                if (query.exec(sql) && query.next())
                    *counts[i] = query.value(0).toLongLong();
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

QString Database::readableError(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (simple.isEmpty())
            continue;
        const bool continued =
            line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1Char(' '));
        if (continued && !lines.isEmpty())
            lines.last() += QLatin1Char(' ') + simple;
        else
            lines << simple;
    }
    return lines.join(QLatin1Char('\n'));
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
    std::shared_ptr<Answer> answer;
    if (dest && cbf) {
        answer = std::make_shared<Answer>();
        // Connected now, while dest surely lives: a dest destroyed before the
        // answer comes is disconnected, and a queued answer dropped.
        connect(
            req, &DbRequester::finished, dest,
            [answer, cbf]() {
                std::unique_lock<std::mutex> lock(answer->mutex);
                std::unique_ptr<DbResponser> resp = std::move(answer->resp);
                const bool ok = answer->ok;
                lock.unlock();
                if (resp)
                    cbf(ok, resp.get());
            },
            Qt::QueuedConnection);
    }
    // The request is freed on the database's thread once it ran.
    req->moveToThread(worker_->thread());
    Connection *connection = connection_.get();
    worker_->post([this, connection, req, answer] {
        std::unique_ptr<DbRequester> owned(req);
        std::unique_ptr<DbResponser> resp;
        if (answer)
            resp = std::make_unique<DbResponser>();
        QString lostNow;
        const bool ok = connection->execute(*req, resp.get(), &lostNow);
        // Said before the answer, so a receiver on this object's thread
        // finds the server lost when its failure comes.
        if (!lostNow.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, lostNow] { noteLost(lostNow); }, Qt::QueuedConnection);
        if (!answer)
            return;
        {
            std::lock_guard<std::mutex> lock(answer->mutex);
            answer->ok = ok;
            answer->resp = std::move(resp);
        }
        emit req->finished();
    });
}
