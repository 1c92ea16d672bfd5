#include "exam/scrollareathumbnail.h"

#include "app/utilhelper.h"
#include "exam/fileopener.h"
#include "exam/thumbnailwidget.h"
#include "exam/tileloader.h"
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
#include <vector>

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
    setWidget(content);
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
        // The record's time as its row holds it, never read as markup.
        auto *label = new QLabel(content);
        label->setTextFormat(Qt::PlainText);
        label->setText(times_.value(index).left(19));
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

QWidget *ScrollAreaThumbnail::createRow(int row, int count, QWidget *below, bool show)
{
    const int perRow = qMax(1, columns_);
    const qint64 first = qint64(row) * perRow;
    const qint64 end = qMin(qint64(count), first + perRow);
    QWidget *front = nullptr;
    for (qint64 index = first; index < end; ++index) {
        QLabel *caption = nullptr;
        ThumbnailWidget *tile = createTile(int(index), &caption);
        if (!front)
            front = tile;
        if (below) {
            tile->stackUnder(below);
            if (caption)
                caption->stackUnder(below);
        }
        if (show) {
            tile->show();
            if (caption)
                caption->show();
        }
    }
    return front;
}

int ScrollAreaThumbnail::tileHeight(const QString &file) const
{
    // As the tile sets itself before its picture arrives.
    if (tileWidth_ <= 50)
        return 140;
    const QSize known = TileLoader::instance()->knownBaseSize(file);
    if (known.isValid() && !known.isEmpty())
        return tileWidth_ * known.height() / known.width();
    return tileWidth_ * 9 / 16;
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

    if (!pumpEvents || rows == 0) {
        for (int i = 0; i < count; ++i)
            createTile(i);
        showNewTiles();
        bar->setValue(bar->maximum());
        AppCursor::set(Qt::ArrowCursor);
        return;
    }

    constexpr int rowSpacing = 30;
    QWidget *content = contentWidget();
    auto *grid = static_cast<QGridLayout *>(content->layout());
    // The first widget of each row made so far: the widgets of a row made
    // later go before those of the next row below, so that the content's
    // children stay in entry order.
    std::vector<QWidget *> fronts(size_t(rows), nullptr);
    const auto make = [&](int row, bool show) {
        QWidget *below = nullptr;
        for (int r = row + 1; r < rows && !below; ++r)
            below = fronts[size_t(r)];
        grid->setRowMinimumHeight(row, 0);
        fronts[size_t(row)] = createRow(row, count, below, show);
    };
    // The height of a row before its pictures arrive, without its spacing.
    int captionHeight = showCaption_ ? 15 + fontMetrics().height() : 0;
    const auto rowHeight = [&](int row) {
        int height = 0;
        for (int i = row * perRow; i < count && i < (row + 1) * perRow; ++i)
            height = qMax(height, tileHeight(files_.at(i)));
        return height + captionHeight;
    };

    // The view shows the end of the list, so the rows of the last screen
    // are made first: their pictures are asked for before all others.
    int next = rows - 1; // the rows above and at next are still to be made
    for (int height = 0; next >= 0 && height < viewport()->height(); --next) {
        height += rowHeight(next) + rowSpacing;
        make(next, false);
    }
    // One more row, for a view that stands between two.
    if (next >= 0)
        make(next--, false);
    // Shown now rather than by the next pass of the event loop, so that the
    // scroll bar knows the grid's height before the view goes to the end.
    content->show();
    showNewTiles();
    // The rows still to be made hold their place (with the spacing that
    // comes with their tiles), so the grid has its full height at once and
    // the tiles made do not move when those above them are made.
    if (showCaption_) {
        if (QLayoutItem *cell = grid->itemAtPosition(rows - 1, 0))
            captionHeight = cell->sizeHint().height() - fronts.back()->minimumHeight();
    }
    for (int row = 0; row <= next; ++row)
        grid->setRowMinimumHeight(row, rowHeight(row) + rowSpacing);
    grid->activate();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    if (next >= 0 && generation == generation_ && !viewLoaded()) {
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

    // The other rows, a few milliseconds of them at a time (showing a widget
    // takes longer than making it, so both count): first those the view
    // shows now (it may have been moved meanwhile), then upwards from the
    // end. The grid is laid out once per step, and the event loop runs.
    QElapsedTimer step;
    while (next >= 0 && generation == generation_) {
        step.start();
        grid->setEnabled(false);
        const int fromEnd = bar->maximum() - bar->value();
        const int top = bar->value();
        const int bottom = top + viewport()->height();
        for (int row = 0; row <= next; ++row) {
            const QRect cell = grid->cellRect(row, 0);
            if (!fronts[size_t(row)] && cell.isValid() && cell.bottom() >= top &&
                cell.top() < bottom)
                make(row, true);
        }
        while (next >= 0 && (fronts[size_t(next)] || step.elapsed() < pumpIntervalMs)) {
            if (!fronts[size_t(next)])
                make(next, true);
            --next;
        }
        grid->setEnabled(true);
        grid->activate();
        // Rows made above the view keep it where it is.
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
    owner_.clear();
    files_.clear();
    times_.clear();
    clearThumbnails();
}

int ScrollAreaThumbnail::deleteRecords(const QStringList &files)
{
    // The owner when the user asked: the waits below let other events run,
    // and the grid may be given to another patient meanwhile.
    const QString owner = owner_;
    QStringList kept;
    int deleted = 0;
    for (const QString &file : files) {
        const int result = deleteRecord(owner, file);
        if (result == 1)
            ++deleted;
        else if (result == 0)
            kept << QFileInfo(file).fileName();
    }
    if (!kept.isEmpty())
        ZMessageBox::information(
            this, tr("Warning"),
            tr("These records are not stored for this patient and were not deleted:") +
                QLatin1Char('\n') + kept.join(QLatin1Char('\n')));
    return deleted;
}

int ScrollAreaThumbnail::deleteRecord(const QString &owner, const QString &file)
{
    if (file.isEmpty())
        return -1;
    if (owner.isEmpty()) {
        qDebug() << "record not deleted, nobody's records are shown:" << file;
        return 0;
    }
    const int generation = generation_;
    const int result = PatientStore::deleteRecord(owner, file, this);
    if (result == 0) {
        qDebug() << "record not deleted, not stored for the patient shown:" << file;
        return 0;
    }
    if (result < 0)
        return -1;
    qDebug() << "delete record :" << file;
    AppCursor::set(Qt::WaitCursor);
    QApplication::processEvents();
    UtilHelper::removeRecordPath(file, true);
    if (file.endsWith(QLatin1String(".mp4"))) {
        static const char *const suffixes[] = {"-thumbnail.bmp", "-thumbnail.jpg",
                                               "-thumbnail.png", "-thumbnail.BMP",
                                               "-thumbnail.JPG", "-thumbnail.PNG"};
        for (const char *suffix : suffixes)
            UtilHelper::removeRecordPath(file + QLatin1String(suffix), true);
    }
    // The tile goes, unless the grid shows other records by now.
    const int index = files_.indexOf(file);
    if (generation == generation_ && owner == owner_ && index >= 0) {
        files_.removeAt(index);
        if (index < times_.size())
            times_.removeAt(index);
        const int position = verticalScrollBar()->value();
        setRecords(files_, times_, false);
        QApplication::processEvents();
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(qBound(bar->minimum(), position, bar->maximum()));
    }
    AppCursor::set(Qt::ArrowCursor);
    return 1;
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
    connect(open, &QAction::triggered, this, [this, file]() {
        if (QFileInfo::exists(file))
            FileOpener::openOrTell(file, this);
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
        deleteRecords(QStringList{file});
}
