#include "dicom/dicomvalue.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

QString DicomValue::toDicom(const QString &vr, const QString &text)
{
    if (vr == QLatin1String("DA"))
        return date(text);
    if (vr == QLatin1String("TM"))
        return time(text);
    if (vr == QLatin1String("AS"))
        return age(text);
    return text;
}

QString DicomValue::date(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString DicomValue::time(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    static const QRegularExpression colons(
        QStringLiteral("^(\\d\\d):(\\d\\d)(?::(\\d\\d)(?:\\.(\\d{1,6}))?)?$"));
    static const QRegularExpression dicom(
        QStringLiteral("^(\\d\\d)(\\d\\d)?(\\d\\d)?(?:\\.(\\d{1,6}))?$"));
    QRegularExpressionMatch m = colons.match(t);
    if (!m.hasMatch())
        m = dicom.match(t);
    if (!m.hasMatch())
        return QString();
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || min > 59 || s > 60)
        return QString();
    QString out = m.captured(1);
    if (!m.captured(2).isEmpty())
        out += m.captured(2);
    if (!m.captured(3).isEmpty())
        out += m.captured(3);
    if (!m.captured(4).isEmpty())
        out += QLatin1Char('.') + m.captured(4);
    return out;
}

QString DicomValue::age(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dicom(QStringLiteral("^\\d{3}[DWMY]$"));
    if (dicom.match(t).hasMatch())
        return t;
    bool ok = false;
    const int years = t.toInt(&ok, 10);
    if (!ok || years < 0 || years > 999)
        return QString();
    return QString::asprintf("%03dY", years);
}
