#pragma once

#include <QString>

// Where the patient register lives: the SQLite file "Orvex.db" in the home
// folder (the default) or a PostgreSQL server shared by several rooms. The
// choice and the server's address are settings keys; the password is never
// one (see DatabasePassword).
struct DatabaseConfig
{
    static const char *const DriverKey; // "db.driver": "SQLite" or "PostgreSQL"
    static const char *const HostKey;   // "db.host"
    static const char *const PortKey;   // "db.port", decimal
    static const char *const NameKey;   // "db.name"
    static const char *const UserKey;   // "db.user"
    static constexpr int DefaultPort = 5432;

    bool postgres = false;
    QString host;
    int port = DefaultPort;
    QString name;
    QString user;
    // Not read from or written to the settings file: see DatabasePassword.
    QString password;
    // Another SQLite file than "Orvex.db" in the home folder (copying a
    // register from or to a file); empty for the program's own.
    QString file;

    // The keys as they are stored now (password included, from its store).
    static DatabaseConfig read();
    // Writes the keys (and the password to its store). False with reason
    // when the password could not be stored.
    bool write(QString *reason = nullptr) const;

    // "PostgreSQL user@host:port/name" or the SQLite file; never the password.
    QString describe() const;
};

// The password of the database user, kept out of the settings file: in the
// desktop's secret store (libsecret) where a secret service answers, else in
// a file in the home folder that only the user may read (0600). Each store
// writes one log line saying which is used; the password itself is never
// logged.
namespace DatabasePassword {

// The file used when no secret service answers.
QString filePath();

// The stored password; empty when none is stored.
QString read();

// Stores password (an empty one removes it). False with reason on failure.
bool write(const QString &password, QString *reason = nullptr);

} // namespace DatabasePassword
