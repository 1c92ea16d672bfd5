#pragma once

#include <QString>

// Finishes a segment that the program could not finish itself (it was
// killed, the power went): the fragmented MP4 on disk becomes a regular MP4
// holding everything that reached the disk, and the segment gets its
// thumbnail. Safe to repeat after a crash at any moment of its own work: the
// segment is replaced only by a complete, synced copy through a rename, and
// an already regular file is left as it is. Blocking file I/O on the
// caller's thread; no database, no window.
class SegmentRecovery
{
public:
    enum Outcome
    {
        Recovered, // the file is a regular MP4 (now or already)
        Removed,   // the file held no picture and was removed
        Missing,   // there is no file (it was never made, or is gone)
        Failed,    // it could not be done now (reason); the file is as it was
    };
    struct Result
    {
        Outcome outcome = Failed;
        QString reason;
        int videoPackets = -1; // -1: the file was regular already
        int audioPackets = -1;
    };

    // Makes file a regular MP4 and writes thumbnail (when given and missing)
    // from its first picture at half size.
    static Result finish(const QString &file, const QString &thumbnail);

    // Cuts off what a failed write left at the end of an MP4: a box the
    // file holds only part of, and a fragment header without its media, so
    // the file ends with its last whole fragment. False when the file could
    // not be read or cut.
    static bool cutPartialEnd(const QString &file);
    // An MP4 with one index ("moov") for all its media: no fragments.
    static bool isRegular(const QString &file);
    // Writes the first picture of video at half size to path, in the format
    // its suffix names.
    static bool writeThumbnail(const QString &video, const QString &path);
    // The name of the copy finish() writes beside the file before it
    // renames it over the file.
    static QString copyPath(const QString &file);
};
