#include "exam/tileloader.h"

#include "exam/thumbnailwidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

namespace TileLoader {

TilePicture load(const QString &file, int width)
{
    TilePicture out;
    out.path = file;
    if (file.endsWith(QLatin1String(".mp4"))) {
        static const char *const suffixes[] = {"jpg", "png", "bmp", "JPG", "PNG", "BMP"};
        for (const char *suffix : suffixes) {
            const QString candidate = file + QLatin1String("-thumbnail.") + QLatin1String(suffix);
            if (QFileInfo::exists(candidate)) {
                out.path = candidate;
                break;
            }
        }
        out.duration = ThumbnailWidget::videoDuration(file);
    }
    if (!QFileInfo::exists(out.path)) {
        qDebug() << "file not exist:" << out.path;
        out.result = TilePicture::Missing;
        return out;
    }
    QImageReader reader(out.path);
    QImage image = reader.read();
    if (image.isNull()) {
        qDebug() << "file exist but read failed:" << out.path;
        out.result = TilePicture::ReadFailed;
        return out;
    }
    out.baseSize = image.size();
    const int height = width * image.height() / image.width();
    out.picture = image.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.result = TilePicture::Shown;
    return out;
}

} // namespace TileLoader
