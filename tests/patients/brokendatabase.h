#pragma once

// Home folders whose patient database ("Orvex.db") cannot store patients,
// the way a user's machine can have them: a file that is not a SQLite
// database, a folder in its place, a file the user may not write, and a home
// folder the user may not write. Root may write anything, so a test running
// as root reaches the read-only cases through an unprivileged user
// (Unprivileged below for code in the test process, unprivilegedCommand for
// a program).

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace BrokenDatabase {

enum Kind
{
    NotSqlite,
    Folder,
    ReadOnlyFile,
    ReadOnlyHome,
    // A database the user may write in a home folder he may not write:
    // SQLite cannot create its journal beside it.
    ReadOnlyHomeWithDatabase
};

// The user whose rights the unprivileged cases use when the test runs as root.
constexpr uid_t nobodyId = 65534;

inline bool runsAsRoot()
{
    return geteuid() == 0;
}

// While it lives, this thread runs as an unprivileged user (real and
// effective ids, no supplementary groups) when the process runs as root;
// otherwise it does nothing. The raw system calls change this thread only,
// and the saved id 0 lets the destructor return to root.
class Unprivileged
{
public:
    Unprivileged()
    {
        if (!runsAsRoot())
            return;
        groups_.resize(getgroups(0, nullptr));
        if (getgroups(int(groups_.size()), groups_.data()) < 0)
            groups_.clear();
        switched_ = true;
        active_ = syscall(SYS_setgroups, 0, nullptr) == 0 &&
                  syscall(SYS_setresgid, nobodyId, nobodyId, 0) == 0 &&
                  syscall(SYS_setresuid, nobodyId, nobodyId, 0) == 0;
    }
    ~Unprivileged()
    {
        if (!switched_)
            return;
        syscall(SYS_setresuid, 0, 0, 0);
        syscall(SYS_setresgid, 0, 0, 0);
        syscall(SYS_setgroups, groups_.size(), groups_.data());
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // False when the process runs as root and the switch failed.
    bool isValid() const { return active_ || !switched_; }

private:
    std::vector<gid_t> groups_;
    bool switched_ = false; // the ids were changed (maybe in part)
    bool active_ = false;   // and all of them
};

// The program and arguments that start program as an unprivileged user when
// the test runs as root (util-linux's setpriv), else unchanged.
inline QStringList unprivilegedCommand(const QString &program, const QStringList &arguments)
{
    if (!runsAsRoot())
        return QStringList{program} + arguments;
    const QString id = QString::number(nobodyId);
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + id,
                       QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups"),
                       QStringLiteral("--")} +
           QStringList{program} + arguments;
}

// The rows of a data-driven test over every kind, with columns "kind" (an
// int, -1 for a healthy database) and "reason", SQLite's own words for the
// kind. A database the user may write in a home he may not write fails on
// its journal: homeWithDatabaseReason is what the test sees of that.
inline void addRows(const QString &homeWithDatabaseReason, bool withHealthy)
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a SQLite file")
        << int(NotSqlite) << QStringLiteral("file is not a database");
    QTest::newRow("a folder in its place")
        << int(Folder) << QStringLiteral("unable to open database file");
    QTest::newRow("read-only file")
        << int(ReadOnlyFile) << QStringLiteral("attempt to write a readonly database");
    QTest::newRow("home folder not writable")
        << int(ReadOnlyHome) << QStringLiteral("unable to open database file");
    QTest::newRow("home folder not writable, database file writable")
        << int(ReadOnlyHomeWithDatabase) << homeWithDatabaseReason;
    if (withHealthy)
        QTest::newRow("healthy database") << -1 << QString();
}

// A valid patient database with the program's tables, the indexes it adds
// when it opens one (so that opening this file changes nothing in it) and
// one patient.
inline bool writeValidDatabase(const QString &path)
{
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("broken-setup"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral(
                     "CREATE TABLE user (uuid VARCHAR(64) NOT NULL, idno VARCHAR(64) NOT NULL, "
                     "fnam VARCHAR(32) NOT NULL, lnam VARCHAR(32) NOT NULL, gend SMALLINT NOT "
                     "NULL DEFAULT 0, bday DATE NOT NULL, ctry TEXT, area TEXT, strt TEXT, "
                     "rmrk TEXT)")) &&
                 query.exec(QStringLiteral("CREATE TABLE recd (uuid VARCHAR(64) NOT NULL, dttm "
                                           "TIMESTAMP NOT NULL, file VARCHAR(128) NOT NULL)")) &&
                 query.exec(QStringLiteral("CREATE INDEX user_uuid ON user (uuid)")) &&
                 query.exec(QStringLiteral("CREATE INDEX user_idno ON user (idno)")) &&
                 query.exec(QStringLiteral("CREATE INDEX recd_uuid_dttm ON recd (uuid, dttm)")) &&
                 query.exec(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) "
                                           "VALUES ('kept','K-1','Kim','Kept',0,'1980-01-01')"));
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("broken-setup"));
    return ok;
}

// A home folder in the temporary folder, readable by everybody (so an
// unprivileged user reaches it), holding the broken database of its kind.
class Home
{
public:
    explicit Home(Kind kind) : dir_(QDir::tempPath() + QStringLiteral("/orvex-broken-XXXXXX"))
    {
        if (!dir_.isValid())
            return;
        const QString db = databasePath();
        bool ok = QFile::setPermissions(
            dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        switch (kind) {
        case NotSqlite: {
            QFile file(db);
            ok = ok && file.open(QIODevice::WriteOnly) &&
                 file.write(QByteArray("These are the notes of Dr. Smith, not a database.\n")
                                .repeated(100)) > 0;
            break;
        }
        case Folder:
            ok = ok && QDir().mkpath(db) &&
                 QFile(db + QStringLiteral("/note.txt")).open(QIODevice::WriteOnly);
            break;
        case ReadOnlyFile:
            ok = ok && writeValidDatabase(db) &&
                 QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            break;
        case ReadOnlyHomeWithDatabase:
            ok = ok && writeValidDatabase(db) &&
                 QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::WriteGroup | QFile::ReadOther |
                                               QFile::WriteOther);
            Q_FALLTHROUGH();
        case ReadOnlyHome:
            ok = ok && QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                              QFile::ReadGroup | QFile::ExeGroup |
                                                              QFile::ReadOther | QFile::ExeOther);
            break;
        }
        valid_ = ok;
    }
    ~Home()
    {
        // Writable again, so the temporary folder can be removed.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Home(const Home &) = delete;
    Home &operator=(const Home &) = delete;

    bool isValid() const { return valid_; }
    QString path() const { return dir_.path(); }
    QString databasePath() const { return dir_.path() + QStringLiteral("/Orvex.db"); }

    // What a change to the database would alter: its type, contents,
    // permissions and time stamps, the names inside the folder in its place,
    // and the SQLite files beside it (journal, write-ahead log).
    QString fingerprint() const
    {
        QStringList parts;
        const QFileInfo db(databasePath());
        parts << (db.isDir()    ? QStringLiteral("folder")
                  : db.exists() ? QStringLiteral("file")
                                : QStringLiteral("none"));
        if (db.exists()) {
            parts << QString::number(db.permissions(), 16)
                  << db.lastModified().toString(Qt::ISODateWithMs);
            if (db.isFile()) {
                QFile file(databasePath());
                if (file.open(QIODevice::ReadOnly))
                    parts << QString::fromLatin1(
                        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                            .toHex());
            } else {
                parts << QDir(databasePath())
                             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                             .join(QLatin1Char(','));
            }
        }
        parts << QDir(path())
                     .entryList({QStringLiteral("Orvex.db*")},
                                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                     .join(QLatin1Char(','));
        return parts.join(QLatin1Char('|'));
    }

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

} // namespace BrokenDatabase
