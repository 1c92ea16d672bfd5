#pragma once

#include <sys/resource.h>

#include <csignal>

// Limits the size of every file this process writes, as a disk that fills
// up would: a write beyond the limit fails with EFBIG ("File too large")
// instead of raising SIGXFSZ. The old limit is back when the guard goes, so
// a failing test leaves no limit behind (child processes inherit it).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return active_; }
    void lift()
    {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &old_);
        active_ = false;
    }

private:
    rlimit old_{};
    bool active_ = false;
};
