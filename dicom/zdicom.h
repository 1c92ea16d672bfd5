#pragma once

#include "dicom/dicomconversion.h"
#include "dicom/dicomsender.h"
#include "dicom/dicomtag.h"
#include "dicom/pacsendpoint.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// Turns stored records into DICOM objects and sends them to the PACS: photos
// (JPEG, BMP, PNG) become VL Photographic images, MP4 videos Video Endoscopic
// images, a PDF report an Encapsulated PDF document; C-STORE and C-ECHO go
// through one association per call. The entry the rest of the program uses:
// DicomConversion makes the objects, DicomSender sends them. Everything is
// static and synchronous on the caller's thread; each call returns its own
// outcome and shares no state with other calls, so calls may run on several
// threads at once. The only files written are temporary ones below the
// system's temporary folder, removed again.
class ZDicom : public QObject
{
    Q_OBJECT
public:
    explicit ZDicom(QObject *parent = nullptr);
    ~ZDicom() override;

    static ConvertResult convertImage(const QString &source, const QString &target);
    static ConvertResult convertVideo(const QString &source, const QString &target,
                                      const DicomAttributes &attributes);

    // Wraps a PDF document (a printed report) into an Encapsulated PDF
    // object: the attributes (the patient's, the study, series and instance
    // identifiers, DocumentTitle) are put in, missing identifiers generated;
    // the document is kept byte for byte with its length.
    static ConvertResult convertPdf(const QString &source, const QString &target,
                                    const DicomAttributes &attributes);

    static StoreResult storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                                  const DicomAttributes &attributes, const QList<QDateTime> &dates);
    // The same with the attributes of each file (DicomStudy::recordAttributes
    // builds them, with the identifiers that place a record in its study);
    // a file without an entry gets none.
    static StoreResult storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                                  const QList<DicomAttributes> &attributes,
                                  const QList<QDateTime> &dates);
    // One record converted and sent over an association of its own. cancel
    // (may be null), set by another thread, ends the send within about a
    // second wherever it waits for the peer or for room to write, and the
    // association is dropped; the TCP connect itself is bounded by the
    // connection timeout only.
    static StoreResult sendImage(const PacsEndpoint &endpoint, const QString &file,
                                 const DicomAttributes &attributes,
                                 const std::atomic<bool> *cancel = nullptr);
    static StoreResult sendVideo(const PacsEndpoint &endpoint, const QString &file,
                                 const DicomAttributes &attributes,
                                 const std::atomic<bool> *cancel = nullptr);
    // Converts the PDF and sends it (study date and time those of the
    // attributes, or else now).
    static StoreResult sendPdf(const PacsEndpoint &endpoint, const QString &file,
                               const DicomAttributes &attributes,
                               const std::atomic<bool> *cancel = nullptr);
    // The photos converted and sent over one association; a photo that cannot
    // be converted is left out. The outcome is the association's.
    static StoreResult storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                                   const DicomAttributes &attributes);
    static StoreResult storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                                   const QList<DicomAttributes> &attributes);
    // Each video sent on its own (sendVideo); ok when all were taken, the
    // error that of the last one that was not.
    static StoreResult storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                                   const DicomAttributes &attributes);
    static StoreResult storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                                   const QList<DicomAttributes> &attributes);

    // Asks the peer for a C-ECHO over an association of its own: ok when
    // it took the association and answered. cancel (may be null), set by
    // another thread, ends the waits for the peer within a second; the
    // connection itself is bounded by the connection timeout (10 seconds at
    // most).
    static EchoResult sendEcho(const PacsEndpoint &endpoint,
                               const std::atomic<bool> *cancel = nullptr);

signals:
    void progress(int current, int total);
};
