#include "core/recordpath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>

namespace {

bool unsafe(QChar c)
{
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
    : root_(root), time_(time)
{
    id_ = fitName(safeName(id), id.toUtf8(), maxIdBytes);
    // The patient folder's hash covers the ID and the name with a zero byte
    // between them, so no other ID and name give the same text.
    const QString patientFolder = fitName(id_ + QLatin1Char('_') + safeName(name),
                                          id.toUtf8() + '\0' + name.toUtf8(), maxNameBytes);
    const QString separator = QDir::separator();
    relative_ = patientFolder + separator + id_ + QLatin1Char('_') +
                time_.toString(QStringLiteral("yyMMdd")) + separator;
}

QString RecordPath::safeName(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (unsafe(c))
            c = QLatin1Char('_');
    }
    if (!safe.isEmpty() && dotOrSpace(safe.front()))
        safe.front() = QLatin1Char('_');
    if (!safe.isEmpty() && dotOrSpace(safe.back()))
        safe.back() = QLatin1Char('_');
    return safe;
}

int RecordPath::nameBytes(const QString &text)
{
    return int(QFile::encodeName(text).size());
}

QString RecordPath::fitName(const QString &safe, const QByteArray &original, int maxBytes)
{
    if (nameBytes(safe) <= maxBytes)
        return safe;
    const QString mark =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(original, QCryptographicHash::Sha1).toHex().left(8));
    const int room = maxBytes - nameBytes(mark);
    // Whole characters as the reader sees them, counted one by one.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, safe);
    int kept = 0;
    int bytes = 0;
    for (int end = characters.toNextBoundary(); end > kept; end = characters.toNextBoundary()) {
        bytes += nameBytes(safe.mid(kept, end - kept));
        if (bytes > room)
            break;
        kept = end;
    }
    QString head = safe.left(kept);
    // A name ending in a dot or space is refused or changed by some systems,
    // and reads as cut in the wrong place.
    while (!head.isEmpty() && dotOrSpace(head.back()))
        head.chop(1);
    return head + mark;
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
