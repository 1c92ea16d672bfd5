/*
 * Listens for associations and turns C-STORE data sets into numbered files. serve() blocks in
 * listen(), from which DcmSCP calls the derived peer's handleIncomingCommand(); that calls
 * receive() and, to keep the object, save(). Both share count_, so save() must follow its own
 * receive() before the next one.
 */
#include "tests/dicom/peers/testscp.h"

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdio>
#include <cstdlib>

TestScp::TestScp(std::string aeTitle, std::string folder)
    : aeTitle_(std::move(aeTitle)), folder_(std::move(folder))
{}

int TestScp::serve(const char *port, bool worklist)
{
    setPort(Uint16(atoi(port)));
    setAETitle(aeTitle_.c_str());
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    syntaxes.push_back(UID_MPEG4HighProfileLevel4_1TransferSyntax);
    addPresentationContext(UID_VerificationSOPClass, syntaxes);
    addPresentationContext(UID_VLPhotographicImageStorage, syntaxes);
    addPresentationContext(UID_VideoEndoscopicImageStorage, syntaxes);
    if (worklist)
        addPresentationContext(UID_FINDModalityWorklistInformationModel, syntaxes);
    const OFCondition cond = listen();
    if (cond.bad()) {
        fprintf(stderr, "%s\n", cond.text());
        return 1;
    }
    return 0;
}

OFCondition TestScp::receive(T_DIMSE_C_StoreRQ &request, const DcmPresentationContextInfo &info,
                             std::unique_ptr<DcmDataset> &dataset)
{
    DcmDataset *raw = nullptr;
    const OFCondition cond = receiveSTORERequest(request, info.presentationContextID, raw);
    // Owned before cond is checked, so that a data set left by a failed receive is freed too.
    dataset.reset(raw);
    // A failed receive uses up no number: the first good one makes count_ 1 and is saved as
    // received-1.dcm.
    if (cond.good())
        ++count_;
    return cond;
}

void TestScp::save(std::unique_ptr<DcmDataset> dataset) const
{
    const std::string name = folder_ + "/received-" + std::to_string(count_) + ".dcm";
    // OFFalse makes file adopt the released data set and delete it; a deep copy would leak the
    // original.
    DcmFileFormat file(dataset.release(), OFFalse);
    file.saveFile(name.c_str(), EXS_LittleEndianExplicit);
}
