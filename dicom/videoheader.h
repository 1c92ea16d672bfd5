#pragma once

#include <QString>

// What the DICOM header of a video needs from an MP4 file: the picture size,
// the number of frames and the frame rate, read from the container header
// with libavformat (nothing is decoded).
struct VideoHeader
{
    int columns = 0;
    int rows = 0;
    qint64 frames = 0;
    double frameRate = 0.0; // frames per second
    int level = 0;          // H.264 level times ten (41 for 4.1); 0 when unknown

    // Reads the header of the first video stream of file; false when the file
    // cannot be opened or holds no video stream with a size and frame rate.
    bool read(const QString &file);

    // The values as DICOM text: CineRate (IS, whole frames per second) and
    // FrameTime (DS, milliseconds per frame).
    QString cineRate() const;
    QString frameTime() const;

    // The transfer syntax that names the stream's level: High Profile /
    // Level 4.1 up to that level, Level 4.2 above it.
    QString transferSyntax() const;
};
