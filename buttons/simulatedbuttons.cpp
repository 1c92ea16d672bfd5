#include "buttons/simulatedbuttons.h"

#include "buttons/combinedhidtransport.h"
#include "buttons/usbcamerahid.h"
#include "core/simulation.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

const char *const SimulatedButtons::productName = "Simulated Endoscope";

namespace {

// The open FIFO; destroying it closes it.
class FifoButtons : public HidDevice
{
public:
    explicit FifoButtons(int fd) : fd_(fd) {}
    ~FifoButtons() override { ::close(fd_); }
    FifoButtons(const FifoButtons &) = delete;
    FifoButtons &operator=(const FifoButtons &) = delete;

    bool setNonblocking(bool nonblocking) override
    {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0)
            return false;
        const int wanted = nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
        return ::fcntl(fd_, F_SETFL, wanted) == 0;
    }

    int read(unsigned char *data, std::size_t length) override
    {
        if (length == 0)
            return 0;
        // One byte is one report: the camera head sends one byte per press,
        // and bytes written together stay separate presses.
        const ssize_t got = ::read(fd_, data, 1);
        if (got >= 0)
            return static_cast<int>(got);
        // An empty FIFO (or a signal during a blocking read) is "nothing yet".
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        return -1;
    }

private:
    int fd_;
};

} // namespace

QString SimulatedButtons::fifoPath()
{
    if (!Simulation::enabled())
        return QString();
    return QFile::decodeName(qgetenv("ORVEX_SIMULATE_BUTTONS"));
}

SimulatedButtons::SimulatedButtons(const QString &fifoPath) : fifo_(fifoPath) {}

QList<HidDeviceInfo> SimulatedButtons::enumerate(unsigned short vendorId, unsigned short productId)
{
    if ((vendorId != 0 && vendorId != UsbCameraHID::VendorId) ||
        (productId != 0 && productId != UsbCameraHID::ProductId))
        return {};
    HidDeviceInfo info;
    info.path = fifo_;
    info.vendorId = UsbCameraHID::VendorId;
    info.productId = UsbCameraHID::ProductId;
    info.releaseNumber = releaseNumber;
    info.product = QString::fromLatin1(productName);
    info.interfaceNumber = 0;
    return {info};
}

std::unique_ptr<HidDevice> SimulatedButtons::open(const QString &path)
{
    if (fifo_.isEmpty() || path != fifo_)
        return nullptr;
    // Opened for reading and writing, which Linux defines for a FIFO (see
    // fifo(7); POSIX leaves it undefined): the open returns at once, with or
    // without a writer, and as the device counts as a writer itself the FIFO
    // never reaches end-of-file. An empty FIFO always reads as EAGAIN, whether
    // a test holds it open, has closed it or opens it again for the next
    // press. A test's open for writing returns at once while the device is
    // open (before, a blocking one waits and a non-blocking one fails with
    // ENXIO). Non-blocking, so a poll never waits; close-on-exec, so no
    // program Orvex starts holds the FIFO.
    const int fd = ::open(QFile::encodeName(fifo_).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FifoButtons>(fd);
}

std::unique_ptr<HidTransport> createCameraHeadTransport()
{
    const QString fifo = SimulatedButtons::fifoPath();
    if (fifo.isEmpty())
        return createHidapiTransport();
    std::vector<std::unique_ptr<HidTransport>> layers;
    layers.push_back(createHidapiTransport());
    layers.push_back(std::make_unique<SimulatedButtons>(fifo));
    return std::make_unique<CombinedHidTransport>(std::move(layers));
}
