/*
 * Encodes an image into a file opened here, so a failed open, encode or flush can each be told to
 * the caller.
 */
#include "recording/imagefile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

bool writeImageFile(const QImage &image, const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
    const bool written = writer.write(image);
    // Closing flushes buffered bytes, so a write error may show only now.
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    if (reason)
        *reason = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    file.remove();
    return false;
}
