/*
 * Turns a patient, the captured records and an optional hospital order into the attribute maps
 * that describe DICOM objects. The work is layered: patientAttributes gives the base,
 * studyAttributes replaces or adds what the examination knows, and recordAttributes and
 * reportAttributes put the series and instance data of one object on top. Identifiers are computed
 * by hashing names made of the patient's uuid, the day and the file name, so nothing is stored and
 * equal input gives equal identifiers. The capture time decides a record's day, and through it the
 * study, the series and the numbering. No state is kept between calls; configured reads the
 * settings anew each time.
 */
#include "dicom/dicomstudy.h"

#include "core/settings.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <array>

namespace {

// The namespace of this application's name-based UUIDs. Changing it would
// give every record already sent a new identity.
const QUuid kNamespace(QStringLiteral("a80b9f43-cad3-47e6-812f-f8be971a53b8"));

// Group and element of each attribute, used as keys of the maps built below. Several steps insert
// the same key twice and rely on the later value replacing the earlier one.
const DicomTag kPatientName(0x0010, 0x0010);
const DicomTag kPatientId(0x0010, 0x0020);
const DicomTag kPatientBirthDate(0x0010, 0x0030);
const DicomTag kPatientSex(0x0010, 0x0040);
const DicomTag kPatientAge(0x0010, 0x1010);
const DicomTag kPatientAddress(0x0010, 0x1040);
const DicomTag kStudyInstanceUid(0x0020, 0x000D);
const DicomTag kSeriesInstanceUid(0x0020, 0x000E);
const DicomTag kSopInstanceUid(0x0008, 0x0018);
const DicomTag kStudyId(0x0020, 0x0010);
const DicomTag kSeriesNumber(0x0020, 0x0011);
const DicomTag kInstanceNumber(0x0020, 0x0013);
const DicomTag kIssuerOfPatientId(0x0010, 0x0021);
const DicomTag kStudyDate(0x0008, 0x0020);
const DicomTag kStudyTime(0x0008, 0x0030);
const DicomTag kSeriesDate(0x0008, 0x0021);
const DicomTag kSeriesTime(0x0008, 0x0031);
const DicomTag kAcquisitionDate(0x0008, 0x0022);
const DicomTag kAcquisitionTime(0x0008, 0x0032);
const DicomTag kContentDate(0x0008, 0x0023);
const DicomTag kContentTime(0x0008, 0x0033);
const DicomTag kAcquisitionDateTime(0x0008, 0x002A);
const DicomTag kAccessionNumber(0x0008, 0x0050);
const DicomTag kManufacturer(0x0008, 0x0070);
const DicomTag kInstitutionName(0x0008, 0x0080);
const DicomTag kReferringPhysicianName(0x0008, 0x0090);
const DicomTag kStationName(0x0008, 0x1010);
const DicomTag kStudyDescription(0x0008, 0x1030);
const DicomTag kProcedureCodeSequence(0x0008, 0x1032);
const DicomTag kNameOfPhysiciansReadingStudy(0x0008, 0x1060);
const DicomTag kManufacturerModelName(0x0008, 0x1090);
const DicomTag kSoftwareVersions(0x0018, 0x1020);
const DicomTag kRequestedProcedureDescription(0x0032, 0x1060);
const DicomTag kRequestedProcedureCodeSequence(0x0032, 0x1064);
const DicomTag kScheduledProcedureStepDescription(0x0040, 0x0007);
const DicomTag kScheduledProtocolCodeSequence(0x0040, 0x0008);
const DicomTag kScheduledProcedureStepId(0x0040, 0x0009);
const DicomTag kPerformedProcedureStepDescription(0x0040, 0x0254);
const DicomTag kPerformedProtocolCodeSequence(0x0040, 0x0260);
const DicomTag kRequestedProcedureId(0x0040, 0x1001);
const DicomTag kDocumentTitle(0x0042, 0x0010);

// Short string (SH) values hold at most 16 characters.
QString shortString(const QString &text)
{
    // Cuts from the right and leaves shorter text alone: of 20 characters the last four are lost.
    return text.left(16);
}

// The 16 bytes of a UUID (most significant first) as a decimal number
// without leading zeros.
QString decimal(const QByteArray &bytes)
{
    // A big-endian number in base 256, one byte per element. Each element is wider than a byte
    // because the division below needs room for up to 9 * 256 + 255 = 2559.
    std::array<unsigned, 16> digits{};
    // Missing bytes stay zero at the low end, and surplus bytes are ignored.
    for (int i = 0; i < 16 && i < bytes.size(); ++i)
        digits[size_t(i)] = quint8(bytes.at(i));
    QString out;
    bool zero = false;
    // Long division, repeated until the quotient is zero. With the last two bytes 1 and 44 (300),
    // the first pass leaves 0 and 30 with remainder 0, the second leaves 3 with remainder 0, the
    // third leaves 0 with remainder 3, which gives "300". The test comes after a pass, so an
    // all-zero number still yields "0".
    while (!zero) {
        // Divide the base-256 number by 10; the remainder is the next digit.
        unsigned remainder = 0;
        zero = true;
        for (unsigned &d : digits) {
            const unsigned value = remainder * 256 + d;
            d = value / 10;
            remainder = value % 10;
            zero = zero && d == 0;
        }
        // Remainders come out lowest digit first, hence prepend.
        out.prepend(QChar(char('0' + remainder)));
    }
    return out;
}

// Blanks out the separators of a person name and control characters, then trims and collapses the
// gaps: "Ann^Lee" becomes "Ann Lee" and so stays one component. The part is taken by value, so the
// caller's text is not changed.
QString cleanNamePart(QString part)
{
    for (QChar &c : part) {
        if (c == QLatin1Char('^') || c == QLatin1Char('=') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return part.simplified();
}

// Falls back from the recorded time to the file's creation time, and to its last modification
// where the file system reports no creation time. The date of the result goes into the record's
// identifiers, so a different choice here can move a record to another study.
QDateTime captureTime(const DicomRecord &record)
{
    if (record.time.isValid())
        return record.time;
    const QFileInfo info(record.file);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// The day as it enters the hashed names. Another format would change every identifier derived from
// a day.
QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// DICOM's date form without separators, such as "20240305"; a null date gives an empty string.
QString dicomDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// DICOM's time form with milliseconds: 14:05:09.070 becomes "140509.070".
QString dicomTime(const QTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("hhmmss.zzz")) : QString();
}

// The order's PatientName when its family and given name are still the
// stored patient's (the register may have corrected him since the order was
// taken): the hospital's form, every component and group as it came.
QString orderedName(const ExamOrder &order, const DicomPatient &patient)
{
    // The part before the first "=" is the alphabetic group; its first two "^" components are
    // family and given name. "MEIER^ANNA^^Dr" matches a stored Meier, Anna, as case and outer
    // blanks do not count, and is returned whole. A missing given name compares as empty, so it
    // matches a patient without a first name.
    const QString alphabetic = order.patientName.section(QLatin1Char('='), 0, 0);
    const auto same = [](const QString &a, const QString &b) {
        return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    if (order.patientName.trimmed().isEmpty() ||
        !same(alphabetic.section(QLatin1Char('^'), 0, 0), patient.lastName) ||
        !same(alphabetic.section(QLatin1Char('^'), 1, 1), patient.firstName))
        return QString();
    return order.patientName;
}

// The date and time of one object of the examination (a record's capture, a
// report's writing) in its series, content and acquisition. A document has
// its acquisition as one date-time only.
enum class ObjectKind
{
    Image,
    Document
};
// Writes one moment into the series, content and acquisition attributes. With an invalid time none
// of them is inserted, rather than being present and empty.
void putObjectTime(DicomAttributes &attributes, const QDateTime &when, ObjectKind kind)
{
    if (!when.isValid())
        return;
    const QString date = dicomDate(when.date());
    const QString time = dicomTime(when.time());
    attributes.insert(kSeriesDate, date);
    attributes.insert(kSeriesTime, time);
    attributes.insert(kContentDate, date);
    attributes.insert(kContentTime, time);
    if (kind == ObjectKind::Image) {
        attributes.insert(kAcquisitionDate, date);
        attributes.insert(kAcquisitionTime, time);
    }
    // Date and time simply joined form the date-time value: "20240305" and "140509.070" give
    // "20240305140509.070".
    attributes.insert(kAcquisitionDateTime, date + time);
}

} // namespace

// Both parts are cleaned before joining, so the one "^" in the result is the separator added here.
// A missing last name leaves it in front, as in "^Anna".
QString DicomStudy::personName(const QString &lastName, const QString &firstName)
{
    const QString last = cleanNamePart(lastName);
    const QString first = cleanNamePart(firstName);
    if (first.isEmpty())
        return last;
    return last + QLatin1Char('^') + first;
}

// Copies the stored fields into the form the attribute builders take. The age is the one on the
// given day; studyAttributes later replaces it with the age on the study date.
DicomPatient DicomStudy::patient(const Patient &stored, const QDate &today)
{
    DicomPatient dicom;
    dicom.uuid = stored.uuid;
    dicom.idNumber = stored.idNumber;
    dicom.lastName = stored.lastName;
    dicom.firstName = stored.firstName;
    dicom.sex = Patient::dicomSex(stored.gender);
    dicom.birthDate = stored.isBirthdayKnown() ? stored.birthday : QString();
    dicom.age = QString::number(Patient::age(stored.birthDate(), today));
    dicom.address =
        stored.street + QLatin1Char(' ') + stored.area + QLatin1Char(' ') + stored.country;
    return dicom;
}

// Inserts its values even when they are empty. studyAttributes starts from this map and may
// overwrite the name and the age.
DicomAttributes DicomStudy::patientAttributes(const DicomPatient &patient)
{
    DicomAttributes attributes;
    attributes.insert(kPatientId, patient.idNumber);
    attributes.insert(kPatientName, personName(patient.lastName, patient.firstName));
    attributes.insert(kPatientSex, patient.sex);
    attributes.insert(kPatientBirthDate, patient.birthDate);
    attributes.insert(kPatientAge, patient.age);
    attributes.insert(kPatientAddress, patient.address);
    return attributes;
}

// Hashes the name together with the fixed namespace, so the same name always gives the same UID.
// toRfc4122 delivers the bytes most significant first, the order decimal expects.
QString DicomStudy::uid(const QString &name)
{
    return QStringLiteral("2.25.") + decimal(QUuid::createUuidV5(kNamespace, name).toRfc4122());
}

// The leading word keeps study, series and instance names apart, and the line breaks keep their
// fields apart. Changing either would give records already sent new identifiers.
QString DicomStudy::studyUid(const QString &patientUuid, const QDate &day)
{
    return uid(QStringLiteral("study\n") + patientUuid + QLatin1Char('\n') + dayText(day));
}

// Built from patient, day and kind, not from the study UID, so an order that brings its own study
// UID does not alter the series UID.
QString DicomStudy::seriesUid(const QString &patientUuid, const QDate &day, bool video)
{
    return uid(QStringLiteral("series\n") + patientUuid + QLatin1Char('\n') + dayText(day) +
               QLatin1Char('\n') + (video ? QStringLiteral("video") : QStringLiteral("photo")));
}

// recordAttributes passes the name without its folder: moving a file keeps its identity, renaming
// it makes a new instance. Names must be unique within a patient's day, or two records would share
// one UID.
QString DicomStudy::instanceUid(const QString &patientUuid, const QDate &day,
                                const QString &fileName)
{
    return uid(QStringLiteral("instance\n") + patientUuid + QLatin1Char('\n') + dayText(day) +
               QLatin1Char('\n') + fileName);
}

// Goes by the file name's ending alone, in either case; the file is not opened. The answer selects
// both the series and the counter that numbers the record.
bool DicomStudy::isVideo(const QString &file)
{
    return file.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
}

// The scheduled start wins over the first capture, so the study date can differ from the
// examination's day. With a valid date but no valid time, Qt sets the time to midnight.
QDateTime DicomExamination::start() const
{
    if (hasOrder() && order.scheduledDate.isValid())
        return QDateTime(order.scheduledDate, order.scheduledTime);
    return firstCapture;
}

DicomEquipment DicomEquipment::configured()
{
    DicomEquipment equipment;
    equipment.manufacturer = QStringLiteral("Veltor");
    equipment.modelName = QStringLiteral("Orvex");
    equipment.softwareVersion = QStringLiteral(ORVEX_VERSION);
    Settings settings;
    QString station = settings.value(QStringLiteral("pacs.station"), QString()).trimmed();
    if (station.isEmpty())
        station = QSysInfo::machineHostName();
    // A blank setting has been replaced by the host name by now; either one is cut to 16
    // characters.
    equipment.stationName = shortString(station);
    equipment.institutionName = settings.value(QStringLiteral("hospital"), QString()).trimmed();
    return equipment;
}

// Builds the part shared by the records and reports of an examination. Equal input must give equal
// output here, because objects of one study are sent at different times and have to agree.
DicomAttributes DicomStudy::studyAttributes(const DicomExamination &examination)
{
    const DicomPatient &patient = examination.patient;
    const ExamOrder &order = examination.order;
    DicomAttributes attributes = patientAttributes(patient);
    const QString ordered = orderedName(order, patient);
    if (!ordered.isEmpty())
        attributes.insert(kPatientName, ordered);
    if (!order.issuerOfPatientId.isEmpty())
        attributes.insert(kIssuerOfPatientId, order.issuerOfPatientId);

    // Without a scheduled start or a capture, the examination's day supplies the date and the
    // study time is sent empty. The age is worked out again for this date, so sending an old
    // examination later does not make the patient older.
    const QDateTime start = examination.start();
    const QDate studyDate = start.isValid() ? start.date() : examination.day;
    const QDate birthDate = QDate::fromString(patient.birthDate, QStringLiteral("yyyy-MM-dd"));
    attributes.insert(kPatientAge, QString::number(Patient::age(birthDate, studyDate)));

    // The derived UID uses the examination's day, not the study date computed above. An order's
    // UID is taken as it came, which files the objects under the hospital's study.
    attributes.insert(kStudyInstanceUid, examination.hasOrder()
                                             ? order.studyInstanceUid
                                             : studyUid(patient.uuid, examination.day));
    attributes.insert(kStudyDate, dicomDate(studyDate));
    attributes.insert(kStudyTime, start.isValid() ? dicomTime(start.time()) : QString());
    // Without a procedure ID from an order, the day serves as study ID, such as "20240305", which
    // fits the 16 characters.
    attributes.insert(kStudyId, examination.hasOrder() && !order.requestedProcedureId.isEmpty()
                                    ? shortString(order.requestedProcedureId)
                                    : dicomDate(examination.day));
    // These two go in even when empty, with or without an order, unlike the optional values below.
    attributes.insert(kAccessionNumber, order.accessionNumber);
    attributes.insert(kReferringPhysicianName, order.referringPhysicianName);
    if (examination.hasOrder()) {
        attributes.insert(kRequestedProcedureId, order.requestedProcedureId);
        attributes.insert(kScheduledProcedureStepId, order.scheduledProcedureStepId);
        // Each order text or code list fills two attributes: the requested description also
        // describes the study, and the scheduled step also stands for the performed one. Empty
        // values are left out, so no empty attribute is added for them.
        const struct
        {
            DicomTag tag;
            QString value;
        } given[] = {
            {kStudyDescription, order.requestedProcedureDescription},
            {kRequestedProcedureDescription, order.requestedProcedureDescription},
            {kScheduledProcedureStepDescription, order.scheduledProcedureStepDescription},
            {kPerformedProcedureStepDescription, order.scheduledProcedureStepDescription},
            {kRequestedProcedureCodeSequence, order.requestedProcedureCodes},
            {kProcedureCodeSequence, order.requestedProcedureCodes},
            {kScheduledProtocolCodeSequence, order.scheduledProtocolCodes},
            {kPerformedProtocolCodeSequence, order.scheduledProtocolCodes},
        };
        for (const auto &value : given) {
            if (!value.value.isEmpty())
                attributes.insert(value.tag, value.value);
        }
    }

    const DicomEquipment &equipment = examination.equipment;
    const struct
    {
        DicomTag tag;
        QString value;
    } station[] = {
        {kManufacturer, equipment.manufacturer},
        {kManufacturerModelName, equipment.modelName},
        {kSoftwareVersions, equipment.softwareVersion},
        {kStationName, equipment.stationName},
        {kInstitutionName, equipment.institutionName},
    };
    for (const auto &value : station) {
        if (!value.value.isEmpty())
            attributes.insert(value.tag, value.value);
    }
    return attributes;
}

// Scans the records in whatever order they come and keeps the earliest capture of the day. If none
// falls on that day, firstCapture stays invalid and studyAttributes falls back to the day. The
// doctor is not set here; the caller fills it in before asking for report attributes.
DicomExamination DicomStudy::examination(const DicomPatient &patient,
                                         const QList<DicomRecord> &records, const QDate &day,
                                         const ExamOrder &order, const DicomEquipment &equipment)
{
    DicomExamination examination;
    examination.patient = patient;
    examination.day = day;
    examination.order = order;
    examination.equipment = equipment;
    for (const DicomRecord &record : records) {
        const QDateTime when = captureTime(record);
        if (when.date() == day &&
            (!examination.firstCapture.isValid() || when < examination.firstCapture))
            examination.firstCapture = when;
    }
    return examination;
}

// Works in two passes: the first goes through the records in capture order to number them and
// build one study map per day, the second returns results in the order given. The patient should
// be the one in the examinations, since the study UID may come from there while series and
// instance UIDs use this uuid.
QList<DicomAttributes>
DicomStudy::recordAttributes(const DicomPatient &patient, const QList<DicomRecord> &records,
                             const QHash<QDate, DicomExamination> &examinations)
{
    // The capture time is determined once per record and kept, so both passes see the same day.
    // The index leads from the sorted copy back to the record's place in the input.
    struct Entry
    {
        int index;
        QDateTime time;
        QString name;
        bool video;
    };
    QList<Entry> entries;
    for (int i = 0; i < records.size(); ++i) {
        const DicomRecord &record = records.at(i);
        entries.append(
            {i, captureTime(record), QFileInfo(record.file).fileName(), isVideo(record.file)});
    }
    // Capture order; records of the same moment by name, so the order does
    // not depend on the order given.
    QList<Entry> ordered = entries;
    // For b.jpg at 10:05, c.mp4 at 10:02 and a.jpg at 10:05 on one day, the order becomes c.mp4,
    // a.jpg, b.jpg. The photos a.jpg and b.jpg get numbers 1 and 2, the video gets 1, and in input
    // order the numbers read 2, 1, 1.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry &a, const Entry &b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.name < b.name;
    });
    QVector<int> number(records.size(), 0);
    QMap<QPair<QDate, bool>, int> counters;
    QHash<QDate, DicomAttributes> studies;
    for (const Entry &entry : qAsConst(ordered)) {
        const QDate day = entry.time.date();
        // A new day and kind starts at zero, so the increment before use makes the first number 1.
        number[entry.index] = ++counters[qMakePair(day, entry.video)];
        // The first record of a day in capture order began its examination.
        if (!studies.contains(day)) {
            // For a day the caller did not describe, just the patient, day and first capture are
            // set; the equipment stays empty and its attributes are left out.
            DicomExamination examination;
            if (examinations.contains(day)) {
                examination = examinations.value(day);
            } else {
                examination.patient = patient;
                examination.day = day;
                examination.firstCapture = entry.time;
            }
            studies.insert(day, studyAttributes(examination));
        }
    }

    QList<DicomAttributes> result;
    for (const Entry &entry : qAsConst(entries)) {
        const QDate day = entry.time.date();
        // A copy of the day's map; the record's own values go into the copy, so the next record of
        // the day starts from the shared part again.
        DicomAttributes attributes = studies.value(day);
        attributes.insert(kSeriesInstanceUid, seriesUid(patient.uuid, day, entry.video));
        attributes.insert(kSeriesNumber, QString::number(entry.video ? VideoSeries : PhotoSeries));
        attributes.insert(kSopInstanceUid, instanceUid(patient.uuid, day, entry.name));
        attributes.insert(kInstanceNumber, QString::number(number[entry.index]));
        putObjectTime(attributes, entry.time, ObjectKind::Image);
        result.append(attributes);
    }
    return result;
}

DicomAttributes DicomStudy::reportAttributes(const DicomExamination &examination,
                                             const DicomReport &report)
{
    DicomAttributes attributes = studyAttributes(examination);
    // Read back from the map so that the report joins the study whether its UID came from the
    // order or was derived. The differing prefixes "report/" and "report\n" keep the names of
    // series and instance distinct.
    const QString study = attributes.value(kStudyInstanceUid);
    // The report series of the study; each content of the report its own
    // instance, so a corrected report arrives beside the first and the same
    // report sent again replaces itself.
    attributes.insert(kSeriesInstanceUid, uid(QStringLiteral("report/") + study));
    attributes.insert(kSeriesNumber, QString::number(ReportSeries));
    attributes.insert(kSopInstanceUid, uid(QStringLiteral("report\n") + study + QLatin1Char('\n') +
                                           QString::fromLatin1(report.digest.toHex())));
    // Comes from the caller, unlike a record's number, which is counted here.
    attributes.insert(kInstanceNumber, QString::number(report.instanceNumber));
    attributes.insert(kDocumentTitle, report.title);
    putObjectTime(attributes, report.created, ObjectKind::Document);
    // The doctor who wrote the report read the study.
    if (!examination.doctor.trimmed().isEmpty())
        attributes.insert(kNameOfPhysiciansReadingStudy, examination.doctor.trimmed());
    return attributes;
}
