#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// Records split by kind, as the grids show them: the files of each kind and
// their times, in the same order. Rows that are neither photo nor video are
// left out.
struct RecordLists
{
    QStringList photoFiles;
    QStringList photoTimes;
    QStringList videoFiles;
    QStringList videoTimes;

    static RecordLists of(const QList<Record> &records);
};
