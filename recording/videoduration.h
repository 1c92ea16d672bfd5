#pragma once

#include <QString>

// The duration of a recorded video, read from the file's header (and, for a
// file written in fragments, the fragments' headers) with libavformat;
// nothing is decoded. The file is not trusted: a damaged, cut or foreign
// file gives no duration.
class VideoDuration
{
public:
    // "hh:mm:ss" of file as the thumbnail grid shows it, from the length the
    // file's header claims; empty when it cannot be opened or its duration is
    // unknown or not positive. Thread-safe.
    static QString text(const QString &file);
    // The seconds of media the file holds: the longest of its streams as
    // their own sample tables or fragments give them (what a player can
    // play), else the length the header claims; -1 when the file cannot be
    // opened or tells no positive length. Thread-safe.
    static double seconds(const QString &file);
};
