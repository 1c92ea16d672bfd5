#pragma once

// For code inside dicom/ only: DCMTK's texts and Qt's strings.

#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofcond.h>
#include <dcmtk/ofstd/ofstring.h>

namespace DcmtkText {

// The first line of a condition's text: what a failure reports and logs.
inline QString firstLine(const OFCondition &cond)
{
    const QString text = QString::fromLocal8Bit(cond.text());
    const int nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.left(nl);
}

// A text as DCMTK takes it (file names, AE titles, host names).
inline OFString local8(const QString &s)
{
    return OFString(s.toLocal8Bit().constData());
}

} // namespace DcmtkText
