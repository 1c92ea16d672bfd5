/*
 * Copies patients and records between two databases, either of which may be SQLite or PostgreSQL.
 * The copy opens a private connection to each side, prepares the target's tables, then runs the
 * same row-by-row routine for patients and for records inside one target transaction. Statements
 * are written in the SQLite form and translated per connection, while values travel as text where
 * the two databases differ in type. Errors are handed up as text in the outcome, and its counts
 * are reset when a table fails to copy.
 */
#include "patients/registercopy.h"

#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/schema.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// A connection of its own for the copy, closed and removed with the owner.
class Connection
{
public:
    // The random part of the name keeps source and target, open at the same time, from replacing
    // each other in Qt's list of connections. A failure to open is kept as text, so error() must
    // be checked before db() is used.
    explicit Connection(const DatabaseConfig &config)
        : name_(QStringLiteral("orvex-copy-") + QUuid::createUuid().toString(QUuid::Id128)),
          server_(config.postgres)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            server_ ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name_);
        if (server_) {
            Database::setServer(db, config);
        } else {
            // An empty file name selects the path given by Database::filePath().
            db.setDatabaseName(config.file.isEmpty() ? Database::filePath() : config.file);
        }
        if (!db.open())
            error_ = db.lastError().text().trimmed();
    }
    ~Connection()
    {
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase object left on a
            // connection when removeDatabase is called.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Passing false returns the connection as it is, without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    bool server() const { return server_; }
    QString error() const { return error_; }
    QString sql(const QString &statement) const
    {
        return server_ ? Schema::forServer(statement) : statement;
    }

private:
    QString name_;
    bool server_;
    QString error_;
};

// Times and dates as the stored text (PostgreSQL hands back values).
QVariant asText(const QVariant &value)
{
    // A null goes through unchanged, so an empty optional column stays NULL in the target. Values
    // that are already text, as SQLite gives them for dates, fall through to the last return.
    if (value.isNull())
        return value;
    if (value.type() == QVariant::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (value.type() == QVariant::Date)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value;
}

bool fail(QSqlQuery &query, QString *error)
{
    *error = query.lastError().text().trimmed();
    // Always false, so a caller can store the error and leave in one statement.
    return false;
}

// Copies the rows of one table; key names the columns that tell whether a
// row is there already.
bool copyTable(Connection &from, Connection &to, const char *table, const QStringList &columns,
               const QStringList &key, int *copied, int *there, QString *error)
{
    QSqlQuery read(from.db());
    // Rows are read once from first to last, so Qt need not keep those already passed.
    read.setForwardOnly(true);
    if (!read.exec(from.sql(QStringLiteral("SELECT %1 FROM %2")
                                .arg(columns.join(QLatin1Char(',')), QLatin1String(table)))))
        return fail(read, error);

    // One placeholder per column, in the order of columns. The casts are needed because the values
    // stand in a SELECT list, where PostgreSQL would otherwise take an untyped placeholder for
    // text.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) {
        // The server takes the time from its text as it does for INSERT.
        marks << (to.server() && columns.at(i) == QLatin1String("dttm")
                      ? QStringLiteral("CAST(? AS TIMESTAMP)")
                  : to.server() && columns.at(i) == QLatin1String("bday")
                      ? QStringLiteral("CAST(? AS DATE)")
                  : to.server() && columns.at(i) == QLatin1String("gend")
                      ? QStringLiteral("CAST(? AS SMALLINT)")
                      : QStringLiteral("?"));
    }
    QStringList where;
    for (const QString &column : key)
        where << column + QStringLiteral("=?");
    // For recd on a SQLite target this gives "INSERT INTO recd (uuid,dttm,file) SELECT ?,?,? WHERE
    // NOT EXISTS (SELECT 1 FROM recd WHERE uuid=? AND file=?)". Test and insert are one statement,
    // prepared once and run for each source row.
    QSqlQuery write(to.db());
    if (!write.prepare(
            to.sql(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS "
                                  "(SELECT 1 FROM %1 WHERE %4)")
                       .arg(QLatin1String(table), columns.join(QLatin1Char(',')),
                            marks.join(QLatin1Char(',')), where.join(QStringLiteral(" AND "))))))
        return fail(write, error);
    while (read.next()) {
        // Values are bound by position: first all columns, then the key columns again for the
        // inner WHERE, so a recd row binds five values. Every key column must also be in columns,
        // or indexOf finds no value for it.
        for (int i = 0; i < columns.size(); ++i)
            write.addBindValue(asText(read.value(i)));
        for (const QString &column : key)
            write.addBindValue(asText(read.value(columns.indexOf(column))));
        if (!write.exec())
            return fail(write, error);
        // No affected row means the key was found. That includes a key which occurs twice in the
        // source: its second row meets the first one just inserted and counts as there.
        if (write.numRowsAffected() > 0)
            ++*copied;
        else
            ++*there;
    }
    return true;
}

} // namespace

QString RegisterCopy::Outcome::summary() const
{
    // The error alone decides which text is given; the counts are not looked at when it is set.
    if (!error.isEmpty())
        return QStringLiteral("The register was not copied: %1").arg(error);
    return QStringLiteral("Copied %1 patients (%2 were there already) and %3 records (%4 were "
                          "there already).")
        .arg(patientsCopied)
        .arg(patientsThere)
        .arg(recordsCopied)
        .arg(recordsThere);
}

DatabaseConfig RegisterCopy::sqliteFile(const QString &file)
{
    DatabaseConfig config;
    config.postgres = false;
    config.file = file;
    return config;
}

bool RegisterCopy::copy(const DatabaseConfig &from, const DatabaseConfig &to, Outcome *outcome)
{
    *outcome = Outcome();
    Connection source(from);
    if (!source.error().isEmpty()) {
        outcome->error = source.error();
        return false;
    }
    Connection target(to);
    if (!target.error().isEmpty()) {
        outcome->error = target.error();
        return false;
    }
    // db and make are declared after target, so they are destroyed before its destructor removes
    // the connection.
    QSqlDatabase db = target.db();
    QSqlQuery make(db);
    for (const QString &statement : Schema::statements(target.server())) {
        // On SQLite the table statements fail when the tables are there.
        if (!make.exec(target.sql(statement)) && target.server()) {
            outcome->error = make.lastError().text().trimmed();
            return false;
        }
    }
    if (!db.transaction()) {
        outcome->error = db.lastError().text().trimmed();
        return false;
    }
    const QStringList patientColumns{QStringLiteral("uuid"), QStringLiteral("idno"),
                                     QStringLiteral("fnam"), QStringLiteral("lnam"),
                                     QStringLiteral("gend"), QStringLiteral("bday"),
                                     QStringLiteral("ctry"), QStringLiteral("area"),
                                     QStringLiteral("strt"), QStringLiteral("rmrk")};
    const QStringList recordColumns{QStringLiteral("uuid"), QStringLiteral("dttm"),
                                    QStringLiteral("file")};
    // The second call runs only when the first succeeded, so a failure among the patients stops
    // the copy before any record is read.
    const bool ok = copyTable(source, target, "user", patientColumns, {QStringLiteral("uuid")},
                              &outcome->patientsCopied, &outcome->patientsThere, &outcome->error) &&
                    copyTable(source, target, "recd", recordColumns,
                              {QStringLiteral("uuid"), QStringLiteral("file")},
                              &outcome->recordsCopied, &outcome->recordsThere, &outcome->error);
    if (!ok) {
        db.rollback();
        // The text is saved first because the reset clears it too. Without the reset the counts
        // would still name rows that the rollback has undone.
        const QString error = outcome->error;
        *outcome = Outcome();
        outcome->error = error;
        return false;
    }
    if (!db.commit()) {
        outcome->error = db.lastError().text().trimmed();
        return false;
    }
    return true;
}
