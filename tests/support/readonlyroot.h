#pragma once

// A folder that holds a read-only file system while it lives (a drive the
// system remounted read-only after an error, a write-protected stick): a
// tmpfs mounted read-only where mounting is allowed, otherwise (for a user
// other than root, whom permissions bind) a folder without write permission.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <unistd.h>

class ReadOnlyRoot
{
public:
    // folders: made (relative to the root) before the root turns read-only.
    explicit ReadOnlyRoot(const QStringList &folders = {})
    {
        if (!dir_.isValid())
            return;
        const QString path = dir_.path();
        if (runs("mount", {"-t", "tmpfs", "-o", "size=1g,mode=0755", "tmpfs", path})) {
            mounted_ = true;
            valid_ = makeFolders(folders) && runs("mount", {"-o", "remount,ro", path});
        } else if (geteuid() != 0) {
            valid_ = makeFolders(folders) && makeReadOnly(path);
        }
    }
    ~ReadOnlyRoot()
    {
        if (mounted_)
            runs("umount", {"-l", dir_.path()});
        else
            makeWritable(dir_.path());
    }
    ReadOnlyRoot(const ReadOnlyRoot &) = delete;
    ReadOnlyRoot &operator=(const ReadOnlyRoot &) = delete;

    bool isValid() const { return valid_; }
    QString path() const { return dir_.path(); }

    // The system's text for a file that cannot be made below the root.
    QString reason() const
    {
        return QString::fromLocal8Bit(std::strerror(mounted_ ? EROFS : EACCES));
    }

    // The files below the root.
    QStringList files() const
    {
        QStringList found;
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

private:
    bool makeFolders(const QStringList &folders) const
    {
        for (const QString &folder : folders) {
            if (!QDir().mkpath(dir_.path() + QLatin1Char('/') + folder))
                return false;
        }
        return true;
    }
    static bool runs(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    static bool makeReadOnly(const QString &root)
    {
        bool ok = true;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList dirs{root};
        while (it.hasNext())
            dirs << it.next();
        for (const QString &dir : dirs)
            ok = QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner) && ok;
        return ok;
    }
    static void makeWritable(const QString &root)
    {
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir dir_;
    bool mounted_ = false;
    bool valid_ = false;
};
