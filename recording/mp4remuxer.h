#pragma once

#include <QString>

// Turns an MP4 that was written in fragments (what a segment is while it is
// being recorded, so a crash loses at most its last fragment) into a regular
// MP4 with one index after the media, by copying the packets without
// re-encoding. A source cut off at any byte gives everything up to its last
// packet that is whole on disk. Runs on the caller's thread; blocking I/O.
class Mp4Remuxer
{
public:
    struct Result
    {
        bool ok = false;
        int videoPackets = 0;
        int audioPackets = 0;
        // Why it failed: the system's or FFmpeg's text.
        QString reason;
        // It failed because the source holds nothing to recover: no MP4
        // header that can be read, no video, or not one whole picture (as
        // opposed to a source or target that could not be read or written).
        bool nothingInSource = false;
    };

    // Writes target from source; target is replaced. On failure target is
    // removed, source is left as it was.
    static Result remux(const QString &source, const QString &target);
    // Remuxes path through a file beside it and renames that over path.
    static Result remuxInPlace(const QString &path);
};
