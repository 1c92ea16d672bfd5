#pragma once

#include "app/utilhelper.h"
#include "exam/examination.h"
#include "patients/record.h"

#include <QList>
#include <QString>
#include <QWidget>

class AVRecorder;
class CameraOperator;
class CameraViewerStackedWidget;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScrollAreaThumbnail;

// The camera tab of the examination form: the live view on the left and, on
// the right, the open examination's photos and videos in two one-column
// grids. Snapshots and recordings go into the examination patient's record
// folders; every file the recorder reports for a capture asked for here gets
// its row in table recd for the patient it was asked for and, while that
// patient is shown, its tile.
class DiagnosticCameraPage : public QWidget
{
    Q_OBJECT
public:
    // Captures go to recorder, which must outlive the page.
    explicit DiagnosticCameraPage(AVRecorder *recorder, QWidget *parent = nullptr);
    ~DiagnosticCameraPage() override;

    // Shows the examination: the grids empty at once and his tiles follow
    // from table recd; captures are his from now on. A closed examination
    // (nobody open) leaves the grids empty and refuses captures.
    void setExamination(const Examination &examination);
    const Examination &examination() const { return exam_; }
    QString patient() const { return exam_.uuid(); }
    // Reads the examination's tiles again; the answer fills the grids unless
    // a newer read was asked for meanwhile.
    void reloadTiles();
    // The examination's tiles are being read or shown.
    bool isLoading() const { return loading_; }
    // Hides (on) or shows the thumbnail panel.
    void setFullScreen(bool on);
    // Makes this page the one receiver of the hub's operateCamera and starts
    // the live view.
    void activateCamera();
    // Stops receiving camera operations and the live view; releases a freeze.
    // Files of captures asked for here are still entered when they come.
    void deactivateCamera();

    CameraViewerStackedWidget *cameraViewer() const { return widgetCameraViewer; }
    ScrollAreaThumbnail *photoGrid() const { return photoGrid_; }
    ScrollAreaThumbnail *videoGrid() const { return videoGrid_; }

signals:
    // The examination's tiles are all shown.
    void tilesLoaded();

private slots:
    void on_pushButtonPhoto_clicked();
    void on_pushButtonVideo_clicked();
    void on_cameraOpration(CAM_OPERATION type);
    void on_saved(bool isImage, QString path, QString owner);

private:
    void setupUi();
    void showRecords(quint64 query, const QList<Record> &records);

    AVRecorder *recorder_ = nullptr;
    CameraOperator *operator_ = nullptr;
    Examination exam_;
    ScrollAreaThumbnail *photoGrid_ = nullptr;
    ScrollAreaThumbnail *videoGrid_ = nullptr;
    // The number of the latest tile query; answers of earlier ones are
    // dropped.
    quint64 query_ = 0;
    bool loading_ = false;
    // A file of the shown patient got its tile while his tiles were being
    // queried: the answer may lack it, so the query runs again.
    bool addedDuringQuery_ = false;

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
