#include "viewer/cameraviewerwidget.h"

#include "app/utilhelper.h"
#include "capture/ffmpegptr.h"
#include "core/settings.h"
#include "recording/avrecorder.h"
#include "viewer/glprobe.h"
#include "viewer/textimage.h"
#include "viewer/viewgeometry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

double CameraViewerWidget::rotation_ = 0.0;
int CameraViewerWidget::flipMode_ = 0;
bool CameraViewerWidget::frozenMirror_ = false;

namespace {

SDL_RendererFlip sdlFlip(int mode)
{
    switch (mode) {
    case 1:
        return SDL_FLIP_HORIZONTAL;
    case 2:
        return SDL_FLIP_VERTICAL;
    default:
        return SDL_FLIP_NONE;
    }
}

} // namespace

CameraViewerWidget::CameraViewerWidget(AVRecorder *recorder, QWidget *parent)
    : QWidget(parent), recorder_(recorder)
{
    setFocusPolicy(Qt::WheelFocus);
    // SDL draws into the native window; Qt paints nothing here.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setUpdatesEnabled(false);
    setCursor(Qt::OpenHandCursor);

    freezeText_ = tr("Freeze");
    snapshotText_ = tr("Snapshot");
    whiteBalanceText_ = tr("White Balance OK");

    UtilHelper *hub = UtilHelper::instance();
    connect(hub, &UtilHelper::setWaterMark, this, &CameraViewerWidget::onSetWaterMark);
    connect(hub, &UtilHelper::retranslate, this, &CameraViewerWidget::slot_retranslate);
    displayTimer_.setInterval(DisplayPeriodMs);
    connect(&displayTimer_, &QTimer::timeout, this, &CameraViewerWidget::onTimerDisplay);
    onSetWaterMark();

    // Whether OpenGL runs on graphics hardware is found out beside the
    // start, before the first picture needs a renderer.
    if (qEnvironmentVariableIsEmpty("SDL_RENDER_DRIVER") &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        GlProbe::start();
}

CameraViewerWidget::~CameraViewerWidget()
{
    disconnect(&recordingTimer_, &QTimer::timeout, nullptr, nullptr);
    recordingTimer_.stop();
    displayTimer_.stop();
    destroySdl();
}

bool CameraViewerWidget::isFrozen()
{
    return frozenMirror_;
}

void CameraViewerWidget::setFreeze(bool freeze)
{
    frozen_ = freeze;
    frozenMirror_ = freeze;
}

void CameraViewerWidget::setRecording(bool recording)
{
    if (recording) {
        blink_ = true;
        disconnect(&recordingTimer_, &QTimer::timeout, this, &CameraViewerWidget::onTimerRecording);
        connect(&recordingTimer_, &QTimer::timeout, this, &CameraViewerWidget::onTimerRecording);
        recordingClock_.restart();
        recordingTimer_.start(BlinkPeriodMs);
    } else {
        disconnect(&recordingTimer_, &QTimer::timeout, nullptr, nullptr);
        recordingTimer_.stop();
        blink_ = false;
    }
}

void CameraViewerWidget::showSnapshotHint()
{
    snapshotClock_.restart();
}

void CameraViewerWidget::showWhiteBalanceHint()
{
    whiteBalanceClock_.restart();
}

void CameraViewerWidget::zoom(bool in)
{
    scale_ = ViewGeometry::zoomStep(scale_, in);
    const QSize display = ViewGeometry::zoomedSize(frameSize(), scale_);
    displayWidth_ = display.width();
    displayHeight_ = display.height();
}

void CameraViewerWidget::setFlip(bool horizontal, bool vertical)
{
    flipMode_ = horizontal ? 1 : vertical ? 2 : 0;
}

int CameraViewerWidget::flipMode()
{
    return flipMode_;
}

void CameraViewerWidget::setRotation(double degrees)
{
    rotation_ = degrees;
}

double CameraViewerWidget::rotation()
{
    return rotation_;
}

void CameraViewerWidget::resetVideoTexture()
{
    videoTexture_.reset();
    fitToWidget();
    createVideoTexture();
}

void CameraViewerWidget::startDisplayTimer()
{
    displayTimer_.start(DisplayPeriodMs);
}

void CameraViewerWidget::stopDisplayTimer()
{
    displayTimer_.stop();
}

QSize CameraViewerWidget::watermarkSize() const
{
    return watermarkImage_.size();
}

void CameraViewerWidget::fitToWidget()
{
    const QSize frame = recorder_ ? recorder_->frameSize() : QSize();
    frameWidth_ = frame.isValid() ? frame.width() : 0;
    frameHeight_ = frame.isValid() ? frame.height() : 0;
    const ViewGeometry::Fit fit = ViewGeometry::fit(frameSize(), size());
    displayWidth_ = fit.display.width();
    displayHeight_ = fit.display.height();
    scale_ = fit.scale;
}

void CameraViewerWidget::createVideoTexture()
{
    videoTexture_.reset();
    if (!renderer_ || frameWidth_ <= 0 || frameHeight_ <= 0)
        return;
    videoTexture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_YV12,
                                          SDL_TEXTUREACCESS_STREAMING, frameWidth_, frameHeight_));
    textureSize_ = videoTexture_ ? QSize(frameWidth_, frameHeight_) : QSize();
    if (!videoTexture_)
        qDebug().noquote() << "SDL_CreateTexture failed:" << SDL_GetError();
    videoTextureFilled_ = false;
}

bool CameraViewerWidget::ensureSdl()
{
    const WId id = winId();
    if (renderer_ && id == sdlWindowId_)
        return true;
    // A window SDL could not take is not tried again every tick.
    if (id == failedWindowId_)
        return false;
    destroySdl();
    // SDL draws into X11 windows only; on another platform the id is no X
    // window, and handing it to SDL would end the program with an X error.
    if (!video_.isReady() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (failedWindowId_ != id)
            qDebug().noquote() << "live view needs the xcb platform, not"
                               << QGuiApplication::platformName();
        failedWindowId_ = id;
        return false;
    }
    window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void *>(id)));
    if (!window_) {
        qDebug().noquote() << "SDL_CreateWindowFrom failed:" << SDL_GetError();
        failedWindowId_ = id;
        return false;
    }
    sdlWindowId_ = id;
    createRenderer();
    if (!renderer_) {
        window_.reset();
        sdlWindowId_ = 0;
        failedWindowId_ = id;
        return false;
    }
    renderNotices();
    recordDotTexture_ = imageTexture(TextImage::recordDot(40));
    if (!watermarkImage_.isNull())
        watermarkTexture_ = imageTexture(watermarkImage_);
    createVideoTexture();
    return true;
}

void CameraViewerWidget::createRenderer()
{
    // SDL_RENDER_DRIVER names a driver explicitly (for example "software"
    // for measurements); otherwise the first accelerated driver that runs
    // on graphics hardware, else SDL's software renderer. An OpenGL driver
    // on a software rasteriser (Mesa's llvmpipe on Xvfb) is no graphics
    // hardware and counts as none.
    if (!qEnvironmentVariableIsEmpty("SDL_RENDER_DRIVER"))
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) {
        // What an attempt found out holds for the process: the display does
        // not change, and trying a driver again costs as much as the first
        // time (Mesa's start-up is a good part of a second).
        static QList<QByteArray> softwareDrivers;
        const bool softwareGl = GlProbe::answer() == GlProbe::Software;
        const int drivers = SDL_GetNumRenderDrivers();
        for (int i = 0; i < drivers && !renderer_; ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED))
                continue;
            if (softwareDrivers.contains(QByteArray(info.name)) ||
                (softwareGl && QByteArray(info.name).startsWith("opengl"))) {
                qDebug().noquote()
                    << "SDL renderer" << info.name << "runs on a software rasteriser, not used";
                break;
            }
            renderer_.reset(SDL_CreateRenderer(window_.get(), i, SDL_RENDERER_ACCELERATED));
            if (renderer_ && isSoftwareGl()) {
                qDebug().noquote()
                    << "SDL renderer" << info.name << "runs on a software rasteriser, not used";
                softwareDrivers.append(QByteArray(info.name));
                renderer_.reset();
                // The OpenGL attempt may have changed SDL's view of the window.
                window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void *>(sdlWindowId_)));
                if (!window_)
                    return;
                break;
            }
        }
    }
    if (!renderer_)
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        qDebug().noquote() << "SDL_CreateRenderer failed:" << SDL_GetError();
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        rendererName_ = QString::fromUtf8(info.name);
        qDebug().noquote() << "SDL renderer:" << rendererName_
                           << ((info.flags & SDL_RENDERER_ACCELERATED) ? "(accelerated)"
                                                                       : "(software)");
    }
}

bool CameraViewerWidget::isSoftwareGl() const
{
    SDL_RendererInfo info;
    if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0 ||
        !QByteArray(info.name).startsWith("opengl") || !SDL_GL_GetCurrentContext())
        return false;
    using GetString = const unsigned char *(*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString)
        return false;
    constexpr unsigned int GlRenderer = 0x1F01;
    const unsigned char *name = getString(GlRenderer);
    if (!name)
        return false;
    return GlProbe::isSoftwareRenderer(QByteArray(reinterpret_cast<const char *>(name)));
}

void CameraViewerWidget::destroySdl()
{
    videoTexture_.reset();
    freezeTexture_.reset();
    snapshotTexture_.reset();
    whiteBalanceTexture_.reset();
    recordDotTexture_.reset();
    watermarkTexture_.reset();
    renderer_.reset();
    window_.reset();
    sdlWindowId_ = 0;
}

sdl::TexturePtr CameraViewerWidget::imageTexture(const QImage &source) const
{
    if (!renderer_ || source.isNull())
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // 32 bits per pixel: alpha in the top byte, then red, green, blue.
    sdl::SurfacePtr surface(SDL_CreateRGBSurfaceFrom(
        const_cast<uchar *>(image.constBits()), image.width(), image.height(), 32,
        int(image.bytesPerLine()), 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
    if (!surface) {
        qDebug().noquote() << "SDL_CreateRGBSurfaceFrom failed:" << SDL_GetError();
        return nullptr;
    }
    sdl::TexturePtr texture(SDL_CreateTextureFromSurface(renderer_.get(), surface.get()));
    if (!texture)
        qDebug().noquote() << "SDL_CreateTextureFromSurface failed:" << SDL_GetError();
    else {
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        // A picture drawn smaller than it is (a large watermark) stays smooth.
        SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    }
    return texture;
}

sdl::TexturePtr CameraViewerWidget::textTexture(const QString &text, const QColor &color) const
{
    return imageTexture(TextImage::render(text, color));
}

void CameraViewerWidget::renderNotices()
{
    freezeTexture_ = textTexture(freezeText_, QColor(255, 0, 0));
    snapshotTexture_ = textTexture(snapshotText_, QColor(255, 255, 255));
    whiteBalanceTexture_ = textTexture(whiteBalanceText_, QColor(0, 255, 0));
}

void CameraViewerWidget::drawAt(SDL_Texture *texture, int x, int y)
{
    if (!texture)
        return;
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    const SDL_Rect target{x, y, w, h};
    SDL_RenderCopy(renderer_.get(), texture, nullptr, &target);
}

static int textureWidth(SDL_Texture *texture)
{
    int w = 0;
    if (texture)
        SDL_QueryTexture(texture, nullptr, nullptr, &w, nullptr);
    return w;
}

void CameraViewerWidget::drawPicture(const SDL_Rect &target)
{
    SDL_Renderer *renderer = renderer_.get();
    const SDL_RendererFlip flip = sdlFlip(flipMode_);
    if (std::fmod(rotation_, 360.0) != 0.0) {
        SDL_RenderCopyEx(renderer, videoTexture_.get(), nullptr, &target, rotation_, nullptr, flip);
        return;
    }
    // Unrotated: only the visible part is copied, so a zoomed picture far
    // larger than the widget costs no more than a fitted one (the software
    // renderer would otherwise scale the whole picture first).
    const SDL_Rect widget{0, 0, width(), height()};
    SDL_Rect visible;
    if (!SDL_IntersectRect(&target, &widget, &visible))
        return;
    const double sx = double(frameWidth_) / target.w;
    const double sy = double(frameHeight_) / target.h;
    int left = visible.x - target.x;
    int top = visible.y - target.y;
    // A flipped picture shows the mirrored part of the frame.
    if (flip == SDL_FLIP_HORIZONTAL)
        left = target.w - left - visible.w;
    if (flip == SDL_FLIP_VERTICAL)
        top = target.h - top - visible.h;
    SDL_Rect source{int(left * sx), int(top * sy), 0, 0};
    source.w =
        qBound(1, int(std::ceil((left + visible.w) * sx)) - source.x, frameWidth_ - source.x);
    source.h =
        qBound(1, int(std::ceil((top + visible.h) * sy)) - source.y, frameHeight_ - source.y);
    if (source.x == 0 && source.y == 0 && source.w == frameWidth_ && source.h == frameHeight_) {
        SDL_RenderCopyEx(renderer, videoTexture_.get(), nullptr, &target, 0.0, nullptr, flip);
        return;
    }
    SDL_RenderCopyEx(renderer, videoTexture_.get(), &source, &visible, 0.0, nullptr, flip);
}

void CameraViewerWidget::onTimerDisplay()
{
    // No recorder, no picture: nothing to draw yet.
    if (!recorder_)
        return;
    // The newest frame is ours from here and freed on every way out.
    ffmpeg::FramePtr frame(recorder_->takeFrame());
    if (frame)
        ++framesTaken_;
    if (!ensureSdl())
        return;
    // Qt sizes the window (in device pixels); SDL is told, so its renderer
    // covers all of it. Drawing is in widget pixels, as Qt lays out, and
    // scaled by SDL on a high-density screen.
    const qreal ratio = devicePixelRatioF();
    const int pixelWidth = qRound(width() * ratio);
    const int pixelHeight = qRound(height() * ratio);
    int sdlWidth = 0;
    int sdlHeight = 0;
    SDL_GetWindowSize(window_.get(), &sdlWidth, &sdlHeight);
    if (sdlWidth != pixelWidth || sdlHeight != pixelHeight)
        SDL_SetWindowSize(window_.get(), pixelWidth, pixelHeight);
    // SDL's own event queue is not used; it is drained so it cannot grow.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    SDL_Renderer *renderer = renderer_.get();
    const QSize widget = size();
    float scaleX = 1;
    float scaleY = 1;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    if (qAbs(scaleX - ratio) > 1e-3 || qAbs(scaleY - ratio) > 1e-3)
        SDL_RenderSetScale(renderer, float(ratio), float(ratio));
    // A black background under everything.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The new picture goes into the video texture. A frame of another size than the texture (a
    // camera that changed its mode before the next camera connection) is not uploaded: SDL would
    // read the texture's size from the frame's planes.
    bool uploaded = false;
    if (!frozen_ && frame && videoTexture_ && frame->width == textureSize_.width() &&
        frame->height == textureSize_.height() && frame->format == AV_PIX_FMT_YUV420P) {
        uploaded = SDL_UpdateYUVTexture(videoTexture_.get(), nullptr, frame->data[0],
                                        frame->linesize[0], frame->data[1], frame->linesize[1],
                                        frame->data[2], frame->linesize[2]) == 0;
        videoTextureFilled_ = videoTextureFilled_ || uploaded;
    }
    // Draw the picture. A texture that never received a picture holds none (SDL leaves
    // its planes undefined), so it is not drawn.
    if (videoTexture_ && videoTextureFilled_) {
        const QRect picture = ViewGeometry::pictureRect(widget, displaySize());
        const SDL_Rect target{picture.x(), picture.y(), picture.width(), picture.height()};
        drawPicture(target);
    }
    // The freeze notice while the picture is frozen.
    if (frozen_) {
        const QPoint at = ViewGeometry::noticePosition(widget, textureWidth(freezeTexture_.get()),
                                                       ViewGeometry::FreezeRow);
        drawAt(freezeTexture_.get(), at.x(), at.y());
    }
    // The snapshot notice, for a short while after a snapshot, under a
    // short white flash.
    if (snapshotClock_.isValid()) {
        drawSnapshotFlash(ViewGeometry::pictureRect(widget, displaySize()));
        const QPoint at = ViewGeometry::noticePosition(widget, textureWidth(snapshotTexture_.get()),
                                                       ViewGeometry::SnapshotRow);
        drawAt(snapshotTexture_.get(), at.x(), at.y());
        if (snapshotClock_.elapsed() >= SnapshotNoticeMs)
            snapshotClock_.invalidate();
    }
    // The white-balance notice, for a short while after a white balance.
    if (whiteBalanceClock_.isValid()) {
        const QPoint at = ViewGeometry::noticePosition(
            widget, textureWidth(whiteBalanceTexture_.get()), ViewGeometry::WhiteBalanceRow);
        drawAt(whiteBalanceTexture_.get(), at.x(), at.y());
        if (whiteBalanceClock_.elapsed() >= WhiteBalanceNoticeMs)
            whiteBalanceClock_.invalidate();
    }
    // While recording: the blinking red dot and the elapsed time.
    if (recordingTimer_.isActive())
        drawRecordingMark();
    // The watermark on top, inside the picture.
    if (watermarkTexture_ && videoTexture_ && videoTextureFilled_) {
        const QRect at = ViewGeometry::watermarkRect(
            widget, ViewGeometry::pictureRect(widget, displaySize()), watermarkImage_.size());
        if (!at.isEmpty()) {
            const SDL_Rect target{at.x(), at.y(), at.width(), at.height()};
            SDL_RenderCopy(renderer, watermarkTexture_.get(), nullptr, &target);
        }
    }
    if (keepRendered_)
        lastRendered_ = readBack();
    SDL_RenderPresent(renderer);
    if (uploaded)
        emit framePresented(frame->pts);
}

void CameraViewerWidget::drawSnapshotFlash(const QRect &picture)
{
    const qint64 elapsed = snapshotClock_.elapsed();
    if (elapsed >= SnapshotFlashMs)
        return;
    SDL_Renderer *renderer = renderer_.get();
    // A white veil that fades out, inside a white frame around the picture
    // (or the whole view when no picture is drawn).
    const QRect area = picture.isValid() ? picture.intersected(rect()) : rect();
    const int alpha = int(140 * (SnapshotFlashMs - elapsed) / SnapshotFlashMs);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, Uint8(alpha));
    const SDL_Rect veil{area.x(), area.y(), area.width(), area.height()};
    SDL_RenderFillRect(renderer, &veil);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    const int border = std::max(6, std::min(area.width(), area.height()) / 40);
    const SDL_Rect edges[] = {{area.x(), area.y(), area.width(), border},
                              {area.x(), area.y() + area.height() - border, area.width(), border},
                              {area.x(), area.y(), border, area.height()},
                              {area.x() + area.width() - border, area.y(), border, area.height()}};
    SDL_RenderFillRects(renderer, edges, 4);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

void CameraViewerWidget::drawRecordingMark()
{
    SDL_Renderer *renderer = renderer_.get();
    constexpr int Left = 12;
    constexpr int Top = 12;
    constexpr int Dot = 40;
    constexpr int TimePixels = 44;
    const sdl::TexturePtr time = imageTexture(TextImage::renderLarge(
        ViewGeometry::elapsedText(recordingClock_.elapsed()), QColor(255, 40, 40), TimePixels));
    int timeWidth = 0;
    int timeHeight = 0;
    if (time)
        SDL_QueryTexture(time.get(), nullptr, nullptr, &timeWidth, &timeHeight);
    const int height = std::max(Dot, timeHeight) + 12;
    const SDL_Rect plate{Left, Top, 6 + Dot + 10 + timeWidth + 10, height};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 190);
    SDL_RenderFillRect(renderer, &plate);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    if (blink_) {
        const SDL_Rect dot{Left + 6, Top + (height - Dot) / 2, Dot, Dot};
        SDL_RenderCopy(renderer, recordDotTexture_.get(), nullptr, &dot);
    }
    if (time)
        drawAt(time.get(), Left + 6 + Dot + 10, Top + (height - timeHeight) / 2);
}

QImage CameraViewerWidget::readBack() const
{
    int w = 0;
    int h = 0;
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0 || w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32);
    if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, image.bits(),
                             int(image.bytesPerLine())) != 0) {
        qDebug().noquote() << "SDL_RenderReadPixels failed:" << SDL_GetError();
        return QImage();
    }
    return image;
}

void CameraViewerWidget::onTimerRecording()
{
    blink_ = !blink_;
}

void CameraViewerWidget::onSetWaterMark()
{
    watermarkTexture_.reset();
    watermarkImage_ = QImage();
    Settings settings;
    const QString type = settings.value(QStringLiteral("watertype"), QStringLiteral("0"));
    if (type == QLatin1String("1")) {
        const QString text = settings.value(QStringLiteral("watertext"), QString()).trimmed();
        if (!text.isEmpty())
            watermarkImage_ = TextImage::render(text, QColor(255, 255, 255));
    } else if (type == QLatin1String("2")) {
        const QString stored = settings.value(QStringLiteral("waterimg"), QString());
        if (!stored.isEmpty()) {
            const QFileInfo file(QDir::isRelativePath(stored)
                                     ? QCoreApplication::applicationDirPath() + QDir::separator() +
                                           stored
                                     : stored);
            QImage image;
            if (file.exists() && image.load(file.absoluteFilePath()))
                watermarkImage_ = TextImage::onTransparent(image);
        }
    }
    if (!watermarkImage_.isNull() && renderer_)
        watermarkTexture_ = imageTexture(watermarkImage_);
}

void CameraViewerWidget::slot_retranslate()
{
    freezeText_ = tr("Freeze");
    snapshotText_ = tr("Snapshot");
    whiteBalanceText_ = tr("White Balance OK");
    if (renderer_)
        renderNotices();
}

void CameraViewerWidget::keyPressEvent(QKeyEvent *event)
{
    // The window above handles the function keys.
    event->ignore();
}

void CameraViewerWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit UtilHelper::instance()->previewerDoubleClicked();
    event->ignore();
}

void CameraViewerWidget::resizeEvent(QResizeEvent *event)
{
    event->accept();
    fitToWidget();
}

void CameraViewerWidget::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    zoom((delta.y() != 0 ? delta.y() : delta.x()) > 0);
    event->accept();
}

bool CameraViewerWidget::event(QEvent *event)
{
    // A child widget gets a new native window when it moves to another
    // parent; SDL must then draw into the new one.
    if (event->type() == QEvent::WinIdChange && window_ && winId() != sdlWindowId_)
        destroySdl();
    return QWidget::event(event);
}
