#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets: each feeds one input of arbitrary bytes to a parser of
// data Orvex or Padwright does not control and returns 0. A target never
// judges the result; the sanitizers and the parsers' own checks do. Each one
// runs both under libFuzzer (fuzz/fuzzentry.cpp) and in the replay test, which
// feeds it the seed corpus and every input that once made it fail.
namespace fuzz {

// A device listing as the capture input prints it, one line per line.
int deviceList(const std::uint8_t *data, std::size_t size);
// A camera's mode text, split into log fragments at '\n'.
int modeText(const std::uint8_t *data, std::size_t size);
// A V4L2 device tree in sysfs (names, ids, udev records) built from the input.
int v4l2Sysfs(const std::uint8_t *data, std::size_t size);
// A V4L2 camera answering the mode enumeration ioctls from the input.
int v4l2Modes(const std::uint8_t *data, std::size_t size);
// A HID report descriptor.
int hidDescriptor(const std::uint8_t *data, std::size_t size);
// A HID interface whose descriptor and feature reports come from the input,
// searched and read by Padwright's switch code.
int switchReports(const std::uint8_t *data, std::size_t size);
// An XML template for the DICOM engine, then a zero byte and extra values
// ("gggg,eeee=value" per line).
int xmlToDicom(const std::uint8_t *data, std::size_t size);
// A file that claims to be an MP4 recording, read for the video's header.
int videoHeader(const std::uint8_t *data, std::size_t size);
// A file in a patient folder named like a recording, read for the duration
// its tile shows.
int videoDuration(const std::uint8_t *data, std::size_t size);

// A folder for the files a target writes, made once per process and removed
// when it ends.
const char *scratchDir();

// Silences the debug log (the parsers log every step).
void quietLog();

} // namespace fuzz
