#pragma once

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

struct DbResponser;
struct DatabaseConfig;
class DatabaseWorker;

// The callback of a request: the outcome and the response. It may be empty.
// The response (and the request) are destroyed right after the callback
// returns, so a callback must not keep the pointer.
using db_result = std::function<void(bool ok, DbResponser *resp)>;

// One posted request: the statement with "?" placeholders, the values bound to
// them in order and whether it runs as a batch (every value is then a list).
// It carries the outcome from the database's thread to the receiver: its
// signal is connected to the receiver when the request is posted, so a
// receiver destroyed meanwhile is no longer connected and gets nothing.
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

signals:
    // Emitted on the database's thread once the response is ready.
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
// receiver's thread. Requests run on a thread of the database's own, in
// posting order, so a statement that waits (for a lock another program
// holds, for a slow or silent server) never holds the window.
class Database : public QObject
{
    Q_OBJECT
public:
    // How long a statement waits for a lock another program holds on the
    // SQLite file before it fails with "database is locked": the first
    // statement that meets a lock waits BusyWaitMs; once one has failed on a
    // lock, the next ones wait only LockedWaitMs, until a statement gets
    // through again, so a queue of statements does not wait in full for each.
    static constexpr int BusyWaitMs = 2000;
    static constexpr int LockedWaitMs = 100;

    // How long opening a connection to a database server may take.
    static constexpr int ConnectTimeoutS = 5;
    // On a server: how long a statement waits for a lock another connection
    // holds, and how long the server may work on one statement. Either ends
    // the statement with the server's error, and the server counts as lost
    // until it takes statements again (the rows of captures are kept
    // meanwhile).
    static constexpr int LockTimeoutMs = 3000;
    static constexpr int StatementTimeoutMs = 8000;
    // How long the program waits for any answer of the server to one
    // statement before it gives the connection up as lost.
    static constexpr int AnswerTimeoutMs = 12000;
    // Making a table or an index has no server time-out, and a longer wait
    // for the answer.
    static constexpr int MakingTimeoutMs = 600000;
    // Points a QPSQL connection at the server config names, with the
    // connect time-out above and TCP keep-alives, so a connection to a server
    // that went silent is noticed while it idles.
    static void setServer(QSqlDatabase &db, const DatabaseConfig &config);

    // Which kind of database the statements run on.
    enum class Dialect
    {
        SQLite,
        PostgreSQL
    };

    // Runs the statements posted so far, then closes the connection.
    ~Database() override;

    // The kind of the open database; before one is open, the kind the
    // settings name.
    static Dialect dialect();

    // What a connection attempt outside the process-wide connection found.
    struct ProbeResult
    {
        bool connected = false;
        // "PostgreSQL 15.1", "SQLite 3.40.1"; empty when the server did not say.
        QString version;
        // Rows of the two tables; -1 when the tables are not there yet.
        qint64 patients = -1;
        qint64 records = -1;
        // Why it could not connect, in the server's words (readableError).
        QString reason;
    };

    // Connects to the database config names, outside the process-wide
    // connection, and says what it found there (the server's version and the
    // number of patients and records) or why it could not connect.
    static ProbeResult probe(const DatabaseConfig &config);

    // A driver's or server's error text made fit for a message: the
    // indented continuation lines of libpq joined to their sentence, runs of
    // blanks and tabs made one space, empty lines dropped.
    static QString readableError(const QString &text);

    // The process-wide database, opened on the first call; null when the
    // SQLite file cannot be opened (the next call tries again). A server is
    // connected to without waiting: when it cannot be reached, serverLost
    // follows. It belongs to the thread of the first call.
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
    // statement met a closed connection, a lock or a server that did not
    // answer in time): statements fail at once with the reason, without
    // waiting on the network, while the connection is tried again every
    // ReconnectIntervalMs. Never true for the SQLite file. Read on the
    // database's own thread (that of instance()'s first caller): a statement
    // that fails because the server is lost is answered after isLost()
    // turned true there.
    static constexpr int ReconnectIntervalMs = 2000;
    bool isLost() const { return lost_; }
    QString lostReason() const { return lostReason_; }

signals:
    // The server went away: once per loss, with the driver's reason.
    void serverLost(const QString &reason);
    // The server answers again (the connection is open once more).
    void serverBack();

private:
    Database();

    void post(const QString &sql, const QList<QVariant> &values, QObject *dest, db_result cbf,
              bool batch);

    // On the database's own thread: what the connection's thread found.
    void noteLost(const QString &reason);
    void noteBack();
    // One attempt to reach the server from a thread of its own; on success
    // the connection is opened again on the connection's thread.
    void tryReconnect();

    // On the connection's thread.
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<DatabaseWorker> worker_;

    bool lost_ = false;
    QString lostReason_;
    // A reconnection attempt is running (in probe_, until the connection is
    // opened again on the connection's thread).
    bool probing_ = false;
    QPointer<QThread> probe_;
    QTimer *reconnectTimer_ = nullptr;
};

Q_DECLARE_METATYPE(db_result)
Q_DECLARE_METATYPE(DbRequester)
