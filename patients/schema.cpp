#include "patients/schema.h"

#include <QRegularExpression>

const char *const Schema::CreateUser = "CREATE TABLE user ("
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

const char *const Schema::CreateRecd = "CREATE TABLE recd ("
                                       "    uuid    VARCHAR(64)     NOT NULL,"
                                       "    dttm    TIMESTAMP       NOT NULL,"
                                       "    file    VARCHAR(128)    NOT NULL"
                                       ")";

// The patient list orders patients by uuid and looks up the newest record
// of each; these indexes make both a walk through an index instead of a sort
// of every record. Created on every start, so a database made before them
// gets them too; the tables themselves stay as they are.
const char *const Schema::IndexUser = "CREATE INDEX IF NOT EXISTS user_uuid ON user (uuid)";
// Registering a patient looks for others with his ID number, and the list
// marks every ID that several patients share.
const char *const Schema::IndexIdNumber = "CREATE INDEX IF NOT EXISTS user_idno ON user (idno)";
const char *const Schema::IndexRecd =
    "CREATE INDEX IF NOT EXISTS recd_uuid_dttm ON recd (uuid, dttm)";

// The statement as PostgreSQL takes it. "user" is a reserved word there and
// is quoted wherever it names the table. Tables are made without the VARCHAR
// lengths, which SQLite never enforced (a long record path must not be
// refused in one room and taken in another), and with uuids compared byte by
// byte as SQLite does, whatever the server's collation.
QString Schema::forServer(const QString &sql)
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

QStringList Schema::statements(bool server)
{
    QStringList out;
    for (const char *table : {CreateUser, CreateRecd}) {
        QString sql = QString::fromLatin1(table);
        // The server is asked only to make what is missing, so its log does
        // not fill with failed statements.
        if (server)
            sql.replace(QLatin1String("CREATE TABLE "),
                        QLatin1String("CREATE TABLE IF NOT EXISTS "));
        out << sql;
    }
    out << QString::fromLatin1(IndexUser) << QString::fromLatin1(IndexIdNumber)
        << QString::fromLatin1(IndexRecd);
    return out;
}
