#pragma once

#include <QDateTime>
#include <QString>

// Where a patient's photos and videos are written below the record root:
//
//   <root>/<ID>_<name>/<ID>_<yyMMdd>/<ID>_<yyMMddHHmmss>.<suffix>
//
// one folder per patient, one per examination day inside it. ID and name are
// typed by users; both pass through safeName first, so no ID or name can
// leave the record root or make a name the file system refuses. Ordinary IDs
// and names are used as they stand. Separators are the platform's own.
class RecordPath
{
public:
    RecordPath(const QString &root, const QString &id, const QString &name, const QDateTime &time);

    // text with every character that is unsafe in a file name on Linux or
    // Windows replaced by "_": / \ : * ? " < > |, control characters, and a
    // leading or trailing dot or space (so "." and ".." become "_" and "__").
    static QString safeName(const QString &text);

    // "<ID>_<name>/<ID>_<yyMMdd>/", relative to the root.
    QString relativeFolder() const { return relative_; }
    // The day folder below the root, ending in a separator.
    QString folder() const;
    // The day folder followed by "<ID>_<yyMMddHHmmss>": the name of a
    // capture without its suffix.
    QString stem() const;
    // A snapshot in the given image format ("png", "jpg", "bmp").
    QString snapshotPath(const QString &format) const;
    // The first segment of a recording.
    QString recordingPath() const;

    // Creates the day folder with every missing parent inside the root.
    bool makeFolder() const;

private:
    QString root_;
    QString id_;
    QString relative_;
    QDateTime time_;
};
