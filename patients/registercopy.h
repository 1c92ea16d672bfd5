#pragma once

#include <QString>

struct DatabaseConfig;

// Moves a patient register from one database to another: every patient and
// every record of the source that the target does not hold yet, in one
// transaction of the target, so a failure leaves the target as it was and a
// second run copies nothing twice. A patient is known by his uuid, a record
// by its patient and its file. Statements bind every value.
namespace RegisterCopy {

struct Outcome
{
    int patientsCopied = 0;
    int patientsThere = 0; // already in the target
    int recordsCopied = 0;
    int recordsThere = 0;
    QString error; // empty on success

    // One line for the person who ran the copy.
    QString summary() const;
};

// Copies the register of from into to; the target's tables are made when
// missing. False with outcome->error on failure (nothing is copied then).
bool copy(const DatabaseConfig &from, const DatabaseConfig &to, Outcome *outcome);

// The SQLite register in file, as a source or a target.
DatabaseConfig sqliteFile(const QString &file);

} // namespace RegisterCopy
