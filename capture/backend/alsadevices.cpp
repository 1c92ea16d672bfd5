/*
 * Builds the list of ALSA capture devices from the files and folders of /proc/asound below a given
 * root, and turns an alternative name back into the URL to open. The scan goes card by card, then
 * through the card's capture folders, and joins the card's id, the pcm's info and the shared cards
 * text. The way back reads no files, because the alternative name carries the card id and device
 * number that make up the URL.
 */
#include "capture/backend/alsadevices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Files under /proc report a size of 0, so the read gets a fixed upper bound instead of the
    // file's size.
    return QString::fromUtf8(file.read(65536));
}

// "name: USB Audio" -> "USB Audio"
QString field(const QString &text, const QString &key)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The key has to open the line, so "name" does not match "subname: subdevice #0".
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

QString cleanName(QString name)
{
    // Names are later printed between double quotes, one per line, so inner quotes become single
    // ones and line breaks become spaces.
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    return name.simplified();
}

// The card's long name from /proc/asound/cards:
// " 1 [Device         ]: USB-Audio - USB Audio Device"
QString cardName(const QString &cards, int number)
{
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+\\[[^\\]]*\\]:\\s*(.*)$"),
                                         QRegularExpression::MultilineOption);
    auto it = line.globalMatch(cards);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).toInt() != number)
            continue;
        const QString text = match.captured(2).trimmed();
        // Only a dash with spaces around it separates driver and name, so the hyphen in
        // "USB-Audio" does not cut the text.
        const int dash = text.indexOf(QLatin1String(" - "));
        return dash >= 0 ? text.mid(dash + 3).trimmed() : text;
    }
    return QString();
}
} // namespace

QList<AlsaDevices::Device> AlsaDevices::scan(const QString &root)
{
    QList<Device> devices;
    const QString asound = root + QStringLiteral("/proc/asound");
    const QString cards = readText(asound + QStringLiteral("/cards"));
    static const QRegularExpression cardPattern(QStringLiteral("^card(\\d+)$"));
    static const QRegularExpression pcmPattern(QStringLiteral("^pcm(\\d+)c$"));
    QStringList cardDirs = QDir(asound).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // /proc/asound also links each card's folder under its id; keeping only "card" plus a number
    // stops a card from being listed twice.
    cardDirs.erase(
        std::remove_if(cardDirs.begin(), cardDirs.end(),
                       [](const QString &d) { return !cardPattern.match(d).hasMatch(); }),
        cardDirs.end());
    // Ordered by number, not as text: card2 comes before card10.
    std::sort(cardDirs.begin(), cardDirs.end(), [](const QString &a, const QString &b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString &cardDir : qAsConst(cardDirs)) {
        const int card = cardDir.mid(4).toInt();
        const QString id =
            readText(asound + QLatin1Char('/') + cardDir + QStringLiteral("/id")).trimmed();
        // The id goes into a URL and an alternative name.
        static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
        // An unreadable id file gives an empty id, which is skipped here as well. As an id holds
        // no "#", urlFor can split the alternative name again.
        if (!idPattern.match(id).hasMatch())
            continue;
        QStringList pcms =
            QDir(asound + QLatin1Char('/') + cardDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(pcms.begin(), pcms.end(), [](const QString &a, const QString &b) {
            return a.mid(3).toInt() < b.mid(3).toInt();
        });
        for (const QString &pcm : qAsConst(pcms)) {
            const QRegularExpressionMatch match = pcmPattern.match(pcm);
            // The closing "c" marks a capture stream; playback folders such as pcm0p are passed
            // over.
            if (!match.hasMatch())
                continue;
            const QString info = readText(asound + QLatin1Char('/') + cardDir + QLatin1Char('/') +
                                          pcm + QStringLiteral("/info"));
            const QString deviceNumber = match.captured(1);
            QString name = field(info, QStringLiteral("name"));
            const QString longName = cardName(cards, card);
            if (name.isEmpty())
                name = id;
            if (!longName.isEmpty() && longName != name)
                name += QStringLiteral(" (") + longName + QLatin1Char(')');
            Device device;
            device.name = cleanName(name);
            device.altName = QStringLiteral("alsa#%1#%2").arg(id, deviceNumber);
            device.url = QStringLiteral("plughw:CARD=%1,DEV=%2").arg(id, deviceNumber);
            devices.append(device);
        }
    }
    return devices;
}

QString AlsaDevices::urlFor(const QString &altName)
{
    // Checks the form only, not whether the card is present: "alsa#Device#0" gives
    // "plughw:CARD=Device,DEV=0" even when it is unplugged.
    static const QRegularExpression pattern(QStringLiteral("^alsa#([A-Za-z0-9_-]+)#(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(altName);
    if (!match.hasMatch())
        return QString();
    return QStringLiteral("plughw:CARD=%1,DEV=%2").arg(match.captured(1), match.captured(2));
}
