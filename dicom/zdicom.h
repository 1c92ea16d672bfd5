#pragma once

#include "dicom/dicomtag.h"
#include "dicom/pacsendpoint.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// The outcome of one C-ECHO. Each call has its own, so that tests of several
// endpoints may run at once, on any threads.
struct EchoResult
{
    bool ok = false;
    // The cancel flag ended the wait for the peer.
    bool cancelled = false;
    // Why it failed: the first line of the DICOM layer's message.
    QString error;
};

// The outcome of one send of a record (its conversion and the C-STORE over
// an association of its own). Each call has its own, so sends on several
// threads keep their answers.
struct StoreResult
{
    // The PACS took the object (it answered the C-STORE with success).
    bool ok = false;
    // The cancel flag ended the send before the PACS had taken the object.
    bool cancelled = false;
    // Why it failed: the first line of the DICOM layer's message, or the
    // conversion's reason.
    QString error;
};

// Turns stored records into DICOM objects and sends them to the PACS: photos
// (JPEG, BMP, PNG) become VL Photographic images, MP4 videos Video Endoscopic
// images, a PDF report an Encapsulated PDF document; C-STORE and C-ECHO go
// through one association per call. Everything is static and synchronous on
// the caller's thread; the only files written are temporary ones below the
// system's temporary folder, removed again.
class ZDicom : public QObject
{
    Q_OBJECT
public:
    explicit ZDicom(QObject *parent = nullptr);
    ~ZDicom() override;

    static bool convertImage(const QString &source, const QString &target);
    static bool convertVideo(const QString &source, const QString &target,
                             const DicomAttributes &attributes);

    // Wraps a PDF document (a printed report) into an Encapsulated PDF
    // object: the attributes (the patient's, the study, series and instance
    // identifiers, DocumentTitle) are put in, missing identifiers generated;
    // the document is kept byte for byte with its length.
    static bool convertPdf(const QString &source, const QString &target,
                           const DicomAttributes &attributes);
    // Converts the PDF and sends it (study date and time: now).
    static bool storePdf(const PacsEndpoint &endpoint, const QString &file,
                         const DicomAttributes &attributes);

    static bool storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                           const DicomAttributes &attributes, const QList<QDateTime> &dates);
    // The same with the attributes of each file (DicomStudy::recordAttributes
    // builds them, with the identifiers that place a record in its study);
    // a file without an entry gets none.
    static bool storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                           const QList<DicomAttributes> &attributes, const QList<QDateTime> &dates);
    static bool storeImage(const PacsEndpoint &endpoint, const QString &file,
                           const DicomAttributes &attributes);
    static bool storeVideo(const PacsEndpoint &endpoint, const QString &file,
                           const DicomAttributes &attributes);
    // The same with their own outcome. cancel (may be null), set by another
    // thread, ends the send within about a second wherever it waits for the
    // peer or for room to write, and the association is dropped; the TCP
    // connect itself is bounded by the connection timeout only. Use no
    // state shared with other calls (lastError() is left alone).
    static StoreResult sendImage(const PacsEndpoint &endpoint, const QString &file,
                                 const DicomAttributes &attributes,
                                 const std::atomic<bool> *cancel = nullptr);
    static StoreResult sendVideo(const PacsEndpoint &endpoint, const QString &file,
                                 const DicomAttributes &attributes,
                                 const std::atomic<bool> *cancel = nullptr);
    static StoreResult sendPdf(const PacsEndpoint &endpoint, const QString &file,
                               const DicomAttributes &attributes,
                               const std::atomic<bool> *cancel = nullptr);
    static bool storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                            const DicomAttributes &attributes);
    static bool storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                            const QList<DicomAttributes> &attributes);
    static bool storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                            const DicomAttributes &attributes);
    static bool storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                            const QList<DicomAttributes> &attributes);

    // Asks the peer for a C-ECHO over an association of its own: true when
    // it took the association and answered. cancel (may be null), set by
    // another thread, ends the waits for the peer within a second; the
    // connection itself is bounded by the connection timeout (10 seconds at
    // most). Uses no state shared with other calls.
    static EchoResult sendEcho(const PacsEndpoint &endpoint,
                               const std::atomic<bool> *cancel = nullptr);
    // The same for callers on one thread, the failure also in lastError().
    static bool echo(const PacsEndpoint &endpoint);

    // The text of the last failure (first line of the DICOM layer's message)
    // of the calls that name it; shared by all threads.
    static QString lastError();

    // How long a send or an echo waits for the PACS: for the association to
    // be accepted or released, and for the answer to a request (30 and 60
    // seconds unless changed; tests of peers that never answer shorten them).
    // May be called while other threads send.
    static void setTimeouts(int associationSeconds, int answerSeconds);

signals:
    void progress(int current, int total);

private:
    static QString lastError_;
};
