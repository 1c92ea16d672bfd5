#pragma once

#include <QDate>
#include <QString>

// One row of table "user": a patient as the editor shows him. Gender is the
// index of the editor's choice (0 male, 1 female); the birthday is the text
// "yyyy-MM-dd" the editor wrote.
struct Patient
{
    QString uuid;
    QString idNumber;
    QString firstName;
    QString lastName;
    int gender = 0;
    QString birthday;
    QString country;
    QString area;
    QString street;
    QString remark;

    // Whole years from birthday to today; -1 when either is unknown, or the
    // result is negative or above 149.
    static int age(const QDate &birthday, const QDate &today)
    {
        if (!birthday.isValid() || !today.isValid())
            return -1;
        int years = today.year() - birthday.year();
        if (today.month() < birthday.month() ||
            (today.month() == birthday.month() && today.day() < birthday.day()))
            --years;
        return years < 0 || years > 149 ? -1 : years;
    }
};

// One patient of a search: what the patient list shows of him, with the time
// of his latest record (empty when he has none).
struct PatientSummary
{
    Patient patient;
    QString lastRecordTime;
};

// What a patient search looks for; an empty field (or a gender of -1) does
// not filter. Name and ID match anywhere in the stored text; the birthday
// ("yyyy-MM-dd") matches exactly; the record day ("yyyy-MM-dd") matches
// patients with a record of that day.
struct PatientFilter
{
    QString name;
    QString idNumber;
    int gender = -1;
    QString birthday;
    QString recordDay;
};

// The hospital's order an examination (one patient, one day) was taken from:
// the worklist item's identifiers of the ordered study, kept in table
// "exam_order" (made with the first order) and put into every DICOM object
// sent for that examination.
struct ExamOrder
{
    QString uuid; // the patient
    QString day;  // "yyyy-MM-dd"
    QString studyInstanceUid;
    QString accessionNumber;
    QString requestedProcedureId;
    QString requestedProcedureDescription;
    QString scheduledProcedureStepId;
};
