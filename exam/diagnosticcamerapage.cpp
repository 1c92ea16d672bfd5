#include "exam/diagnosticcamerapage.h"

#include "core/settings.h"
#include "exam/scrollareathumbnail.h"
#include "patients/patientstore.h"
#include "patients/record.h"
#include "patients/recordpath.h"
#include "recording/avrecorder.h"
#include "recording/recordingjournal.h"
#include "shell/zmessagebox.h"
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

namespace {
// A failure message with the system's reason on a line of its own.
QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}
} // namespace

DiagnosticCameraPage::DiagnosticCameraPage(AVRecorder *recorder, QWidget *parent)
    : QWidget(parent), recorder_(recorder)
{
    setupUi();
    uuid_.clear();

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

    // Every file of a capture started here is entered, also while the page
    // is inactive: a recording's last segment is often finished after the
    // user went home. Files started elsewhere are not this page's.
    connect(recorder_, &AVRecorder::saved, this, &DiagnosticCameraPage::on_saved,
            Qt::QueuedConnection);
    // So are the failures of captures started here.
    connect(recorder_, &AVRecorder::snapshotFailed, this, &DiagnosticCameraPage::on_snapshotFailed,
            Qt::QueuedConnection);
    connect(recorder_, &AVRecorder::recordFailed, this, &DiagnosticCameraPage::on_recordFailed,
            Qt::QueuedConnection);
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

void DiagnosticCameraPage::setPatient(const QString &patient)
{
    // A copy: the caller's text may change while the query below waits.
    const QString uuid = patient;
    uuid_ = uuid;
    QStringList photos, photoTimes, videos, videoTimes;
    QList<Record> records;
    // Nobody open (the form's start) gives empty grids without a query. A
    // file of this patient entered while the query waited may be missing
    // from its result, and the reload below would drop its tile: the query
    // then runs again.
    while (!uuid.isEmpty()) {
        recordAddedDuringLoad_ = false;
        PatientStore::records(uuid, QDate(), this, &records);
        if (!recordAddedDuringLoad_ || uuid_ != uuid)
            break;
    }
    if (uuid_ != uuid)
        return; // another patient was opened during the wait
    for (const Record &record : records) {
        if (record.isPhoto()) {
            photos << record.file;
            photoTimes << record.time;
        } else if (record.isVideo()) {
            videos << record.file;
            videoTimes << record.time;
        }
    }
    photoGrid_->setRecords(photos, photoTimes, true);
    videoGrid_->setRecords(videos, videoTimes, true);
    if (AVRecorder::isRecording())
        on_pushButtonVideo_clicked();
    else
        on_pushButtonPhoto_clicked();
}

void DiagnosticCameraPage::setFullScreen(bool on)
{
    widgetThumbnail->setVisible(!on);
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
    CameraViewerWidget *viewer = widgetCameraViewer->viewer();
    // A recording can always be stopped; everything else needs the live view shown.
    if (!viewer->isVisible() && !(type == CAM_RECORD && AVRecorder::isRecording()))
        return;

    // Stopping a running recording writes no new file: it needs neither the
    // one-request-per-second guard nor a record folder, so neither can
    // swallow it (a stop must get through even when the drive is gone).
    const bool stopping = type == CAM_RECORD && AVRecorder::isRecording();
    QString snapshotPath;
    QString recordingPath;
    if (type == CAM_SNAPSHOT || (type == CAM_RECORD && !stopping)) {
        // While a patient is being opened nobody is open yet: a capture
        // would belong to no one.
        if (uuid_.isEmpty())
            return;
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 second = now.toSecsSinceEpoch();
        if (second == lastRequestSecond_)
            return;
        lastRequestSecond_ = second;

        // The folders are named after the patient of the header (the hub
        // keeps his ID and name); typed names are made safe for paths.
        UtilHelper *hub = UtilHelper::instance();
        const RecordPath paths(Settings::read(QStringLiteral("path"), QString()), hub->patientId(),
                               hub->patientName(), now);
        if (!paths.makeFolder()) {
            ZMessageBox::information(this, tr("Warning"), tr("Failed to create directory!"));
            qDebug() << "make save directory failed!" << paths.relativeFolder();
            return;
        }
        snapshotPath = paths.snapshotPath(
            Settings::read(QStringLiteral("ImageFormat"), QStringLiteral("png")));
        recordingPath = paths.recordingPath();
    }

    switch (type) {
    case CAM_SNAPSHOT:
        qDebug() << "take snap:" << snapshotPath;
        snapshotPatients_.insert(snapshotPath, uuid_);
        recorder_->snapshot(snapshotPath);
        viewer->showSnapshotHint();
        if (!AVRecorder::isRecording())
            on_pushButtonPhoto_clicked();
        break;
    case CAM_RECORD:
        if (stopping) {
            qDebug() << "finish recording";
            recorder_->stopRecord();
            viewer->setRecording(false);
            on_pushButtonVideo_clicked();
        } else {
            qDebug() << "begin recording:" << recordingPath;
            recordingPatients_.insert(recordingPath, uuid_);
            const int r = recorder_->startRecord(recordingPath, uuid_);
            if (r < -10) {
                recordingPatients_.remove(recordingPath);
                ZMessageBox::information(this, tr("Warning"),
                                         tr("Failed to start recording!") + QString::number(r));
                break;
            }
            viewer->setRecording(true);
            if (r < 0)
                ZMessageBox::information(
                    this, tr("Warning"),
                    tr("Open audio device failed, video will without audio stream.") +
                        QString::number(r));
            on_pushButtonVideo_clicked();
        }
        break;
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
}

bool DiagnosticCameraPage::startedFor(bool isImage, const QString &path, QString *uuid)
{
    if (isImage) {
        const auto found = snapshotPatients_.constFind(path);
        if (found == snapshotPatients_.constEnd())
            return false;
        *uuid = found.value();
        snapshotPatients_.erase(found);
        return true;
    }
    for (auto it = recordingPatients_.constBegin(); it != recordingPatients_.constEnd(); ++it) {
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

void DiagnosticCameraPage::on_saved(bool isImage, QString path)
{
    QString owner;
    if (!startedFor(isImage, path, &owner))
        return;
    // The time the file is reported, not the time it was requested.
    const QString dttm = QDateTime::currentDateTime().toString(Record::timeFormat());
    if (!PatientStore::addRecord(Record{owner, dttm, path}, this))
        return; // the file stays on disk without a row and without a tile
    // Finished and entered: the segment needs its journal no more. (Without
    // a row the journal stays, and the next start enters the row.)
    if (!isImage)
        RecordingJournal::remove(path);
    // The tile shows while its patient is shown; another patient's file
    // shows when he is opened again.
    if (owner != uuid_)
        return;
    recordAddedDuringLoad_ = true;
    if (isImage) {
        photoGrid_->addThumbnail(path, dttm);
        if (!AVRecorder::isRecording())
            on_pushButtonPhoto_clicked();
    } else {
        videoGrid_->addThumbnail(path, dttm);
        on_pushButtonVideo_clicked();
    }
}

void DiagnosticCameraPage::on_snapshotFailed(QString path, QString reason)
{
    QString owner;
    if (!startedFor(true, path, &owner))
        return;
    ZMessageBox::information(this, tr("Warning"),
                             withReason(tr("Failed to save picture!"), reason));
}

void DiagnosticCameraPage::on_recordFailed(QString recordPath, QString reason)
{
    if (!recordingPatients_.contains(recordPath))
        return;
    widgetCameraViewer->viewer()->setRecording(false);
    ZMessageBox::information(this, tr("Warning"), withReason(tr("Failed to save video!"), reason));
}
