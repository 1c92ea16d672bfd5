#include "dicom/dicomstudy.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <array>

namespace {

// The namespace of this application's name-based UUIDs. Changing it would
// give every record already sent a new identity.
const QUuid kNamespace(QStringLiteral("a80b9f43-cad3-47e6-812f-f8be971a53b8"));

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

// The 16 bytes of a UUID (most significant first) as a decimal number
// without leading zeros.
QString decimal(const QByteArray &bytes)
{
    std::array<unsigned, 16> digits{};
    for (int i = 0; i < 16 && i < bytes.size(); ++i)
        digits[size_t(i)] = quint8(bytes.at(i));
    QString out;
    bool zero = false;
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
        out.prepend(QChar(char('0' + remainder)));
    }
    return out;
}

QString cleanNamePart(QString part)
{
    for (QChar &c : part) {
        if (c == QLatin1Char('^') || c == QLatin1Char('=') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return part.simplified();
}

QDateTime captureTime(const DicomRecord &record)
{
    if (record.time.isValid())
        return record.time;
    const QFileInfo info(record.file);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString DicomStudy::personName(const QString &lastName, const QString &firstName)
{
    const QString last = cleanNamePart(lastName);
    const QString first = cleanNamePart(firstName);
    if (first.isEmpty())
        return last;
    return last + QLatin1Char('^') + first;
}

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

QString DicomStudy::uid(const QString &name)
{
    return QStringLiteral("2.25.") + decimal(QUuid::createUuidV5(kNamespace, name).toRfc4122());
}

QString DicomStudy::studyUid(const QString &patientUuid, const QDate &day)
{
    return uid(QStringLiteral("study\n") + patientUuid + QLatin1Char('\n') + dayText(day));
}

QString DicomStudy::seriesUid(const QString &patientUuid, const QDate &day, bool video)
{
    return uid(QStringLiteral("series\n") + patientUuid + QLatin1Char('\n') + dayText(day) +
               QLatin1Char('\n') + (video ? QStringLiteral("video") : QStringLiteral("photo")));
}

QString DicomStudy::instanceUid(const QString &patientUuid, const QDate &day,
                                const QString &fileName)
{
    return uid(QStringLiteral("instance\n") + patientUuid + QLatin1Char('\n') + dayText(day) +
               QLatin1Char('\n') + fileName);
}

bool DicomStudy::isVideo(const QString &file)
{
    return file.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
}

QList<DicomAttributes> DicomStudy::recordAttributes(const DicomPatient &patient,
                                                    const QList<DicomRecord> &records)
{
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
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry &a, const Entry &b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.name < b.name;
    });
    QVector<int> number(records.size(), 0);
    QMap<QPair<QDate, bool>, int> counters;
    for (const Entry &entry : qAsConst(ordered))
        number[entry.index] = ++counters[qMakePair(entry.time.date(), entry.video)];

    const DicomAttributes patientPart = patientAttributes(patient);
    QList<DicomAttributes> result;
    for (const Entry &entry : qAsConst(entries)) {
        const QDate day = entry.time.date();
        DicomAttributes attributes = patientPart;
        attributes.insert(kStudyInstanceUid, studyUid(patient.uuid, day));
        attributes.insert(kStudyId, day.toString(QStringLiteral("yyyyMMdd")));
        attributes.insert(kSeriesInstanceUid, seriesUid(patient.uuid, day, entry.video));
        attributes.insert(kSeriesNumber, QString::number(entry.video ? VideoSeries : PhotoSeries));
        attributes.insert(kSopInstanceUid, instanceUid(patient.uuid, day, entry.name));
        attributes.insert(kInstanceNumber, QString::number(number[entry.index]));
        result.append(attributes);
    }
    return result;
}
