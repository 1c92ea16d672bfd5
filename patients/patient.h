#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// One row of table "user": a patient as the editor shows him. Gender is the
// index of the editor's choice (Male, Female, Other, Unknown); the birthday
// is the text "yyyy-MM-dd", empty when it is not known.
struct Patient
{
    // Column gend: rows written before "Other" and "Unknown" existed hold 0
    // or 1; a value outside 0 to 2 reads as unknown.
    enum Gender
    {
        Male = 0,
        Female = 1,
        Other = 2,
        UnknownGender = 3
    };
    // The lengths the register was made for (columns idno, fnam, lnam).
    enum Lengths
    {
        IdNumberLength = 64,
        NameLength = 32
    };

    QString uuid;
    QString idNumber;
    QString firstName;
    QString lastName;
    int gender = UnknownGender;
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

    // First and last name joined by one space; last name first when
    // lastFirst (the hub's name order).
    QString displayName(bool lastFirst) const
    {
        return lastFirst ? lastName + QLatin1Char(' ') + firstName
                         : firstName + QLatin1Char(' ') + lastName;
    }

    bool isBirthdayKnown() const { return birthDate().isValid(); }
    QDate birthDate() const { return QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd")); }

    // Gender as stored in column gend: any value outside 0 to 2 is unknown.
    static int genderFromColumn(const QVariant &value)
    {
        bool ok = false;
        const int gender = value.toInt(&ok);
        return ok && gender >= Male && gender <= Other ? gender : UnknownGender;
    }
    // The gender as lists and reports show it: "Male", "Female", "Other"
    // (translated), empty when unknown.
    static QString genderText(int gender)
    {
        switch (gender) {
        case Male:
            return QCoreApplication::translate("Patient", "Male");
        case Female:
            return QCoreApplication::translate("Patient", "Female");
        case Other:
            return QCoreApplication::translate("Patient", "Other");
        default:
            return QString();
        }
    }
    // The DICOM Patient's Sex: "M", "F", "O", or empty when unknown.
    static QString dicomSex(int gender)
    {
        switch (gender) {
        case Male:
            return QStringLiteral("M");
        case Female:
            return QStringLiteral("F");
        case Other:
            return QStringLiteral("O");
        default:
            return QString();
        }
    }
    // The gender of a DICOM Patient's Sex; anything but M, F and O is unknown.
    static int genderFromDicom(const QString &sex)
    {
        const QString code = sex.trimmed().toUpper();
        if (code == QLatin1String("M"))
            return Male;
        if (code == QLatin1String("F"))
            return Female;
        if (code == QLatin1String("O"))
            return Other;
        return UnknownGender;
    }

    // Column bday is a date that may not be empty (a server refuses an empty
    // text there, and old readers expect a date), so an unknown birthday is
    // stored as this date, which no living patient has and which the
    // program's own age rule already treats as unknown.
    static QString unknownBirthdayColumn() { return QStringLiteral("0001-01-01"); }
    // What is written to column bday for birthday ("yyyy-MM-dd" or empty).
    static QString birthdayToColumn(const QString &birthday)
    {
        const QDate date = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? birthday : unknownBirthdayColumn();
    }
    // The birthday as the program holds it: "yyyy-MM-dd", or empty when the
    // column holds the unknown date, an empty text or no date at all.
    static QString birthdayFromColumn(const QVariant &value)
    {
        const QDate date =
            value.type() == QVariant::Date
                ? value.toDate()
                : QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || date.year() < 1000)
            return QString();
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
};

// One patient of a search: what the patient list shows of him, with the time
// of his latest record (empty when he has none).
struct PatientSummary
{
    Patient patient;
    QString lastRecordTime;
    // How many other patients have his ID number (0 when it is his alone).
    int sameIdCount = 0;
};

// What a patient search looks for; an empty field (or a gender of -1) does
// not filter; the gender UnknownGender finds every row outside 0 to 2. Name and ID match anywhere
// in the stored text; the birthday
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
    // What the item says beyond the identifiers, kept as it came (table
    // "exam_order_detail"; empty for orders taken before it was kept).
    // PatientName as DICOM wrote it, every component and the ideographic and
    // phonetic groups ("Yamada^Tarou=山田^太郎=やまだ^たろう").
    QString patientName;
    QString issuerOfPatientId;
    QString referringPhysicianName;
    QString scheduledProcedureStepDescription;
    // When the step was scheduled to start (invalid when the item did not
    // say).
    QDate scheduledDate;
    QTime scheduledTime;
    // The Requested Procedure Code Sequence and the Scheduled Protocol Code
    // Sequence in the text form of DicomValue::sequenceText.
    QString requestedProcedureCodes;
    QString scheduledProtocolCodes;
};
