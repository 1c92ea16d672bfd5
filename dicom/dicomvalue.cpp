/*
 * Brings text values into DICOM form and packs sequences into text. toDicom() picks a converter by
 * VR; date(), time() and age() take either the display form or the DICOM form and return an empty
 * string for anything else. sequenceText() and sequenceItems() carry a sequence's items through
 * JSON, with tagText() and parseTag() translating the keys.
 */
#include "dicom/dicomvalue.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    // fromString() checks the calendar as well as the layout, so "2023-02-30" fails both tries and
    // gives an empty result.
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
    // Seconds are optional, and a fraction needs seconds before it: "09:05" and "09:05:07.25"
    // match, "09:05.25" does not.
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
    // Second 60 is let through for leap seconds.
    if (h > 23 || min > 59 || s > 60)
        return QString();
    // Just the parts that were given are written, so the precision stays as entered: "09:05"
    // becomes "0905", not "090500".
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
    // "7" becomes "007Y"; 1000 would need a fourth digit.
    if (!ok || years < 0 || years > 999)
        return QString();
    return QString::asprintf("%03dY", years);
}

QString DicomValue::tagText(const DicomTag &tag)
{
    return QString::asprintf("%04X,%04X", tag.group, tag.element);
}

bool DicomValue::parseTag(const QString &text, DicomTag *tag)
{
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{4}),([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    *tag = DicomTag(quint16(m.captured(1).toUInt(nullptr, 16)),
                    quint16(m.captured(2).toUInt(nullptr, 16)));
    return true;
}

QString DicomValue::sequenceText(const QList<DicomAttributes> &items)
{
    QJsonArray array;
    for (const DicomAttributes &item : items) {
        QJsonObject object;
        for (auto it = item.constBegin(); it != item.constEnd(); ++it)
            object.insert(tagText(it.key()), it.value());
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<DicomAttributes> DicomValue::sequenceItems(const QString &text)
{
    QList<DicomAttributes> items;
    // Text that does not parse gives a null document, whose array() is empty, so the loop is
    // skipped.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        DicomAttributes item;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            DicomTag tag;
            // An entry with a malformed key or a value other than a string is skipped; the rest of
            // its item is kept.
            if (parseTag(it.key(), &tag) && it.value().isString())
                item.insert(tag, it.value().toString());
        }
        // An item left without a usable entry is dropped, so the list can be shorter than the
        // array.
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}
