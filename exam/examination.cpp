/*
 * Derives from an opened examination the names shown to the user and the values its DICOM objects
 * carry. The name functions build on one another, so header and folder name follow the same name
 * order setting. dicomExaminations joins the stored records with the order and the kept start of
 * each requested day, and hands the caller's receiver to the store calls.
 */
#include "exam/examination.h"

#include "app/utilhelper.h"
#include "patients/patientstore.h"


QString Examination::displayName() const
{
    return patient.displayName(UtilHelper::instance()->nameLastFirst());
}

QString Examination::header() const
{
    return patient.idNumber + QStringLiteral("  --  ") + displayName();
}

// "Ann Mary Lee" gives "Ann-Mary-Lee"; the result changes with the name order setting.
QString Examination::folderName() const
{
    return displayName().replace(QLatin1Char(' '), QLatin1Char('-'));
}

DicomPatient Examination::dicomPatient(const QDate &today) const
{
    return DicomStudy::patient(patient, today);
}

// A closed examination or an invalid day is answered without a query. Any result of the store
// other than 1 yields an empty order, so a failed query looks the same as a day without one.
ExamOrder Examination::orderOf(const QDate &day, QObject *receiver) const
{
    if (hasOrder() && day == this->day)
        return order;
    ExamOrder stored;
    if (!isOpen() || !day.isValid() ||
        PatientStore::order(uuid(), day.toString(QStringLiteral("yyyy-MM-dd")), receiver,
                            &stored) != 1)
        return ExamOrder();
    return stored;
}

QHash<QDate, DicomExamination> Examination::dicomExaminations(const QList<Record> &stored,
                                                              const QSet<QDate> &days,
                                                              QObject *receiver) const
{
    const QList<DicomRecord> records = dicomRecords(stored);
    const DicomPatient patient = dicomPatient(QDate::currentDate());
    const DicomEquipment equipment = DicomEquipment::configured();
    QHash<QDate, DicomExamination> examinations;
    for (const QDate &day : days) {
        DicomExamination examination =
            DicomStudy::examination(patient, records, day, orderOf(day, receiver), equipment);
        // What a PACS already holds of the examination keeps its study time
        // when its first capture is deleted later.
        if (examination.firstCapture.isValid()) {
            // The start travels as text, so it is written and parsed with the same
            // Record::timeFormat(); an answer that does not parse leaves the first capture in
            // place.
            const QString kept = PatientStore::examStart(
                uuid(), day.toString(QStringLiteral("yyyy-MM-dd")),
                examination.firstCapture.toString(Record::timeFormat()), receiver);
            const QDateTime start = QDateTime::fromString(kept, Record::timeFormat());
            if (start.isValid())
                examination.firstCapture = start;
        }
        examinations.insert(day, examination);
    }
    return examinations;
}

// A record whose time does not parse stays in the list with an invalid QDateTime, so the result
// matches records in length and order.
QList<DicomRecord> Examination::dicomRecords(const QList<Record> &records)
{
    QList<DicomRecord> out;
    for (const Record &record : records)
        out.append({record.file, QDateTime::fromString(record.time, Record::timeFormat())});
    return out;
}
