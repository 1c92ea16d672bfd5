/*
 * Creates and runs a private PostgreSQL server, points clients at it and can hold a table locked
 * in it. start() makes the folder, starts the watcher, runs initdb, then tries ports with launch()
 * and waitReady() until the server answers. The folder and port_ outlive stop(), which is what
 * lets restart() bring the same cluster back at the same address. configureHome() and
 * addConnection() hand out port_, so they belong after a successful start(). PgTableLock works
 * over a connection of its own and keeps a transaction open on it for as long as the lock is to
 * last.
 */
#include "tests/support/pgserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyId = 65534;

// A port nobody listens on now, on the loopback address.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname() then tells which one, in
    // network byte order. Closing the socket frees the port for postgres.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool asRoot()
{
    return ::geteuid() == 0;
}

// program with arguments, as "nobody" when we are root.
void command(const QString &program, const QStringList &arguments, QString *outProgram,
             QStringList *outArguments)
{
    // setpriv replaces itself with the program, so the process id QProcess knows is the program's
    // own; stop() relies on this when it signals postgres.
    if (!asRoot()) {
        *outProgram = program;
        *outArguments = arguments;
        return;
    }
    *outProgram = QStringLiteral("setpriv");
    *outArguments = QStringList{QStringLiteral("--reuid=%1").arg(NobodyId),
                                QStringLiteral("--regid=%1").arg(NobodyId),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
}

bool giveToServer(const QString &path)
{
    // For an ordinary user this succeeds without touching the path. chown() covers just the one
    // path, not what lies below it.
    return !asRoot() || ::chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) == 0;
}

// Runs a server tool to its end; false with its output on failure.
bool runTool(const QString &program, const QStringList &arguments, const QString &workDir,
             QString *output)
{
    QString exe;
    QStringList args;
    command(program, arguments, &exe, &args);
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(exe, args);
    // A tool gets 30 seconds to start and three minutes to finish; one still running after that is
    // killed when process goes out of scope.
    const bool finished = process.waitForStarted(30000) && process.waitForFinished(180000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer()
{
    // The server must be down before the folder goes, which happens when dir_ is destroyed after
    // this body. The watcher is ended last, so it still stands guard during the shutdown. Its id
    // is tested because kill() with 0 would signal the whole process group of the test.
    stop();
    if (watcher_ > 0)
        ::kill(static_cast<pid_t>(watcher_), SIGKILL);
}

QString PgServer::binDir(QString *why)
{
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    // The names are compared as numbers below, since as text "9" would come after "16". A name
    // that is no plain integer, such as "9.6", counts as 0, so 9.6, 13 and 16 are tried as 16, 13,
    // 9.6.
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The newest installed version first.
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : found) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        // A version folder can hold just the client tools, so both server programs must be there
        // for it to count.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/postgres")).isExecutable())
            return bin;
    }
    if (why)
        *why = QStringLiteral("no PostgreSQL server programs (initdb, postgres) in "
                              "/usr/lib/postgresql/*/bin (Debian package \"postgresql\")");
    return QString();
}

bool PgServer::start(QString *error)
{
    const QString bin = binDir(error);
    if (bin.isEmpty())
        return false;
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvex-pg-XXXXXX"));
    if (!dir_->isValid()) {
        *error = QStringLiteral("cannot make a folder for the server");
        return false;
    }
    const QString root = dir_->path();
    const QString pwfile = root + QStringLiteral("/pw");
    {
        // The inner scope closes the file, which flushes the password to disk before initdb reads
        // it.
        QFile file(pwfile);
        if (!file.open(QIODevice::WriteOnly) || file.write(password().toUtf8()) < 0) {
            *error = QStringLiteral("cannot write the password file of initdb");
            return false;
        }
    }
    ::chmod(QFile::encodeName(pwfile).constData(), 0600);
    ::chmod(QFile::encodeName(root).constData(), 0700);
    // The modes 0700 and 0600 admit only the owner, so under root both the folder and the password
    // file must change hands before initdb runs as the other user.
    if (!giveToServer(root) || !giveToServer(pwfile)) {
        *error = QStringLiteral("cannot give the server folder to the server's user");
        return false;
    }

    // When this process dies without its destructors the watcher stops the
    // server and removes the folder.
    const QString watch =
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                       "pid=$(head -n 1 '%2/data/postmaster.pid' 2>/dev/null); "
                       "[ -n \"$pid\" ] && kill -QUIT \"$pid\" 2>/dev/null; sleep 2; rm -rf '%2'");
    // %1 is this process and %2 the folder. "kill -0" sends no signal and just tests that the
    // process exists; the first line of postmaster.pid is the server's process id. Starting the
    // watcher before initdb covers a death during initdb too.
    QProcess::startDetached(QStringLiteral("sh"),
                            {QStringLiteral("-c"), watch.arg(::getpid()).arg(root)}, QString(),
                            &watcher_);

    QString output;
    // initdb makes user() the superuser with the password from pwfile, which scram then asks of
    // clients. --no-locale keeps sorting and messages independent of the machine's language
    // settings.
    if (!runTool(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-U"),
                  user(), QStringLiteral("--pwfile=") + pwfile,
                  QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--no-locale"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 root, &output)) {
        *error = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // A port can be taken between the look-up and the server's start: try
    // a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt takes a new port but reuses the same cluster; initdb has run just once.
        port_ = freePort();
        if (launch(error) && waitReady(error))
            return true;
        stop();
    }
    // error holds the reason of the last attempt.
    return false;
}

bool PgServer::launch(QString *error)
{
    const QString root = dir_->path();
    QString exe;
    QStringList args;
    // -k puts the Unix socket into the server's own folder, so the system's default socket folder
    // need not be writable. fsync=off trades crash durability for speed, which a throw-away
    // cluster can afford.
    command(binDir() + QStringLiteral("/postgres"),
            {QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-k"), root,
             QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
             QStringLiteral("-p"), QString::number(port_), QStringLiteral("-c"),
             QStringLiteral("fsync=off"), QStringLiteral("-c"),
             QStringLiteral("max_connections=30"), QStringLiteral("-c"),
             QStringLiteral("shared_buffers=16MB")},
            &exe, &args);
    server_ = std::make_unique<QProcess>();
    server_->setWorkingDirectory(root);
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier attempts and restarts. A file also needs no reader,
    // whereas a full pipe would block the server.
    server_->setStandardOutputFile(root + QStringLiteral("/server.log"), QIODevice::Append);
    server_->start(exe, args);
    // This only tells that the program was launched; a server that cannot take its port ends a
    // moment later, which waitReady() notices.
    if (!server_->waitForStarted(30000)) {
        *error = QStringLiteral("postgres did not start: ") + server_->errorString();
        return false;
    }
    return true;
}

bool PgServer::waitReady(QString *error)
{
    // Ready when pg_isready says the server accepts connections, or failed
    // when the server has ended.
    const QString isReady = binDir() + QStringLiteral("/pg_isready");
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        // state() changes only when QProcess handles events, so waitForFinished(0) checks for the
        // end without blocking.
        if (server_->state() == QProcess::NotRunning || server_->waitForFinished(0)) {
            *error = QStringLiteral("postgres ended: ") + QString::fromLocal8Bit([this] {
                         // The log is shared by all launches, so its last 2000 bytes show the
                         // latest one.
                         QFile log(dir_->path() + QStringLiteral("/server.log"));
                         return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                     }()
                                                                                     .right(2000));
            return false;
        }
        QProcess probe;
        probe.start(isReady, {QStringLiteral("-q"), QStringLiteral("-h"), host(),
                              QStringLiteral("-p"), QString::number(port_)});
        // pg_isready exits with 0 only when connections are accepted; a server still starting up
        // gives another code. It needs no password.
        if (probe.waitForFinished(30000) && probe.exitCode() == 0)
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("postgres did not accept connections within two minutes");
    return false;
}

bool PgServer::stop()
{
    // Having no server counts as stopped, so repeated calls do nothing.
    if (!server_)
        return true;
    if (server_->state() != QProcess::NotRunning) {
        // SIGINT: the server's "fast" shutdown, which ends the sessions.
        ::kill(static_cast<pid_t>(server_->processId()), SIGINT);
        // The fast shutdown gets a minute before the server is killed outright.
        if (!server_->waitForFinished(60000)) {
            server_->kill();
            server_->waitForFinished(30000);
        }
    }
    server_.reset();
    return true;
}

bool PgServer::restart(QString *error)
{
    // port_ stays as it was, so configured homes and connection settings remain valid. Unlike
    // start(), this makes a single attempt.
    stop();
    return launch(error) && waitReady(error);
}

bool PgServer::running() const
{
    return server_ && server_->state() == QProcess::Running;
}

bool PgServer::configureHome(const QString &home) const
{
    {
        QSettings settings(home + QStringLiteral("/Orvex.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("db.driver"), QStringLiteral("PostgreSQL"));
        settings.setValue(QStringLiteral("db.host"), host());
        settings.setValue(QStringLiteral("db.port"), QString::number(port_));
        settings.setValue(QStringLiteral("db.name"), database());
        settings.setValue(QStringLiteral("db.user"), user());
        // Writing now, rather than in the destructor, lets status() report a failed write.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    const QString path = home + QStringLiteral("/.Orvex.dbpass");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The permissions are narrowed while the file is still empty, before the password goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(password().toUtf8()) >= 0;
}

QSqlDatabase PgServer::addConnection(const QString &name) const
{
    // Qt replaces an existing connection of the same name, so name must be unique among those in
    // use. The caller removes it with QSqlDatabase::removeDatabase().
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host());
    db.setPort(port());
    db.setDatabaseName(database());
    db.setUserName(user());
    db.setPassword(password());
    return db;
}

PgTableLock::PgTableLock(const PgServer &server, const QString &table)
    : name_(QStringLiteral("table-lock-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = server.addConnection(name_);
    if (!db.open()) {
        error_ = db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    // LOCK TABLE needs a transaction and lasts until its end. Without a mode it takes the
    // strictest lock, which makes even a plain SELECT wait.
    held_ =
        query.exec(QStringLiteral("BEGIN")) && query.exec(QStringLiteral("LOCK TABLE ") + table);
    // A failed BEGIN skips the LOCK, so the last error belongs to the statement that failed.
    if (!held_)
        error_ = query.lastError().text();
}

PgTableLock::~PgTableLock()
{
    // release() closes the connection and drops its local handle first; removeDatabase() expects
    // no handle to be in use.
    release();
    QSqlDatabase::removeDatabase(name_);
}

void PgTableLock::release()
{
    if (!QSqlDatabase::contains(name_))
        return;
    // false fetches the connection without opening it; by default a closed one would be opened
    // again here.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (held_) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("COMMIT"));
        held_ = false;
    }
    db.close();
}
