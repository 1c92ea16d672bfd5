#pragma once

#include "dicom/worklist.h"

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

} // namespace WorklistTake
