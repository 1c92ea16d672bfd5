#include "exam/examination.h"

#include "app/utilhelper.h"

QString Examination::displayName() const
{
    return UtilHelper::instance()->nameLastFirst()
               ? patient.lastName + QLatin1Char(' ') + patient.firstName
               : patient.firstName + QLatin1Char(' ') + patient.lastName;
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
    DicomPatient dicom;
    dicom.uuid = patient.uuid;
    dicom.idNumber = patient.idNumber;
    dicom.lastName = patient.lastName;
    dicom.firstName = patient.firstName;
    // Unknown sex and birthday go out empty, never as a guess.
    dicom.sex = Patient::dicomSex(patient.gender);
    dicom.birthDate = patient.isBirthdayKnown() ? patient.birthday : QString();
    dicom.age = QString::number(Patient::age(patient.birthDate(), today));
    dicom.address =
        patient.street + QLatin1Char(' ') + patient.area + QLatin1Char(' ') + patient.country;
    return dicom;
}
