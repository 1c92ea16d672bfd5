#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <sys/stat.h>

namespace {

// What tells one state of the settings file from another without reading
// it: a write by this or another program changes at least one of these. (A
// rewrite of the same size within the file system's timestamp granularity on
// a reused inode would not; the toolkit's own parsed-file cache, which reads
// through, has the same limit.)
struct Stamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;

    bool operator==(const Stamp &other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
               changedNs == other.changedNs && inode == other.inode;
    }
    bool operator!=(const Stamp &other) const { return !(*this == other); }
};

Stamp stampOf(const QString &path)
{
    Stamp stamp;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

// The file's values as last read, shared by every accessor of the process:
// a read costs a look at the file's stamp, and the file is parsed again only
// when it changed (the disk watch reads a setting every second).
struct Cache
{
    QMutex mutex;
    QString path;
    Stamp stamp;
    bool loaded = false;
    QHash<QString, QString> values;

    // Reads the file again when it is another file or changed since.
    void refresh()
    {
        const QString file = Settings::filePath();
        const Stamp now = stampOf(file);
        if (loaded && file == path && now == stamp)
            return;
        path = file;
        stamp = now;
        loaded = true;
        values.clear();
        if (!now.exists)
            return;
        QSettings settings(file, QSettings::IniFormat);
        // The toolkit shares parsed files between settings objects: make it
        // look at the file again.
        settings.sync();
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            values.insert(key, settings.value(key).toString());
    }
};

Cache &cache()
{
    static Cache theCache;
    return theCache;
}

} // namespace

Settings::Settings() = default;

Settings::~Settings() = default;

QString Settings::value(const QString &key, const QString &defaultValue) const
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    shared.refresh();
    const auto found = shared.values.constFind(key);
    if (found == shared.values.constEnd())
        return defaultValue;
    // No setting is anywhere near this long; such a value comes from a damaged
    // or foreign file, and passing it on would only make its reader choke.
    return found->size() > kMaxValueLength ? defaultValue : *found;
}

void Settings::setValue(const QString &key, const QString &value)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    {
        QSettings settings(filePath(), QSettings::IniFormat);
        settings.sync();
        settings.setValue(key, value);
        settings.sync();
    }
    // What was just written (and whatever another program wrote before) is
    // read on the next look.
    shared.loaded = false;
}

QString Settings::read(const QString &key, const QString &defaultValue)
{
    return Settings().value(key, defaultValue);
}

void Settings::write(const QString &key, const QString &value)
{
    Settings().setValue(key, value);
}

QString Settings::filePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QStringLiteral("Orvex.ini"));
}
