/*
 * Draws a row of three large buttons over a camera view and turns presses into operationRequested
 * signals, leaving the work to the receiver. What the record and freeze buttons show is read back
 * from the viewer in followViewer(), on a timer and right after their presses, so a change made
 * elsewhere appears too. Visibility is worked out in updateVisibility() from available_, autoHide_
 * and whether hideTimer_ is running. Event filters on the viewer, the parent, the controls and the
 * buttons restart that timer on pointer movement.
 */
#include "viewer/cameracontrols.h"

#include "viewer/cameraviewerwidget.h"
#include "viewer/viewgeometry.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

constexpr int FollowPeriodMs = 250;
constexpr int BottomMargin = 16;

// A glyph drawn by draw on a transparent square of size pixels.
QIcon drawnIcon(int size, const std::function<void(QPainter &painter, qreal s)> &draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, size);
    }
    return QIcon(pixmap);
}

// The glyphs, drawn at size pixels in light grey (red for the record dot).
QIcon photoIcon(int size)
{
    return drawnIcon(size, [](QPainter &painter, qreal s) {
        painter.setPen(QPen(QColor(0xee, 0xee, 0xee), s / 14));
        painter.setBrush(Qt::NoBrush);
        QPainterPath body;
        body.addRoundedRect(QRectF(s * 0.1, s * 0.28, s * 0.8, s * 0.56), s * 0.08, s * 0.08);
        painter.drawPath(body);
        painter.drawRect(QRectF(s * 0.36, s * 0.16, s * 0.28, s * 0.12));
        painter.drawEllipse(QPointF(s * 0.5, s * 0.56), s * 0.16, s * 0.16);
    });
}

QIcon recordIcon(int size, bool recording)
{
    return drawnIcon(size, [recording](QPainter &painter, qreal s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe5, 0x1c, 0x23));
        if (recording)
            painter.drawRoundedRect(QRectF(s * 0.24, s * 0.24, s * 0.52, s * 0.52), s * 0.06,
                                    s * 0.06);
        else
            painter.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.3, s * 0.3);
    });
}

QIcon freezeIcon(int size, bool frozen)
{
    return drawnIcon(size, [frozen](QPainter &painter, qreal s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xee, 0xee, 0xee));
        if (frozen) {
            // Frozen: a play triangle lets the picture run again.
            QPainterPath triangle;
            triangle.moveTo(s * 0.3, s * 0.2);
            triangle.lineTo(s * 0.8, s * 0.5);
            triangle.lineTo(s * 0.3, s * 0.8);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        } else {
            painter.drawRect(QRectF(s * 0.26, s * 0.2, s * 0.16, s * 0.6));
            painter.drawRect(QRectF(s * 0.58, s * 0.2, s * 0.16, s * 0.6));
        }
    });
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

CameraControls::CameraControls(CameraViewerWidget *viewer, QWidget *parent)
    : QWidget(parent), viewer_(viewer)
{
    setObjectName(QStringLiteral("widgetOnScreenControls"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Its own X window, stacked above the viewer's, which SDL draws into.
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);

    const qreal dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    // At 96 dpi side is 57, which gives margins of 9, spacing of 14, icons of 42 and buttons of
    // 114 by 85 pixels (integer division throughout).
    const int side = targetSize(dpi);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(side / 6, side / 6, side / 6, side / 6);
    row->setSpacing(side / 4);
    auto makeButton = [this, row, side](const char *name) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMouseTracking(true);
        button->setIconSize(QSize(side * 3 / 4, side * 3 / 4));
        // Wider than high: the running time and the longer words fit.
        button->setFixedSize(side * 2, side * 3 / 2);
        // Movement over a button goes to the button, so without this filter the controls could
        // hide under a resting hand that still moves.
        button->installEventFilter(this);
        row->addWidget(button);
        return button;
    };
    photo_ = makeButton("buttonOnScreenPhoto");
    record_ = makeButton("buttonOnScreenRecord");
    freeze_ = makeButton("buttonOnScreenFreeze");
    record_->setCheckable(true);
    freeze_->setCheckable(true);
    photo_->setIcon(photoIcon(side));
    // The buttons are checked only by following the viewer.
    connect(photo_, &QToolButton::clicked, this, [this] { emit operationRequested(CAM_SNAPSHOT); });
    connect(record_, &QToolButton::clicked, this, &CameraControls::requestRecord);
    connect(freeze_, &QToolButton::clicked, this, &CameraControls::requestFreeze);

    installEventFilter(this);
    viewer_->setMouseTracking(true);
    viewer_->installEventFilter(this);
    if (parent) {
        parent->setMouseTracking(true);
        parent->installEventFilter(this);
    }

    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(HideAfterMs);
    connect(&hideTimer_, &QTimer::timeout, this, &CameraControls::updateVisibility);
    followTimer_.setInterval(FollowPeriodMs);
    connect(&followTimer_, &QTimer::timeout, this, &CameraControls::followViewer);
    followTimer_.start();
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &CameraControls::retranslate);
    retranslate();
    adjustSize();
    place();
    // available_ is still false here, so the controls start hidden until setAvailable(true).
    updateVisibility();
}

int CameraControls::targetSize(qreal logicalDpi)
{
    const qreal dpi = std::max<qreal>(96.0, logicalDpi);
    // Rounded up so the size never falls short of the target: 15 / 25.4 * 96 = 56.7 gives 57, and
    // 120 dpi gives 70.9, so 71.
    return int(std::ceil(TargetMillimetres / 25.4 * dpi));
}

void CameraControls::setAutoHide(bool on)
{
    autoHide_ = on;
    // Stopping the timer makes a switch to auto-hide take effect at once: the controls vanish
    // until the next movement.
    hideTimer_.stop();
    updateVisibility();
}

void CameraControls::setAvailable(bool available)
{
    available_ = available;
    updateVisibility();
}

void CameraControls::pointerMoved()
{
    if (!autoHide_)
        return;
    // Starting a running timer restarts it, so the delay counts from the last movement. It must
    // come before updateVisibility(), which tests whether the timer is active.
    hideTimer_.start();
    updateVisibility();
}

void CameraControls::requestRecord()
{
    const qint64 now = nowMs();
    // Only an accepted press moves the reference time. With presses at 0, 600 and 1100 ms, the
    // second is dropped and the third passes, being 1100 ms after the first. The initial -1 lets
    // the first press through.
    if (lastRecordPressMs_ < 0 || now - lastRecordPressMs_ > RecordBounceMs) {
        lastRecordPressMs_ = now;
        emit operationRequested(CAM_RECORD);
    }
    // Also needed for a dropped press: the click has already toggled the button, and this sets it
    // back to the viewer's state.
    followViewer();
}

void CameraControls::requestFreeze()
{
    // The choice rests on the viewer's state, since the button's own checked state has already
    // flipped by the time clicked arrives.
    emit operationRequested(viewer_->isFreeze() ? CAM_UNFREEZE : CAM_FREEZE);
    followViewer();
}

void CameraControls::followViewer()
{
    // A click toggles a checkable button by itself; the state shown is the
    // viewer's.
    const bool recording = viewer_->isRecordingShown();
    record_->setChecked(recording);
    // The icon is redrawn only on a change, not on every timer tick. The null test covers the
    // first call, when shownRecording_ already equals false, and the call from retranslate(),
    // which clears the icons to force new texts.
    if (recording != shownRecording_ || record_->icon().isNull()) {
        shownRecording_ = recording;
        record_->setIcon(recordIcon(record_->iconSize().width(), recording));
        record_->setToolTip(recording ? tr("Stop recording") : tr("Start recording"));
    }
    const QString recordText =
        recording ? ViewGeometry::elapsedText(viewer_->recordingElapsedMs()) : tr("Record");
    if (record_->text() != recordText)
        record_->setText(recordText);
    const bool frozen = viewer_->isFreeze();
    freeze_->setChecked(frozen);
    if (frozen != shownFrozen_ || freeze_->icon().isNull()) {
        shownFrozen_ = frozen;
        freeze_->setIcon(freezeIcon(freeze_->iconSize().width(), frozen));
        freeze_->setText(frozen ? tr("Unfreeze") : tr("Freeze"));
        freeze_->setToolTip(frozen ? tr("Let the picture run again") : tr("Freeze the picture"));
    }
}

void CameraControls::updateVisibility()
{
    // hideTimer_ is single-shot and no longer active when its timeout arrives, so the same test
    // that showed the controls now hides them.
    const bool shown = available_ && (!autoHide_ || hideTimer_.isActive());
    if (shown) {
        place();
        raise();
    }
    setVisible(shown);
}

void CameraControls::place()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    const QSize size = sizeHint();
    resize(size);
    // Centred horizontally; in a parent too low for the bar and its margin, the top is held at 0
    // rather than going negative.
    move((parent->width() - size.width()) / 2,
         std::max(0, parent->height() - size.height() - BottomMargin));
}

bool CameraControls::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        pointerMoved();
        break;
    case QEvent::Resize:
        if (watched == parentWidget())
            place();
        break;
    default:
        break;
    }
    // The filter only observes: events go on to their target, so clicks and the viewer's own mouse
    // handling still work.
    return QWidget::eventFilter(watched, event);
}

void CameraControls::retranslate()
{
    photo_->setText(tr("Photo"));
    photo_->setToolTip(tr("Take a photo"));
    // The state-dependent texts are set again at once.
    record_->setIcon(QIcon());
    freeze_->setIcon(QIcon());
    followViewer();
}
