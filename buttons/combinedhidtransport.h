#pragma once

#include "buttons/hidtransport.h"

#include <map>
#include <memory>
#include <vector>

// Several HID layers seen as one, for the program's hidapi with the simulated
// camera head beside it. The listings are joined in the order the layers were
// given. A path is opened by the layer that listed it in the last enumeration,
// so no layer is asked to open another one's device (hidapi would open a FIFO
// as if it were a hidraw node); a path that no layer listed goes to the first.
// Used from one thread at a time, as the button reader uses its transport.
class CombinedHidTransport : public HidTransport
{
public:
    explicit CombinedHidTransport(std::vector<std::unique_ptr<HidTransport>> layers);

    // Starts every layer; true when all of them started.
    bool init() override;
    void exit() override;
    QList<HidDeviceInfo> enumerate(unsigned short vendorId, unsigned short productId) override;
    std::unique_ptr<HidDevice> open(const QString &path) override;

private:
    std::vector<std::unique_ptr<HidTransport>> layers_;
    std::map<QString, HidTransport *> listedBy_;
};
