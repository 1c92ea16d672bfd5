#include "exam/examination.h"

#include "app/utilhelper.h"
#include "patients/patientstore.h"

#include <QSet>

QString Examination::displayName() const
{
    return patient.displayName(UtilHelper::instance()->nameLastFirst());
}

QString Examination::header() const
{
    return patient.idNumber + QStringLiteral("  --  ") + displayName();
}

QString Examination::folderName() const
{
    return displayName().replace(QLatin1Char(' '), QLatin1Char('-'));
}

DicomPatient Examination::dicomPatient(const QDate &today) const
{
    return DicomStudy::patient(patient, today);
}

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

QHash<QDate, ExamOrder> Examination::ordersOf(const QList<Record> &records, QObject *receiver) const
{
    QHash<QDate, ExamOrder> orders;
    QSet<QDate> asked;
    for (const DicomRecord &record : dicomRecords(records)) {
        const QDate day = record.time.date();
        if (!day.isValid() || asked.contains(day))
            continue;
        asked.insert(day);
        const ExamOrder order = orderOf(day, receiver);
        if (!order.studyInstanceUid.isEmpty())
            orders.insert(day, order);
    }
    return orders;
}

QList<DicomRecord> Examination::dicomRecords(const QList<Record> &records)
{
    QList<DicomRecord> out;
    for (const Record &record : records)
        out.append({record.file, QDateTime::fromString(record.time, Record::timeFormat())});
    return out;
}
