/*
 * Passes each HID call on to a list of layers and routes open() by listedBy_, the path-to-layer
 * map that the latest enumerate() filled.
 */
#include "buttons/combinedhidtransport.h"

CombinedHidTransport::CombinedHidTransport(std::vector<std::unique_ptr<HidTransport>> layers)
    : layers_(std::move(layers))
{}

bool CombinedHidTransport::init()
{
    bool all = true;
    // init() stands left of &&, so one failing layer does not keep the later ones from starting.
    for (const auto &layer : layers_)
        all = layer->init() && all;
    return all;
}

void CombinedHidTransport::exit()
{
    for (const auto &layer : layers_)
        layer->exit();
}

QList<HidDeviceInfo> CombinedHidTransport::enumerate(unsigned short vendorId,
                                                     unsigned short productId)
{
    QList<HidDeviceInfo> all;
    // A path gone from the new listing must not keep its old layer; open() then falls back to the
    // first.
    listedBy_.clear();
    for (const auto &layer : layers_) {
        const QList<HidDeviceInfo> entries = layer->enumerate(vendorId, productId);
        for (const HidDeviceInfo &entry : entries)
            listedBy_.emplace(entry.path, layer.get()); // the first lister keeps a path
        all << entries;
    }
    return all;
}

std::unique_ptr<HidDevice> CombinedHidTransport::open(const QString &path)
{
    const auto lister = listedBy_.find(path);
    if (lister != listedBy_.end())
        return lister->second->open(path);
    if (layers_.empty())
        return nullptr;
    return layers_.front()->open(path);
}
