#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// A DICOM attribute tag: group and element.
struct DicomTag
{
    quint16 group = 0;
    quint16 element = 0;

    constexpr DicomTag() = default;
    constexpr DicomTag(quint16 g, quint16 e) : group(g), element(e) {}

    friend constexpr bool operator<(const DicomTag &a, const DicomTag &b)
    {
        return a.group < b.group || (a.group == b.group && a.element < b.element);
    }
    friend constexpr bool operator==(const DicomTag &a, const DicomTag &b)
    {
        return a.group == b.group && a.element == b.element;
    }
};

// Attribute values by tag, iterated in ascending tag order. Values are plain
// text; dates, times and ages may be given in the forms the application shows
// ("yyyy-MM-dd", "hh:mm:ss.zzz", a number of years): they are turned into
// DICOM form where they enter a data set.
using DicomAttributes = QMap<DicomTag, QString>;
