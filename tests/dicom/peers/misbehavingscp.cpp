// A storage peer for tests that misbehaves in one of four ways:
//   close        accepts the association, then closes the connection without
//                a word (as a PACS that crashes or is restarted does);
//   silent       accepts the association and the C-STORE (or a worklist
//                C-FIND), then never answers;
//   stall        accepts the association and the C-STORE's command, then
//                reads nothing more (its data set fills the connection);
//   fail-second  stores the first object and answers every later C-STORE
//                with the failure status 0xA700 ("out of resources").
// Received data sets are written to the output folder.
//
// usage: misbehavingscp <close|silent|stall|fail-second> <port> <output folder>

#include "tests/dicom/peers/testscp.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

enum class Mode
{
    Close,
    Silent,
    Stall,
    FailSecond
};

class MisbehavingSCP : public TestScp
{
public:
    MisbehavingSCP(Mode mode, std::string folder) : TestScp("PACS", std::move(folder)), mode_(mode)
    {}

protected:
    void notifyAssociationAcknowledge() override
    {
        DcmSCP::notifyAssociationAcknowledge();
        if (mode_ == Mode::Close) {
            // The acknowledgement is on its way; ending the process closes
            // the connection before any request is read.
            fprintf(stderr, "closing the connection\n");
            fflush(stderr);
            _exit(0);
        }
    }

    OFCondition handleIncomingCommand(T_DIMSE_Message *message,
                                      const DcmPresentationContextInfo &info) override
    {
        if (message->CommandField == DIMSE_C_FIND_RQ && mode_ == Mode::Silent) {
            fprintf(stderr, "query received, never answering\n");
            fflush(stderr);
            for (;;)
                pause();
        }
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        if (mode_ == Mode::Stall) {
            fprintf(stderr, "command received, reading no more\n");
            fflush(stderr);
            for (;;)
                pause();
        }
        T_DIMSE_C_StoreRQ &request = message->msg.CStoreRQ;
        std::unique_ptr<DcmDataset> dataset;
        const OFCondition cond = receive(request, info, dataset);
        if (cond.bad())
            return cond;
        if (mode_ == Mode::Silent) {
            fprintf(stderr, "received, never answering\n");
            fflush(stderr);
            for (;;)
                pause();
        }
        const bool fail = mode_ == Mode::FailSecond && received() >= 2;
        if (!fail)
            save(std::move(dataset));
        fprintf(stderr, "C-STORE %d answered with 0x%04x\n", received(), fail ? 0xA700 : 0);
        fflush(stderr);
        return sendSTOREResponse(info.presentationContextID, request, fail ? 0xA700 : 0);
    }

private:
    Mode mode_;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s <close|silent|stall|fail-second> <port> <output folder>\n",
                argv[0]);
        return 2;
    }
    Mode mode;
    if (std::strcmp(argv[1], "close") == 0) {
        mode = Mode::Close;
    } else if (std::strcmp(argv[1], "silent") == 0) {
        mode = Mode::Silent;
    } else if (std::strcmp(argv[1], "stall") == 0) {
        mode = Mode::Stall;
    } else if (std::strcmp(argv[1], "fail-second") == 0) {
        mode = Mode::FailSecond;
    } else {
        fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    MisbehavingSCP scp(mode, argv[3]);
    return scp.serve(argv[2], true);
}
