#pragma once

// Helpers shared by the thumbnail grid tests: record files made on disk
// (pictures drawn with QImage, videos encoded by the ffmpeg program), tiles
// found by name, and waiting until every tile got its picture.

#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtTest>

namespace GridTestKit {

// A picture of the given size in one colour, with a darker band so that a
// scaled copy differs from a plain fill; written in the format its suffix names.
inline bool makePicture(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 4), colour.darker(200));
    painter.end();
    return image.save(path);
}

// An H.264 MP4 of the given length at one frame per second (fast to make).
inline bool makeVideo(const QString &path, int seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:size=64x36:rate=1", "-t",
                  QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << ffmpeg.readAllStandardError();
        return false;
    }
    return QFileInfo::exists(path);
}

inline ThumbnailWidget *tile(ScrollAreaThumbnail &grid, int row, int column)
{
    if (!grid.widget())
        return nullptr;
    return grid.widget()->findChild<ThumbnailWidget *>(
        QStringLiteral("thumbnailwidget-%1-%2").arg(row).arg(column));
}

// The tiles of the current content, in creation (file) order.
inline QList<ThumbnailWidget *> tiles(ScrollAreaThumbnail &grid)
{
    if (!grid.widget())
        return {};
    return grid.widget()->findChildren<ThumbnailWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

inline QStringList tileFiles(ScrollAreaThumbnail &grid)
{
    QStringList files;
    for (ThumbnailWidget *t : tiles(grid))
        files << t->file();
    return files;
}

// A mouse move over the middle of the tile (QTest::mouseMove only moves the
// pointer of the display, and the tile would hear of it some time later).
inline void hoverOver(QWidget *tile)
{
    const QPoint local = tile->rect().center();
    QMouseEvent move(QEvent::MouseMove, local, tile->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &move);
}

// True once every tile of the grid got its picture or failed to.
inline bool allLoaded(ScrollAreaThumbnail &grid)
{
    const QList<ThumbnailWidget *> all = tiles(grid);
    for (ThumbnailWidget *t : all)
        if (!t->isLoaded())
            return false;
    return !all.isEmpty();
}

} // namespace GridTestKit
