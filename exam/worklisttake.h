#pragma once

#include "dicom/dicomtag.h"
#include "dicom/worklist.h"
#include "patients/patient.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Taking a worklist item: the examination of its patient on a day, filed
// under the ordered study. Nothing here waits on the database: every answer
// comes later, through the receiver's event loop and never from inside a
// database callback, so the caller may open a dialog in it. An answer whose
// receiver is gone is dropped.
namespace WorklistTake {

// Which stored patients an item names. A patient is the item's patient when
// he has the item's Patient ID, its last and given name (trimmed, in any
// letter case; middle name, prefix and suffix are not compared) and, when
// the item says who issued the ID, was registered under that issuer.
struct Lookup
{
    bool ok = false;
    // Every patient with the item's Patient ID, ordered by uuid.
    QList<Patient> sameId;
    // Those of them that are the item's patient.
    QList<Patient> matches;
};

// Whether patient has the item's last and given name.
bool sameName(const Patient &patient, const WorklistItem &item);
// Whether patient is the item's patient; issuers are those he was
// registered under.
bool isMatch(const Patient &patient, const QStringList &issuers, const WorklistItem &item);

// Looks up the stored patients of the item. An item without a Patient ID
// names nobody (ok, no patients).
void lookUp(const WorklistItem &item, QObject *receiver,
            std::function<void(const Lookup &lookup)> done);

// The patient the item registers: a new uuid, the item's ID, last and given
// name, sex and birth date; what the item leaves empty stays unknown (no
// given name, gender UnknownGender, no birthday).
Patient newPatient(const WorklistItem &item);

// How taking an item ended.
struct Outcome
{
    enum Kind
    {
        // The order is filed under the patient uuid.
        Taken,
        // The register is not sure who the patient is: the user chooses
        // among candidates (takeFor) or registers a new patient (takeAsNew).
        Choose,
        // The database failed; nothing more is stored.
        Failed
    };
    Kind kind = Failed;
    // Taken: the patient, and whether he was registered just now.
    QString uuid;
    bool registered = false;
    // Choose: every patient with the item's ID, and how many of them are
    // the item's patient (several, or none when only the ID is the same).
    QList<Patient> candidates;
    int matching = 0;
    // Failed: what went wrong, in the user's language (the driver's text
    // goes to the log only).
    QString message;
};

using Done = std::function<void(const Outcome &outcome)>;

// Looks up the item's patient: exactly one match is taken; no patient with
// the item's ID registers a new one (noting the item's issuer for him);
// otherwise the outcome is Choose and nothing is stored.
void take(const WorklistItem &item, const QDate &day, QObject *receiver, Done done);
// Takes the item for patient, the user's choice among the candidates; the
// item's issuer of the ID is noted for him.
void takeFor(const WorklistItem &item, const Patient &patient, const QDate &day, QObject *receiver,
             Done done);
// Registers a new patient from the item (noting its issuer) and takes the
// item for him.
void takeAsNew(const WorklistItem &item, const QDate &day, QObject *receiver, Done done);

} // namespace WorklistTake
