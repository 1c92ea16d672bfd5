/*
 * Shows one picture or video thumbnail as a rounded tile that can be selected by click and opened
 * by double click. setFile resets the tile, loadThumbnail asks TileLoader for a picture of the
 * current width, and takePicture stores the answer and fits the height to it. ticket_ stands for
 * the request under way and state_ for its outcome; together with requestedWidth_ they keep a
 * change of height from starting another load. The mouse handlers keep hovered_ and selected_,
 * which paintEvent turns into veils and marks.
 */
#include "exam/thumbnailwidget.h"

#include "app/utilhelper.h"
#include "exam/fileopener.h"
#include "exam/tileloader.h"
#include "recording/videoduration.h"

#include <QDebug>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

ThumbnailWidget::ThumbnailWidget(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events would come just while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    resize(250, 140);
    // Read once and shared by every tile: a grid may hold a thousand.
    static const QImage play(QStringLiteral(":/img/04-Info-Video/02.png"));
    static const QImage check(QStringLiteral(":/img/07-Report/04.png"));
    playMark_ = play;
    checkMark_ = check;
    mouseTimer_.setInterval(100);
    connect(&mouseTimer_, &QTimer::timeout, this, &ThumbnailWidget::slot_mouseTimer_timeout);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &ThumbnailWidget::slot_retranslate);
}

ThumbnailWidget::~ThumbnailWidget()
{
    // The callback given to the loader captures this tile, so an open request is withdrawn before
    // the tile goes.
    if (ticket_)
        TileLoader::instance()->cancel(ticket_);
}

void ThumbnailWidget::setFile(const QString &file)
{
    duration_.clear();
    file_ = file;
    // The picture of an earlier file must not arrive for this one.
    if (ticket_)
        TileLoader::instance()->cancel(ticket_);
    ticket_ = 0;
    picture_ = QImage();
    state_ = Loading;
    requestedWidth_ = -1;
    if (file.isEmpty())
        return;
    const QString lower = file.toLower();
    if (lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".bmp")) ||
        lower.endsWith(QLatin1String(".jpg")))
        fileType_ = 1;
    else if (lower.endsWith(QLatin1String(".mp4")))
        fileType_ = 2;
    else
        fileType_ = 0;

    // Until its picture arrives a tile stands at the height it will most
    // likely get, so the grid is not laid out again when it comes: a file
    // shown before at its known height, any other at 16:9 (the camera's
    // pictures and thumbnails, and the height of a lost picture).
    if (minimumWidth() == maximumWidth() && minimumWidth() > 50) {
        // The fixed width must be set before the file for this to apply. At width 250 a known size
        // of 640x480 gives 187, and an unknown one 140. ScrollAreaThumbnail::tileHeight repeats
        // this arithmetic to reserve space for rows not yet made, so the two must change together.
        const QSize known = TileLoader::instance()->knownBaseSize(file);
        if (known.isValid() && !known.isEmpty())
            setFixedHeight(minimumWidth() * known.height() / known.width());
        else
            setFixedHeight(minimumWidth() * 9 / 16);
    }
    // A tile not yet shown loads later, from the resize event Qt delivers when it is first shown.
    if (isVisible())
        loadThumbnail();
}

void ThumbnailWidget::setTileWidth(int width)
{
    if (width <= 50)
        return;
    setFixedWidth(width);
    // Follows the base size of the last picture: 800x600 at width 400 gives 300. With 800x1600 the
    // result is 800, above the limit of 500, and the height stays as it was.
    const int height = int(double(width) / baseWidth_ * baseHeight_);
    if (height >= 0 && height <= 500)
        setFixedHeight(height);
}

void ThumbnailWidget::setSelectable(bool selectable)
{
    selectable_ = selectable;
}

void ThumbnailWidget::setSelected(bool selected)
{
    if (selectable_) {
        selected_ = selected;
        repaint();
    } else {
        selected_ = false;
    }
}

bool ThumbnailWidget::isSelected() const
{
    // selected_ survives setSelectable(false), so it is masked here rather than trusted alone.
    return selectable_ && selected_;
}

void ThumbnailWidget::loadThumbnail()
{
    // Resizes that keep the width (the height follows the picture) need no
    // new picture.
    if (!TileLoader::synchronous() && requestedWidth_ == width() && (ticket_ || state_ != Loading))
        return;
    requestedWidth_ = width();
    TileLoader *loader = TileLoader::instance();
    // The width has changed, so a load for the old one is withdrawn. picture_ is kept meanwhile
    // for paintEvent to stretch.
    if (ticket_)
        loader->cancel(ticket_);
    ticket_ = 0;
    const quint64 ticket = loader->request(
        file_, width(), this, [this](const TilePicture &loaded) { takePicture(loaded); });
    // A synchronous load has been shown already and has no ticket.
    if (ticket)
        ticket_ = ticket;
}

void ThumbnailWidget::takePicture(const TilePicture &loaded)
{
    ticket_ = 0;
    if (file_.endsWith(QLatin1String(".mp4")))
        duration_ = loaded.duration;
    if (loaded.result == TilePicture::Shown && !loaded.picture.isNull()) {
        baseWidth_ = loaded.baseSize.width();
        baseHeight_ = loaded.baseSize.height();
        picture_ = loaded.picture;
        // Set before the height: setFixedHeight can run resizeEvent and so loadThumbnail, which
        // turns back because the width is unchanged and state_ is no longer Loading.
        state_ = Shown;
        // Multiplied first, since 1080 / 1920 alone would be 0 in whole numbers.
        setFixedHeight(width() * baseHeight_ / baseWidth_);
    } else {
        picture_ = QImage();
        state_ = Lost;
        setFixedHeight(width() * 9 / 16);
    }
    update();
}

QString ThumbnailWidget::videoDuration(const QString &file)
{
    return VideoDuration::text(file);
}

void ThumbnailWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass has to draw this itself for a style sheet background to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    if (state_ == Loading && ticket_)
        TileLoader::instance()->promote(ticket_); // on screen: load it first
    if (picture_.isNull()) {
        if (state_ == Lost) {
            qDebug() << "thumbnail image is null" << file_;
            painter.save();
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(20);
            painter.setFont(font);
            painter.setPen(QColor(QStringLiteral("#eeeeee")));
            painter.drawText(rect(), Qt::AlignCenter, tr("File lost"));
            painter.restore();
        }
    } else {
        // Filling with the picture as a brush rounds its corners. An unscaled brush would repeat
        // in a larger tile; a picture 250 wide in a tile 500 wide is scaled by 2.
        QBrush brush(picture_);
        // A picture of an earlier width is stretched until the new one arrives.
        if (picture_.size() != size() && picture_.width() > 0 && picture_.height() > 0)
            brush.setTransform(QTransform::fromScale(double(width()) / picture_.width(),
                                                     double(height()) / picture_.height()));
        painter.setBrush(brush);
        painter.drawRoundedRect(rect(), 16, 16);
    }

    const auto drawVeil = [this, &painter]() {
        painter.save();
        // High-quality antialiasing is part of Antialiasing in Qt 5.15.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 128));
        painter.drawRoundedRect(rect(), 16, 16);
        painter.restore();
    };
    if (hovered_)
        drawVeil();

    // In a 250x140 tile the mark's corner is at (100, 45).
    const QRect centre((width() - 50) / 2, (height() - 50) / 2, 50, 50);
    if (!playMark_.isNull() && !picture_.isNull() && fileType_ == 2 && !isSelected())
        painter.drawImage(centre, playMark_);

    if (fileType_ == 2 && !duration_.isEmpty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(duration_);
        // The text ends 12 pixels from the right edge, its baseline one line height above the
        // bottom: 30 wide and 14 high in a 250x140 tile puts it at (208, 126).
        const QPoint baseline(width() - 12 - textWidth, height() - metrics.height());
        // A dark plate keeps the light time readable on a bright picture.
        const QRect plate = QRect(baseline.x(), baseline.y() - metrics.ascent(), textWidth,
                                  metrics.height())
                                .adjusted(-4, -1, 4, 1);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 190));
        painter.drawRoundedRect(plate, 4, 4);
        painter.restore();
        painter.setPen(QColor(QStringLiteral("#d8d8d8")));
        painter.drawText(baseline, duration_);
    }

    if (!checkMark_.isNull() && isSelected()) {
        drawVeil();
        painter.drawImage(centre, checkMark_);
    }
}

void ThumbnailWidget::resizeEvent(QResizeEvent *event)
{
    loadThumbnail();
    QWidget::resizeEvent(event);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent *event)
{
    // The release toggles just when hovered_ is set, so a press without an earlier move has to set
    // it.
    if (event->button() == Qt::LeftButton && selectable_)
        hovered_ = true;
    QWidget::mousePressEvent(event);
}

void ThumbnailWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (selectable_) {
        const QPoint p = event->pos();
        // In a 250x140 tile, x from 6 to 244 and y from 6 to 134 count as inside.
        const bool inner = p.x() > 5 && p.y() > 5 && p.x() < width() - 5 && p.y() < height() - 5;
        if (inner) {
            hovered_ = true;
            repaint();
            // Restarting a running timer on every move would keep putting off its check.
            if (!mouseTimer_.isActive())
                mouseTimer_.start();
        } else {
            hovered_ = false;
            mouseTimer_.stop();
            repaint();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ThumbnailWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the tile before letting go clears hovered_ and so leaves the selection alone.
    if (event->button() == Qt::LeftButton && selectable_ && hovered_) {
        selected_ = !selected_;
        // Sent after the toggle, so a listener can take it back with setSelected(false), as the
        // grid does at its limit; setSelected does not emit, and the repaint shows the final
        // state.
        emit selected(selected_);
        repaint();
    }
    QWidget::mouseReleaseEvent(event);
}

void ThumbnailWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !file_.isEmpty()) {
        hovered_ = false;
        if (QFileInfo::exists(file_))
            FileOpener::openOrTell(file_, this);
    }
    // The base handler calls mousePressEvent, which sets hovered_ again on a selectable tile; a
    // release that follows then undoes the first click's toggle.
    QWidget::mouseDoubleClickEvent(event);
}

void ThumbnailWidget::slot_retranslate()
{
    // paintEvent translates "File lost" as it draws, so repainting is enough.
    repaint();
}

void ThumbnailWidget::slot_mouseTimer_timeout()
{
    // Runs once per start; the next move inside starts it again. It catches a pointer that left
    // too fast to send a move from the border.
    mouseTimer_.stop();
    const bool wasHovered = hovered_;
    hovered_ = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos());
    if (wasHovered && !hovered_)
        repaint();
}
