#pragma once

#include <QString>
#include <QStringList>

// The layout of an MP4 file as its top-level boxes ("ftyp", "moov", "mdat",
// "moof", ...), read from the file itself; a box cut off by the end of the
// file is listed too. Empty when the file cannot be read.
namespace Mp4Boxes {
QStringList topLevel(const QString &path);
// A regular MP4: one "moov", media in "mdat", no fragments ("moof").
bool isRegular(const QStringList &boxes);
} // namespace Mp4Boxes
