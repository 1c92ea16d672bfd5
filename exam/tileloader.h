#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

// What a tile shows of its file: the picture scaled to the tile's width, the
// size of the picture as read, and a video's duration text.
struct TilePicture
{
    enum Result
    {
        Shown,
        ReadFailed,
        Missing
    };

    Result result = Missing;
    // The file read: the file itself, or a video's thumbnail beside it.
    QString path;
    // The size of the picture as stored (sets the tile's aspect ratio).
    QSize baseSize;
    // The picture scaled to the requested width, keeping the aspect ratio.
    QImage picture;
    // "hh:mm:ss" for a video with a readable positive duration.
    QString duration;
};

// Reads and scales tile pictures. load() does the work for one file and is
// safe on any thread; the rest is the GUI-thread side.
namespace TileLoader {

// Finds the picture of file (for ".mp4" the first thumbnail beside it, and
// the video's duration), reads it scaled to width, and logs a missing or
// unreadable picture. Pictures read before are taken from a cache keyed by
// the picture's path, the width and the picture's modification time.
TilePicture load(const QString &file, int width);

} // namespace TileLoader
