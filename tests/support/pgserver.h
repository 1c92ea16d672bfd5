#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

class QTemporaryDir;
class QProcess;

// A throw-away PostgreSQL cluster for tests: made with initdb in a temporary
// folder, served by postgres on a free loopback port (and a socket in that
// folder), with one user who logs in with a password (scram). initdb and
// postgres refuse to run as root, so under root both run as "nobody" in a
// folder given to that user. The server is stopped and the folder removed
// when the object goes, and by a watcher process when the test process dies
// without cleaning up.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // The folder of the server programs, empty when they are not installed
    // (why then says what is missing).
    static QString binDir(QString *why = nullptr);

    // Makes the cluster and starts the server; false with error on failure.
    bool start(QString *error);
    // Stops the server (the cluster stays) and starts it again on the same
    // port: what a room sees when the server goes away and comes back.
    bool stop();
    bool restart(QString *error);
    bool running() const;

    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString user() const { return QStringLiteral("orvex"); }
    QString password() const { return QStringLiteral("Orvex-test-pw-7"); }
    QString database() const { return QStringLiteral("postgres"); }

    // Points the Orvex settings of home at this server: the database keys in
    // its "Orvex.ini" and the password in the user-only password file.
    bool configureHome(const QString &home) const;

    // A connection of the test's own to this server under name, set up but
    // not opened.
    QSqlDatabase addConnection(const QString &name) const;

private:
    bool launch(QString *error);
    bool waitReady(QString *error);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> server_;
    int port_ = 0;
    qint64 watcher_ = 0;
};

// Another room's connection to the server that holds a table locked (LOCK
// TABLE, in a transaction): every other connection's statement on the table
// waits from the making of the lock until release() or its end.
class PgTableLock
{
public:
    PgTableLock(const PgServer &server, const QString &table);
    ~PgTableLock();
    PgTableLock(const PgTableLock &) = delete;
    PgTableLock &operator=(const PgTableLock &) = delete;

    // Whether the lock was taken; otherwise error() says why not.
    bool isHeld() const { return held_; }
    QString error() const { return error_; }
    void release();

private:
    QString name_;
    bool held_ = false;
    QString error_;
};
