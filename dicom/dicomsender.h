#pragma once

#include "dicom/dicomtag.h"
#include "dicom/pacsendpoint.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class DcmFileFormat;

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

// Sends DICOM objects to the PACS (C-STORE) and asks it for a C-ECHO, each
// call over an association of its own, set up with the endpoint's AE titles,
// address and time limits. Static and synchronous on the caller's thread;
// calls share no state, so they may run on several threads at once. cancel
// (may be null), set by another thread, ends a call within about a second
// wherever it waits for the peer or for room to write, and the association
// is dropped; the TCP connect itself is bounded by the connection timeout
// only.
class DicomSender
{
public:
    // One association, one C-STORE per file, each object with its attributes
    // (none for a file without an entry) and, unless the attributes carry a
    // study date, its date as the study's date and time. The first file names
    // the SOP class and transfer syntax proposed. Fails on the first object
    // the PACS does not take; an empty list fails at once.
    static StoreResult storeFiles(const PacsEndpoint &endpoint, const QStringList &files,
                                  const QList<DicomAttributes> &attributes,
                                  const QList<QDateTime> &dates,
                                  const std::atomic<bool> *cancel = nullptr);
    // The same for one object built in memory (DicomConversion::videoObject).
    static StoreResult storeObject(const PacsEndpoint &endpoint, DcmFileFormat &object,
                                   const DicomAttributes &attributes, const QDateTime &date,
                                   const std::atomic<bool> *cancel = nullptr);

    // Asks the peer for a C-ECHO: ok when it took the association and
    // answered. The connection is bounded by the connection timeout (10
    // seconds at most).
    static EchoResult echo(const PacsEndpoint &endpoint, const std::atomic<bool> *cancel = nullptr);
};
