#pragma once

#include "dicom/dicomtag.h"

#include <QByteArray>

// The XML-to-DICOM template engine: turns an XML description of a DICOM file
// (root "file-format" with "meta-header" and "data-set", DCMTK's XML
// vocabulary plus the "hidden" attribute) into a DICOM Part 10 file. Stateless
// free functions; diagnostics go to the debug log only.

// Converts xml (decoded according to its own encoding declaration) and writes
// the file outputFile (local 8-bit name). Returns 0 on success, otherwise a
// non-zero DCMTK condition code; a run that fails before saving writes nothing.
int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile);

// The same, and before saving puts each of extra into the data set (replacing
// what the XML gave); values pass through DicomValue like every string value.
int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile,
                      const DicomAttributes &extra);
