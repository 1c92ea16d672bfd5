#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;
class ThumbnailWidget;

// A vertically scrolling grid of thumbnail tiles with an optional caption
// under each, a bounded multiple selection, and a context menu (when the
// owner sets the custom context-menu policy) to open, delete or send a file.
// Settings apply to tiles created afterwards. GUI thread only.
class ScrollAreaThumbnail : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollAreaThumbnail(QWidget *parent = nullptr);

    // The most tiles that can be selected; 0 makes new tiles unselectable.
    void setMaxSelect(int count);
    // Shows the time text under each new tile.
    void setShowCaption(bool show);
    void setTileWidth(int width);
    // Offers "C-Store" in the context menu.
    void setStoreEnabled(bool enabled);
    // Tiles per row (below 1: unlimited); rebuilds the tiles at once.
    void setColumnCount(int count);
    // Keeps the view at the bottom whenever the content grows.
    void setAutoScroll(bool on);

    // Appends one tile.
    void addThumbnail(const QString &file, const QString &time);
    // Replaces all tiles. With pumpEvents the last screen's tiles come
    // first (the view is at the end) and the rows above follow in short
    // steps with pending events run between them.
    void setRecords(const QStringList &files, const QStringList &times, bool pumpEvents);
    // Removes all tiles and the selection; the file and time lists stay.
    void clearThumbnails();
    // Empties the file and time lists, removes all tiles and forgets the
    // owner.
    void clear();
    // The patient (uuid) whose records the tiles show: deleting removes only
    // his rows and the files of his rows. Without one nothing is deleted.
    void setOwner(const QString &uuid) { owner_ = uuid; }
    QString owner() const { return owner_; }
    // Deletes each file of the owner with its thumbnails, its row and its
    // tile. A file the owner has no row of is left alone, and the user is
    // told which; so is a file whose row could not be deleted. Returns the
    // number deleted.
    int deleteRecords(const QStringList &files);
    // The files of the tiles, in their order.
    QStringList files() const { return files_; }
    // The selected paths in selection order.
    QStringList selectedFiles() const { return selectedFiles_; }

signals:
    void selectedFileChanged(QStringList files);
    void store(QString img);

private slots:
    void on_verticalScrollBar_rangeChanged(int minimum, int maximum);
    void on_thumbnailWidget_Selected(bool select);
    void slot_customContextMenuRequested(QPoint pos);
    void slot_actionDelete_triggered();

private:
    QWidget *contentWidget();
    // Creates the tile of entry index and, with captions, its caption
    // (stored in caption when given) in its grid cell.
    ThumbnailWidget *createTile(int index, QLabel **caption = nullptr);
    // Creates the tiles of one grid row of the first count entries, and
    // with show shows them; with below, its widgets go before below in the
    // content's children. Returns the row's first tile.
    QWidget *createRow(int row, int count, QWidget *below, bool show);
    // The height a new tile of file has until its picture arrives.
    int tileHeight(const QString &file) const;
    void showNewTiles();
    // True when every tile in the view got its picture or failed to.
    bool viewLoaded() const;
    // Deletes one file of owner: 1 deleted, 0 owner has no row of it, -1 its
    // row could not be deleted.
    int deleteRecord(const QString &owner, const QString &file);

    int maxSelect_ = 0;
    bool showCaption_ = false;
    int tileWidth_ = 250;
    QStringList files_;
    QStringList times_;
    QStringList selectedFiles_;
    QString owner_;
    int columns_ = 0;
    int row_ = 0;
    int column_ = 0;
    bool storeEnabled_ = false;
    // Changes whenever the tiles are removed: a fill that pumps events
    // stops when its tiles were replaced meanwhile.
    int generation_ = 0;
};
