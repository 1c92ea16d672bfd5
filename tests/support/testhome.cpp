#include "tests/support/testhome.h"

#include <QDir>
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
