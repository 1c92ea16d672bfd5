#include "exam/diagnosticcamerapage.h"

#include "exam/cameraoperator.h"
#include "exam/scrollareathumbnail.h"
#include "patients/patientstore.h"
#include "recording/avrecorder.h"
#include "recording/recordingjournal.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

DiagnosticCameraPage::DiagnosticCameraPage(AVRecorder *recorder, QWidget *parent)
    : QWidget(parent), recorder_(recorder)
{
    setupUi();

    // The two grids: one column of 250-pixel tiles that follow new tiles to
    // the bottom, with the "Open" and "Delete" menu and no selection.
    auto makeGrid = [this](const char *name) {
        auto *grid = new ScrollAreaThumbnail(stackedWidgetThumbnail);
        grid->setObjectName(QLatin1String(name));
        grid->setAutoScroll(true);
        grid->setColumnCount(1);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        grid->setTileWidth(250);
        return grid;
    };
    photoGrid_ = makeGrid("scrollAreaPhoto");
    videoGrid_ = makeGrid("scrollAreaVideo");
    stackedWidgetThumbnail->insertWidget(0, photoGrid_);
    stackedWidgetThumbnail->insertWidget(1, videoGrid_);
    pushButtonPhoto->setChecked(true);
    stackedWidgetThumbnail->setCurrentIndex(0);

    // Every file of a capture asked for here is entered, also while the
    // page is inactive: a recording's last segment is often finished after
    // the user went home.
    operator_ = new CameraOperator(recorder_, widgetCameraViewer, this);
    connect(operator_, &CameraOperator::saved, this, &DiagnosticCameraPage::on_saved);
    // The on-screen controls take the keys' way, through the main window's
    // checks back to this page: the same owner, guard and messages.
    connect(widgetCameraViewer, &CameraViewerStackedWidget::operationRequested,
            UtilHelper::instance(), &UtilHelper::cameraOperationRequested);
}

DiagnosticCameraPage::~DiagnosticCameraPage() = default;

void DiagnosticCameraPage::setupUi()
{
    setObjectName(QStringLiteral("DiagnosticCameraPage"));
    resize(1051, 600);
    setAttribute(Qt::WA_StyledBackground, true);
    horizontalLayout_2 = new QHBoxLayout(this);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The live view keeps the names it gives itself (the style sheet and the
    // home form's preview use the same ones).
    widgetCameraViewer = new CameraViewerStackedWidget(recorder_, this);
    verticalLayout->addWidget(widgetCameraViewer);
    horizontalLayout_2->addLayout(verticalLayout, 1);

    widgetThumbnail = new QWidget(this);
    widgetThumbnail->setObjectName(QStringLiteral("widgetThumbnail"));
    widgetThumbnail->setAttribute(Qt::WA_StyledBackground, true);
    gridLayout = new QGridLayout(widgetThumbnail);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(15);
    gridLayout->setVerticalSpacing(52);
    gridLayout->setContentsMargins(33, 52, 0, 52);

    horizontalWidgetPVBtn = new QWidget(widgetThumbnail);
    horizontalWidgetPVBtn->setObjectName(QStringLiteral("horizontalWidgetPVBtn"));
    horizontalLayout = new QHBoxLayout(horizontalWidgetPVBtn);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonPhoto = new QPushButton(horizontalWidgetPVBtn);
    pushButtonPhoto->setObjectName(QStringLiteral("pushButtonPhoto"));
    pushButtonPhoto->setCheckable(true);
    pushButtonVideo = new QPushButton(horizontalWidgetPVBtn);
    pushButtonVideo->setObjectName(QStringLiteral("pushButtonVideo"));
    pushButtonVideo->setCheckable(true);
    horizontalLayout->addWidget(pushButtonPhoto);
    horizontalLayout->addWidget(pushButtonVideo);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(pushButtonPhoto);
    buttonGroup->addButton(pushButtonVideo);
    gridLayout->addWidget(horizontalWidgetPVBtn, 0, 0, 1, 2);

    stackedWidgetThumbnail = new QStackedWidget(widgetThumbnail);
    stackedWidgetThumbnail->setObjectName(QStringLiteral("stackedWidgetThumbnail"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    stackedWidgetThumbnail->addWidget(page);
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    stackedWidgetThumbnail->addWidget(page2);
    gridLayout->addWidget(stackedWidgetThumbnail, 1, 0);
    horizontalLayout_2->addWidget(widgetThumbnail);

    connect(pushButtonPhoto, &QPushButton::clicked, this,
            &DiagnosticCameraPage::on_pushButtonPhoto_clicked);
    connect(pushButtonVideo, &QPushButton::clicked, this,
            &DiagnosticCameraPage::on_pushButtonVideo_clicked);
}

void DiagnosticCameraPage::on_pushButtonPhoto_clicked()
{
    pushButtonPhoto->setChecked(true);
    stackedWidgetThumbnail->setCurrentIndex(0);
}

void DiagnosticCameraPage::on_pushButtonVideo_clicked()
{
    pushButtonVideo->setChecked(true);
    stackedWidgetThumbnail->setCurrentIndex(1);
}

void DiagnosticCameraPage::setExamination(const Examination &examination)
{
    // The same examination again (its patient's stored edit): only the
    // names of new captures change.
    const bool same = examination.number == exam_.number && examination.uuid() == exam_.uuid();
    exam_ = examination;
    if (same)
        return;
    for (ScrollAreaThumbnail *grid : {photoGrid_, videoGrid_}) {
        grid->clear();
        grid->setOwner(exam_.uuid());
    }
    reloadTiles();
}

void DiagnosticCameraPage::reloadTiles()
{
    const quint64 query = ++query_;
    addedDuringQuery_ = false;
    if (!exam_.isOpen()) {
        // Nobody open: empty grids without a query.
        loading_ = false;
        showRecords(query, QList<Record>());
        return;
    }
    loading_ = true;
    PatientStore::records(exam_.uuid(), QDate(), this,
                          [this, query](bool, const QList<Record> &records) {
                              // A failed query shows no tiles.
                              if (query != query_)
                                  return; // a newer query (or another patient) came meanwhile
                              if (addedDuringQuery_) {
                                  reloadTiles();
                                  return;
                              }
                              showRecords(query, records);
                          });
}

void DiagnosticCameraPage::showRecords(quint64 query, const QList<Record> &records)
{
    const RecordLists lists = RecordLists::of(records);
    // Filling a long grid lets other events run between its rows; one of
    // them may show another patient, whose query then takes over.
    photoGrid_->setRecords(lists.photoFiles, lists.photoTimes, true);
    if (query != query_)
        return;
    videoGrid_->setRecords(lists.videoFiles, lists.videoTimes, true);
    if (query != query_)
        return;
    loading_ = false;
    if (AVRecorder::isRecording())
        on_pushButtonVideo_clicked();
    else
        on_pushButtonPhoto_clicked();
    emit tilesLoaded();
}

void DiagnosticCameraPage::setFullScreen(bool on)
{
    widgetThumbnail->setVisible(!on);
    widgetCameraViewer->setFullScreen(on);
}

void DiagnosticCameraPage::activateCamera()
{
    UtilHelper *hub = UtilHelper::instance();
    disconnect(hub, &UtilHelper::operateCamera, this, &DiagnosticCameraPage::on_cameraOpration);
    connect(hub, &UtilHelper::operateCamera, this, &DiagnosticCameraPage::on_cameraOpration);
    widgetCameraViewer->startPreview();
}

void DiagnosticCameraPage::deactivateCamera()
{
    disconnect(UtilHelper::instance(), &UtilHelper::operateCamera, this,
               &DiagnosticCameraPage::on_cameraOpration);
    widgetCameraViewer->stopPreview();
    if (CameraViewerWidget::isFrozen())
        widgetCameraViewer->viewer()->setFreeze(false);
}

void DiagnosticCameraPage::on_cameraOpration(CAM_OPERATION type)
{
    std::optional<CaptureOwner> owner;
    if (exam_.isOpen())
        owner = CaptureOwner{exam_.uuid(), exam_.patient.idNumber, exam_.folderName()};
    switch (operator_->operate(type, owner)) {
    case CameraOperator::SnapshotTaken:
        // The tile is added later, when the file is reported.
        if (!AVRecorder::isRecording())
            on_pushButtonPhoto_clicked();
        break;
    case CameraOperator::RecordingStarted:
    case CameraOperator::RecordingStopped:
        on_pushButtonVideo_clicked();
        break;
    case CameraOperator::Ignored:
    case CameraOperator::ViewChanged:
        break;
    }
}

void DiagnosticCameraPage::on_saved(bool isImage, QString path, QString owner)
{
    // The time the file is reported, not the time it was requested.
    const QString dttm = QDateTime::currentDateTime().toString(Record::timeFormat());
    if (!PatientStore::addRecord(Record{owner, dttm, path}, this))
        return; // the file stays on disk without a row and without a tile
    // Finished and entered: the segment needs its journal no more. (Without
    // a row the journal stays, and the next start enters the row.)
    if (!isImage)
        RecordingJournal::remove(path);
    // The tile shows while its patient is shown (the wait above let other
    // events run); another patient's file shows when he is opened again.
    if (owner != exam_.uuid())
        return;
    ScrollAreaThumbnail *grid = isImage ? photoGrid_ : videoGrid_;
    if (grid->files().contains(path))
        return; // the tiles read meanwhile hold it already
    if (loading_)
        addedDuringQuery_ = true;
    grid->addThumbnail(path, dttm);
    if (isImage) {
        if (!AVRecorder::isRecording())
            on_pushButtonPhoto_clicked();
    } else {
        on_pushButtonVideo_clicked();
    }
}
