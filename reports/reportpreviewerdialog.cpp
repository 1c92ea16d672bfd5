/*
 * Shows a report in a print preview with buttons for zooming and fitting. The preview widget asks
 * for its pages through paintRequested, which runs ReportDocument::doPrint() on the dialog's own
 * A4 printer. Zooming comes from the buttons or from the wheel with Ctrl held; both end in
 * on_zoomIn() and on_zoomOut(), which keep the factor between MinZoom and MaxZoom. After a fit or
 * a change in the preview, on_preview_changed() reads the widget's state back into the buttons.
 */
#include "reports/reportpreviewerdialog.h"

#include "app/utilhelper.h"
#include "reports/reportdocument.h"

#include <QApplication>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWheelEvent>

ReportPreviewerDialog::ReportPreviewerDialog(ReportDocument *document, QWidget *parent)
    : QDialog(parent), document_(document)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    printer_ = new QPrinter(QPrinter::ScreenResolution);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    preview_ = new QPrintPreviewWidget(printer_, this);
    preview_->setObjectName(QStringLiteral("previewWidget"));

    auto makeButton = [this](const char *name, bool checkable) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(checkable);
        button->setFocusPolicy(Qt::WheelFocus);
        return button;
    };
    zoomIn_ = makeButton("pushButtonZoomIn", false);
    zoomOut_ = makeButton("pushButtonZoomOut", false);
    fitWidth_ = makeButton("pushButtonFitWidth", true);
    fitView_ = makeButton("pushButtonFitView", true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(preview_);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(zoomIn_);
    buttons->addWidget(zoomOut_);
    buttons->addWidget(fitWidth_);
    buttons->addWidget(fitView_);
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    // The page view scrolls with the wheel; with Ctrl held it zooms instead.
    for (QGraphicsView *view : preview_->findChildren<QGraphicsView *>())
        view->viewport()->installEventFilter(this);

    // Connected before the window shows: the preview draws its pages when it
    // first becomes visible.
    if (document_) {
        // The preview is painted by the same code as a real print, so page breaks, photos and
        // footer go through the same steps. Without a document the dialog still opens, but nothing
        // paints its pages.
        connect(preview_, &QPrintPreviewWidget::paintRequested, document_,
                &ReportDocument::doPrint);
    }
    connect(preview_, &QPrintPreviewWidget::previewChanged, this,
            &ReportPreviewerDialog::on_preview_changed);
    connect(zoomIn_, &QPushButton::clicked, this, &ReportPreviewerDialog::on_zoomIn);
    connect(zoomOut_, &QPushButton::clicked, this, &ReportPreviewerDialog::on_zoomOut);
    connect(fitWidth_, &QPushButton::clicked, this, &ReportPreviewerDialog::on_fit_width);
    connect(fitView_, &QPushButton::clicked, this, &ReportPreviewerDialog::on_fit_view);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &ReportPreviewerDialog::slot_retranslate);

    // Needs all four buttons, since it sets their texts and measures them.
    slot_retranslate();
    resize(800, 600);
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    // Maximized when it shows; it is shown by its caller (exec() shows it
    // modal, which an already visible window would not become).
    setWindowState(windowState() | Qt::WindowMaximized);
    // Focus goes to the dialog and not to a button, so that the Ctrl key reaches its key handlers.
    setFocus();
    // Gives the buttons their first state without waiting for a previewChanged signal.
    on_preview_changed();
}

ReportPreviewerDialog::~ReportPreviewerDialog()
{
    // The preview widget draws on the printer: it goes first.
    delete preview_;
    // Deleting the widget also takes it off the dialog's list of children, so the base class does
    // not delete it again. The printer is no QObject and has no parent, so it must be deleted by
    // hand.
    preview_ = nullptr;
    delete printer_;
}

void ReportPreviewerDialog::slot_retranslate()
{
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" -- ") +
                   tr("Print preview"));
    zoomIn_->setText(tr("Zoom In"));
    zoomOut_->setText(tr("Zoom Out"));
    fitWidth_->setText(tr("Fit to Width"));
    fitView_->setText(tr("Fit in View"));
    // The style sheet's smallest button width would let a window narrower
    // than the row squeeze a long text ("An Breite anpassen") below its
    // width: each button keeps its text's width, in the style's font.
    for (QPushButton *button : {zoomIn_, zoomOut_, fitWidth_, fitView_}) {
        button->ensurePolished();
        button->setMinimumWidth(button->sizeHint().width());
    }
}

void ReportPreviewerDialog::on_zoomIn()
{
    // Leaves the fit modes first, because in those the widget works out the factor itself.
    preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    qreal factor = preview_->zoomFactor() + ZoomStep;
    // The tolerance absorbs rounding from repeated steps: adding 0.1 ten times gives slightly less
    // than 1. Without it the button could stay enabled for one more step that changes nothing
    // visible. The factor is then set to the limit exactly.
    if (factor >= MaxZoom - 1e-9) {
        factor = MaxZoom;
        zoomIn_->setEnabled(false);
    } else if (!zoomIn_->isEnabled()) {
        zoomIn_->setEnabled(true);
    }
    // One step in always leaves room to go back out.
    if (!zoomOut_->isEnabled())
        zoomOut_->setEnabled(true);
    preview_->setZoomFactor(factor);
    fitWidth_->setChecked(false);
    fitView_->setChecked(false);
}

// The mirror of on_zoomIn(): it steps down, stops exactly at MinZoom and disables its own button
// there.
void ReportPreviewerDialog::on_zoomOut()
{
    preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    qreal factor = preview_->zoomFactor() - ZoomStep;
    if (factor <= MinZoom + 1e-9) {
        factor = MinZoom;
        zoomOut_->setEnabled(false);
    } else if (!zoomOut_->isEnabled()) {
        zoomOut_->setEnabled(true);
    }
    if (!zoomIn_->isEnabled())
        zoomIn_->setEnabled(true);
    preview_->setZoomFactor(factor);
    fitWidth_->setChecked(false);
    fitView_->setChecked(false);
}

// The button is checkable, so clicking it while the mode is already active would uncheck it. The
// closing on_preview_changed() sets the check mark from the real zoom mode again.
void ReportPreviewerDialog::on_fit_width()
{
    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview_->fitToWidth();
    on_preview_changed();
}

void ReportPreviewerDialog::on_fit_view()
{
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    // Fitting the view also goes back to showing a single page.
    preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
    on_preview_changed();
}

// Takes the state from the widget and not from the last click, since a fit mode can change the
// factor without the zoom slots. Strictly between the limits both zoom buttons are enabled, and a
// fit button is checked only while its mode is active.
void ReportPreviewerDialog::on_preview_changed()
{
    const qreal factor = preview_->zoomFactor();
    if (factor >= MaxZoom - 1e-9) {
        zoomIn_->setEnabled(false);
    } else if (factor > MinZoom + 1e-9) {
        zoomIn_->setEnabled(true);
        zoomOut_->setEnabled(true);
    } else {
        zoomOut_->setEnabled(false);
    }
    fitWidth_->setChecked(preview_->zoomMode() == QPrintPreviewWidget::FitToWidth);
    fitView_->setChecked(preview_->zoomMode() == QPrintPreviewWidget::FitInView);
}

// Remembers Ctrl for the wheel handlers and consumes the key; other keys keep the dialog's usual
// behaviour, such as Escape closing it.
void ReportPreviewerDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control) {
        ctrlHeld_ = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReportPreviewerDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control) {
        ctrlHeld_ = false;
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// Either sign of Ctrl is enough, the remembered key or the modifier carried by the event. Each
// event makes one step whatever its size, so deltas of 30 and 120 zoom equally. A purely
// horizontal turn has a delta of 0 and is accepted without zooming.
void ReportPreviewerDialog::wheelEvent(QWheelEvent *event)
{
    if (ctrlHeld_ || (event->modifiers() & Qt::ControlModifier)) {
        const int delta = event->angleDelta().y();
        if (delta > 0)
            on_zoomIn();
        else if (delta < 0)
            on_zoomOut();
        event->accept();
        return;
    }
    QDialog::wheelEvent(event);
}

// Wheel events over the page reach the view's viewport before the dialog, so they are caught here.
// Returning true keeps the view from scrolling while it zooms; without Ctrl the event goes on and
// scrolls the page.
bool ReportPreviewerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (ctrlHeld_ || (wheel->modifiers() & Qt::ControlModifier)) {
            wheelEvent(wheel);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
