#pragma once

#include "app/utilhelper.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class AVRecorder;
class CameraViewerStackedWidget;
class QWidget;

// Whom a capture is for: the folders are named after the ID and the name;
// the uuid is the patient whose record rows the files get (empty for the
// home form's anonymous captures, which get none).
struct CaptureOwner
{
    QString uuid;
    QString idNumber;
    QString name;

    // The home form's captures: the "anonymous" folders, the same in every
    // interface language so one day's captures stay in one folder.
    static CaptureOwner anonymous();
};

// The camera operations of one page that shows the live view (the home
// form's preview, the examination's camera page), in one place: the guard
// that lets only a shown live view take pictures (a running recording can
// always be stopped), at most one snapshot or start of a recording per
// calendar second, the folder and file names, the recorder calls, the
// viewer's hints and marks, and the messages. It remembers whom each file
// it asked for belongs to, so a file the recorder reports later (a
// snapshot, every segment of a recording) is handed on with its owner even
// when the page shows someone else by then. GUI thread only.
class CameraOperator : public QObject
{
    Q_OBJECT
public:
    // What an operation did, so the page can follow it (for example switch
    // its thumbnail tab).
    enum Result
    {
        Ignored,
        SnapshotTaken,
        RecordingStarted,
        RecordingStopped,
        ViewChanged
    };

    // Files go to recorder; view is the page's live view; messages are shown
    // over page. All three must outlive the operator.
    CameraOperator(AVRecorder *recorder, CameraViewerStackedWidget *view, QWidget *page);

    // Carries out one operation. Without an owner (nobody is open) a
    // snapshot or the start of a recording is refused; stopping, freezing,
    // zooming and the white-balance hint need none.
    Result operate(CAM_OPERATION type, const std::optional<CaptureOwner> &owner);

    // What the user is told of a recording that ended in a failure with the
    // system's reason: that it stopped, why, and how much was kept when
    // savedSeconds of it were kept, else that the video failed; the
    // system's reason on the last line either way.
    static QString recordFailureText(const QString &reason, double savedSeconds);

signals:
    // A file asked for here was written; owner is its owner's uuid (empty for
    // an anonymous capture).
    void saved(bool isImage, QString path, QString owner);

private slots:
    void on_saved(bool isImage, QString path);
    void on_snapshotFailed(QString path, QString reason);
    void on_recordFailed(QString recordPath, QString reason, double savedSeconds);

private:
    // The owner's uuid of a reported file asked for here; false for a file
    // asked for elsewhere. A snapshot is forgotten once reported.
    bool takeOwner(bool isImage, const QString &path, QString *uuid);

    AVRecorder *recorder_;
    CameraViewerStackedWidget *view_;
    QWidget *page_;
    // Whole seconds since the epoch of the last accepted snapshot or start of
    // a recording (stopping is always accepted and leaves it alone).
    qint64 lastRequestSecond_ = 0;
    // The owner (uuid) of each capture asked for here: snapshots by their
    // path until reported, recordings by the path of their first segment
    // (the recorder names the further segments after it).
    QHash<QString, QString> snapshotOwners_;
    QHash<QString, QString> recordingOwners_;
};
