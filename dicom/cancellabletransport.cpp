#include "dicom/cancellabletransport.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/dcmlayer.h>
#include <dcmtk/dcmnet/dcmtrans.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// A plain TCP connection whose waits for data are cut into steps of at most
// one second, with the cancel flag looked at between them.
class CancellableConnection : public DcmTCPConnection
{
public:
    CancellableConnection(DcmNativeSocketType socket, const std::atomic<bool> *cancel)
        : DcmTCPConnection(socket), cancel_(cancel)
    {}

    // timeout in seconds; a negative one means no limit (as for the base).
    OFBool networkDataAvailable(int timeout) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const long long limitMs = static_cast<long long>(timeout) * 1000;
        for (;;) {
            if (cancel_ && cancel_->load())
                return OFFalse;
            long long stepMs = 1000;
            if (timeout >= 0) {
                const long long waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                        .count();
                stepMs = std::clamp<long long>(limitMs - waited, 0, 1000);
            }
            pollfd watched = {getSocket(), POLLIN, 0};
            const int ready = ::poll(&watched, 1, int(stepMs));
            if (ready > 0)
                return OFTrue;
            if (ready < 0 && errno != EINTR)
                return OFFalse;
            if (timeout >= 0 && Clock::now() - start >= std::chrono::milliseconds(limitMs))
                return OFFalse;
        }
    }

    // DCMTK reads without asking first when it waits without a limit; that
    // wait goes in steps too. A cancelled read reports a closed connection.
    ssize_t read(void *buffer, size_t bytes) override
    {
        if (!networkDataAvailable(-1))
            return 0;
        return DcmTCPConnection::read(buffer, bytes);
    }

    // Writes everything, waiting for room in steps of at most one second: a
    // peer that takes no more data (a full TCP window) would otherwise hold
    // a blocking write for good. A cancelled write stops short, which DCMTK
    // takes as a failed write.
    ssize_t write(void *buffer, size_t bytes) override
    {
        const char *data = static_cast<const char *>(buffer);
        size_t written = 0;
        while (written < bytes) {
            if (cancel_ && cancel_->load())
                break;
            pollfd watched = {getSocket(), POLLOUT, 0};
            const int ready = ::poll(&watched, 1, 1000);
            if (ready < 0 && errno != EINTR)
                return -1;
            if (ready <= 0)
                continue;
            const ssize_t sent =
                ::send(getSocket(), data + written, bytes - written, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return -1;
            }
            written += size_t(sent);
        }
        return ssize_t(written);
    }

private:
    const std::atomic<bool> *cancel_;
};

} // namespace

class CancellableTransport::Layer : public DcmTransportLayer
{
public:
    explicit Layer(const std::atomic<bool> *cancel) : cancel_(cancel) {}

    // Plain TCP whatever the SCU asked for: it asks for the "secure" layer
    // only because that is how a DcmSCU is given a transport layer.
    DcmTransportConnection *createConnection(DcmNativeSocketType socket, OFBool) override
    {
        return new CancellableConnection(socket, cancel_);
    }

private:
    const std::atomic<bool> *cancel_;
};

CancellableTransport::CancellableTransport(const std::atomic<bool> *cancel)
    : layer_(std::make_unique<Layer>(cancel)), cancel_(cancel)
{}

CancellableTransport::~CancellableTransport() = default;

DcmTransportLayer *CancellableTransport::layer() const
{
    return layer_.get();
}
