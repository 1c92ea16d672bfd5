// Reading one setting from a large settings file, as the disk watch does
// every second: the accessor (which parses the file again only when it
// changed) against a fresh QSettings per read that looks at the file again
// (sync), as every accessor did before. The file holds the usual keys and one
// foreign keys that make it large (a damaged or hand-edited Orvex.ini).
//
// Usage: settings [megabytes=10] [reads=200]
// Prints the median microseconds per read of each side.

#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMicroseconds(int reads, const std::function<QString()> &read)
{
    std::vector<double> times;
    times.reserve(size_t(reads));
    for (int i = 0; i < reads; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QString value = read();
        times.push_back(double(clock.nsecsElapsed()) / 1000.0);
        if (value.isEmpty()) {
            std::fprintf(stderr, "the setting was not read\n");
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int megabytes = args.size() > 1 ? args.at(1).toInt() : 10;
    const int reads = args.size() > 2 ? args.at(2).toInt() : 200;

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        QFile file(Settings::filePath());
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("[General]\npath=/srv/records\nImageFormat=png\nlanguage=en\n");
        // Many keys, as a file grown by hand or by another program has: the
        // toolkit keeps a parsed file between settings objects only while it
        // has few keys.
        const QByteArray filler(500, 'x');
        for (qint64 written = 0, i = 0; written < qint64(megabytes) * 1024 * 1024; ++i) {
            const QByteArray line = "foreign" + QByteArray::number(i) + '=' + filler + '\n';
            file.write(line);
            written += line.size();
        }
    }

    const double ours = medianMicroseconds(reads, [] { return Settings::read("path"); });
    const double reference = medianMicroseconds(reads, [] {
        QSettings settings(Settings::filePath(), QSettings::IniFormat);
        settings.sync();
        return settings.value(QStringLiteral("path")).toString();
    });
    std::printf("settings file of %d MB, median of %d reads\n", megabytes, reads);
    std::printf("  Settings::read            %10.1f us\n", ours);
    std::printf("  QSettings + sync per read %10.1f us\n", reference);
    return ours < 0 || reference < 0 ? 1 : 0;
}
