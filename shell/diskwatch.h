#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QLabel;
class QWidget;
class ZMessageBox;

// The watch over the drive of the record root, once a second: the free space
// in the status bar, a warning below 500 MiB (once, until the user sets the
// storage again), and a recording stopped when less than 5 MiB remain or the
// drive is gone. The main window owns it; the label and the warning box
// belong to the window.
class DiskWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 LowSpaceBytes = 524288000; // 500 MiB
    static constexpr qint64 FullBytes = 5242880;       // 5 MiB

    // The available bytes of the drive holding a path, -1 when unknown (not
    // ready or not valid). Tests replace the storage information with their own.
    using StorageProbe = std::function<qint64(const QString &path)>;
    static qint64 storageAvailable(const QString &path);

    // window parents the warning box; label shows the free space.
    DiskWatch(QWidget *window, QLabel *label);

    void setStorageProbe(StorageProbe probe);
    // At least 5 MiB are available on the drive of the record root.
    bool hasFreeSpace() const;
    // One check of the drive (the timer's).
    void check();
    // The storage is being set: the warning closes, and comes again once
    // the new drive is low too.
    void closeWarning();
    void warnAgain() { warned_ = false; }

    ZMessageBox *messageBox() const { return box_; }

private:
    QLabel *label_;
    ZMessageBox *box_;
    bool warned_ = false;
    QTimer timer_;
    StorageProbe probe_;
};
