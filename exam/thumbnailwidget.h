#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

struct TilePicture;

// One tile of a thumbnail grid: the picture of one photo or video file (for
// a video the thumbnail the recorder wrote beside it), a play mark and the
// duration for videos, a hover highlight and a check mark while selected,
// and "File lost" when the picture cannot be shown.
//
// The picture is read, scaled and cached on worker threads (TileLoader); the
// tile shows its plain background until the picture arrives, and "File
// lost" only once reading it has failed. GUI thread only otherwise.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailWidget(QWidget *parent = nullptr);
    ~ThumbnailWidget() override;

    void setFile(const QString &file);
    QString file() const { return file_; }
    // Widths above 50 only: fixed width, height in the aspect ratio of the
    // last picture read.
    void setTileWidth(int width);
    void setSelectable(bool selectable);
    void setSelected(bool selected);
    // Selectable and selected.
    bool isSelected() const;

    // Asks for the picture (and for a video its duration) at the tile's
    // current width; the answer arrives later on the GUI thread.
    void loadThumbnail();
    // "hh:mm:ss" of a video file, read from its header; empty when it cannot
    // be read or is not positive. Thread-safe.
    static QString videoDuration(const QString &file);

    // 1 image, 2 video, 0 other.
    int fileType() const { return fileType_; }
    QString duration() const { return duration_; }
    // The picture scaled to the tile (null while loading or when lost).
    QImage picture() const { return picture_; }
    // True once the picture arrived or reading it failed.
    bool isLoaded() const { return state_ != Loading; }
    // True when reading the picture failed: the tile shows "File lost".
    bool isLost() const { return state_ == Lost; }

signals:
    void selected(bool select);
    void deleted(bool deleted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void slot_retranslate();
    void slot_mouseTimer_timeout();

private:
    enum State
    {
        Loading,
        Shown,
        Lost
    };

    // Takes the answer of the loader (GUI thread).
    void takePicture(const TilePicture &loaded);

    bool selectable_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    QString file_;
    QString duration_;
    int fileType_ = 0;
    int baseWidth_ = 250;
    int baseHeight_ = 140;
    QImage picture_;
    QImage playMark_;
    QImage checkMark_;
    QTimer mouseTimer_;
    State state_ = Loading;
    // The loader's ticket of the picture on its way, 0 when none.
    quint64 ticket_ = 0;
    // The width the picture was asked for; -1 before the first request.
    int requestedWidth_ = -1;
};
