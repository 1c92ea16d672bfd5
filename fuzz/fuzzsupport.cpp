#include "fuzz/fuzztargets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace fuzz {

const char *scratchDir()
{
    // Destroyed at exit, which removes the folder and what is left in it.
    static const std::unique_ptr<QTemporaryDir> dir(
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvex-fuzz-XXXXXX")));
    static const QByteArray path = QFile::encodeName(dir->path());
    return path.constData();
}

void quietLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace fuzz
