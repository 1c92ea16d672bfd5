// Opening a patient's records in the record browser's grid: 1,000 photos
// (1920x1080, half JPEG, half PNG) and 100 videos (tiny real MP4s with a
// 960x540 JPEG thumbnail beside each), shown in 4 columns of 180-pixel tiles
// with captions, as the record browser shows them.
//
// Measured from the call that loads the grid (with event processing while
// it fills, as the browser does): the time until the first screen shows
// (the viewport is full and every tile in it has painted its picture), the
// time until every tile has its picture, and the GUI thread's longest stall
// (the largest gap between the ticks of a 1 ms timer, with the time it
// ended, to tell a stall of the filling from one while pictures only arrive),
// and how many tiles the first screen held. Cold is the first
// opening (empty picture cache; the files are in the page cache from being
// written), warm the second opening of the same records.
//
// Usage: browser [--before] [photos=1000] [videos=100]
//   --before  reads every picture on the GUI thread on every resize, without
//             cache, as tiles did before pictures were loaded on workers.
// Runs in a temporary home folder; needs an X server or QT_QPA_PLATFORM
// (offscreen is chosen when DISPLAY is unset) and the ffmpeg program.

#include "app/utilhelper.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "exam/tileloader.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Distinct source pictures; the fixture files are copies of these, so that
// writing them stays quick while every file is read on its own.
constexpr int distinctPictures = 16;

QImage drawPicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 160, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPoint((i * 173 + seed * 59) % size.width(), (i * 97) % size.height()),
                            40 + i * 9, 30 + i * 5);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("photo %1").arg(seed));
    return image;
}

bool copyOrWrite(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(source, target);
}

// Writes the fixture below root; returns the files in record order.
bool makeFixture(const QString &root, int photos, int videos, QStringList *files)
{
    const QString sources = root + QStringLiteral("/sources");
    QDir().mkpath(sources);
    for (int i = 0; i < distinctPictures; ++i) {
        const QImage image = drawPicture(QSize(1920, 1080), i);
        if (!image.save(QStringLiteral("%1/%2.jpg").arg(sources).arg(i)) ||
            !image.save(QStringLiteral("%1/%2.png").arg(sources).arg(i)))
            return false;
    }
    const QString video = sources + QStringLiteral("/v.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=192x108:rate=5", "-t",
                  "75", "-c:v", "libx264", "-preset", "ultrafast", video});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return false;
    if (!drawPicture(QSize(960, 540), 99).save(sources + QStringLiteral("/thumb.jpg")))
        return false;

    const QString day = root + QStringLiteral("/1001_Bench/1001_240614/");
    const QDateTime start(QDate(2024, 6, 14), QTime(8, 0));
    for (int i = 0; i < photos + videos; ++i) {
        const QString stem = day + QStringLiteral("1001_") +
                             start.addSecs(i).toString(QStringLiteral("yyMMddHHmmss"));
        if (i % 11 == 10) {
            // One video among every eleven records.
            if (!copyOrWrite(video, stem + QStringLiteral(".mp4")) ||
                !copyOrWrite(sources + QStringLiteral("/thumb.jpg"),
                             stem + QStringLiteral(".mp4-thumbnail.jpg")))
                return false;
            *files << stem + QStringLiteral(".mp4");
        } else {
            const QString suffix = i % 2 ? QStringLiteral("png") : QStringLiteral("jpg");
            if (!copyOrWrite(
                    QStringLiteral("%1/%2.%3").arg(sources).arg(i % distinctPictures).arg(suffix),
                    stem + QLatin1Char('.') + suffix))
                return false;
            *files << stem + QLatin1Char('.') + suffix;
        }
    }
    return true;
}

struct Figures
{
    double loadCall = 0;
    double firstScreen = -1;
    double complete = -1;
    double longestStall = 0;
    // When the longest stall ended.
    double stallEnd = 0;
    // The tiles in the view when the first screen showed.
    int firstScreenTiles = 0;
};

// Notes which tiles have painted with their picture.
class PaintWatch : public QObject
{
public:
    QSet<const QObject *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *tile = qobject_cast<ThumbnailWidget *>(watched);
            if (tile && tile->isLoaded())
                painted.insert(tile);
        }
        return false;
    }
};

QList<ThumbnailWidget *> tilesOf(ScrollAreaThumbnail &grid)
{
    if (!grid.widget())
        return {};
    return grid.widget()->findChildren<ThumbnailWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

Figures open(ScrollAreaThumbnail &grid, const QStringList &files, const QStringList &times)
{
    Figures figures;
    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;

    // The stall meter: as little work per tick as possible.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        if ((now - lastTick) / 1e6 > figures.longestStall) {
            figures.longestStall = (now - lastTick) / 1e6;
            figures.stallEnd = now / 1e6;
        }
        lastTick = now;
    });
    ticker.start(1);
    // Every paint event of the program passes the watch.
    qApp->installEventFilter(&watch);

    // The progress checks, every 10 ms.
    QTimer checker;
    QObject::connect(&checker, &QTimer::timeout, [&]() {
        const double now = clock.nsecsElapsed() / 1e6;
        const QList<ThumbnailWidget *> tiles = tilesOf(grid);
        if (figures.firstScreen < 0 && grid.widget()) {
            // The viewport is full (or holds every tile) and each tile in it
            // painted its picture.
            const bool full = grid.widget()->height() >= grid.viewport()->height() ||
                              tiles.size() == files.size();
            bool shown = full && !tiles.isEmpty();
            int inView = 0;
            const QRect view(QPoint(0, grid.verticalScrollBar()->value()), grid.viewport()->size());
            for (ThumbnailWidget *tile : tiles) {
                if (tile->isVisible() && tile->geometry().intersects(view)) {
                    ++inView;
                    if (!watch.painted.contains(static_cast<const QObject *>(tile))) {
                        shown = false;
                        break;
                    }
                }
            }
            if (shown) {
                figures.firstScreen = now;
                figures.firstScreenTiles = inView;
            }
        }
        if (figures.complete < 0 && tiles.size() == files.size()) {
            bool all = true;
            for (ThumbnailWidget *tile : tiles)
                all = all && tile->isLoaded();
            if (all)
                figures.complete = now;
        }
    });
    checker.start(10);

    grid.setRecords(files, times, true);
    figures.loadCall = clock.nsecsElapsed() / 1e6;
    QElapsedTimer limit;
    limit.start();
    while ((figures.firstScreen < 0 || figures.complete < 0) && limit.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    checker.stop();
    qApp->removeEventFilter(&watch);
    return figures;
}

void print(const char *label, const Figures &f)
{
    std::printf("%-6s load call %8.1f ms   first screen %8.1f ms (%d tiles)   all tiles %8.1f ms   "
                "longest stall %7.1f ms (ending at %.0f ms)\n",
                label, f.loadCall, f.firstScreen, f.firstScreenTiles, f.complete, f.longestStall,
                f.stallEnd);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The log lines of lost files and the like are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    bool before = false;
    QList<int> numbers;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--before"))
            before = true;
        else
            numbers << arg.toInt();
    }
    const int photos = numbers.value(0, 1000);
    const int videos = numbers.value(1, 100);

    QFile sheet(QStringLiteral(":/style.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    UtilHelper::instance();

    const QString root = home.path() + QStringLiteral("/RecFiles");
    QStringList files;
    QElapsedTimer making;
    making.start();
    // Photos and videos interleave: a video after every ten photos.
    const int total = photos + videos;
    if (!makeFixture(root, total - videos, videos, &files)) {
        std::fprintf(stderr, "browser: writing the fixture failed (is ffmpeg installed?)\n");
        return 1;
    }
    QStringList times;
    for (int i = 0; i < files.size(); ++i)
        times << QDateTime(QDate(2024, 6, 14), QTime(8, 0))
                     .addSecs(i)
                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    std::printf("fixture: %d files (%d videos) written in %.1f s\n", int(files.size()), videos,
                making.elapsed() / 1000.0);

    TileLoader::setSynchronous(before);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new ScrollAreaThumbnail(&window);
    layout->addWidget(grid);
    grid->setColumnCount(4);
    grid->setShowCaption(true);
    grid->setMaxSelect(100);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setTileWidth(180);
    grid->setStoreEnabled(true);
    window.resize(880, 760);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    std::printf("%s, %d photos + %d videos, 4 columns of 180 px\n",
                before ? "before: pictures read on the GUI thread" : "pictures read on workers",
                int(files.size()) - videos, videos);
    TileLoader::clearCache();
    const Figures cold = open(*grid, files, times);
    print("cold", cold);
    grid->clear();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Figures warm = open(*grid, files, times);
    print("warm", warm);
    std::printf(
        "targets: first screen <= 500 ms, longest stall <= 100 ms, warm all tiles <= 1000 ms\n");
    const auto compare = [](const char *what, double ours, double target) {
        std::printf("compare: %s | ours %.1f ms | target %.1f ms | ratio %.2f\n", what, ours,
                    target, ours / target);
    };
    compare("browser first screen, cold", cold.firstScreen, 500);
    compare("browser longest stall, cold", cold.longestStall, 100);
    compare("browser first screen, warm", warm.firstScreen, 500);
    compare("browser longest stall, warm", warm.longestStall, 100);
    compare("browser all tiles, warm", warm.complete, 1000);
    return 0;
}
