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
//
// A folder or file name may hold at most maxNameBytes bytes as the file
// system gets it (the local 8-bit encoding, UTF-8 on our systems), and a
// Chinese name takes three bytes a character. So a name that would be
// longer is cut (see fitName): the ID to maxIdBytes, which leaves a
// capture's file name room for everything the program appends to it, and
// the patient folder "<ID>_<name>" to maxNameBytes. A cut name ends in "~"
// and eight hexadecimal digits of a hash of the uncut ID and name, so two
// patients whose names differ only after the cut still get folders of their
// own, and a patient gets the same folder every time. Names that fit, which
// are all the names the patient form takes, are never cut.
class RecordPath
{
public:
    // The longest folder or file name the file systems take (ext4, XFS,
    // Btrfs), in bytes.
    static constexpr int maxNameBytes = 255;
    // The most bytes the ID takes in a name. A capture's file name is the ID
    // followed by "_<yyMMddHHmmss>" (13 bytes), then its suffix ".png" or
    // ".mp4"; a recording's later segments insert "-001" and so on, and
    // beside a segment the recorder writes "<segment>-thumbnail.png",
    // "<segment>.journal" (through "<segment>.journal.tmp") and, when it
    // finishes, "<segment>.regular.mp4"; the DICOM sender names its copies
    // "<name>_tmp.dcm". All of these take at most 24 bytes after the 13;
    // the ID's 200 bytes leave 42, and the 192 bytes of a 64-character
    // Chinese ID (the most the patient form takes) are never cut.
    static constexpr int maxIdBytes = 200;

    RecordPath(const QString &root, const QString &id, const QString &name, const QDateTime &time);

    // text with every character that is unsafe in a file name on Linux or
    // Windows replaced by "_": / \ : * ? " < > |, control characters, and a
    // leading or trailing dot or space (so "." and ".." become "_" and "__").
    static QString safeName(const QString &text);

    // safe (a name that went through safeName) as it stands when it takes
    // at most maxBytes bytes in the local 8-bit encoding. Otherwise its
    // first whole characters (never half a character: a letter keeps its
    // accents, a character beyond U+FFFF both halves of its surrogate pair),
    // without dots and spaces at the cut, followed by "~" and the first
    // eight hexadecimal digits of the SHA-1 of original, all within
    // maxBytes. original is the uncut text the name stands for (in UTF-8).
    static QString fitName(const QString &safe, const QByteArray &original, int maxBytes);
    // The bytes text takes as a name on the disk (the local 8-bit encoding).
    static int nameBytes(const QString &text);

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
