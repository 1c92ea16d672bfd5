/*
 * Finds input formats by name and closes contexts through the format that belongs to them.
 * Installed formats are looked up before the built-in "dshow" one, under a lock shared by find and
 * install.
 */
#include "capture/backend/inputformat.h"

#include "capture/backend/capturebackend.h"

#include <mutex>

#include <cstring>
#include <map>
#include <string>

namespace {
std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, const InputFormat *> &registry()
{
    static std::map<std::string, const InputFormat *> formats;
    return formats;
}
} // namespace

InputFormat::~InputFormat() = default;

const InputFormat *InputFormat::find(const char *name)
{
    if (!name)
        return nullptr;
    {
        // The lock covers the lookup only; the backend's first construction below runs without it.
        std::lock_guard<std::mutex> locker(registryLock());
        const auto it = registry().find(name);
        if (it != registry().end())
            return it->second;
    }
    if (std::strcmp(name, "dshow") == 0)
        return &CaptureBackend::instance();
    return nullptr;
}

const InputFormat *InputFormat::install(const char *name, const InputFormat *format)
{
    std::lock_guard<std::mutex> locker(registryLock());
    const InputFormat *previous = nullptr;
    const auto it = registry().find(name);
    if (it != registry().end()) {
        previous = it->second;
        registry().erase(it);
    }
    // The registry stores the bare pointer, so format must outlive its entry. With null the name
    // stays erased and find("dshow") gives the built-in backend again.
    if (format)
        registry()[name] = format;
    return previous;
}

void InputFormat::closeInput(AVFormatContext **ps) const
{
    avformat_close_input(ps);
}

bool InputContext::allocate()
{
    // A context still held is closed first, or it would leak.
    reset();
    context_ = avformat_alloc_context();
    return context_ != nullptr;
}

void InputContext::reset()
{
    if (!context_)
        return;
    if (format_)
        format_->closeInput(&context_);
    else
        avformat_close_input(&context_);
    context_ = nullptr;
}
