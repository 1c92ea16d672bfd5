/*
 * Builds the paths of a patient's captures. The constructor cleans ID and name and fixes the
 * relative day folder; folder, stem and the two path functions each extend that text, and
 * makeFolder creates the same folder on disk.
 */
#include "patients/recordpath.h"

#include <QDir>

namespace {

bool unsafe(QChar c)
{
    // The category test also covers the control characters 0x80 to 0x9f, which the two comparisons
    // before it miss.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control ||
           forbidden.contains(c);
}

bool dotOrSpace(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(' ');
}

} // namespace

RecordPath::RecordPath(const QString &root, const QString &id, const QString &name,
                       const QDateTime &time)
    : root_(root), id_(safeName(id)), time_(time)
{
    const QString separator = QDir::separator();
    relative_ = id_ + QLatin1Char('_') + safeName(name) + separator + id_ + QLatin1Char('_') +
                time_.toString(QStringLiteral("yyMMdd")) + separator;
}

QString RecordPath::safeName(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (unsafe(c))
            c = QLatin1Char('_');
    }
    // Only the two ends are changed, inner dots and spaces stay: " a.b" becomes "_a.b". The checks
    // for empty text guard front and back.
    if (!safe.isEmpty() && dotOrSpace(safe.front()))
        safe.front() = QLatin1Char('_');
    if (!safe.isEmpty() && dotOrSpace(safe.back()))
        safe.back() = QLatin1Char('_');
    return safe;
}

QString RecordPath::folder() const
{
    return root_ + QDir::separator() + relative_;
}

QString RecordPath::stem() const
{
    return folder() + id_ + QLatin1Char('_') + time_.toString(QStringLiteral("yyMMddHHmmss"));
}

QString RecordPath::snapshotPath(const QString &format) const
{
    return QDir::toNativeSeparators(stem() + QLatin1Char('.') + format);
}

QString RecordPath::recordingPath() const
{
    return QDir::toNativeSeparators(stem() + QStringLiteral(".mp4"));
}

bool RecordPath::makeFolder() const
{
    return QDir(root_).mkpath(relative_);
}
