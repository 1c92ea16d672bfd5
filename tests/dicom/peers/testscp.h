#pragma once

// What the DICOM test peers share: the association set-up (the port, the AE
// title, the storage classes and transfer syntaxes they accept) and the
// receiving of a C-STORE's data set into the output folder.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmnet/scp.h>

#include <memory>
#include <string>

class TestScp : public DcmSCP
{
public:
    // Received data sets go to folder as received-<n>.dcm.
    TestScp(std::string aeTitle, std::string folder);

    // Accepts Verification, VL Photographic and Video Endoscopic (and with
    // worklist the Modality Worklist query) in Little Endian Explicit and
    // Implicit and in MPEG-4 AVC/H.264 High Profile Level 4.1, and serves
    // associations on port (a decimal text) until the process ends. The
    // process's exit status: 1 (the reason printed) when it could not listen.
    int serve(const char *port, bool worklist = false);

protected:
    // Receives the data set of the C-STORE request on the presentation
    // context of info and counts it.
    OFCondition receive(T_DIMSE_C_StoreRQ &request, const DcmPresentationContextInfo &info,
                        std::unique_ptr<DcmDataset> &dataset);
    // Writes dataset to the output folder under the number of the last one
    // received.
    void save(std::unique_ptr<DcmDataset> dataset) const;
    // The data sets received so far.
    int received() const { return count_; }

private:
    std::string aeTitle_;
    std::string folder_;
    int count_ = 0;
};
