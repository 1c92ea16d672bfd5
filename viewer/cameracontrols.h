#pragma once

#include "app/utilhelper.h"

#include <QTimer>
#include <QWidget>

class CameraViewerWidget;
class QToolButton;

// The large on-screen capture controls of a live view: photo, start/stop
// recording (showing the running time while recording) and freeze/unfreeze,
// each at least 15 mm wide and high so a gloved finger hits it. They carry
// out nothing themselves: operationRequested goes to the page that shows the
// view, which handles it as it handles the keys. The controls are a native
// window of their own, so on X11 they lie above the viewer's SDL window.
// With auto-hide (full screen) they show while the pointer moves over the
// view and hide HideAfterMs after the last movement; without, they stay.
// User-interface thread only.
class CameraControls : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HideAfterMs = 3000;
    // A second press of the record control within this time is taken as a
    // bounce of the same press (a gloved finger), as for the camera head.
    static constexpr int RecordBounceMs = 1000;
    static constexpr double TargetMillimetres = 15.0;

    // viewer is the view the controls lie over (and whose recording mark and
    // freeze they show); it must outlive the controls.
    CameraControls(CameraViewerWidget *viewer, QWidget *parent);

    // The smallest side of a control in pixels on a screen of that logical
    // resolution (dots per inch), never below that of a 96 dpi screen.
    static int targetSize(qreal logicalDpi);

    // Full screen: the controls hide until the pointer moves over the view.
    void setAutoHide(bool on);
    bool autoHide() const { return autoHide_; }
    // The view shows a picture (false: the controls are never shown).
    void setAvailable(bool available);
    // The pointer moved over the view: shown, and hidden again later.
    void pointerMoved();

    QToolButton *photoButton() const { return photo_; }
    QToolButton *recordButton() const { return record_; }
    QToolButton *freezeButton() const { return freeze_; }

signals:
    void operationRequested(CAM_OPERATION type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestRecord();
    void requestFreeze();
    // Follows the viewer's recording mark and freeze, and the running time.
    void followViewer();
    void updateVisibility();
    // Lies centred at the bottom of the parent.
    void place();
    void retranslate();

    CameraViewerWidget *viewer_;
    QToolButton *photo_ = nullptr;
    QToolButton *record_ = nullptr;
    QToolButton *freeze_ = nullptr;
    QTimer hideTimer_;
    QTimer followTimer_;
    qint64 lastRecordPressMs_ = -1;
    bool shownRecording_ = false;
    bool shownFrozen_ = false;
    bool autoHide_ = false;
    bool available_ = false;
};
