// Opening a patient with many records in the examination form: 3,000 by
// default (90 % photos, 10 % videos, small real pictures), after another
// patient was open, as the user opens one from the list.
//
// Measured from the call that opens him:
//   - returned: until the open call gives the GUI thread back;
//   - whole: until the examination is whole and answers input as his (his
//     header is shown and captures are his);
//   - tiles: until the camera page shows all his tiles;
//   - longest stall: the largest gap between the ticks of a 1 ms timer while
//     he opens (how long input waited at most);
//   - turns: how often the event loop ran while the open call had not
//     returned (input handled in the middle of an opening).
// Cold is the first opening, warm the second one of the same patient.
//
// Usage: openpatient [records=3000] [rounds=3]
// Runs in a temporary home folder (SQLite register); needs an X server or
// QT_QPA_PLATFORM (offscreen is chosen when DISPLAY is unset). The same file
// builds against the examination form before it opened patients without
// waiting (then the open call returns the header after the pages loaded).

#include "app/utilhelper.h"
#include "exam/diagnosticcamerapage.h"
#include "exam/diagnosticform.h"
#include "exam/scrollareathumbnail.h"
#include "patients/database.h"
#include "patients/dbwait.h"
#include "patients/patientstore.h"
#include "patients/record.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#if __has_include("exam/examination.h")
#define OPENS_WITHOUT_WAITING 1
#endif

namespace {

struct Figures
{
    double returned = 0;
    double whole = -1;
    double tiles = -1;
    double longestStall = 0;
    int turns = 0;
};

// Ticks every millisecond and keeps the largest gap between two ticks.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        ticks = 0;
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        return longest_ / 1e6;
    }
    int ticks = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

bool run(const QString &sql, const QList<QVariant> &values, bool batch = false)
{
    QObject receiver;
    int state = -1;
    Database::exec(
        sql, values, &receiver, [&state](bool ok, DbResponser *) { state = ok ? 1 : 0; }, batch);
    return DbWait::until(state, &receiver) == 1;
}

// A patient with count records, photos and videos in his day folder.
QString makePatient(const QString &root, const QString &id, const QString &first,
                    const QString &last, int count)
{
    const QString uuid = PatientStore::newUuid();
    if (!run(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) VALUES "
                            "(?,?,?,?,?,?)"),
             {uuid, id, first, last, 0, QStringLiteral("1970-01-01")}))
        return QString();
    const QString day = QStringLiteral("%1/%2_%3-%4/%2_240614").arg(root, id, first, last);
    QDir().mkpath(day);
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString source = day + QStringLiteral("/source.png");
    picture.save(source);
    QVariantList uuids, times, files;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-count);
    for (int i = 0; i < count; ++i) {
        const bool video = i % 10 == 9;
        const QString file =
            QStringLiteral("%1/%2_%3.%4").arg(day, id).arg(i, 6, 10, QLatin1Char('0')).arg(
                video ? QStringLiteral("mp4") : QStringLiteral("png"));
        // A video's tile shows the thumbnail beside it; the video itself is
        // not read.
        QFile::copy(source, video ? file + QStringLiteral("-thumbnail.png") : file);
        if (video)
            QFile(file).open(QIODevice::WriteOnly);
        uuids << uuid;
        times << start.addSecs(i).toString(Record::timeFormat());
        files << file;
    }
    if (!run(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
             {QVariant(uuids), QVariant(times), QVariant(files)}, true))
        return QString();
    return uuid;
}

// The tiles of both grids, by name prefix.
int tilesShown(DiagnosticCameraPage *page)
{
    int count = 0;
    for (ScrollAreaThumbnail *grid : {page->photoGrid(), page->videoGrid()}) {
        if (!grid->widget())
            continue;
        const auto children = grid->widget()->findChildren<QWidget *>(
            QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (child->objectName().startsWith(QLatin1String("thumbnailwidget-")))
                ++count;
        }
    }
    return count;
}

Figures openOnce(DiagnosticForm &form, const QString &uuid, const QString &header, int records)
{
    Figures figures;
    StallMeter meter;
    auto *label = form.findChild<QLabel *>(QStringLiteral("labelPatient"));
    QElapsedTimer clock;
    bool inCall = false;
    int turnsInCall = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (inCall)
            ++turnsInCall;
    });
    // Watches for the examination to be whole and the tiles to be there.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const double ms = clock.nsecsElapsed() / 1e6;
        if (figures.whole < 0 && label->text() == header && form.patient() == uuid)
            figures.whole = ms;
        if (figures.tiles < 0 && tilesShown(form.cameraPage()) == records)
            figures.tiles = ms;
    });
    meter.start();
    turns.start();
    watch.start();
    clock.start();
    inCall = true;
    form.openPatient(uuid);
    inCall = false;
    figures.returned = clock.nsecsElapsed() / 1e6;
    figures.turns = turnsInCall;
    // Checked once more here: the call may have done everything itself.
    if (figures.whole < 0 && label->text() == header && form.patient() == uuid)
        figures.whole = figures.returned;
    if (figures.tiles < 0 && tilesShown(form.cameraPage()) == records)
        figures.tiles = figures.returned;
    QElapsedTimer limit;
    limit.start();
    while ((figures.whole < 0 || figures.tiles < 0) && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    figures.longestStall = meter.stop();
    return figures;
}

void print(const char *label, const Figures &f)
{
    std::printf("%-5s returned %8.1f ms  whole %8.1f ms  tiles %8.1f ms  longest stall %7.1f ms"
                "  turns inside the call %d\n",
                label, f.returned, f.whole, f.tiles, f.longestStall, f.turns);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? args.at(1).toInt() : 3000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 3;

    if (!Database::instance()) {
        std::fprintf(stderr, "openpatient: the register cannot be opened\n");
        return 1;
    }
    const QString root = home.filePath(QStringLiteral("RecFiles"));
    const QString many = makePatient(root, QStringLiteral("M-1"), QStringLiteral("Many"),
                                     QStringLiteral("Records"), records);
    const QString other = makePatient(root, QStringLiteral("O-1"), QStringLiteral("Other"),
                                      QStringLiteral("Patient"), 3);
    if (many.isEmpty() || other.isEmpty()) {
        std::fprintf(stderr, "openpatient: the patients cannot be stored\n");
        return 1;
    }

    DiagnosticForm form(UtilHelper::instance()->recorder());
    form.resize(1600, 900);
    form.show();
    const QString header = QStringLiteral("M-1  --  Many Records");
#ifdef OPENS_WITHOUT_WAITING
    std::printf("examination form that opens without waiting\n");
#else
    std::printf("examination form that waits while it opens\n");
#endif
    std::printf("%d records (%d photos, %d videos), %d rounds\n", records,
                records - records / 10, records / 10, rounds);
    std::vector<Figures> warm;
    for (int round = 0; round < rounds; ++round) {
        openOnce(form, other, QStringLiteral("O-1  --  Other Patient"), 3);
        const Figures figures = openOnce(form, many, header, records);
        print(round == 0 ? "cold" : "warm", figures);
        if (round > 0)
            warm.push_back(figures);
    }
    if (!warm.empty()) {
        auto median = [&warm](double Figures::*field) {
            std::vector<double> values;
            for (const Figures &f : warm)
                values.push_back(f.*field);
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        std::printf("compare: opening %d records, until whole (warm median) | target %.1f ms | "
                    "reference 100 ms | ratio %.2f\n",
                    records, median(&Figures::whole), median(&Figures::whole) / 100.0);
        std::printf("compare: opening %d records, longest stall (warm median) | target %.1f ms | "
                    "reference 100 ms | ratio %.2f\n",
                    records, median(&Figures::longestStall),
                    median(&Figures::longestStall) / 100.0);
        std::printf("compare: opening %d records, until all tiles (warm median) | target %.1f ms\n",
                    records, median(&Figures::tiles));
    }
    return 0;
}
