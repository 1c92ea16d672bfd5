#pragma once

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

struct DbResponser;
struct DatabaseConfig;

// The callback of a request: the outcome and the response. It may be empty.
// The response (and the request) are destroyed right after the callback
// returns, so a callback must not keep the pointer.
using db_result = std::function<void(bool ok, DbResponser *resp)>;

// One posted request: the statement with "?" placeholders, the values bound to
// them in order and whether it runs as a batch (every value is then a list).
class DbRequester : public QObject
{
    Q_OBJECT
public:
    DbRequester() = default;
    // A copy takes the statement, the values and the batch flag.
    DbRequester(const DbRequester &other);

    QString sql;
    QList<QVariant> values;
    bool batch = false;
    // Follows the receiver from posting to execution: a receiver destroyed in
    // between is treated as no receiver.
    QPointer<QObject> receiver;

signals:
    // Emitted by the executing slot once the response is ready.
    void finished();
};

// The outcome of one request as handed to its callback.
struct DbResponser
{
    // The connection that delivers this response to the callback.
    QMetaObject::Connection connection;
    // Index of the current row; next() moves it.
    int cursor = -1;
    // The driver's error text when the statement failed.
    QString error;
    // The last inserted row id after a successful statement (invalid if none).
    QVariant lastInsertId;
    // The rows an INSERT, UPDATE or DELETE changed; -1 when not known.
    int rowsAffected = -1;
    // Column name to column index of the result.
    QMap<QString, int> fieldIndex;
    // Every row of the result, each with one value per column.
    QList<QList<QVariant>> rows;

    // Moves to the next row; true while the cursor points at a row.
    bool next();
    // The value at column of the current row, invalid outside the result.
    QVariant value(int column) const;
    // The value of the named column of the current row, invalid for a name
    // that is not a column of the result.
    QVariant value(const QString &name) const;
};

// The one connection of the process (by default the SQLite file "Orvex.db"
// in the home folder, or a PostgreSQL server the settings name)
// and the way every statement of the program is run: a caller posts a request
// and gets the outcome later in a callback, through the event queue, on the
// receiver's thread. Requests run on the database's thread (the GUI thread)
// in posting order.
class Database : public QObject
{
    Q_OBJECT
public:
    // How long a statement waits for a lock another program holds on the
    // file before it fails with "database is locked". Statements run on the
    // GUI thread, so the window stands still meanwhile: the first statement
    // that meets a lock waits BusyWaitMs; once one has failed on a lock, the
    // next ones wait only LockedWaitMs, until a statement gets through again.
    static constexpr int BusyWaitMs = 2000;
    static constexpr int LockedWaitMs = 100;

    // How long opening a connection to a database server may take.
    static constexpr int ConnectTimeoutS = 5;
    // Points a QPSQL connection at the server config names, with the
    // connect time-out above.
    static void setServer(QSqlDatabase &db, const DatabaseConfig &config);

    // Which kind of database the statements run on.
    enum class Dialect
    {
        SQLite,
        PostgreSQL
    };

    ~Database() override;

    // The kind of the open database; before one is open, the kind the
    // settings name.
    static Dialect dialect();

    // Connects to the database config names, outside the process-wide
    // connection, and says what it found there (the server's version and the
    // number of patients and records) or why it could not connect.
    static QString probe(const DatabaseConfig &config);

    // The process-wide database, opened on the first call; null when the file
    // cannot be opened (the next call tries again).
    static Database *instance();

    // Posts one request and returns at once. dest is the object whose thread
    // and lifetime the callback is bound to; with a null dest or an empty
    // callback the statement still runs but its outcome is dropped. When the
    // database cannot be opened, the callback is still called (later, on
    // dest's thread) with ok false and the driver's error text.
    static void exec(const QString &sql, const QList<QVariant> &values, QObject *dest,
                     db_result cbf, bool batch = false);

    // The database file: "Orvex.db" in the home folder, in native separators.
    static QString filePath();

    // Posts a check that patients can be stored and calls done (on dest's
    // thread, unless dest is gone) with the reason when they cannot: the
    // file cannot be opened, is not a SQLite database, may not be written, or
    // its folder may not be written (SQLite keeps its journal there). The
    // reason is the driver's text where the driver gives one; empty when all
    // is well. Nothing in the file changes.
    static void checkWritable(QObject *dest, std::function<void(const QString &reason)> done);

    // A database server that cannot be reached (at start or since a
    // statement met a closed connection): statements fail at once with the
    // reason, without waiting on the network, while a background thread
    // tries to connect again every ReconnectIntervalMs. Never true for the
    // SQLite file.
    static constexpr int ReconnectIntervalMs = 2000;
    bool isLost() const { return lost_; }
    QString lostReason() const { return lostReason_; }

signals:
    void exec_start(DbRequester *req, QObject *dest, db_result db_cbf);
    // The server went away: once per loss, with the driver's reason.
    void serverLost(const QString &reason);
    // The server answers again (the connection is open once more).
    void serverBack();

private slots:
    void exec_finish(DbRequester *req, QObject *dest, db_result db_cbf);

private:
    Database();

    void post(const QString &sql, const QList<QVariant> &values, QObject *dest, db_result cbf,
              bool batch);
    // Opens the connection to the server config names.
    bool openPostgres(const DatabaseConfig &config);
    // The server cannot be reached: closes the connection, says so once and
    // starts trying to connect again.
    void markLost(const QString &reason);
    // One attempt to reach the server from a thread of its own; on success
    // the connection is opened again here and serverBack emitted.
    void tryReconnect();
    // Sets how long the connection's statements wait for a lock.
    void setBusyWait(int ms);

    QSqlDatabase db_;
    // The last statement failed because another program holds the file locked.
    bool locked_ = false;
    // Requests posted and not yet executed; freed with the database.
    QSet<DbRequester *> pending_;
    bool lost_ = false;
    QString lostReason_;
    // A reconnection attempt is running in its thread.
    bool probing_ = false;
    QTimer *reconnectTimer_ = nullptr;
};

Q_DECLARE_METATYPE(db_result)
Q_DECLARE_METATYPE(DbRequester)
