/*
 * Asks a worklist server for the procedure steps of one day with a single C-FIND and turns its
 * pending answers into WorklistItems. WorklistQuery::run() leads one association from connecting
 * to closing: fillKeys() builds the request, decodeItem() reads an answer with text() and
 * codeText(), which need the character set that belongs to the data they read. While waiting for
 * answers, run() looks at the cancel flag and the clock between short waits. A false result leaves
 * the list empty, so callers do not see part of a worklist.
 */
#include "dicom/worklist.h"

#include "dicom/cancellabletransport.h"
#include "dicom/dicomvalue.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTextCodec>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A component the name does not have comes out empty: of "Yamada^Tarou" index 1 is "Tarou", of
// "Yamada" it is the empty text.
QString personPart(const QString &name, int index)
{
    // A null text would be stored as NULL where the register wants a text.
    const QString part = name.section(QLatin1Char('^'), index, index).trimmed();
    return part.isNull() ? QStringLiteral("") : part;
}

// DCMTK puts nested causes on further lines; messages and the log take the first line only.
QString firstLine(const OFCondition &cond)
{
    const QString text = QString::fromLocal8Bit(cond.text());
    const int nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.left(nl);
}

// DcmSCU keeps the single DIMSE steps to itself; the query uses them to
// wait for answers in short steps, so that a cancel is seen in time. The
// same for the choice of the transport layer (CancellableTransport).
class FindScu : public DcmSCU
{
public:
    using DcmSCU::receiveDIMSECommand;
    using DcmSCU::receiveDIMSEDataset;
    using DcmSCU::sendDIMSEMessage;
    using DcmSCU::useSecureConnection;
};

// Ends the association by closing the connection: an A-ABORT would wait for
// the peer to close its end, which a peer that hangs never does.
void drop(FindScu &scu)
{
    // Without the check this could not be called after a failed connection attempt, where there
    // may be no association to close.
    if (scu.isConnected())
        scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
}

QString text(DcmItem &item, const DcmTagKey &key, const QString &charset)
{
    OFString value;
    // Several values come back as one text with backslashes between them. A missing element gives
    // a null text, which callers treat like an empty one.
    if (item.findAndGetOFStringArray(key, value).bad())
        return QString();
    return decodeDicomText(QByteArray(value.c_str(), int(value.length())), charset).trimmed();
}

QDate dicomDate(const QString &value)
{
    // Only the first eight characters count. Anything in them that is not a calendar day in the
    // form 20240131, an empty text included, gives an invalid date.
    return QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
}

QTime dicomTime(const QString &value)
{
    // The fraction of a second and any colons go first, so "09:30:15.25" becomes "093015". DICOM
    // lets a time stop after the hours or the minutes, so the longest form the digits fill is
    // taken: "0930" is 09:30 and "09" is 09:00. Fewer than two digits give an invalid time.
    const QString digits = value.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char(':'));
    if (digits.size() >= 6)
        return QTime::fromString(digits.left(6), QStringLiteral("HHmmss"));
    if (digits.size() >= 4)
        return QTime::fromString(digits.left(4), QStringLiteral("HHmm"));
    if (digits.size() >= 2)
        return QTime::fromString(digits.left(2), QStringLiteral("HH"));
    return QTime();
}

// The items of the sequence key below parent as sequence text: each item
// with the code's string elements it carries, empty ones left out; empty
// text when no item carries any.
QString codeText(DcmItem &parent, const DcmTagKey &key, const QString &charset)
{
    static const DcmTagKey codeKeys[] = {DCM_CodeValue,           DCM_CodingSchemeDesignator,
                                         DCM_CodingSchemeVersion, DCM_CodeMeaning,
                                         DCM_LongCodeValue,       DCM_URNCodeValue};
    QList<DicomAttributes> codes;
    DcmItem *entry = nullptr;
    // The index runs from 0 until the lookup fails, which it does past the last item or at once
    // when the sequence is missing.
    for (int i = 0; parent.findAndGetSequenceItem(key, entry, i).good() && entry; ++i) {
        DicomAttributes code;
        for (const DcmTagKey &codeKey : codeKeys) {
            const QString value = text(*entry, codeKey, charset);
            if (!value.isEmpty())
                code.insert(DicomTag(codeKey.getGroup(), codeKey.getElement()), value);
        }
        if (!code.isEmpty())
            codes.append(code);
        // Cleared so that the loop condition cannot see the item of the previous round.
        entry = nullptr;
    }
    return codes.isEmpty() ? QString() : DicomValue::sequenceText(codes);
}

WorklistItem decodeItem(DcmDataset &answer)
{
    OFString charsetValue;
    answer.findAndGetOFStringArray(DCM_SpecificCharacterSet, charsetValue);
    QString charset = QString::fromLatin1(charsetValue.c_str());
    // DCMTK converts the whole answer, code extensions (ISO 2022) included;
    // a copy, so that an answer it cannot convert is read as it came. An
    // answer without a character set is read as decodeDicomText reads it.
    std::unique_ptr<DcmDataset> converted;
    // An answer already in UTF-8 needs no conversion and is spared the copy.
    if (!charset.trimmed().isEmpty() && charset.trimmed() != QLatin1String("ISO_IR 192")) {
        converted = std::make_unique<DcmDataset>(answer);
        const OFCondition cond = converted->convertToUTF8();
        if (cond.good()) {
            // From here on the values are UTF-8 whatever the server sent, so text() has to be told
            // the new term; the old one would decode them wrongly.
            charset = QStringLiteral("ISO_IR 192");
        } else {
            qDebug() << "the worklist answer could not be converted to UTF-8, read by its first "
                        "character set:"
                     << charset << firstLine(cond);
            // A conversion that failed may have changed some values already, so the copy is
            // dropped. charset still holds the server's own term, which fits the untouched answer.
            converted.reset();
        }
    }
    DcmDataset &data = converted ? *converted : answer;
    WorklistItem item;
    item.patientId = text(data, DCM_PatientID, charset);
    item.issuerOfPatientId = text(data, DCM_IssuerOfPatientID, charset);
    // A person name may carry an ideographic and a phonetic form after "=";
    // the first form given is the one shown, the whole name is kept.
    item.personName = text(data, DCM_PatientName, charset);
    // "Yamada^Tarou=山田^太郎" gives "Yamada^Tarou"; "=山田^太郎", with an empty first form, gives
    // "山田^太郎". A name without any form leaves patientName empty.
    for (const QString &form : item.personName.split(QLatin1Char('='))) {
        if (!form.trimmed().isEmpty()) {
            item.patientName = form.trimmed();
            break;
        }
    }
    item.birthDate = dicomDate(text(data, DCM_PatientBirthDate, charset));
    item.sex = text(data, DCM_PatientSex, charset);
    item.accessionNumber = text(data, DCM_AccessionNumber, charset);
    item.studyInstanceUid = text(data, DCM_StudyInstanceUID, charset);
    item.requestedProcedureId = text(data, DCM_RequestedProcedureID, charset);
    item.requestedProcedureDescription = text(data, DCM_RequestedProcedureDescription, charset);
    item.referringPhysicianName = text(data, DCM_ReferringPhysicianName, charset);
    item.requestedProcedureCodes = codeText(data, DCM_RequestedProcedureCodeSequence, charset);
    DcmItem *step = nullptr;
    // The step's attributes sit one level down, in the first item of this sequence. An answer
    // without it still yields an item, with the step's fields empty and its date and time invalid.
    if (data.findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).good() && step) {
        item.scheduledProcedureStepId = text(*step, DCM_ScheduledProcedureStepID, charset);
        item.scheduledProcedureStepDescription =
            text(*step, DCM_ScheduledProcedureStepDescription, charset);
        item.scheduledStationAeTitle = text(*step, DCM_ScheduledStationAETitle, charset);
        item.modality = text(*step, DCM_Modality, charset);
        item.scheduledDate = dicomDate(text(*step, DCM_ScheduledProcedureStepStartDate, charset));
        item.scheduledTime = dicomTime(text(*step, DCM_ScheduledProcedureStepStartTime, charset));
        item.scheduledProtocolCodes = codeText(*step, DCM_ScheduledProtocolCodeSequence, charset);
    }
    return item;
}

// The query keys: the matching keys (modality, date, station) and the
// attributes every answer is to carry, empty (the code sequences without
// items).
void fillKeys(DcmDataset &keys, const WorklistQuery &query)
{
    // In a C-FIND an empty key matches any value and asks for the attribute to be returned. An
    // attribute that decodeItem() reads has to be named here or in the step below, or a server may
    // leave it out.
    for (const DcmTagKey &key :
         {DCM_SpecificCharacterSet, DCM_AccessionNumber, DCM_PatientName, DCM_PatientID,
          DCM_IssuerOfPatientID, DCM_PatientBirthDate, DCM_PatientSex, DCM_StudyInstanceUID,
          DCM_RequestedProcedureID, DCM_RequestedProcedureDescription, DCM_ReferringPhysicianName,
          DCM_RequestedProcedureCodeSequence})
        keys.insertEmptyElement(key);
    DcmItem *step = nullptr;
    // Creates the sequence and its first item in one go; the keys of the step must go inside that
    // item, not beside it.
    if (keys.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).bad() || !step)
        return;
    step->putAndInsertString(DCM_Modality, "ES");
    // A single date matches that day alone. An invalid date would be written as an empty text,
    // which matches every day.
    step->putAndInsertString(
        DCM_ScheduledProcedureStepStartDate,
        query.date.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    step->insertEmptyElement(DCM_ScheduledProcedureStepStartTime);
    // Left empty when no station is set, so that steps of all stations match.
    step->putAndInsertString(DCM_ScheduledStationAETitle,
                             query.stationAeTitle.trimmed().toLatin1().constData());
    step->insertEmptyElement(DCM_ScheduledProcedureStepID);
    step->insertEmptyElement(DCM_ScheduledProcedureStepDescription);
    // An empty sequence asks for its items whole.
    step->insertEmptyElement(DCM_ScheduledProtocolCodeSequence);
}

} // namespace

QString WorklistItem::lastName() const
{
    return personPart(patientName, 0);
}

QString WorklistItem::firstName() const
{
    return personPart(patientName, 1);
}

bool WorklistItem::hasReadableName() const
{
    const QString name = lastName() + firstName();
    return std::any_of(name.cbegin(), name.cend(),
                       [](const QChar c) { return c.isLetterOrNumber(); });
}

QString decodeDicomText(const QByteArray &bytes, const QString &specificCharacterSet)
{
    // Only the first value names the character set of the whole value
    // without code extensions.
    const QString term = specificCharacterSet.section(QLatin1Char('\\'), 0, 0).trimmed();
    // Single-byte sets, UTF-8 and the two Chinese encodings, each with the name Qt knows it by.
    // Terms for code extensions are missing on purpose: they need switching within a value, which
    // one codec cannot do.
    static const struct
    {
        const char *term;
        const char *codec;
    } codecs[] = {
        {"ISO_IR 192", "UTF-8"},
        {"ISO_IR 100", "ISO-8859-1"},
        {"ISO_IR 101", "ISO-8859-2"},
        {"ISO_IR 109", "ISO-8859-3"},
        {"ISO_IR 110", "ISO-8859-4"},
        {"ISO_IR 144", "ISO-8859-5"},
        {"ISO_IR 127", "ISO-8859-6"},
        {"ISO_IR 126", "ISO-8859-7"},
        {"ISO_IR 138", "ISO-8859-8"},
        {"ISO_IR 148", "ISO-8859-9"},
        {"ISO_IR 203", "ISO-8859-15"},
        {"GB18030", "GB18030"},
        {"GBK", "GBK"},
    };
    for (const auto &entry : codecs) {
        if (term == QLatin1String(entry.term)) {
            // If Qt has no such codec the search runs on and ends at Latin-1, as it does for an
            // unlisted or empty term. Latin-1 gives every byte a character, so the fallback cannot
            // fail, though it may show wrong letters.
            if (QTextCodec *codec = QTextCodec::codecForName(entry.codec))
                return codec->toUnicode(bytes);
        }
    }
    return QString::fromLatin1(bytes);
}

bool WorklistQuery::run(const PacsEndpoint &endpoint, QList<WorklistItem> *items,
                        const std::atomic<bool> *cancel)
{
    // The results of an earlier run go first, so one object can be used for several queries.
    error_.clear();
    cancelled_ = false;
    items->clear();
    QElapsedTimer clock;
    clock.start();
    // At least one second, even for a timeout of zero or less. The widening comes before the
    // multiplication, so a large timeout does not overflow an int.
    const qint64 limitMs = qint64(qMax(1, timeoutSeconds)) * 1000;
    // Without a flag the query cannot be cancelled and runs to its answer or its limit.
    auto cancelled = [cancel] { return cancel && cancel->load(); };

    // Outlives the SCU's network; its waits for the server end soon after a
    // cancel, the association's included.
    CancellableTransport transport(cancel);
    FindScu scu;
    scu.setAETitle(endpoint.ourae.toLocal8Bit().constData());
    scu.setPeerHostName(endpoint.host.toLocal8Bit().constData());
    scu.setPeerPort(Uint16(endpoint.port));
    scu.setPeerAETitle(endpoint.aet.toLocal8Bit().constData());
    scu.setConnectionTimeout(Sint32(qMax(1, timeoutSeconds)));
    scu.setACSETimeout(Uint32(qMax(1, timeoutSeconds)));
    // In blocking mode a receive would wait without end and ignore the DIMSE timeout, and the loop
    // below would not get to look at the cancel flag.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(Uint32(qMax(1, timeoutSeconds)));
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_FINDModalityWorklistInformationModel, syntaxes);

    OFCondition cond = scu.initNetwork();
    // The order matters: the transport is attached once the network exists and before the
    // association opens its connection. A failed attach is turned into an error so that it takes
    // the same way out as a failed connection.
    if (cond.good() && !transport.attach(scu))
        cond = EC_IllegalCall;
    if (cond.good())
        cond = scu.negotiateAssociation();
    // A cancel can end the waits with an error too; that case is left to the next block, so that
    // it is not reported as a missing connection.
    if (cond.bad() && !cancelled()) {
        error_ = tr("No connection to the worklist server: %1").arg(firstLine(cond));
        drop(scu);
        return false;
    }
    // Also catches a cancel that came just as the association succeeded.
    if (cancelled()) {
        cancelled_ = true;
        error_ = tr("Cancelled");
        drop(scu);
        return false;
    }
    // The empty second argument accepts whichever of the two transfer syntaxes the server chose; 0
    // means that it accepted no context for the worklist.
    const T_ASC_PresentationContextID presId =
        scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    if (presId == 0) {
        error_ = tr("The worklist server does not offer the Modality Worklist");
        scu.releaseAssociation();
        return false;
    }

    DcmDataset keys;
    fillKeys(keys, *this);
    T_DIMSE_Message request;
    // The message is a plain C structure holding a union; cleared, the fields not set below are
    // zero instead of leftovers from the stack.
    std::memset(&request, 0, sizeof request);
    request.CommandField = DIMSE_C_FIND_RQ;
    T_DIMSE_C_FindRQ &find = request.msg.CFindRQ;
    find.MessageID = 1;
    OFStandard::strlcpy(find.AffectedSOPClassUID, UID_FINDModalityWorklistInformationModel,
                        sizeof find.AffectedSOPClassUID);
    find.Priority = DIMSE_PRIORITY_MEDIUM;
    // Announces that a data set follows the command; it has to agree with the keys passed to
    // sendDIMSEMessage().
    find.DataSetType = DIMSE_DATASET_PRESENT;
    cond = scu.sendDIMSEMessage(presId, &request, &keys);
    if (cond.bad()) {
        error_ = tr("The worklist query could not be sent: %1").arg(firstLine(cond));
        drop(scu);
        return false;
    }

    for (;;) {
        if (cancelled()) {
            cancelled_ = true;
            error_ = tr("Cancelled");
            drop(scu);
            items->clear();
            return false;
        }
        // The clock has run since before the connection was made, so a slow connection leaves less
        // time for the answers.
        if (clock.elapsed() >= limitMs) {
            error_ = tr("The worklist server did not answer within %1 seconds")
                         .arg(qMax(1, timeoutSeconds));
            drop(scu);
            items->clear();
            return false;
        }
        T_ASC_PresentationContextID answerId = 0;
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        DcmDataset *detail = nullptr;
        // Waits of one second: between them the cancel and the limit are
        // looked at.
        scu.setDIMSETimeout(1);
        cond = scu.receiveDIMSECommand(&answerId, &response, &detail);
        // The status detail is not used, but it belongs to the caller and is freed before any of
        // the branches below can leave the round.
        delete detail;
        // Nothing arrived within the second. That is no failure; the head of the loop decides
        // whether to wait on.
        if (cond == DIMSE_NODATAAVAILABLE)
            continue;
        if (cond.bad() || response.CommandField != DIMSE_C_FIND_RSP) {
            error_ = cond.bad() ? tr("The worklist server broke off: %1").arg(firstLine(cond))
                                : tr("The worklist server answered something else");
            drop(scu);
            items->clear();
            return false;
        }
        const T_DIMSE_C_FindRSP &answer = response.msg.CFindRSP;
        // A data set is read whenever one is announced, whatever the status: left on the
        // connection, it would be taken for the next command.
        if (answer.DataSetType != DIMSE_DATASET_NULL) {
            DcmDataset *raw = nullptr;
            // The data set follows its command; it may take the rest of
            // the limit.
            scu.setDIMSETimeout(Uint32(qMax<qint64>(1, (limitMs - clock.elapsed()) / 1000)));
            // With a limit of 30 seconds and 12.4 already gone, the wait is 17 seconds; it does
            // not fall below one.
            cond = scu.receiveDIMSEDataset(&answerId, &raw);
            // Owned before the check, so a data set that came with an error is freed as well.
            std::unique_ptr<DcmDataset> dataset(raw);
            if (cond.bad() || !dataset) {
                error_ = tr("The worklist server broke off: %1").arg(firstLine(cond));
                drop(scu);
                items->clear();
                return false;
            }
            // Only a pending status brings a match; the data set of a final answer is read and
            // dropped.
            if (DICOM_PENDING_STATUS(answer.DimseStatus))
                items->append(decodeItem(*dataset));
        }
        // More answers follow a pending one; the first other status ends the query.
        if (DICOM_PENDING_STATUS(answer.DimseStatus))
            continue;
        if (answer.DimseStatus == STATUS_Success) {
            scu.releaseAssociation();
            return true;
        }
        // Four hexadecimal digits with leading zeros: status 0x0122 is shown as "0x0122", not
        // "0x122".
        error_ = tr("The worklist query failed with status %1")
                     .arg(QStringLiteral("0x%1").arg(answer.DimseStatus, 4, 16, QLatin1Char('0')));
        // The server has answered in full and the association is in order, so it is released
        // rather than dropped as after a broken exchange.
        scu.releaseAssociation();
        items->clear();
        return false;
    }
}
