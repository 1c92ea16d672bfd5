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

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scp.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

enum class Mode
{
    Close,
    Silent,
    Stall,
    FailSecond
};

class MisbehavingSCP : public DcmSCP
{
public:
    MisbehavingSCP(Mode mode, std::string folder) : mode_(mode), folder_(std::move(folder)) {}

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
        DcmDataset *raw = nullptr;
        OFCondition cond = receiveSTORERequest(request, info.presentationContextID, raw);
        std::unique_ptr<DcmDataset> dataset(raw);
        if (cond.bad())
            return cond;
        ++count_;
        if (mode_ == Mode::Silent) {
            fprintf(stderr, "received, never answering\n");
            fflush(stderr);
            for (;;)
                pause();
        }
        const bool fail = mode_ == Mode::FailSecond && count_ >= 2;
        if (!fail) {
            const std::string name = folder_ + "/received-" + std::to_string(count_) + ".dcm";
            DcmFileFormat file(dataset.release(), OFFalse);
            file.saveFile(name.c_str(), EXS_LittleEndianExplicit);
        }
        fprintf(stderr, "C-STORE %d answered with 0x%04x\n", count_, fail ? 0xA700 : 0);
        fflush(stderr);
        return sendSTOREResponse(info.presentationContextID, request, fail ? 0xA700 : 0);
    }

private:
    Mode mode_;
    std::string folder_;
    int count_ = 0;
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
    scp.setPort(Uint16(atoi(argv[2])));
    scp.setAETitle("PACS");
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    syntaxes.push_back(UID_MPEG4HighProfileLevel4_1TransferSyntax);
    scp.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    scp.addPresentationContext(UID_VLPhotographicImageStorage, syntaxes);
    scp.addPresentationContext(UID_VideoEndoscopicImageStorage, syntaxes);
    scp.addPresentationContext(UID_FINDModalityWorklistInformationModel, syntaxes);
    const OFCondition cond = scp.listen();
    if (cond.bad()) {
        fprintf(stderr, "%s\n", cond.text());
        return 1;
    }
    return 0;
}
