#pragma once

#include <QString>

// The duration of a recorded video as the thumbnail grid shows it, read from
// the file's header with libavformat (nothing is decoded). The file is not
// trusted: a damaged, cut or foreign file gives an empty text.
class VideoDuration
{
public:
    // "hh:mm:ss" of file; empty when it cannot be opened or its duration is
    // unknown or not positive. Thread-safe.
    static QString text(const QString &file);
};
