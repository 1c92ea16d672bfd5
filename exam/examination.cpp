#include "exam/examination.h"

#include "app/utilhelper.h"

QString Examination::displayName() const
{
    return patient.displayName(UtilHelper::instance()->nameLastFirst());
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
    return DicomStudy::patient(patient, today);
}
