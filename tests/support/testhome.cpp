#include "tests/support/testhome.h"

#include "tests/support/pgserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace TestHome {

namespace {
QTemporaryDir *home()
{
    // Deliberately a function-static owner: it outlives the test object and
    // removes the folder at process exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvex-home-XXXXXX"));
    return &dir;
}

PgServer *&server()
{
    static PgServer *theServer = nullptr;
    return theServer;
}

// Stops the server of the run at process exit, before the home goes.
void stopServer()
{
    delete server();
    server() = nullptr;
}

} // namespace

void setUp()
{
    QTemporaryDir *dir = home();
    if (!dir->isValid())
        qFatal("cannot create a temporary home folder");
    qputenv("HOME", QFile::encodeName(dir->path()));
    if (!onPostgres())
        return;
    // The run on PostgreSQL: a server of its own, and the home's settings
    // pointing at it. The password goes to the file, never to a secret
    // service of the machine the tests run on.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QString why;
    if (PgServer::binDir(&why).isEmpty()) {
        std::fprintf(stderr, "SKIP: the PostgreSQL run needs the server: %s\n", qPrintable(why));
        std::exit(SkipExitCode);
    }
    server() = new PgServer;
    std::atexit(stopServer);
    if (!server()->start(&why) || !server()->configureHome(dir->path()))
        qFatal("cannot start the PostgreSQL server of the test: %s", qPrintable(why));
}

bool onPostgres()
{
    return qgetenv("ORVEX_TEST_DATABASE") == "postgresql";
}

PgServer *postgres()
{
    return server();
}

QString path()
{
    return home()->path();
}

bool writeScript(const QString &path, const QString &body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(("#!/bin/sh\n" + body + "\n").toUtf8()) < 0)
        return false;
    script.close();
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

QString binDir()
{
    return QString::fromLocal8Bit(qgetenv("ORVEX_BIN_DIR"));
}

QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("ORVEX_SOURCE_DIR"));
}

QString sharedDir()
{
    return QString::fromLocal8Bit(qgetenv("ORVEX_SHARED_DIR"));
}

} // namespace TestHome

QString TestHome::readTextFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList TestHome::filesBelow(const QString &root, const QString &suffix)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(suffix))
            files << file;
    }
    return files;
}
