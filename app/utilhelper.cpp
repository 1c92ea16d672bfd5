/*
 * Holds the state that unrelated parts of the program share and reports changes to it by signals.
 * The first request for the object builds it, which checks the stored record root and creates the
 * recorder; opening and closing a camera then go through that recorder and end in a signal. The
 * record root, the name order and the last examination number live in the settings, so they
 * outlast a run, while the patient and the camera are held in memory. Deleting records compares
 * against the same stored root.
 */
#include "app/utilhelper.h"

#include "core/settings.h"
#include "recording/avrecorder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

namespace {
const QString keyPath = QStringLiteral("path");
} // namespace

UtilHelper *UtilHelper::instance()
{
    static std::atomic<UtilHelper *> hub{nullptr};
    static QMutex creation;
    // The fast path takes no lock; once the pointer is stored, later calls end here.
    UtilHelper *existing = hub.load();
    if (existing)
        return existing;
    QMutexLocker locker(&creation);
    // Looked at again under the lock: another thread may have built the hub between the first look
    // and the lock, and a second hub would split the signals and the recorder.
    existing = hub.load();
    if (!existing) {
        // Registered by name so that queued connections can carry the enum between threads.
        qRegisterMetaType<CAM_OPERATION>("CAM_OPERATION");
        existing = new UtilHelper(QCoreApplication::instance());
        hub.store(existing);
    }
    return existing;
}

UtilHelper::UtilHelper(QObject *parent) : QObject(parent)
{
    Settings settings;
    const QString root = settings.value(keyPath, QString());
    // A stored root whose folder has since vanished is replaced just like an empty one, and the
    // fallback is written back for later readers of the key.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        const QString fallback =
            QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QStringLiteral("RecFiles"));
        if (!QFileInfo(fallback).isDir())
            QDir().mkdir(fallback);
        settings.setValue(keyPath, fallback);
    }
    nameLastFirst_ = settings.value(QStringLiteral("NameLastFirst"), QStringLiteral("0")).toInt() > 0;
    recorder_ = new AVRecorder(this);
}

int UtilHelper::openCamera(const QString &device)
{
    if (!device.isEmpty() && device == currentCamera_) {
        emit cameraConnected(true);
        return 0;
    }
    currentCamera_ = device;
    QString name = device;
    // Only the copy handed to the recorder changes, "a:b" becoming "a_b"; currentCamera_ keeps the
    // caller's spelling, which the comparison above relies on.
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    const int result = recorder_->open(name);
    emit cameraConnected(result == 0);
    return result;
}

void UtilHelper::closeCamera()
{
    recorder_->close();
    currentCamera_.clear();
    emit cameraConnected(false);
}

void UtilHelper::setPatientName(const QString &name)
{
    patientName_ = name;
    patientName_.replace(QLatin1Char(' '), QLatin1Char('-'));
}

void UtilHelper::setNameLastFirst(bool lastFirst)
{
    nameLastFirst_ = lastFirst;
    Settings::write(QStringLiteral("NameLastFirst"), lastFirst ? QStringLiteral("1") : QStringLiteral("0"));
    emit nameformat_changed();
}

int UtilHelper::productType()
{
    // Worked out on the first call and then fixed. Qt falls back to the program file's name when
    // no application name was set, so the application object must exist by then.
    static const int type =
        QCoreApplication::applicationName() == QLatin1String("PELLO-5") ? 2 : 1;
    return type;
}

QString UtilHelper::defaultRecordDir()
{
    const QString dir =
        QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QStringLiteral("RecFiles"));
    if (!QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    return dir;
}

QString UtilHelper::newExamNumber()
{
    Settings settings;
    const QStringList parts =
        settings.value(QStringLiteral("LastExamDateNo"), QString()).split(QLatin1Char('#'));
    const QDate today = QDate::currentDate();
    int n = 1;
    // A stored "20240614#00007" gives 8 on the same day; on another day, or with a missing or
    // unreadable value, counting starts at 1.
    if (parts.size() >= 2) {
        const QDate last = QDate::fromString(parts.at(0), QStringLiteral("yyyyMMdd"));
        if (last.isValid() && last == today)
            n = parts.at(1).toInt() + 1;
    }
    // Padding in front and keeping the last five digits turns 8 into "00008" and 12 into "00012".
    const QString sequence = (QStringLiteral("0000") + QString::number(n)).right(5);
    const QString date = today.toString(QStringLiteral("yyyyMMdd"));
    // Stored before it is returned, so a number is used up even if the examination is never made.
    settings.setValue(QStringLiteral("LastExamDateNo"), date + QLatin1Char('#') + sequence);
    return date + sequence;
}

bool UtilHelper::removeRecordPath(const QString &path, bool cascade)
{
    const QString root = Settings::read(keyPath, QString());
    if (QDir::cleanPath(QDir::fromNativeSeparators(path)) ==
        QDir::cleanPath(QDir::fromNativeSeparators(root)))
        return false;

    // Cleaning drops a trailing slash, which would leave the file name empty; after it only a path
    // such as "/" has no name, and that also ends the climb.
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    if (info.fileName().isEmpty())
        return false;
    const QString parent = info.absolutePath();

    // A dangling link does not "exist", hence the second test. A path that is already gone counts
    // as removed, so the cascade still goes on.
    if (info.exists() || info.isSymLink()) {
        bool removed;
        if (info.isDir() && !info.isSymLink())
            removed = QDir().rmdir(info.absoluteFilePath()); // only when empty
        else
            removed = QFile::remove(info.absoluteFilePath());
        if (!removed)
            return false;
    }
    // Climbs until the record root or a folder that still holds something, where rmdir fails. That
    // result is ignored, because the requested path itself is gone.
    if (cascade)
        removeRecordPath(parent, true);
    return true;
}
