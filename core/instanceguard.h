#pragma once

// Marks a running Orvex: a TCP socket bound to port 10382 on all local
// addresses, held (never listening) from start-up to exit. A second copy cannot
// bind the port and so knows that the first one runs.
class InstanceGuard
{
public:
    static constexpr unsigned short Port = 10382;

    InstanceGuard() = default;
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Creates and binds the socket. False when the socket cannot be created
    // or the port is taken; nothing is held then.
    bool acquire();
    // Closes the socket; the port is free again.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
