/*
 * Measures the free space of the recording drive on each timer tick, writes it to the label, and
 * warns or stops a recording when it runs low. Each check reads the path from the settings again,
 * so a changed path counts from the next tick. The warned_ flag keeps the low-space box from
 * returning every second.
 */
#include "shell/diskwatch.h"

#include "app/utilhelper.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "shell/zmessagebox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStorageInfo>

// The texts keep the translation context of the main window, where they
// were written first: the existing translations apply as they are.

namespace {
QString recordRoot()
{
    return Settings::read(QStringLiteral("path"), QStringLiteral("."));
}

// Both callers check first that a recording is running.
void stopRecording()
{
    emit UtilHelper::instance()->operateCamera(CAM_RECORD);
}
} // namespace

DiskWatch::DiskWatch(QWidget *window, QLabel *label)
    : label_(label), probe_(&DiskWatch::storageAvailable)
{
    box_ = new ZMessageBox(window);
    box_->setModal(true);
    connect(&timer_, &QTimer::timeout, this, &DiskWatch::check);
    timer_.start(1000);
}

qint64 DiskWatch::storageAvailable(const QString &path)
{
    QStorageInfo storage(path);
    if (!storage.isReady() || !storage.isValid())
        return -1;
    return storage.bytesAvailable();
}

void DiskWatch::setStorageProbe(StorageProbe probe)
{
    // An empty probe brings back the real storage query, so probe_ can always be called.
    probe_ = probe ? std::move(probe) : StorageProbe(&DiskWatch::storageAvailable);
}

bool DiskWatch::hasFreeSpace() const
{
    // An unknown drive gives -1 and so counts as having no free space.
    return probe_(recordRoot()) >= FullBytes;
}

void DiskWatch::closeWarning()
{
    box_->close();
}

void DiskWatch::check()
{
    const qint64 available = probe_(recordRoot());
    if (available < 0) {
        label_->setText(QCoreApplication::translate("MainWindow", "Unknown"));
        if (AVRecorder::isRecording())
            stopRecording();
        return;
    }

    // The units are powers of 1024: 1610612736 bytes are 1.5 times 2^30 and show as "1.50GB".
    // Anything below 1 MiB is given in KB, so 0 shows as "0.00KB".
    const double bytes = static_cast<double>(available);
    QString text;
    if (available >= (qint64(1) << 40))
        text = QString::number(bytes / double(qint64(1) << 40), 'f', 2) + QStringLiteral("TB");
    else if (available >= (qint64(1) << 30))
        text = QString::number(bytes / double(qint64(1) << 30), 'f', 2) + QStringLiteral("GB");
    else if (available >= (qint64(1) << 20))
        text = QString::number(bytes / double(qint64(1) << 20), 'f', 2) + QStringLiteral("MB");
    else
        text = QString::number(bytes / double(qint64(1) << 10), 'f', 2) + QStringLiteral("KB");

    // Exactly 524288000 bytes do not warn yet; one byte less does.
    if (available < LowSpaceBytes && !warned_) {
        box_->setInformation(
            QCoreApplication::translate("MainWindow", "Warning"),
            QCoreApplication::translate("MainWindow", "Disk available space is less than 500MB"));
        box_->show();
        warned_ = true;
    }
    label_->setText(text);

    // If both limits are crossed in one check, this text replaces the low-space text in the same
    // box.
    if (available < FullBytes && AVRecorder::isRecording()) {
        stopRecording();
        box_->setInformation(
            QCoreApplication::translate("MainWindow", "Warning"),
            QCoreApplication::translate("MainWindow", "Disk is full, stop recording"));
        box_->show();
        // The user has been warned, and more plainly: the next checks must not
        // replace the news that the recording stopped with the low-space text.
        warned_ = true;
    }
}
