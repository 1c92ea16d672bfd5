/*
 * Turns a worklist item into an order filed under a patient, as a chain of PatientStore calls in
 * which each step starts in the callback of the one before. take looks the item up by patient ID:
 * a single match gets the order at once, an ID nobody has leads to a new patient, and anything
 * else ends with Choose and the candidates. takeFor and takeAsNew work without a look-up, and both
 * note the issuer before they file the order. No state is kept between calls; the item, day,
 * receiver and done travel in the lambda captures.
 */
#include "exam/worklisttake.h"

#include "patients/patientstore.h"

#include <QCoreApplication>
#include <QDebug>

namespace WorklistTake {

namespace {

// Hands outcome to done from the receiver's event loop: the caller may open
// a dialog there, which it must not inside a database callback.
void deliver(QObject *receiver, const Done &done, const Outcome &outcome)
{
    // The lambda holds copies of done and outcome because it runs after deliver has returned. If
    // receiver is destroyed first, Qt drops the queued call and done never runs.
    QMetaObject::invokeMethod(
        receiver,
        [done, outcome] {
            // done may be empty; calling an empty std::function would throw.
            if (done)
                done(outcome);
        },
        Qt::QueuedConnection);
}

void fail(QObject *receiver, const Done &done, const QString &message)
{
    Outcome outcome;
    outcome.kind = Outcome::Failed;
    outcome.message = message;
    deliver(receiver, done, outcome);
}

// Shared by the two steps that write the patient's data: adding the patient and saving the issuer.
QString notStored()
{
    return QCoreApplication::translate("WorklistTake",
                                       "The patient could not be stored in the patient database.");
}

// Files the item's order under the patient uuid and ends the take.
void fileOrder(const WorklistItem &item, const QString &uuid, bool registered, const QDate &day,
               QObject *receiver, const Done &done)
{
    // Built before the save so that the callback can hand it out unchanged; it reaches done only
    // when the order was stored or there was none to store.
    Outcome taken;
    taken.kind = Outcome::Taken;
    taken.uuid = uuid;
    taken.registered = registered;
    // Without a study there is nothing to file under it.
    if (item.studyInstanceUid.isEmpty()) {
        deliver(receiver, done, taken);
        return;
    }
    ExamOrder order;
    order.uuid = uuid;
    // The day the caller passed in, kept apart from the item's own scheduledDate below.
    order.day = day.toString(QStringLiteral("yyyy-MM-dd"));
    order.studyInstanceUid = item.studyInstanceUid;
    order.accessionNumber = item.accessionNumber;
    order.requestedProcedureId = item.requestedProcedureId;
    order.requestedProcedureDescription = item.requestedProcedureDescription;
    order.scheduledProcedureStepId = item.scheduledProcedureStepId;
    // The name as the worklist wrote it, every group, not the form shown.
    order.patientName = item.personName;
    order.issuerOfPatientId = item.issuerOfPatientId;
    order.referringPhysicianName = item.referringPhysicianName;
    order.scheduledProcedureStepDescription = item.scheduledProcedureStepDescription;
    order.scheduledDate = item.scheduledDate;
    order.scheduledTime = item.scheduledTime;
    order.requestedProcedureCodes = item.requestedProcedureCodes;
    order.scheduledProtocolCodes = item.scheduledProtocolCodes;
    PatientStore::saveOrder(order, receiver, [receiver, done, taken](bool ok, const QString &why) {
        if (!ok) {
            qDebug() << "taking the worklist item failed, order not kept:" << why << taken.uuid;
            fail(receiver, done,
                 QCoreApplication::translate(
                     "WorklistTake", "The order could not be stored in the patient database."));
            return;
        }
        deliver(receiver, done, taken);
    });
}

// Notes the item's issuer of the ID for the patient uuid (when the item
// names one), then files the order.
void noteIssuerAndFile(const WorklistItem &item, const QString &uuid, bool registered,
                       const QDate &day, QObject *receiver, const Done &done)
{
    // The order is filed from the issuer's success callback, so a failed issuer save ends the take
    // with Failed and no order is written.
    if (item.issuerOfPatientId.isEmpty()) {
        fileOrder(item, uuid, registered, day, receiver, done);
        return;
    }
    PatientStore::saveIssuer(
        uuid, item.issuerOfPatientId, receiver,
        [item, uuid, registered, day, receiver, done](bool ok, const QString &why) {
            if (!ok) {
                qDebug() << "taking the worklist item failed, issuer:" << why << uuid;
                fail(receiver, done, notStored());
                return;
            }
            fileOrder(item, uuid, registered, day, receiver, done);
        });
}

} // namespace

// Only the patient's side is trimmed here, and case is ignored: a stored " Meier", "Anna" equals
// an item's "MEIER", "anna", while "Meyer" does not.
bool sameName(const Patient &patient, const WorklistItem &item)
{
    return QString::compare(patient.lastName.trimmed(), item.lastName(), Qt::CaseInsensitive) ==
               0 &&
           QString::compare(patient.firstName.trimmed(), item.firstName(), Qt::CaseInsensitive) ==
               0;
}

// An item without an issuer is matched by name alone. Otherwise the trimmed issuer must be in the
// list exactly, case included, so a patient with an empty list does not match.
bool isMatch(const Patient &patient, const QStringList &issuers, const WorklistItem &item)
{
    const QString issuer = item.issuerOfPatientId.trimmed();
    return sameName(patient, item) && (issuer.isEmpty() || issuers.contains(issuer));
}

void lookUp(const WorklistItem &item, QObject *receiver,
            std::function<void(const Lookup &lookup)> done)
{
    const QString id = item.patientId.trimmed();
    if (id.isEmpty()) {
        Lookup none;
        none.ok = true;
        // Queued, so that done does not run before lookUp has returned, even though there is
        // nothing to query.
        QMetaObject::invokeMethod(
            receiver,
            [done, none] {
                if (done)
                    done(none);
            },
            Qt::QueuedConnection);
        return;
    }
    PatientStore::withIdNumber(
        id, receiver,
        [item, receiver, done](bool ok, const QList<Patient> &patients, const QString &why) {
            Lookup lookup;
            lookup.ok = ok;
            lookup.sameId = patients;
            if (!ok)
                qDebug() << "looking up the worklist item's patient failed:" << why
                         << item.patientId;
            // The issuers matter only when the item names one.
            if (!ok || patients.isEmpty() || item.issuerOfPatientId.trimmed().isEmpty()) {
                // The empty issuer list does no harm when the item names no issuer, as isMatch
                // then ignores it.
                for (const Patient &patient : patients) {
                    if (isMatch(patient, {}, item))
                        lookup.matches << patient;
                }
                if (done)
                    done(lookup);
                return;
            }
            QStringList uuids;
            for (const Patient &patient : patients)
                uuids << patient.uuid;
            PatientStore::issuers(
                uuids, receiver,
                [item, lookup, done](bool ok, const QHash<QString, QStringList> &issuers) {
                    // A captured copy is const inside this lambda, so the matches are collected in
                    // a second one.
                    Lookup read = lookup;
                    read.ok = ok;
                    if (!ok)
                        qDebug() << "looking up the worklist item's issuer failed:"
                                 << item.patientId << item.issuerOfPatientId;
                    for (const Patient &patient : qAsConst(read.sameId)) {
                        // A uuid missing from the hash yields an empty list: a patient with no
                        // known issuer stays in sameId but is not a match.
                        if (ok && isMatch(patient, issuers.value(patient.uuid), item))
                            read.matches << patient;
                    }
                    if (done)
                        done(read);
                });
        });
}

// Only builds the record; takeAsNew stores it. The ID is trimmed just as lookUp trims it before
// searching, so both use the same form.
Patient newPatient(const WorklistItem &item)
{
    Patient patient;
    patient.uuid = PatientStore::newUuid();
    patient.idNumber = item.patientId.trimmed();
    patient.lastName = item.lastName();
    patient.firstName = item.firstName();
    patient.gender = Patient::genderFromDicom(item.sex);
    // A missing or invalid birth date becomes an empty string.
    patient.birthday = item.birthDate.isValid()
                           ? item.birthDate.toString(QStringLiteral("yyyy-MM-dd"))
                           : QString();
    return patient;
}

void take(const WorklistItem &item, const QDate &day, QObject *receiver, Done done)
{
    lookUp(item, receiver, [item, day, receiver, done](const Lookup &lookup) {
        if (!lookup.ok) {
            fail(
                receiver, done,
                QCoreApplication::translate(
                    "WorklistTake", "The patient could not be looked up in the patient database."));
            return;
        }
        // Exactly one match decides, even if others share the ID: with three patients in sameId
        // and one in matches, the order goes to that one without asking.
        if (lookup.matches.size() == 1) {
            // He is known under the item's issuer already (or it names none).
            fileOrder(item, lookup.matches.first().uuid, false, day, receiver, done);
            return;
        }
        // Also reached when the item has no patient ID, since lookUp then reports success with
        // empty lists.
        if (lookup.sameId.isEmpty()) {
            takeAsNew(item, day, receiver, done);
            return;
        }
        // Here the ID is known but matches holds none or several. Nothing has been written yet, so
        // the caller can drop the take or go on with takeFor or takeAsNew.
        Outcome choose;
        choose.kind = Outcome::Choose;
        choose.candidates = lookup.sameId;
        // Tells the two cases apart: 0 when no candidate fits by name and issuer, 2 or more when
        // several do.
        choose.matching = lookup.matches.size();
        deliver(receiver, done, choose);
    });
}

// The patient is taken as given, with no check of name or ID. Unlike a single match in take, this
// one may not have the item's issuer yet, so it is noted first.
void takeFor(const WorklistItem &item, const Patient &patient, const QDate &day, QObject *receiver,
             Done done)
{
    noteIssuerAndFile(item, patient.uuid, false, day, receiver, done);
}

void takeAsNew(const WorklistItem &item, const QDate &day, QObject *receiver, Done done)
{
    // The uuid is fixed before the patient is stored, so the callback can file the issuer and the
    // order under the same one.
    const Patient patient = newPatient(item);
    PatientStore::add(
        patient, receiver, [item, patient, day, receiver, done](bool ok, const QString &why) {
            if (!ok) {
                qDebug() << "taking the worklist item failed, patient not stored:" << why
                         << patient.idNumber;
                fail(receiver, done, notStored());
                return;
            }
            noteIssuerAndFile(item, patient.uuid, true, day, receiver, done);
        });
}

} // namespace WorklistTake
