#pragma once

#include "app/utilhelper.h"

#include <QStackedWidget>

class AVRecorder;
class CameraControls;
class CameraViewerWidget;
class NoSoundMark;
class QLabel;

// The live view with its stand-in: page 0 is the viewer, page 1 says
// "Looking for camera..." while no camera is connected (the start). Over
// the viewer lie the on-screen capture controls and the "no sound" mark.
class CameraViewerStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    // The viewer shows the pictures of recorder, which must outlive it.
    explicit CameraViewerStackedWidget(AVRecorder *recorder, QWidget *parent = nullptr);
    ~CameraViewerStackedWidget() override;

    // Starts the viewer's display timer when the viewer page is current.
    void startPreview();
    // Stops the viewer's display timer.
    void stopPreview();

    CameraViewerWidget *viewer() const { return viewer_; }
    QLabel *hintLabel() const { return hintLabel_; }
    CameraControls *controls() const { return controls_; }
    NoSoundMark *noSoundMark() const { return noSoundMark_; }

    // Full screen: the on-screen controls show only while the pointer moves
    // over the view.
    void setFullScreen(bool on);

signals:
    // An on-screen control asks for a camera operation; the page that shows
    // the view carries it out as it does the keys'.
    void operationRequested(CAM_OPERATION type);

public slots:
    // true: viewer page and a fresh fit and texture; false: hint page, the
    // display timer stops.
    void slot_cameraConnected_changed(bool connect);
    void slot_retranslate();

private:
    CameraViewerWidget *viewer_ = nullptr;
    QLabel *hintLabel_ = nullptr;
    CameraControls *controls_ = nullptr;
    NoSoundMark *noSoundMark_ = nullptr;
};
