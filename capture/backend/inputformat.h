#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

class InputFormat;

// The input format through which Orvex opens its capture devices. FFmpeg's
// DirectShow input ("dshow") has no Linux counterpart, so this platform answers
// in its stead: find("dshow") is the capture backend, which lists devices,
// prints capture modes and opens the real FFmpeg inputs (v4l2, alsa, pulse,
// lavfi) behind the "video=" and "audio=" names.
class InputFormat
{
public:
    virtual ~InputFormat();

    // The input format registered under name, or null. "dshow" is the
    // capture backend unless another format was installed under that name.
    static const InputFormat *find(const char *name);

    // Installs format under name (null restores the built-in one) and returns
    // the previous one. Meant for tests that need an input that blocks, fails
    // or replays a recorded listing.
    static const InputFormat *install(const char *name, const InputFormat *format);

    // avformat_open_input with this format: the same contract. *ps may hold
    // a caller-allocated context; on failure it is freed and set to null.
    // options keeps the entries that were not consumed.
    virtual int openInput(AVFormatContext **ps, const char *url, AVDictionary **options) const = 0;

    // avformat_close_input for a context this format opened (or one that was
    // only allocated); sets *ps to null.
    virtual void closeInput(AVFormatContext **ps) const;

    // How long a camera needs after its capture modes were printed before it
    // can be opened again, in milliseconds. DirectShow releases the device
    // some time after the listing's failed opening, hence 500 ms by default.
    virtual int modeQueryReleaseMs() const { return 500; }
};

// Owner of a format context, opened or only allocated: it is closed through
// the input format that opened it.
class InputContext
{
public:
    InputContext() = default;
    ~InputContext() { reset(); }
    InputContext(const InputContext &) = delete;
    InputContext &operator=(const InputContext &) = delete;

    // Allocates an empty context; false when FFmpeg cannot.
    bool allocate();
    void setFormat(const InputFormat *format) { format_ = format; }
    const InputFormat *format() const { return format_; }

    AVFormatContext *get() const { return context_; }
    AVFormatContext *operator->() const { return context_; }
    explicit operator bool() const { return context_ != nullptr; }
    // The slot FFmpeg writes the opened context into.
    AVFormatContext **slot() { return &context_; }

    // Closes (or frees) the context.
    void reset();

private:
    AVFormatContext *context_ = nullptr;
    const InputFormat *format_ = nullptr;
};
