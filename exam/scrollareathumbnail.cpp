#include "exam/scrollareathumbnail.h"

#include "app/utilhelper.h"
#include "exam/fileopener.h"
#include "exam/thumbnailwidget.h"
#include "patients/patientstore.h"
#include "shell/appcursor.h"
#include "shell/zmessagebox.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

// The longest a long list fills without letting pending events run.
constexpr qint64 pumpIntervalMs = 15;
// The longest a long list waits for the pictures of its first screen before
// it makes its other tiles, and how often it looks.
constexpr qint64 firstScreenWaitMs = 1000;
constexpr int checkIntervalMs = 5;

} // namespace

ScrollAreaThumbnail::ScrollAreaThumbnail(QWidget *parent) : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QWidget::customContextMenuRequested, this,
            &ScrollAreaThumbnail::slot_customContextMenuRequested);
}

void ScrollAreaThumbnail::setMaxSelect(int count)
{
    maxSelect_ = count;
}

void ScrollAreaThumbnail::setShowCaption(bool show)
{
    showCaption_ = show;
}

void ScrollAreaThumbnail::setTileWidth(int width)
{
    tileWidth_ = width;
}

void ScrollAreaThumbnail::setStoreEnabled(bool enabled)
{
    storeEnabled_ = enabled;
}

void ScrollAreaThumbnail::setColumnCount(int count)
{
    columns_ = count < 1 ? INT_MAX : count;
    setRecords(files_, times_, false);
}

void ScrollAreaThumbnail::setAutoScroll(bool on)
{
    if (on)
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &ScrollAreaThumbnail::on_verticalScrollBar_rangeChanged, Qt::UniqueConnection);
}

void ScrollAreaThumbnail::addThumbnail(const QString &file, const QString &time)
{
    files_.append(file);
    times_.append(time);
    createTile(int(files_.size()) - 1);
    ++column_;
    if (column_ >= columns_) {
        ++row_;
        column_ = 0;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QWidget *ScrollAreaThumbnail::contentWidget()
{
    QWidget *content = widget();
    if (!content) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("thumbnailScrollContentWidget"));
    }
    if (!qobject_cast<QGridLayout *>(content->layout())) {
        auto *grid = new QGridLayout(content);
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(30);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSizeConstraint(QLayout::SetFixedSize);
    }
    return content;
}

ThumbnailWidget *ScrollAreaThumbnail::createTile(int index, QLabel **caption)
{
    // With the column count still 0 every tile starts a row.
    const int perRow = qMax(1, columns_);
    const int row = index / perRow;
    const int column = index % perRow;
    QWidget *content = contentWidget();
    auto *grid = static_cast<QGridLayout *>(content->layout());

    auto *tile = new ThumbnailWidget(content);
    tile->setTileWidth(tileWidth_);
    connect(tile, &ThumbnailWidget::selected, this,
            &ScrollAreaThumbnail::on_thumbnailWidget_Selected);
    tile->setSelectable(maxSelect_ > 0);
    tile->setObjectName(QStringLiteral("thumbnailwidget-%1-%2").arg(row).arg(column));
    tile->setFile(files_.at(index));

    const Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
    if (showCaption_) {
        auto *cell = new QVBoxLayout;
        cell->setObjectName(QStringLiteral("thumbnaillayout-%1-%2").arg(row).arg(column));
        cell->setSpacing(15);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->addWidget(tile, 0, align);
        auto *label = new QLabel(times_.value(index).left(19), content);
        cell->addWidget(label, 0, align);
        if (caption)
            *caption = label;
        grid->addLayout(cell, row, column, align);
    } else {
        grid->addWidget(tile, row, column, align);
    }

    setWidget(content);
    return tile;
}

int ScrollAreaThumbnail::createRow(int row, int count)
{
    const int perRow = qMax(1, columns_);
    const qint64 first = qint64(row) * perRow;
    const qint64 end = qMin(qint64(count), first + perRow);
    QWidget *content = contentWidget();
    // The rows below exist already: the new widgets go before them in the
    // content's children, which stay in entry order.
    QWidget *below = nullptr;
    for (QObject *child : content->children()) {
        if (child->isWidgetType()) {
            below = static_cast<QWidget *>(child);
            break;
        }
    }
    int height = 0;
    for (qint64 index = first; index < end; ++index) {
        QLabel *caption = nullptr;
        ThumbnailWidget *tile = createTile(int(index), &caption);
        int cell = tile->minimumHeight();
        if (caption)
            cell += 15 + caption->sizeHint().height();
        if (below) {
            tile->stackUnder(below);
            if (caption)
                caption->stackUnder(below);
        }
        height = qMax(height, cell);
    }
    return height;
}

void ScrollAreaThumbnail::setRecords(const QStringList &files, const QStringList &times,
                                     bool pumpEvents)
{
    AppCursor::set(Qt::WaitCursor);
    // The arguments may be the grid's own lists, which are emptied below.
    const QStringList newFiles = files;
    QStringList newTimes = times.mid(0, files.size());
    while (newTimes.size() < newFiles.size())
        newTimes.append(QString());
    files_.clear();
    times_.clear();
    clearThumbnails();
    const int generation = generation_;
    files_ = newFiles;
    times_ = newTimes;
    const int count = int(files_.size());
    const int perRow = qMax(1, columns_);
    row_ = count / perRow;
    column_ = count % perRow;
    const int rows = int((qint64(count) + perRow - 1) / perRow);
    QScrollBar *bar = verticalScrollBar();

    if (!pumpEvents) {
        for (int i = 0; i < count; ++i)
            createTile(i);
        showNewTiles();
        bar->setValue(bar->maximum());
        AppCursor::set(Qt::ArrowCursor);
        return;
    }

    // The view shows the end of the list, so the rows of the last screen
    // are made first: their pictures are asked for before all others.
    int made = rows; // the rows from here on exist
    int height = 0;
    while (made > 0 && height < viewport()->height()) {
        --made;
        height += createRow(made, count) + 30;
    }
    // One more row, for a view that stands between two.
    if (made > 0)
        createRow(--made, count);
    showNewTiles();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    if (made > 0 && generation == generation_ && !viewLoaded()) {
        // Making the other tiles now would take the processor from the
        // workers that read the pictures on screen: those come first, for
        // a while at most.
        QElapsedTimer waited;
        waited.start();
        QEventLoop wait;
        QTimer check;
        connect(&check, &QTimer::timeout, &wait, [&]() {
            if (generation != generation_ || viewLoaded() || waited.elapsed() >= firstScreenWaitMs)
                wait.quit();
        });
        check.start(checkIntervalMs);
        wait.exec();
    }

    // The rows above, a few milliseconds of them at a time: each pass of
    // the event loop lays out and paints the grid that has grown meanwhile.
    // The new rows go above the view, which keeps its distance from the end.
    QElapsedTimer step;
    while (made > 0 && generation == generation_) {
        const int fromEnd = bar->maximum() - bar->value();
        step.start();
        do {
            createRow(--made, count);
        } while (made > 0 && step.elapsed() < pumpIntervalMs);
        showNewTiles();
        bar->setValue(bar->maximum() - fromEnd);
        QApplication::processEvents();
    }
    if (generation == generation_)
        bar->setValue(bar->maximum());
    AppCursor::set(Qt::ArrowCursor);
}

bool ScrollAreaThumbnail::viewLoaded() const
{
    const QWidget *content = widget();
    if (!content)
        return true;
    const QRect view = viewport()->rect();
    for (QObject *child : content->children()) {
        auto *tile = qobject_cast<ThumbnailWidget *>(child);
        if (tile && tile->isVisible() && !tile->isLoaded() &&
            QRect(tile->mapTo(viewport(), QPoint(0, 0)), tile->size()).intersects(view))
            return false;
    }
    return true;
}

// Shows the tiles and captions added since the last call in one go. Left to
// themselves, each would be shown later on its own, and every child shown
// lays out the whole grid again: a thousand tiles took seconds.
void ScrollAreaThumbnail::showNewTiles()
{
    QWidget *content = widget();
    QLayout *grid = content ? content->layout() : nullptr;
    if (!grid)
        return;
    const QList<QWidget *> children =
        content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    grid->setEnabled(false);
    for (QWidget *child : children)
        if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    grid->setEnabled(true);
    grid->activate();
}

void ScrollAreaThumbnail::clearThumbnails()
{
    ++generation_;
    row_ = 0;
    column_ = 0;
    selectedFiles_.clear();
    emit selectedFileChanged(selectedFiles_);
    QWidget *content = takeWidget();
    if (content) {
        // Deferred: a tile of this content may be handling its own signal.
        const QList<QWidget *> children = content->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->hide();
        for (QObject *child : content->children())
            child->deleteLater();
        content->deleteLater();
    }
    verticalScrollBar()->setMaximum(0);
}

void ScrollAreaThumbnail::clear()
{
    files_.clear();
    times_.clear();
    clearThumbnails();
}

void ScrollAreaThumbnail::deleteRecord(const QString &file)
{
    if (file.isEmpty())
        return;
    qDebug() << "delete record :" << file;

    const bool deleted = PatientStore::deleteRecord(file, this);
    AppCursor::set(Qt::WaitCursor);
    QApplication::processEvents();
    if (deleted) {
        UtilHelper::removeRecordPath(file, true);
        if (file.endsWith(QLatin1String(".mp4"))) {
            static const char *const suffixes[] = {"-thumbnail.bmp", "-thumbnail.jpg",
                                                   "-thumbnail.png", "-thumbnail.BMP",
                                                   "-thumbnail.JPG", "-thumbnail.PNG"};
            for (const char *suffix : suffixes)
                UtilHelper::removeRecordPath(file + QLatin1String(suffix), true);
        }
        const int index = files_.indexOf(file);
        if (index >= 0) {
            files_.removeAt(index);
            if (index < times_.size())
                times_.removeAt(index);
        }
        const int position = verticalScrollBar()->value();
        setRecords(files_, times_, false);
        QApplication::processEvents();
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(qBound(bar->minimum(), position, bar->maximum()));
    }
    AppCursor::set(Qt::ArrowCursor);
}

void ScrollAreaThumbnail::on_verticalScrollBar_rangeChanged(int minimum, int maximum)
{
    Q_UNUSED(minimum)
    verticalScrollBar()->setValue(maximum);
}

void ScrollAreaThumbnail::on_thumbnailWidget_Selected(bool select)
{
    auto *tile = qobject_cast<ThumbnailWidget *>(sender());
    if (!tile)
        return;
    const QString file = tile->file();
    if (select) {
        if (selectedFiles_.contains(file))
            return;
        if (selectedFiles_.size() >= maxSelect_) {
            tile->setSelected(false);
            ZMessageBox::information(this, tr("Remind"),
                                     tr("Select %1 files maximum").arg(maxSelect_));
            return;
        }
        selectedFiles_.append(file);
        emit selectedFileChanged(selectedFiles_);
    } else if (selectedFiles_.contains(file)) {
        selectedFiles_.removeAll(file);
        emit selectedFileChanged(selectedFiles_);
    }
}

void ScrollAreaThumbnail::slot_customContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos)
    auto *tile = qobject_cast<ThumbnailWidget *>(QApplication::widgetAt(QCursor::pos()));
    if (!tile || tile->file().isEmpty())
        return;
    const QString file = tile->file();

    QMenu menu(this);
    QAction *open = menu.addAction(tr("Open"));
    connect(open, &QAction::triggered, this, [file]() {
        if (QFileInfo::exists(file))
            FileOpener::open(file);
    });
    QAction *remove = menu.addAction(tr("Delete"));
    remove->setData(file);
    connect(remove, &QAction::triggered, this, &ScrollAreaThumbnail::slot_actionDelete_triggered);
    if (storeEnabled_) {
        QAction *send = menu.addAction(tr("C-Store"));
        connect(send, &QAction::triggered, this, [this, file]() {
            if (QFileInfo::exists(file))
                emit store(file);
        });
    }
    menu.exec(QCursor::pos());
}

void ScrollAreaThumbnail::slot_actionDelete_triggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString file = action->data().toString();
    if (ZMessageBox::question(this, tr("Confirm"), tr("Delete this record?")))
        deleteRecord(file);
}
