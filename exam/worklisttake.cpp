#include "exam/worklisttake.h"

#include "patients/dbwait.h"
#include "patients/patientstore.h"

#include <QCoreApplication>
#include <QDebug>

namespace WorklistTake {

QString take(const WorklistItem &item, const QDate &day, QObject *receiver, QString *error)
{
    auto fail = [error](const QString &why) {
        qDebug().noquote() << "taking the worklist item failed:" << why;
        if (error)
            *error = why;
        return QString();
    };
    Patient patient;
    int found = 0;
    if (!item.patientId.trimmed().isEmpty()) {
        int state = -1;
        PatientStore::withIdNumber(item.patientId.trimmed(), receiver,
                                   [&](bool ok, const QList<Patient> &patients, const QString &) {
                                       found = !ok ? -1 : patients.isEmpty() ? 0 : 1;
                                       if (!patients.isEmpty())
                                           patient = patients.first();
                                       state = 1;
                                   });
        if (DbWait::until(state, receiver) != 1)
            found = -1;
    }
    if (found < 0)
        return fail(
            QCoreApplication::translate("WorklistTake", "The patient could not be looked up"));
    if (found == 0) {
        patient = Patient();
        patient.uuid = PatientStore::newUuid();
        patient.idNumber = item.patientId.trimmed();
        patient.lastName = item.lastName();
        patient.firstName = item.firstName();
        patient.gender = Patient::genderFromDicom(item.sex);
        patient.birthday = item.birthDate.isValid()
                               ? item.birthDate.toString(QStringLiteral("yyyy-MM-dd"))
                               : QString();
        QString reason;
        if (!PatientStore::addAndWait(patient, receiver, &reason))
            return fail(reason);
    }
    ExamOrder order;
    order.uuid = patient.uuid;
    order.day = day.toString(QStringLiteral("yyyy-MM-dd"));
    order.studyInstanceUid = item.studyInstanceUid;
    order.accessionNumber = item.accessionNumber;
    order.requestedProcedureId = item.requestedProcedureId;
    order.requestedProcedureDescription = item.requestedProcedureDescription;
    order.scheduledProcedureStepId = item.scheduledProcedureStepId;
    if (!order.studyInstanceUid.isEmpty() && !PatientStore::saveOrder(order, receiver))
        return fail(QCoreApplication::translate("WorklistTake", "The order could not be kept"));
    return patient.uuid;
}

bool applyOrder(DicomAttributes &attributes, const QString &uuid, const QDate &day,
                QObject *receiver)
{
    ExamOrder order;
    if (uuid.isEmpty() || !day.isValid() ||
        PatientStore::order(uuid, day.toString(QStringLiteral("yyyy-MM-dd")), receiver, &order) !=
            1)
        return false;
    applyOrder(attributes, order);
    return true;
}

void applyOrder(DicomAttributes &attributes, const ExamOrder &order)
{
    attributes.insert(DicomTag(0x0020, 0x000D), order.studyInstanceUid);
    attributes.insert(DicomTag(0x0008, 0x0050), order.accessionNumber);
    attributes.insert(DicomTag(0x0040, 0x1001), order.requestedProcedureId);
    attributes.insert(DicomTag(0x0032, 0x1060), order.requestedProcedureDescription);
    attributes.insert(DicomTag(0x0040, 0x0009), order.scheduledProcedureStepId);
}

} // namespace WorklistTake
