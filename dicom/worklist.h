#pragma once

#include "dicom/pacsendpoint.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <atomic>

// One scheduled procedure step of the hospital's Modality Worklist: who is
// to be examined, when, and the identifiers of the ordered study. Texts are
// decoded by the answer's Specific Character Set.
struct WorklistItem
{
    QString patientId;
    // Issuer of Patient ID: the authority that assigned patientId (empty
    // when the worklist does not say).
    QString issuerOfPatientId;
    // The person name as DICOM writes it: "Last^First^Middle^Prefix^Suffix",
    // the first of its groups that is not empty; shown and matched.
    QString patientName;
    // The Patient Name whole, as the worklist gave it: every component and
    // the ideographic and phonetic groups after "=" ("Yamada^Tarou=山田^太郎=
    // やまだ^たろう"). Kept with the order the item is taken for.
    QString personName;
    QDate birthDate;
    QString sex;
    QString accessionNumber;
    QString studyInstanceUid;
    QString requestedProcedureId;
    QString requestedProcedureDescription;
    QString scheduledProcedureStepId;
    QString scheduledProcedureStepDescription;
    QString referringPhysicianName;
    // The Requested Procedure Code Sequence and the step's Scheduled Protocol
    // Code Sequence in the text form of DicomValue::sequenceText, each item
    // with the code's string elements it carries (value, scheme designator
    // and version, meaning, long and URN value); empty without items.
    QString requestedProcedureCodes;
    QString scheduledProtocolCodes;
    QString scheduledStationAeTitle;
    QString modality;
    QDate scheduledDate;
    QTime scheduledTime;

    // The last name (before the first "^") and the given name (after it),
    // trimmed; empty (never null) when the name has none.
    QString lastName() const;
    QString firstName() const;
    // Whether the last or the given name has a letter or a digit: a name that
    // is empty, or that came through a wrong character set as "?" or
    // replacement characters only, names nobody.
    bool hasReadableName() const;
};

// The settings keys of the worklist endpoint. Our own AE title is the one
// of the store endpoint ("pacs.ourae").
namespace WorklistKeys {
inline const char *const host = "worklist.host";
inline const char *const port = "worklist.port";
inline const char *const aet = "worklist.aet";
} // namespace WorklistKeys

// Asks a Modality Worklist provider for the scheduled procedure steps of one
// day (C-FIND on the Modality Worklist Information Model, modality "ES").
// Synchronous on the caller's thread; run it off the GUI thread. Each answer
// is converted to UTF-8 by DCMTK first, so character sets with code
// extensions are read too where the C library's iconv has them (ISO 2022 IR
// 58 and 149, not the Japanese IR 87 and 159); an answer it cannot convert
// is read value by value through decodeDicomText.
class WorklistQuery
{
    Q_DECLARE_TR_FUNCTIONS(WorklistQuery)

public:
    // The day whose steps are asked for.
    QDate date = QDate::currentDate();
    // When not empty, only the steps scheduled for this station.
    QString stationAeTitle;
    // The longest time the whole query may take, connection included.
    int timeoutSeconds = 30;

    // Runs the query. True with the items (possibly none) when the provider
    // answered the query completely; false with the reason in error()
    // otherwise: no connection, refused, no answer within the timeout,
    // failure status, or cancelled (cancel set to true by another thread,
    // polled at least once a second).
    bool run(const PacsEndpoint &endpoint, QList<WorklistItem> *items,
             const std::atomic<bool> *cancel = nullptr);

    QString error() const { return error_; }
    bool wasCancelled() const { return cancelled_; }

private:
    QString error_;
    bool cancelled_ = false;
};

// Turns the text of a DICOM string value into a QString following the
// Specific Character Set of its data set (its first value; ISO_IR 100
// Latin-1, ISO_IR 192 UTF-8, GB18030, and the other ISO 8859 sets).
// Without a character set the default repertoire (ASCII) is read as Latin-1.
QString decodeDicomText(const QByteArray &bytes, const QString &specificCharacterSet);
