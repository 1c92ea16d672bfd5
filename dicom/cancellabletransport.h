#pragma once

#include <atomic>
#include <memory>

class DcmTransportLayer;

// Lets another thread end a DcmSCU's waits for its peer. Every wait for
// data from the peer (the answer to the association request, to a request,
// to the release, and any blocking read) and every wait for room to write
// to it (a peer that reads nothing more) goes in steps of at most one
// second, and between them the cancel flag is looked at: once it is set, the
// wait ends as if the peer had said nothing within its time limit (a write
// stops short), and the SCU gives up with an error. Without it, a peer that
// takes the connection and never answers holds the caller until the time
// limit. The TCP connect (and the name look-up before it) is still DCMTK's
// own and is bounded by the connection timeout only.
//
// The object owns the DCMTK transport layer the SCU's network then uses:
// declare it before the DcmSCU, so that it outlives the SCU's network.
class CancellableTransport
{
public:
    // cancel may be null: then the waits are only cut into steps.
    explicit CancellableTransport(const std::atomic<bool> *cancel);
    ~CancellableTransport();
    CancellableTransport(const CancellableTransport &) = delete;
    CancellableTransport &operator=(const CancellableTransport &) = delete;

    // Makes the connections of scu go through this transport. Call it after
    // scu.initNetwork() and before scu.negotiateAssociation(); false when
    // the SCU has no network yet. DcmSCU leaves the call that does it
    // (useSecureConnection) to its subclasses: Scu is one that makes it
    // public.
    template <class Scu> bool attach(Scu &scu) { return scu.useSecureConnection(layer()).good(); }

    bool cancelled() const { return cancel_ && cancel_->load(); }

private:
    DcmTransportLayer *layer() const;

    class Layer;
    std::unique_ptr<Layer> layer_;
    const std::atomic<bool> *cancel_;
};
