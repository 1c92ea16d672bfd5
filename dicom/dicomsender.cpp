#include "dicom/dicomsender.h"

#include "dicom/cancellabletransport.h"
#include "dicom/dcmtktext.h"
#include "dicom/dicomconversion.h"
#include "dicom/dicomvalue.h"

#include <QDebug>
#include <QFile>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>

#include <algorithm>
#include <memory>

using DcmtkText::firstLine;
using DcmtkText::local8;

namespace {

const char *const kExplicitLittle = UID_LittleEndianExplicitTransferSyntax;

// What every association to the PACS shares: our and the peer's AE titles,
// the peer's address and the endpoint's time limits (one second at least).
void setUpScu(DcmSCU &scu, const PacsEndpoint &endpoint)
{
    const int associationTimeout = qMax(1, endpoint.associationTimeout);
    scu.setAETitle(local8(endpoint.ourae));
    scu.setPeerHostName(local8(endpoint.host));
    scu.setPeerPort(Uint16(endpoint.port));
    scu.setPeerAETitle(local8(endpoint.aet));
    scu.setConnectionTimeout(Sint32(associationTimeout));
    scu.setACSETimeout(Uint32(associationTimeout));
    // The DIMSE timeout only bounds a wait in non-blocking mode; in blocking
    // mode a peer that never answers would hold the caller forever.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(Uint32(qMax(1, endpoint.answerTimeout)));
    scu.setDatasetConversionMode(OFTrue);
}

// One object to send: a DICOM file, loaded when its turn comes (values
// longer than 4096 bytes stay in the file until they are sent), or an object
// built in memory.
struct Outgoing
{
    QString file;
    DcmFileFormat *built;

    // The object: the built one, or the file loaded into holder.
    OFCondition load(std::unique_ptr<DcmFileFormat> &holder, DcmFileFormat *&object) const
    {
        object = built;
        if (built)
            return EC_Normal;
        holder = std::make_unique<DcmFileFormat>();
        object = holder.get();
        return holder->loadFile(QFile::encodeName(file).constData(), EXS_Unknown, EGL_noChange,
                                4096);
    }
};

// DcmSCU keeps the choice of the transport layer to its subclasses.
class TransportScu : public DcmSCU
{
public:
    using DcmSCU::useSecureConnection;
};

// Leaves the association of scu after cond. A peer that did not answer, is
// gone, or was given up on (cancelled) is left by closing the connection: a
// release would wait for its answer again. Any other is released.
void leaveAssociation(DcmSCU &scu, const OFCondition &cond, bool cancelled)
{
    if (!scu.isConnected())
        return;
    const bool silent = cancelled || cond == DIMSE_NODATAAVAILABLE || cond == DUL_READTIMEOUT ||
                        cond == DUL_NETWORKCLOSED || cond == DUL_PEERABORTEDASSOCIATION;
    if (silent)
        scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
    else
        scu.releaseAssociation();
}

// One association, one C-STORE per object, each object with its attributes
// and creation date put in. cancel (may be null) ends the waits for the peer
// and the writes to it (see CancellableTransport).
StoreResult storeObjects(const PacsEndpoint &endpoint, const QList<Outgoing> &objects,
                         const QList<DicomAttributes> &attributesOfFiles,
                         const QList<QDateTime> &dates, const std::atomic<bool> *cancel)
{
    StoreResult result;
    if (objects.isEmpty()) {
        result.error = QStringLiteral("dcm file does not exist");
        return result;
    }
    // Outlives the SCU's network (see CancellableTransport).
    CancellableTransport transport(cancel);
    TransportScu scu;
    setUpScu(scu, endpoint);
    // Ends the send after cond: the association is left, the reason kept.
    const auto fail = [&](const OFCondition &cond, const QString &error) {
        leaveAssociation(scu, cond, transport.cancelled());
        result.cancelled = transport.cancelled();
        result.error = error;
        qDebug().noquote() << error;
        return result;
    };

    // The first object names the SOP class and transfer syntax to propose; it
    // is kept for its own turn below.
    OFString sopClass;
    E_TransferSyntax firstXfer = EXS_Unknown;
    std::unique_ptr<DcmFileFormat> firstLoaded;
    DcmFileFormat *first = nullptr;
    {
        const OFCondition cond = objects.first().load(firstLoaded, first);
        if (cond.bad())
            return fail(cond, firstLine(cond));
        first->getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
        firstXfer = first->getDataset()->getOriginalXfer();
    }
    OFList<OFString> own;
    own.push_back(DcmXfer(firstXfer).getXferID());
    OFList<OFString> little;
    little.push_back(kExplicitLittle);
    scu.addPresentationContext(sopClass, own);
    scu.addPresentationContext(sopClass, little);

    OFCondition cond = scu.initNetwork();
    if (cond.good() && !transport.attach(scu))
        cond = EC_IllegalCall;
    if (cond.good())
        cond = scu.negotiateAssociation();
    // A peer that took the association but none of its presentation
    // contexts is left properly.
    if (cond.bad())
        return fail(cond, firstLine(cond));

    for (int i = 0; i < objects.size(); ++i) {
        std::unique_ptr<DcmFileFormat> loaded;
        DcmFileFormat *object = first;
        cond = EC_Normal;
        if (i == 0)
            loaded = std::move(firstLoaded);
        else
            cond = objects.at(i).load(loaded, object);
        if (cond.bad()) {
            qDebug().noquote() << QString::fromLocal8Bit(cond.text());
            return fail(EC_Normal, firstLine(cond));
        }
        DcmDataset *dataset = object->getDataset();
        dataset->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192", OFTrue);
        const DicomAttributes &attributes = attributesOfFiles.value(i);
        DicomConversion::putAttributes(*dataset, attributes);
        // Objects of an examination carry its study date and time; others
        // (converted on their own) the date given.
        if (!attributes.contains(DicomTag(0x0008, 0x0020)) && i < dates.size() &&
            dates.at(i).isValid()) {
            const QDateTime &when = dates.at(i);
            const QString date =
                DicomValue::date(when.date().toString(QStringLiteral("yyyy-MM-dd")));
            const QString time =
                DicomValue::time(when.time().toString(QStringLiteral("hh:mm:ss.zzz")));
            dataset->putAndInsertString(DCM_StudyDate, date.toLocal8Bit().constData(), OFTrue);
            dataset->putAndInsertString(DCM_StudyTime, time.toLocal8Bit().constData(), OFTrue);
        }

        OFString fileSop;
        dataset->findAndGetOFString(DCM_SOPClassUID, fileSop);
        const T_ASC_PresentationContextID presId =
            scu.findPresentationContextID(fileSop, DcmXfer(dataset->getOriginalXfer()).getXferID());
        Uint16 status = 0xFFFF;
        cond = scu.sendSTORERequest(presId, OFString(), dataset, status);
        if (cond.good() && (status == 0 || (status & 0xF000) == 0xB000)) {
            qDebug().noquote() << "Send response : " << QString::fromLocal8Bit(cond.text());
            continue;
        }
        // The peer answered, but with a failure status; or it did not.
        return fail(cond, cond.good()
                              ? QString::asprintf("C-STORE failed with status 0x%04x", status)
                              : firstLine(cond));
    }
    scu.releaseAssociation();
    result.ok = true;
    return result;
}

} // namespace

StoreResult DicomSender::storeFiles(const PacsEndpoint &endpoint, const QStringList &files,
                                    const QList<DicomAttributes> &attributes,
                                    const QList<QDateTime> &dates, const std::atomic<bool> *cancel)
{
    QList<Outgoing> objects;
    for (const QString &file : files)
        objects.append(Outgoing{file, nullptr});
    return storeObjects(endpoint, objects, attributes, dates, cancel);
}

StoreResult DicomSender::storeObject(const PacsEndpoint &endpoint, DcmFileFormat &object,
                                     const DicomAttributes &attributes, const QDateTime &date,
                                     const std::atomic<bool> *cancel)
{
    return storeObjects(endpoint, QList<Outgoing>{Outgoing{QString(), &object}},
                        QList<DicomAttributes>{attributes}, QList<QDateTime>{date}, cancel);
}

EchoResult DicomSender::echo(const PacsEndpoint &endpoint, const std::atomic<bool> *cancel)
{
    EchoResult result;
    // Outlives the SCU's network (see CancellableTransport).
    CancellableTransport transport(cancel);
    TransportScu scu;
    setUpScu(scu, endpoint);
    scu.setVerbosePCMode(OFTrue);
    scu.setConnectionTimeout(std::min(10, qMax(1, endpoint.associationTimeout)));
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_VerificationSOPClass, syntaxes);

    OFCondition cond = scu.initNetwork();
    if (cond.good() && !transport.attach(scu))
        cond = EC_IllegalCall;
    if (cond.good())
        cond = scu.negotiateAssociation();
    if (cond.good())
        cond = scu.sendECHORequest(0);
    leaveAssociation(scu, cond, transport.cancelled());
    result.ok = cond.good();
    result.cancelled = !result.ok && transport.cancelled();
    result.error = firstLine(cond);
    qDebug().noquote() << result.error;
    return result;
}
