#include "exam/cameraoperator.h"

#include "core/settings.h"
#include "core/recordpath.h"
#include "recording/avrecorder.h"
#include "shell/zmessagebox.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QDateTime>
#include <QDebug>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// A failure message with the system's reason on a line of its own.
QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// The system's reason is its text for a full disk (or a full quota).
bool isDiskFull(const QString &reason)
{
    for (const int error : {ENOSPC, EDQUOT}) {
        if (reason == QString::fromLocal8Bit(std::strerror(error)))
            return true;
    }
    return false;
}
} // namespace

CaptureOwner CaptureOwner::anonymous()
{
    const QString name = QStringLiteral("anonymous");
    return CaptureOwner{QString(), name, name};
}

CameraOperator::CameraOperator(AVRecorder *recorder, CameraViewerStackedWidget *view, QWidget *page)
    : QObject(page), recorder_(recorder), view_(view), page_(page)
{
    // Every file asked for here is handed on, also while the page is not
    // shown: a recording's last segment is often finished after the user
    // left the page. The failures of captures asked for here are told here.
    connect(recorder_, &AVRecorder::saved, this, &CameraOperator::on_saved, Qt::QueuedConnection);
    connect(recorder_, &AVRecorder::snapshotFailed, this, &CameraOperator::on_snapshotFailed,
            Qt::QueuedConnection);
    connect(recorder_, &AVRecorder::recordFailed, this, &CameraOperator::on_recordFailed,
            Qt::QueuedConnection);
}

CameraOperator::Result CameraOperator::operate(CAM_OPERATION type,
                                               const std::optional<CaptureOwner> &owner)
{
    CameraViewerWidget *viewer = view_->viewer();
    // A recording can always be stopped; everything else needs the live view shown.
    if (!viewer->isVisible() && !(type == CAM_RECORD && AVRecorder::isRecording()))
        return Ignored;

    // Stopping a running recording writes no new file: it needs neither the
    // one-request-per-second guard nor a record folder, so neither can
    // swallow it (a stop must get through even when the drive is gone).
    const bool stopping = type == CAM_RECORD && AVRecorder::isRecording();
    QString snapshotPath;
    QString recordingPath;
    if (type == CAM_SNAPSHOT || (type == CAM_RECORD && !stopping)) {
        // Nobody open (a patient is still being opened, or none is): a
        // capture would belong to no one.
        if (!owner)
            return Ignored;
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 second = now.toSecsSinceEpoch();
        if (second == lastRequestSecond_)
            return Ignored;
        lastRequestSecond_ = second;

        // Typed IDs and names are made safe for paths.
        const RecordPath paths(Settings::read(QStringLiteral("path"), QString()), owner->idNumber,
                               owner->name, now);
        if (!paths.makeFolder()) {
            ZMessageBox::information(page_, tr("Warning"), tr("Failed to create directory!"));
            qDebug() << "make save directory failed!" << paths.relativeFolder();
            return Ignored;
        }
        snapshotPath = paths.snapshotPath(
            Settings::read(QStringLiteral("ImageFormat"), QStringLiteral("png")));
        recordingPath = paths.recordingPath();
    }

    switch (type) {
    case CAM_SNAPSHOT:
        qDebug() << "take snap:" << snapshotPath;
        snapshotOwners_.insert(snapshotPath, owner->uuid);
        recorder_->snapshot(snapshotPath);
        viewer->showSnapshotHint();
        return SnapshotTaken;
    case CAM_RECORD: {
        if (stopping) {
            qDebug() << "finish recording";
            recorder_->stopRecord();
            viewer->setRecording(false);
            return RecordingStopped;
        }
        qDebug() << "begin recording:" << recordingPath;
        recordingOwners_.insert(recordingPath, owner->uuid);
        const int r = recorder_->startRecord(recordingPath, owner->uuid);
        if (r < -10) {
            recordingOwners_.remove(recordingPath);
            ZMessageBox::information(page_, tr("Warning"),
                                     tr("Failed to start recording!") + QString::number(r));
            return Ignored;
        }
        viewer->setRecording(true);
        if (r < 0)
            ZMessageBox::information(
                page_, tr("Warning"),
                tr("Open audio device failed, video will without audio stream.") +
                    QString::number(r));
        return RecordingStarted;
    }
    case CAM_FREEZE:
        viewer->setFreeze(true);
        break;
    case CAM_UNFREEZE:
        viewer->setFreeze(false);
        break;
    case CAM_ZOOM_IN:
        viewer->zoom(true);
        break;
    case CAM_ZOOM_OUT:
        viewer->zoom(false);
        break;
    case CAM_WHITE_BALANCE:
        viewer->showWhiteBalanceHint();
        break;
    }
    return ViewChanged;
}

bool CameraOperator::takeOwner(bool isImage, const QString &path, QString *uuid)
{
    if (isImage) {
        const auto found = snapshotOwners_.constFind(path);
        if (found == snapshotOwners_.constEnd())
            return false;
        *uuid = found.value();
        snapshotOwners_.erase(found);
        return true;
    }
    for (auto it = recordingOwners_.constBegin(); it != recordingOwners_.constEnd(); ++it) {
        const QString &first = it.key();
        if (path == first) {
            *uuid = it.value();
            return true;
        }
        // Further segments carry "-<number>" where the recorder put "-001"
        // for the second one.
        const QString second = AVRecorder::segmentPath(first, 1);
        const int mark = second.lastIndexOf(QLatin1String("-001"));
        if (mark < 0)
            continue;
        const QString head = second.left(mark + 1);
        const QString tail = second.mid(mark + 4);
        if (!path.startsWith(head) || !path.endsWith(tail) ||
            path.size() < head.size() + tail.size() + 3)
            continue;
        bool ok = false;
        const int index = path.mid(head.size(), path.size() - head.size() - tail.size()).toInt(&ok);
        if (ok && index > 0 && AVRecorder::segmentPath(first, index) == path) {
            *uuid = it.value();
            return true;
        }
    }
    return false;
}

void CameraOperator::on_saved(bool isImage, QString path)
{
    QString owner;
    if (takeOwner(isImage, path, &owner))
        emit saved(isImage, path, owner);
}

void CameraOperator::on_snapshotFailed(QString path, QString reason)
{
    QString owner;
    if (!takeOwner(true, path, &owner))
        return;
    ZMessageBox::information(page_, tr("Warning"),
                             withReason(tr("Failed to save picture!"), reason));
}

QString CameraOperator::recordFailureText(const QString &reason, double savedSeconds)
{
    // Rounded down, so no more is claimed than was kept.
    const double tenths = std::floor(savedSeconds * 10 + 1e-6) / 10;
    if (tenths <= 0)
        return withReason(tr("Failed to save video!"), reason);
    QString saved;
    if (tenths < 60) {
        saved = tr("%1 s").arg(QString::number(tenths, 'f', 1));
    } else {
        const qint64 seconds = qint64(tenths);
        saved = QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                                  int((seconds / 60) % 60), int(seconds % 60));
    }
    const QString stopped = isDiskFull(reason)
                                ? tr("The recording stopped: the disk is full.")
                                : tr("The recording stopped: the video could not be written.");
    return withReason(stopped + QLatin1Char('\n') + tr("The first %1 were saved.").arg(saved),
                      reason);
}

void CameraOperator::on_recordFailed(QString recordPath, QString reason, double savedSeconds)
{
    if (!recordingOwners_.contains(recordPath))
        return;
    view_->viewer()->setRecording(false);
    ZMessageBox::information(page_, tr("Warning"), recordFailureText(reason, savedSeconds));
}
