#pragma once

#include "dicom/dicomstudy.h"
#include "patients/patient.h"
#include "patients/record.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QObject;

// The examination that is open: its patient as the patient store held him
// when he was opened (and again whenever an edit of his is stored), the day
// of the examination and the hospital's order for that day when it was
// taken from the worklist. Every capture, record row, deletion, report and
// DICOM object of the examination takes its patient from this one value,
// never from what a widget shows.
struct Examination
{
    Patient patient;
    QDate day;
    // Empty (no Study Instance UID) when the day was not taken from the
    // worklist.
    ExamOrder order;
    // Which opening this is: each opening (and each close) has a higher
    // number than the one before, so an answer of the store for an earlier
    // one is recognised and dropped.
    quint64 number = 0;

    bool isOpen() const { return !patient.uuid.isEmpty(); }
    QString uuid() const { return patient.uuid; }
    bool hasOrder() const { return !order.studyInstanceUid.isEmpty(); }

    // First and last name joined by one space, in the hub's name order.
    QString displayName() const;
    // The examination form's header: "ID  --  name".
    QString header() const;
    // The name of the patient's record folders: the display name with its
    // spaces as "-".
    QString folderName() const;

    // The patient as the DICOM objects describe him, on the day today.
    DicomPatient dicomPatient(const QDate &today) const;

    // The order of the patient's examination of day: this one's own when day
    // is its day, else the stored one (empty when there is none). Waits for
    // the database.
    ExamOrder orderOf(const QDate &day, QObject *receiver) const;

    // The patient's examinations of days as his DICOM objects describe them:
    // his examination of a day began with the start kept for it when its
    // objects were first sent (else with its first capture among stored, all
    // his records, which is then kept), with the order of that day and this
    // station. Waits for the database.
    QHash<QDate, DicomExamination> dicomExaminations(const QList<Record> &stored,
                                                     const QSet<QDate> &days,
                                                     QObject *receiver) const;

    // The records as the DICOM objects describe them (file and capture time).
    static QList<DicomRecord> dicomRecords(const QList<Record> &records);
};
