#pragma once

#include <QString>
#include <QStringList>

// The two tables of the patient register and their indexes, and how a
// statement is put for PostgreSQL.
namespace Schema {

extern const char *const CreateUser;
extern const char *const CreateRecd;
extern const char *const IndexUser;
extern const char *const IndexIdNumber;
extern const char *const IndexRecd;

// The statements that make what is missing, in order: on SQLite the table
// statements fail (silently) once the tables exist; on a server they are
// asked only for missing tables.
QStringList statements(bool server);

// sql as PostgreSQL takes it: "user" is a reserved word there and is quoted
// wherever it names the table. Tables are made without the VARCHAR lengths,
// which SQLite never enforced (a long record path must not be refused in one
// room and taken in another), and with uuids compared byte by byte as SQLite
// does, whatever the server's collation.
QString forServer(const QString &sql);

} // namespace Schema
