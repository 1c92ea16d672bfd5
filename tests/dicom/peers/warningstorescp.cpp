// A storage peer for tests: accepts VL Photographic and Video Endoscopic
// objects, writes each received data set to the output folder and answers
// every C-STORE with the warning status 0xB000 ("coercion of data elements").
//
// usage: warningstorescp <port> <output folder>

#include "tests/dicom/peers/testscp.h"

#include <cstdio>
#include <memory>

namespace {

class WarningStoreSCP : public TestScp
{
public:
    explicit WarningStoreSCP(std::string folder) : TestScp("WARNSCP", std::move(folder)) {}

protected:
    OFCondition handleIncomingCommand(T_DIMSE_Message *message,
                                      const DcmPresentationContextInfo &info) override
    {
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_StoreRQ &request = message->msg.CStoreRQ;
        std::unique_ptr<DcmDataset> dataset;
        const OFCondition cond = receive(request, info, dataset);
        if (cond.bad())
            return cond;
        save(std::move(dataset));
        return sendSTOREResponse(info.presentationContextID, request, 0xB000);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <port> <output folder>\n", argv[0]);
        return 2;
    }
    WarningStoreSCP scp(argv[2]);
    return scp.serve(argv[1]);
}
