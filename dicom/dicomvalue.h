#pragma once

#include "dicom/dicomtag.h"

#include <QList>
#include <QString>

// Turns the application's value forms into the forms DICOM requires for the
// value representations that have a fixed format:
// - DA: "yyyy-MM-dd" becomes "yyyyMMdd";
// - TM: "hh:mm:ss" and "hh:mm:ss.zzz" become "hhmmss" and "hhmmss.zzz";
// - AS: a whole number of years n (0 to 999) becomes "nnnY".
// Values already in DICOM form are kept. A value that is neither (for example
// the age "-1" of an unknown birthday) becomes empty, so the attribute is sent
// empty rather than with a value a PACS rejects. Other VRs pass unchanged.
class DicomValue
{
public:
    static QString toDicom(const QString &vr, const QString &text);

    static QString date(const QString &text);
    static QString time(const QString &text);
    static QString age(const QString &text);

    // A sequence (SQ) travels among the attributes as text: a JSON array of
    // its items, each an object from tag ("gggg,eeee", upper-case hex) to the
    // element's text, e.g. [{"0008,0100":"T-1","0008,0102":"99LOCAL"}].
    static QString sequenceText(const QList<DicomAttributes> &items);
    // The items of such a text; none for text that is not one.
    static QList<DicomAttributes> sequenceItems(const QString &text);
    // "gggg,eeee" for tag, and back (false for text that is no tag).
    static QString tagText(const DicomTag &tag);
    static bool parseTag(const QString &text, DicomTag *tag);
};
