#pragma once

// For code inside dicom/ only: the engine run with a last edit of the data
// set before it is saved.

#include <QByteArray>

#include <functional>

class DcmDataset;

using DatasetEdit = std::function<void(DcmDataset &)>;

int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile, const DatasetEdit &edit);
