#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends a statement a database server leaves unanswered. The server's own
// time-outs end what it works on; a server that no longer answers at all (a
// cable pulled, a firewall dropping packets, a peer that keeps the connection
// but forwards nothing) leaves the client waiting on its socket for as long as
// TCP keeps the connection. Once a statement has run for the limit, the watch
// shuts the connection's socket down: the statement fails as on a lost
// connection, and the loss is handled as such.
class StatementWatch
{
public:
    explicit StatementWatch(std::chrono::milliseconds limit);
    ~StatementWatch();

    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    // The socket of the open connection (the watch keeps a duplicate of its
    // own, so the number is never another file's); -1 when none is open.
    // Called on the connection's thread, never while a statement runs.
    void setSocket(int socket);
    // A statement starts / ended on the connection's thread; one that may
    // take long (making an index over a large table) gets a limit of its own.
    void started(std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
    void ended();
    // Whether the watch ended the last statement.
    bool fired() const;

private:
    void loop();

    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int socket_ = -1;
    bool running_ = false;
    bool fired_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};
