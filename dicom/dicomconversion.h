#pragma once

#include "dicom/dicomtag.h"

#include <QString>

class DcmFileFormat;
class DcmItem;

// The outcome of one conversion. Each call has its own, so conversions on
// several threads keep their answers.
struct ConvertResult
{
    bool ok = false;
    // Why it failed (empty when it worked, and when the step that failed
    // gave no reason): the first line of the DICOM layer's message, or the
    // refusal of a record no DICOM object may hold.
    QString error;
};

// Turns stored records into DICOM objects: photos (JPEG, BMP, PNG) become VL
// Photographic images, MP4 videos Video Endoscopic images (through the XML
// template, filled from the MP4 header), a PDF report an Encapsulated PDF
// document. Static and synchronous on the caller's thread, with no state
// shared between calls; the only files written besides the target are
// temporary ones below the system's temporary folder, removed again.
class DicomConversion
{
public:
    static ConvertResult image(const QString &source, const QString &target);
    static ConvertResult video(const QString &source, const QString &target,
                               const DicomAttributes &attributes);
    // The same object built into object and left unwritten, for sending it
    // straight away: its video is read from source only when it is written
    // or sent.
    static ConvertResult videoObject(const QString &source, const DicomAttributes &attributes,
                                     DcmFileFormat &object);

    // Wraps a PDF document (a printed report) into an Encapsulated PDF
    // object: the attributes (the patient's, the study, series and instance
    // identifiers, DocumentTitle) are put in, missing identifiers generated;
    // the document is kept byte for byte with its length.
    static ConvertResult pdf(const QString &source, const QString &target,
                             const DicomAttributes &attributes);

    // Puts the attributes into dataset, values turned into DICOM form. When a
    // request identifier is among them, one Request Attributes Sequence item
    // carries the given request identifiers with the study's Accession Number
    // and Study Instance UID.
    static bool putAttributes(DcmItem &dataset, const DicomAttributes &attributes);

    // The name template (for QTemporaryDir) of a private folder below the
    // system's temporary folder.
    static QString temporaryFolderTemplate();
};
