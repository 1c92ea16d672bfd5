#pragma once

#include "viewer/sdlhandles.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

class AVRecorder;

// The live picture: SDL draws the newest camera frame of the recorder into
// this widget's native (X11) window every 35 ms, fitted, zoomed, rotated and
// flipped, with the notices, the recording mark and the watermark on top.
// Qt does not paint this widget. Everything runs on the user-interface
// thread; the only wait is the recorder's bounded frame hand-over.
class CameraViewerWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DisplayPeriodMs = 35;
    static constexpr int BlinkPeriodMs = 1000;
    static constexpr int SnapshotNoticeMs = 1000;
    // The white flash over the picture after a snapshot.
    static constexpr int SnapshotFlashMs = 300;
    static constexpr int WhiteBalanceNoticeMs = 3000;

    // The picture comes from recorder, which must outlive the viewer.
    explicit CameraViewerWidget(AVRecorder *recorder, QWidget *parent = nullptr);
    ~CameraViewerWidget() override;

    // Freezes or releases the picture; also sets the process-wide mirror.
    void setFreeze(bool freeze);
    bool isFreeze() const { return frozen_; }
    // The process-wide frozen mirror: the value of the last setFreeze call
    // on any viewer.
    static bool isFrozen();

    // Shows (true) or removes (false) the blinking dot and the running time.
    void setRecording(bool recording);
    bool isRecordingShown() const { return recordingTimer_.isActive(); }
    // How long the recording mark shows; 0 without it.
    qint64 recordingElapsedMs() const
    {
        return recordingTimer_.isActive() ? recordingClock_.elapsed() : 0;
    }
    bool blink() const { return blink_; }

    void showSnapshotHint();
    void showWhiteBalanceHint();

    // One zoom step in or out, limited to 0.1 ... 4.0.
    void zoom(bool in);

    // Flip and rotation of every viewer of the process.
    // Flip mode: 0 none, 1 horizontal, 2 vertical.
    static void setFlip(bool horizontal, bool vertical);
    static int flipMode();
    static void setRotation(double degrees);
    static double rotation();

    // Fits the picture to the widget and makes a new YV12 streaming texture
    // of the recorder's frame size.
    void resetVideoTexture();

    void startDisplayTimer();
    void stopDisplayTimer();
    bool isDisplaying() const { return displayTimer_.isActive(); }

    // State of the picture, for the pages and for tests.
    double scale() const { return scale_; }
    QSize frameSize() const { return QSize(frameWidth_, frameHeight_); }
    QSize displaySize() const { return QSize(displayWidth_, displayHeight_); }
    bool hasWatermark() const { return !watermarkImage_.isNull(); }
    QSize watermarkSize() const;
    bool isSnapshotHintShown() const { return snapshotClock_.isValid(); }
    bool isSnapshotFlashShown() const
    {
        return snapshotClock_.isValid() && snapshotClock_.elapsed() < SnapshotFlashMs;
    }
    bool isWhiteBalanceHintShown() const { return whiteBalanceClock_.isValid(); }
    // True when SDL drawing is set up (window and renderer exist).
    bool canRender() const { return static_cast<bool>(renderer_); }
    // Name of the SDL render driver in use ("software", "opengl", ...).
    QString rendererName() const { return rendererName_; }
    // Number of frames taken from the recorder so far (drawn or not).
    quint64 framesTaken() const { return framesTaken_; }
    // The picture last drawn by a frame tick (what the latest tick
    // presented), read back from the renderer; null when none was drawn.
    QImage lastRendered() const { return lastRendered_; }
    // When set, every tick also keeps a copy of what it drew (lastRendered).
    void setKeepRendered(bool keep) { keepRendered_ = keep; }

signals:
    // After every tick that presented a new camera frame, with that frame's
    // time stamp (FFmpeg pts).
    void framePresented(qint64 pts);

public slots:
    void onTimerDisplay();
    void onTimerRecording();
    void onSetWaterMark();
    void slot_retranslate();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    QPaintEngine *paintEngine() const override { return nullptr; }

private:
    // Creates the SDL window on the widget's current native window, the
    // renderer and every texture, unless they exist for that window.
    bool ensureSdl();
    void createRenderer();
    // True for an OpenGL renderer whose OpenGL runs on the processor.
    bool isSoftwareGl() const;
    void createVideoTexture();
    void destroySdl();
    void fitToWidget();
    // Draws the video texture into target, rotated and flipped.
    void drawPicture(const SDL_Rect &target);
    QImage readBack() const;
    sdl::TexturePtr textTexture(const QString &text, const QColor &color) const;
    sdl::TexturePtr imageTexture(const QImage &image) const;
    void drawAt(SDL_Texture *texture, int x, int y);
    void renderNotices();
    // The white flash and frame a snapshot leaves for a moment over picture.
    void drawSnapshotFlash(const QRect &picture);
    // The recording mark: a dark plate with the blinking red dot and the
    // running time in large red figures, readable across the room.
    void drawRecordingMark();

    AVRecorder *recorder_ = nullptr;
    QTimer displayTimer_;
    bool frozen_ = false;
    double scale_ = 0.0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int displayWidth_ = 0;
    int displayHeight_ = 0;
    QElapsedTimer snapshotClock_;
    QElapsedTimer whiteBalanceClock_;
    QTimer recordingTimer_;
    QElapsedTimer recordingClock_;
    bool blink_ = false;
    QString freezeText_;
    QString snapshotText_;
    QString whiteBalanceText_;

    sdl::VideoSubsystem video_;
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
    sdl::TexturePtr videoTexture_;
    bool videoTextureFilled_ = false;
    QSize textureSize_; // of the video texture
    sdl::TexturePtr freezeTexture_;
    sdl::TexturePtr snapshotTexture_;
    sdl::TexturePtr whiteBalanceTexture_;
    sdl::TexturePtr recordDotTexture_;
    sdl::TexturePtr watermarkTexture_;
    QString rendererName_;
    WId sdlWindowId_ = 0;
    WId failedWindowId_ = 0;
    QImage watermarkImage_;

    quint64 framesTaken_ = 0;
    bool keepRendered_ = false;
    QImage lastRendered_;

    static double rotation_;
    static int flipMode_;
    static bool frozenMirror_;
};
