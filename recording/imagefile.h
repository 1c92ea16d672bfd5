#pragma once

#include <QString>

class QImage;

// Writes a picture (snapshot or thumbnail) to its file, in the format its
// suffix names. False with why in reason (when given): the system's text when
// the file could not be opened or written, else the image writer's; a partly
// written file is removed.
bool writeImageFile(const QImage &image, const QString &path, QString *reason = nullptr);
