#include "tests/support/testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace TestHome {

namespace {
QTemporaryDir *home()
{
    // Deliberately a function-static owner: it outlives the test object and
    // removes the folder at process exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvex-home-XXXXXX"));
    return &dir;
}
} // namespace

void setUp()
{
    QTemporaryDir *dir = home();
    if (!dir->isValid())
        qFatal("cannot create a temporary home folder");
    qputenv("HOME", QFile::encodeName(dir->path()));
}

QString path()
{
    return home()->path();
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
