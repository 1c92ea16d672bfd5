// Start-up of the real program: from starting "orvex -simulate" to the main
// window's first paint, to the first turn of its event loop after that (the
// window answers input), and to the first camera picture presented in the
// live view. Each run starts the program in a fresh home folder, once with
// an empty one and once with a patient database of 10,000 patients with 20
// records each (the same data bench/patients makes), the two kinds
// alternating; the figures are the medians over the runs.
//
// The moments come from a benchmark-only Qt plugin the program is started
// with (bench/startupprobe, nothing in the program knows of it); the
// program's own log gives the steps in between (device list, camera open).
// There is no reference program; the target is one and a half seconds to the
// first picture.
//
// Usage: startup [runs=5] [patients=10000] [records-per-patient=20] [program]
// (program: another build of orvex to measure, for example an older one).
// Needs an X server (DISPLAY) and port 10382 free (no other Orvex running).

#include "patients/database.h"
#include "patients/dbwait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double targetPictureMs = 1500;
constexpr int waitLimitMs = 30000;

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool post(const QString &sql, const QList<QVariant> &values, bool batch, QObject *receiver)
{
    int state = -1;
    Database::exec(
        sql, values, receiver, [&state](bool ok, DbResponser *) { state = ok ? 1 : 0; }, batch);
    return DbWait::until(state, receiver) == 1;
}

// Fills the database of the current home folder the way bench/patients does.
bool fillPatients(int patients, int perPatient)
{
    if (!Database::instance())
        return false;
    QObject receiver;
    static const char *const firstNames[] = {"Anna",  "Bernd", "Chloe", "Dmitri", "Elif",  "Farid",
                                             "Greta", "Hugo",  "Ines",  "Jonas",  "Kaori", "Lena"};
    static const char *const lastNames[] = {"Meyer", "Novak", "Olsen",  "Petrov", "Quist",
                                            "Rossi", "Silva", "Tanaka", "Ueda",   "Vogel",
                                            "Weber", "Xu",    "Yilmaz", "Zhou",   "Brown"};
    QRandomGenerator rng(20240501);
    QVariantList uuid, idno, fnam, lnam, gend, bday, rmrk;
    QVariantList ruuid, dttm, file;
    const QDateTime base(QDate(2022, 1, 1), QTime(8, 0));
    for (int p = 0; p < patients; ++p) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        uuid << id;
        idno << QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0'));
        fnam << QString::fromLatin1(firstNames[rng.bounded(12)]);
        lnam << QString::fromLatin1(lastNames[rng.bounded(15)]);
        gend << int(rng.bounded(2));
        bday
            << QDate(1940, 1, 1).addDays(rng.bounded(30000)).toString(QStringLiteral("yyyy-MM-dd"));
        rmrk << QStringLiteral("remark %1").arg(p);
        for (int r = 0; r < perPatient; ++r) {
            const QDateTime t = base.addSecs(qint64(rng.bounded(2 * 365 * 24 * 3600)));
            ruuid << id;
            dttm << t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            file << QStringLiteral("/rec/P%1/P%1_%2.png").arg(p).arg(t.toString("yyMMddHHmmss"));
        }
    }
    return post(QStringLiteral("BEGIN"), {}, false, &receiver) &&
           post(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) "
                               "VALUES (?,?,?,?,?,?,?)"),
                {uuid, idno, fnam, lnam, gend, bday, rmrk}, true, &receiver) &&
           post(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
                {ruuid, dttm, file}, true, &receiver) &&
           post(QStringLiteral("COMMIT"), {}, false, &receiver);
}

// The moments of one run in milliseconds after the program was started; -1
// when a moment did not come.
using Moments = QMap<QString, double>;

// The program's log lines that mark the steps between start and picture.
const QList<QPair<QString, QString>> &logSteps()
{
    static const QList<QPair<QString, QString>> steps = {
        {QStringLiteral("device list"), QStringLiteral("-------------- parse start")},
        {QStringLiteral("camera opening"), QStringLiteral("opening camera(grabber), url:")},
        {QStringLiteral("camera opened"), QStringLiteral("camera opened successfully")},
        {QStringLiteral("camera set"), QStringLiteral("set video dev:")},
    };
    return steps;
}

bool runOnce(const QString &programPath, const QString &templateHome, Moments *moments,
             QString *why)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    if (!templateHome.isEmpty()) {
        const QStringList files = QDir(templateHome).entryList({QStringLiteral("Orvex.db*")});
        for (const QString &name : files)
            QFile::copy(templateHome + QLatin1Char('/') + name, home.filePath(name));
    }
    const QString probeFile = home.filePath(QStringLiteral("startup-probe.txt"));
    const QString logFile = home.filePath(QStringLiteral("orvex.log"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ORVEX_BENCH_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
               QStringLiteral("orvexstartupprobe:") + probeFile);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProgram(programPath);
    program.setArguments({QStringLiteral("-simulate"), QStringLiteral("-log=") + logFile});
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());

    const qint64 wallStartMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 startNs = monotonicNs();
    program.start();
    if (!program.waitForStarted(waitLimitMs)) {
        *why = QStringLiteral("the program did not start: ") + program.errorString();
        return false;
    }

    // Waits until the probe has seen every moment, or the limit.
    QMap<QString, qint64> seen;
    while ((monotonicNs() - startNs) / 1000000 < waitLimitMs) {
        if (program.waitForFinished(5))
            break;
        QFile probe(probeFile);
        if (probe.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : probe.readAll().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() == 2)
                    seen.insert(QString::fromLatin1(parts[0]), parts[1].toLongLong());
            }
        }
        if (seen.contains(QStringLiteral("picture")) && seen.contains(QStringLiteral("usable")))
            break;
    }
    const bool ended = program.state() == QProcess::NotRunning;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    if (ended) {
        *why = QStringLiteral("the program ended early (exit code %1)").arg(program.exitCode());
        return false;
    }
    for (const char *name : {"window", "usable", "picture"}) {
        const QString key = QString::fromLatin1(name);
        moments->insert(key, seen.contains(key) ? (seen.value(key) - startNs) / 1e6 : -1);
    }

    // The steps from the log: the first line of each. A message of several
    // lines carries its time stamp on its first line only.
    QFile log(logFile);
    if (log.open(QIODevice::ReadOnly)) {
        QList<QPair<qint64, QString>> stamped;
        qint64 lastStamp = -1;
        for (const QByteArray &raw : log.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const int tab = line.indexOf(QLatin1Char('\t'));
            const QDateTime stamp =
                tab < 0 ? QDateTime()
                        : QDateTime::fromString(line.left(tab),
                                                QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
            if (stamp.isValid())
                lastStamp = stamp.toMSecsSinceEpoch();
            if (lastStamp >= 0)
                stamped.append({lastStamp, stamp.isValid() ? line.mid(tab + 1) : line});
        }
        for (const auto &step : logSteps()) {
            for (const auto &line : qAsConst(stamped)) {
                if (line.second.contains(step.second)) {
                    moments->insert(step.first, double(line.first - wallStartMs));
                    break;
                }
            }
        }
    }
    if (moments->value(QStringLiteral("picture"), -1) < 0) {
        *why = QStringLiteral("no picture within %1 s").arg(waitLimitMs / 1000);
        return false;
    }
    return true;
}

void printKind(const char *title, const QList<Moments> &runs)
{
    std::printf("%s (%d runs, median; min .. max)\n", title, int(runs.size()));
    QStringList names = {QStringLiteral("window"), QStringLiteral("usable")};
    for (const auto &step : logSteps())
        names << step.first;
    names << QStringLiteral("picture");
    static const QMap<QString, QString> labels = {
        {QStringLiteral("window"), QStringLiteral("main window painted")},
        {QStringLiteral("usable"), QStringLiteral("window answers input")},
        {QStringLiteral("device list"), QStringLiteral("device list parsed (log)")},
        {QStringLiteral("camera opening"), QStringLiteral("camera opening (log)")},
        {QStringLiteral("camera opened"), QStringLiteral("camera opened (log)")},
        {QStringLiteral("camera set"), QStringLiteral("camera chosen (log)")},
        {QStringLiteral("picture"), QStringLiteral("first picture presented")},
    };
    for (const QString &name : names) {
        std::vector<double> values;
        for (const Moments &run : runs) {
            const double value = run.value(name, -1);
            if (value >= 0)
                values.push_back(value);
        }
        if (values.empty())
            continue;
        std::printf("  %-28s %7.0f ms   (%.0f .. %.0f)\n", qPrintable(labels.value(name)),
                    median(values), *std::min_element(values.begin(), values.end()),
                    *std::max_element(values.begin(), values.end()));
    }
}

double medianOf(const QList<Moments> &runs, const QString &name)
{
    std::vector<double> values;
    for (const Moments &run : runs)
        values.push_back(run.value(name, -1));
    return median(values);
}

void printLoad()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? atoi(argv[1]) : 5);
    const int patients = argc > 2 ? std::max(0, atoi(argv[2])) : 10000;
    const int perPatient = argc > 3 ? std::max(0, atoi(argv[3])) : 20;
    const QString programPath =
        argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral(ORVEX_PROGRAM);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "startup: needs an X server (DISPLAY)\n");
        return 1;
    }

    // The database every run with patients starts from (a copy of it).
    QTemporaryDir templateHome;
    if (!templateHome.isValid())
        return 1;
    if (patients > 0) {
        const QByteArray ownHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(templateHome.path()));
        const bool filled = fillPatients(patients, perPatient);
        qputenv("HOME", ownHome);
        if (!filled) {
            std::fprintf(stderr, "startup: filling the patient database failed\n");
            return 1;
        }
    }

    std::printf("program: %s\n", qPrintable(programPath));
    printLoad();
    QList<Moments> fresh, full;
    for (int i = 0; i < runs; ++i) {
        for (int kind = 0; kind < (patients > 0 ? 2 : 1); ++kind) {
            Moments moments;
            QString why;
            if (!runOnce(programPath, kind == 0 ? QString() : templateHome.path(), &moments,
                         &why)) {
                std::fprintf(stderr, "startup: run %d: %s\n", i + 1, qPrintable(why));
                return 1;
            }
            (kind == 0 ? fresh : full).append(moments);
        }
    }
    printLoad();

    printKind("fresh home, simulated camera 1920x1080", fresh);
    if (!full.isEmpty()) {
        const QByteArray title =
            QStringLiteral("%1 patients x %2 records").arg(patients).arg(perPatient).toUtf8();
        printKind(title.constData(), full);
    }

    const double picture = medianOf(fresh, QStringLiteral("picture"));
    std::printf("compare: start to first picture | ours %.0f ms | target %.0f ms | ratio %.2f\n",
                picture, targetPictureMs, picture / targetPictureMs);
    const double window = medianOf(fresh, QStringLiteral("usable"));
    std::printf("compare: start to usable window | ours %.0f ms | target %.0f ms | ratio %.2f\n",
                window, targetPictureMs, window / targetPictureMs);
    if (!full.isEmpty()) {
        const double usable = medianOf(full, QStringLiteral("usable"));
        std::printf(
            "compare: start to usable window, %d patients | ours %.0f ms | target %.0f ms | "
            "ratio %.2f\n",
            patients, usable, targetPictureMs, usable / targetPictureMs);
        const double fullPicture = medianOf(full, QStringLiteral("picture"));
        std::printf("compare: start to first picture, %d patients | ours %.0f ms | target %.0f ms "
                    "| ratio %.2f\n",
                    patients, fullPicture, targetPictureMs, fullPicture / targetPictureMs);
    }
    return 0;
}
