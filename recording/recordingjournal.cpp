#include "recording/recordingjournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The list is read, changed and written again as a whole, by one thread at a time.
std::mutex listLock;

const char *timeFormat = "yyyy-MM-dd hh:mm:ss.zzz";

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when the system reports a failed write.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QString systemReason()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Syncs a folder, so a file just created or renamed in it survives a power cut.
void syncFolder(const QString &folder)
{
    Descriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Replaces path by bytes through a synced file beside it, so the path always
// holds either the old or the new content, also after a power cut.
bool writeSynced(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QByteArray temporary = QFile::encodeName(path) + ".tmp";
    Descriptor file(::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        *reason = systemReason();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *reason = systemReason();
            file.close();
            ::unlink(temporary.constData());
            return false;
        }
        done += written;
    }
    if (::fsync(file.get()) != 0 || !file.close()) {
        *reason = systemReason();
        ::unlink(temporary.constData());
        return false;
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        *reason = systemReason();
        ::unlink(temporary.constData());
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// Values are kept on one line each whatever they hold.
QByteArray encoded(const QString &value)
{
    return value.toUtf8().toPercentEncoding("/\\: ");
}

QString decoded(const QByteArray &value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

QStringList readList()
{
    QFile file(RecordingJournal::listPath());
    QStringList journals;
    if (!file.open(QIODevice::ReadOnly))
        return journals;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString journal = decoded(line.trimmed());
        if (!journal.isEmpty() && !journals.contains(journal))
            journals << journal;
    }
    return journals;
}

bool writeList(const QStringList &journals, QString *reason)
{
    if (journals.isEmpty()) {
        // No open journal: no list, and nothing to read at the next start.
        if (QFile::exists(RecordingJournal::listPath()) &&
            !QFile::remove(RecordingJournal::listPath())) {
            *reason = QStringLiteral("cannot remove the list");
            return false;
        }
        syncFolder(QDir::homePath());
        return true;
    }
    QByteArray bytes;
    for (const QString &journal : journals)
        bytes += encoded(journal) + '\n';
    return writeSynced(RecordingJournal::listPath(), bytes, reason);
}
} // namespace

QString RecordingJournal::journalPath(const QString &segment)
{
    return segment + QStringLiteral(".journal");
}

QString RecordingJournal::listPath()
{
    return QDir::homePath() + QStringLiteral("/Orvex.journals");
}

bool RecordingJournal::write(const Entry &entry, QString *reason)
{
    QString why;
    QByteArray bytes;
    bytes += "file=" + encoded(entry.file) + '\n';
    bytes += "patient=" + encoded(entry.patient) + '\n';
    bytes += "started=" + encoded(entry.started.toString(QLatin1String(timeFormat))) + '\n';
    bytes += "thumbnail=" + encoded(entry.thumbnail) + '\n';
    const QString journal = journalPath(entry.file);
    // Listed first: a listed journal that was never written is dropped at
    // the next start, a written one that is not listed would not be found.
    {
        std::lock_guard<std::mutex> lock(listLock);
        QStringList journals = readList();
        if (!journals.contains(journal)) {
            journals << journal;
            if (!writeList(journals, &why)) {
                if (reason)
                    *reason = why;
                return false;
            }
        }
    }
    if (!writeSynced(journal, bytes, &why)) {
        unlist(journal);
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

bool RecordingJournal::read(const QString &journal, Entry *entry)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Entry read;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = decoded(line.mid(equals + 1).trimmed());
        if (key == "file")
            read.file = value;
        else if (key == "patient")
            read.patient = value;
        else if (key == "started")
            read.started = QDateTime::fromString(value, QLatin1String(timeFormat));
        else if (key == "thumbnail")
            read.thumbnail = value;
    }
    if (read.file.isEmpty())
        return false;
    *entry = read;
    return true;
}

void RecordingJournal::remove(const QString &segment)
{
    const QString journal = journalPath(segment);
    if (QFile::exists(journal)) {
        if (QFile::remove(journal))
            syncFolder(QFileInfo(journal).absolutePath());
        else
            qDebug().noquote() << "recording journal could not be removed:" << journal;
    }
    unlist(journal);
}

QStringList RecordingJournal::listed()
{
    std::lock_guard<std::mutex> lock(listLock);
    return readList();
}

void RecordingJournal::unlist(const QString &journal)
{
    std::lock_guard<std::mutex> lock(listLock);
    QStringList journals = readList();
    if (!journals.removeAll(journal))
        return;
    QString reason;
    if (!writeList(journals, &reason))
        qDebug().noquote() << "list of recording journals not written:" << reason;
}
