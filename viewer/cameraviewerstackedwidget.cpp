/*
 * Switches between the live viewer and a hint page as the camera connects and disconnects, and
 * lays the capture controls and the sound mark over both. A page change drives the controls:
 * currentChanged makes them available on page 0 and unavailable on page 1. Their requests are
 * passed on as this widget's own signal. Connecting does not start the display timer;
 * startPreview() does, and only once page 0 is current.
 */
#include "viewer/cameraviewerstackedwidget.h"

#include "app/utilhelper.h"
#include "viewer/cameracontrols.h"
#include "viewer/cameraviewerwidget.h"
#include "viewer/nosoundmark.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

CameraViewerStackedWidget::CameraViewerStackedWidget(AVRecorder *recorder, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("CameraViewerStackedWidget"));

    viewer_ = new CameraViewerWidget(recorder, this);
    viewer_->setObjectName(QStringLiteral("widgetCameraViewer"));
    addWidget(viewer_);

    QWidget *hintPage = new QWidget(this);
    QGridLayout *grid = new QGridLayout(hintPage);
    hintLabel_ = new QLabel(hintPage);
    hintLabel_->setObjectName(QStringLiteral("NoCamearHintLabel"));
    hintLabel_->setAlignment(Qt::AlignCenter);
    hintLabel_->setMinimumSize(300, 200);
    // The four expanding spacers share the spare room around the middle cell, which keeps the
    // label centred.
    grid->addItem(new QSpacerItem(200, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(20, 200, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addWidget(hintLabel_, 1, 1);
    grid->addItem(new QSpacerItem(20, 200, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(200, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    addWidget(hintPage);
    setCurrentIndex(1);
    slot_retranslate();

    // Over the viewer (not pages of their own): made after it, so their
    // native windows lie above its window.
    controls_ = new CameraControls(viewer_, this);
    connect(controls_, &CameraControls::operationRequested, this,
            &CameraViewerStackedWidget::operationRequested);
    noSoundMark_ = new NoSoundMark(recorder, viewer_, this);
    // Connected after the hint page was made current, so the controls keep their initial
    // unavailable state until the first switch to page 0.
    connect(this, &QStackedWidget::currentChanged, this,
            [this](int index) { controls_->setAvailable(index == 0); });

    UtilHelper *hub = UtilHelper::instance();
    connect(hub, &UtilHelper::cameraConnected, this,
            &CameraViewerStackedWidget::slot_cameraConnected_changed);
    connect(hub, &UtilHelper::retranslate, this, &CameraViewerStackedWidget::slot_retranslate);
}

CameraViewerStackedWidget::~CameraViewerStackedWidget() = default;

void CameraViewerStackedWidget::startPreview()
{
    if (currentIndex() == 0)
        viewer_->startDisplayTimer();
}

void CameraViewerStackedWidget::stopPreview()
{
    viewer_->stopDisplayTimer();
}

void CameraViewerStackedWidget::setFullScreen(bool on)
{
    controls_->setAutoHide(on);
}

void CameraViewerStackedWidget::slot_cameraConnected_changed(bool connect)
{
    if (connect) {
        setCurrentIndex(0);
        // Runs even if page 0 was already current, so a repeated connect signal still picks up a
        // changed frame size.
        viewer_->resetVideoTexture();
    } else {
        setCurrentIndex(1);
        viewer_->stopDisplayTimer();
    }
}

void CameraViewerStackedWidget::slot_retranslate()
{
    hintLabel_->setText(tr("Looking for camera..."));
}
