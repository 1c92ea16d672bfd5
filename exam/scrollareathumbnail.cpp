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
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include <climits>

namespace {

// The longest a long list fills without letting pending events run.
constexpr qint64 pumpIntervalMs = 15;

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

    QWidget *content = widget();
    if (!content) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("thumbnailScrollContentWidget"));
    }
    auto *grid = qobject_cast<QGridLayout *>(content->layout());
    if (!grid) {
        grid = new QGridLayout(content);
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(30);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSizeConstraint(QLayout::SetFixedSize);
    }

    auto *tile = new ThumbnailWidget(content);
    tile->setTileWidth(tileWidth_);
    connect(tile, &ThumbnailWidget::selected, this,
            &ScrollAreaThumbnail::on_thumbnailWidget_Selected);
    tile->setSelectable(maxSelect_ > 0);
    tile->setObjectName(QStringLiteral("thumbnailwidget-%1-%2").arg(row_).arg(column_));
    tile->setFile(file);

    const Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
    if (showCaption_) {
        auto *cell = new QVBoxLayout;
        cell->setObjectName(QStringLiteral("thumbnaillayout-%1-%2").arg(row_).arg(column_));
        cell->setSpacing(15);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->addWidget(tile, 0, align);
        auto *caption = new QLabel(time.left(19), content);
        cell->addWidget(caption, 0, align);
        grid->addLayout(cell, row_, column_, align);
    } else {
        grid->addWidget(tile, row_, column_, align);
    }

    setWidget(content);

    ++column_;
    if (column_ >= columns_) {
        ++row_;
        column_ = 0;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ScrollAreaThumbnail::setRecords(const QStringList &files, const QStringList &times,
                                     bool pumpEvents)
{
    AppCursor::set(Qt::WaitCursor);
    // The arguments may be the grid's own lists, which are emptied below.
    const QStringList newFiles = files;
    const QStringList newTimes = times;
    files_.clear();
    times_.clear();
    clearThumbnails();
    // Pending events run between tiles so that a long list stays responsive
    // and fills visibly; at most every few milliseconds, though, because
    // each pass lays out and paints the grid that has grown meanwhile.
    QElapsedTimer sincePump;
    sincePump.start();
    for (int i = 0; i < newFiles.size(); ++i) {
        addThumbnail(newFiles.at(i), i < newTimes.size() ? newTimes.at(i) : QString());
        if (pumpEvents && sincePump.elapsed() >= pumpIntervalMs) {
            showNewTiles();
            QApplication::processEvents();
            sincePump.restart();
        }
    }
    showNewTiles();
    if (pumpEvents)
        QApplication::processEvents();
    AppCursor::set(Qt::ArrowCursor);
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
