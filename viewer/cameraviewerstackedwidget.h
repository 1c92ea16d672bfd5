#pragma once

#include <QStackedWidget>

class AVRecorder;
class CameraViewerWidget;
class QLabel;

// The live view with its stand-in: page 0 is the viewer, page 1 says
// "Looking for camera..." while no camera is connected (the start).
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

public slots:
    // true: viewer page and a fresh fit and texture; false: hint page, the
    // display timer stops.
    void slot_cameraConnected_changed(bool connect);
    void slot_retranslate();

private:
    CameraViewerWidget *viewer_ = nullptr;
    QLabel *hintLabel_ = nullptr;
};
