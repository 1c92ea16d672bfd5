#include "capture/backend/v4l2devices.h"
#include "fuzz/fuzztargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A path below root for a name from the input, or empty when the name would
// leave the tree.
QString inside(const QString &root, const QString &relative)
{
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    return path.startsWith(root + QLatin1Char('/')) ? path : QString();
}

} // namespace

namespace fuzz {

// The input is a small tree description, one entry per line:
//   "path=content"  a file (repeated lines append further lines to it),
//   "path->target"  a symbolic link (the target stays inside the tree),
//   "path/"         a folder,
//   "?name"         a camera name to resolve.
// Everything is made below a fresh root, scanned and resolved.
int v4l2Sysfs(const std::uint8_t *data, std::size_t size)
{
    QTemporaryDir dir(QFile::decodeName(scratchDir()) + QStringLiteral("/root-XXXXXX"));
    if (!dir.isValid())
        return 0;
    const QString root = dir.path();
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList names;
    int entries = 0;
    for (const QString &line : lines) {
        if (++entries > 200)
            break;
        if (line.startsWith(QLatin1Char('?'))) {
            names << line.mid(1);
            continue;
        }
        const int link = line.indexOf(QLatin1String("->"));
        const int equals = line.indexOf(QLatin1Char('='));
        if (link > 0 && (equals < 0 || link < equals)) {
            const QString path = inside(root, line.left(link));
            const QString target = line.mid(link + 2);
            if (path.isEmpty() || target.startsWith(QLatin1Char('/')))
                continue;
            const QString resolved = inside(root, QFileInfo(path).path().mid(root.size() + 1) +
                                                      QLatin1Char('/') + target);
            if (resolved.isEmpty())
                continue;
            QDir().mkpath(QFileInfo(path).path());
            QFile::link(target, path);
        } else if (equals > 0) {
            const QString path = inside(root, line.left(equals));
            if (path.isEmpty())
                continue;
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(line.mid(equals + 1).toUtf8() + '\n');
        } else if (line.endsWith(QLatin1Char('/'))) {
            const QString path = inside(root, line);
            if (!path.isEmpty())
                QDir().mkpath(path);
        }
    }
    const QList<V4l2Devices::Device> devices = V4l2Devices::scan(root);
    for (const V4l2Devices::Device &device : devices)
        names << device.altName << device.name;
    V4l2Devices::Device found;
    for (const QString &name : qAsConst(names))
        V4l2Devices::resolve(root, name, &found);
    return 0;
}

} // namespace fuzz
