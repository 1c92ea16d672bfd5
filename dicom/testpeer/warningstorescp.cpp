// A storage peer for tests: accepts VL Photographic and Video Endoscopic
// objects, writes each received data set to the output folder and answers
// every C-STORE with the warning status 0xB000 ("coercion of data elements").
//
// usage: warningstorescp <port> <output folder>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class WarningStoreSCP : public DcmSCP
{
public:
    explicit WarningStoreSCP(std::string folder) : folder_(std::move(folder)) {}

protected:
    OFCondition handleIncomingCommand(T_DIMSE_Message *message,
                                      const DcmPresentationContextInfo &info) override
    {
        // Commands other than C-STORE, an echo among them, keep the handling of the base class.
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_StoreRQ &request = message->msg.CStoreRQ;
        DcmDataset *raw = nullptr;
        OFCondition cond = receiveSTORERequest(request, info.presentationContextID, raw);
        // The data set handed back belongs to this method, so it gets its owner before the status
        // is looked at; the early return then frees whatever was received.
        std::unique_ptr<DcmDataset> dataset(raw);
        if (cond.bad())
            return cond;
        // The counter is raised before it is used, so the first file is received-1.dcm. It starts
        // anew with each process: a second run into the same folder writes over the files of the
        // first.
        const std::string name = folder_ + "/received-" + std::to_string(++count_) + ".dcm";
        // OFFalse makes the file object take the data set over instead of copying it, hence the
        // release(): two owners would free it twice.
        DcmFileFormat file(dataset.release(), OFFalse);
        file.saveFile(name.c_str(), EXS_LittleEndianExplicit);
        return sendSTOREResponse(info.presentationContextID, request, 0xB000);
    }

private:
    std::string folder_;
    int count_ = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <port> <output folder>\n", argv[0]);
        return 2;
    }
    WarningStoreSCP scp(argv[2]);
    scp.setPort(Uint16(atoi(argv[1])));
    scp.setAETitle("WARNSCP");
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    syntaxes.push_back(UID_MPEG4HighProfileLevel4_1TransferSyntax);
    // Without this context an echo sent to test the connection would find no accepted presentation
    // context.
    scp.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    scp.addPresentationContext(UID_VLPhotographicImageStorage, syntaxes);
    scp.addPresentationContext(UID_VideoEndoscopicImageStorage, syntaxes);
    // Blocks while the peer serves its associations; a failure to start ends here too.
    const OFCondition cond = scp.listen();
    if (cond.bad()) {
        fprintf(stderr, "%s\n", cond.text());
        return 1;
    }
    return 0;
}
