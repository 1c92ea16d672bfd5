#pragma once

#include <QString>

// What the DICOM header of a video needs from an MP4 file: the codec, its
// profile and level, the picture size, the number of frames and the frame
// rate, read from the container header with libavformat (nothing is decoded).
struct VideoHeader
{
    // FFmpeg's codec name ("h264").
    QString codec;
    // FFmpeg's profile number (FF_PROFILE_H264_*, the constrained flag
    // included); -99 when unknown.
    int profile = -99;
    int level = 0; // H.264 level times ten (41 for 4.1); 0 when unknown
    int columns = 0;
    int rows = 0;
    qint64 frames = 0;
    double frameRate = 0.0; // frames per second

    // Why no H.264 transfer syntax allows a stream: not H.264; a profile
    // that High Profile decoders do not take (High 10, 4:2:2, 4:4:4,
    // Extended, plain Baseline); a picture larger than 1920x1080; or more
    // than level 4.2 or 60 frames a second.
    enum class Refusal
    {
        None,
        Codec,
        Profile,
        Size,
        Rate
    };
    struct Syntax
    {
        QString uid; // the transfer syntax; empty when refused
        Refusal refusal = Refusal::None;
    };

    // Reads the header of the first video stream of file; false when the file
    // cannot be opened or holds no video stream with a size and frame rate.
    bool read(const QString &file);

    // The values as DICOM text: CineRate (IS, whole frames per second) and
    // FrameTime (DS, milliseconds per frame).
    QString cineRate() const;
    QString frameTime() const;

    // The transfer syntax that allows the stream, judged from the fields:
    // High Profile / Level 4.1 up to level 4.1, Level 4.2 For 2D Video at
    // level 4.2; a stream of unknown level by its macroblock rate. The frame
    // rate counts in whole frames a second, as CineRate does.
    Syntax transferSyntax() const;

    // For messages: the profile's name ("High 10") and the level ("5.1",
    // empty when unknown).
    QString profileName() const;
    QString levelName() const;
};
