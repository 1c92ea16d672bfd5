#pragma once

// For code inside dicom/ only: the engine run with a last edit of the data
// set before it is saved.

#include <QByteArray>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <functional>

class DcmDataset;
class DcmFileFormat;

using DatasetEdit = std::function<void(DcmDataset &)>;

int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile, const DatasetEdit &edit);

// The same object built into fileFormat and left unwritten, for sending it
// straight away; its data set counts as read in the transfer syntax it is to
// be written in (xfer). A value given by a file is read from the file only
// when the object is written or sent. Returns 0 on success, like the above.
int buildDicomFromXml(const QByteArray &xml, DcmFileFormat &fileFormat, E_TransferSyntax &xfer,
                      const DatasetEdit &edit);
