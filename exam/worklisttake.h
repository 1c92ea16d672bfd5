#pragma once

#include "dicom/dicomtag.h"
#include "dicom/worklist.h"
#include "patients/patient.h"

#include <QDate>
#include <QString>

class QObject;

// Taking a worklist item: the examination of its patient on a day, filed
// under the ordered study.
namespace WorklistTake {

// Finds the patient with the item's ID or, without one, adds him with the
// item's name (last and first at "^"), birthday and sex; then keeps the
// item's study identifiers as the order of his examination of day. Returns
// the patient's uuid; empty when the database failed (error, when given,
// says why).
QString take(const WorklistItem &item, const QDate &day, QObject *receiver,
             QString *error = nullptr);

// When the patient's examination of day was taken from the worklist, puts
// its order into attributes: the ordered study's Study Instance UID and
// Accession Number, the requested procedure and the scheduled step. Returns
// whether there was an order.
bool applyOrder(DicomAttributes &attributes, const QString &uuid, const QDate &day,
                QObject *receiver);
// Puts order (the ordered study's identifiers) into attributes.
void applyOrder(DicomAttributes &attributes, const ExamOrder &order);

} // namespace WorklistTake
