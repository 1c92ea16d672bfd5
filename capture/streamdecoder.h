#pragma once

#include "capture/ffmpegptr.h"

// Opens the decoder of an opened capture input, the same way for the camera
// and the microphone: stream information, the first stream of the media type,
// the decoder with the stream's parameters. Every failure is logged ("failed:
// ..." with FFmpeg's text) and returns null. label names the device in the
// codec line ("camera" gives "camera's codec :").
ffmpeg::CodecContextPtr openStreamDecoder(AVFormatContext *input, AVMediaType type,
                                          const char *label, int *streamIndex);
