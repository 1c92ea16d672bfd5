#pragma once

#include <QString>

// One row of table "recd": a stored photo or video of a patient. The time is
// the text "yyyy-MM-dd hh:mm:ss.zzz"; the file is the full path.
struct Record
{
    QString uuid;
    QString time;
    QString file;

    // The format of the time text.
    static QString timeFormat() { return QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"); }

    // A photo ends in ".png", ".bmp" or ".jpg", a video in ".mp4"; letter
    // case is ignored. A file that is neither is skipped wherever records are
    // shown.
    bool isPhoto() const;
    bool isVideo() const;
};
