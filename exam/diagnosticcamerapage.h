#pragma once

#include "app/utilhelper.h"

#include <QHash>
#include <QString>
#include <QWidget>

class AVRecorder;
class CameraViewerStackedWidget;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScrollAreaThumbnail;

// The camera tab of the examination form: the live view on the left and, on
// the right, the opened patient's photos and videos in two one-column grids.
// Snapshots and recordings go into that patient's record folders; every file
// the recorder reports for a capture started here gets its row in table recd
// (for the patient it was started for) and, while that patient is shown, its
// tile.
class DiagnosticCameraPage : public QWidget
{
    Q_OBJECT
public:
    // Captures go to recorder, which must outlive the page.
    explicit DiagnosticCameraPage(AVRecorder *recorder, QWidget *parent = nullptr);
    ~DiagnosticCameraPage() override;

    // Remembers the patient and loads his tiles from table recd.
    void setPatient(const QString &patient);
    QString patient() const { return uuid_; }
    // Hides (on) or shows the thumbnail panel.
    void setFullScreen(bool on);
    // Makes this page the one receiver of the hub's operateCamera and starts
    // the live view.
    void activateCamera();
    // Stops receiving camera operations and the live view; releases a freeze.
    // Files of captures started here are still entered when they come.
    void deactivateCamera();

    CameraViewerStackedWidget *cameraViewer() const { return widgetCameraViewer; }
    ScrollAreaThumbnail *photoGrid() const { return photoGrid_; }
    ScrollAreaThumbnail *videoGrid() const { return videoGrid_; }

private slots:
    void on_pushButtonPhoto_clicked();
    void on_pushButtonVideo_clicked();
    void on_cameraOpration(CAM_OPERATION type);
    void on_saved(bool isImage, QString path);
    void on_snapshotFailed(QString path, QString reason);
    void on_recordFailed(QString recordPath, QString reason);

private:
    void setupUi();
    // The patient a reported file was started for; false when it was not
    // started on this page (for example an anonymous capture of the home
    // form).
    bool startedFor(bool isImage, const QString &path, QString *uuid);

    AVRecorder *recorder_ = nullptr;
    QString uuid_;
    ScrollAreaThumbnail *photoGrid_ = nullptr;
    ScrollAreaThumbnail *videoGrid_ = nullptr;
    // Whole seconds since the epoch of the last accepted snapshot or start of
    // a recording: at most one per calendar second (stopping a recording is
    // always accepted and leaves it alone).
    qint64 lastRequestSecond_ = 0;
    // The patient (uuid) each capture was started for: snapshots by their
    // path (taken off when reported), recordings by the path of their first
    // segment (the recorder names the further segments after it).
    QHash<QString, QString> snapshotPatients_;
    QHash<QString, QString> recordingPatients_;
    // A file of the shown patient was entered (set by on_saved, cleared by
    // setPatient before its query).
    bool recordAddedDuringLoad_ = false;

    QHBoxLayout *horizontalLayout_2;
    QVBoxLayout *verticalLayout;
    CameraViewerStackedWidget *widgetCameraViewer;
    QWidget *widgetThumbnail;
    QGridLayout *gridLayout;
    QWidget *horizontalWidgetPVBtn;
    QHBoxLayout *horizontalLayout;
    QPushButton *pushButtonPhoto;
    QPushButton *pushButtonVideo;
    QButtonGroup *buttonGroup;
    QStackedWidget *stackedWidgetThumbnail;
};
