#pragma once

#include "capture/ffmpegptr.h"

#include <QString>

// Opens a recorded video for reading its header, safely: the file is not
// trusted. Only FFmpeg's MP4 reader is used, and only the file itself: with
// probing, a playlist or a concatenation script that merely carries the .mp4
// name would be read as its own kind and followed to other files or network
// addresses. Stateless and thread-safe.
class Mp4Input
{
public:
    // Where opening failed.
    enum class Failure
    {
        None,
        // The file could not be opened as an MP4.
        Open,
        // Its streams' parameters could not be read.
        StreamInfo,
    };

    // The file's format context, with streamInfo also the parameters of its
    // streams read from their first packets (avformat_find_stream_info);
    // null on failure, with failure (may be null) saying where and error
    // (may be null) FFmpeg's code.
    static ffmpeg::FormatContextPtr open(const QString &file, bool streamInfo,
                                         Failure *failure = nullptr, int *error = nullptr);
};
