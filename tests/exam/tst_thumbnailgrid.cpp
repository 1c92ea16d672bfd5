// The thumbnail grid: tile names and captions, the bounded selection and its
// reminder, video durations, "File lost" tiles, deleting a record with its
// files, row and emptied folders, the scroll position after a delete, and
// pictures that are read on worker threads and cached, and long lists that
// fill from the end the view shows.

#include "app/utilhelper.h"
#include "core/settings.h"
#include "exam/fileopener.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "exam/tileloader.h"
#include "tests/exam/gridtestkit.h"
#include "tests/patients/patientstestkit.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/shownlabel.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace GridTestKit;
using namespace PatientsTestKit;

namespace {

// A grid in a window of its own, shown and exposed.
struct ShownGrid
{
    // Negative columns leave setColumnCount uncalled, so a test can see the grid's own default. A
    // constructor cannot end the calling test, so the outcome of the wait goes into ok, which has
    // to be checked before the grid is used.
    ShownGrid(int columns, int tileWidth, int maxSelect, bool captions,
              QSize windowSize = QSize(900, 600))
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the grid fills the whole window, so windowSize is also the size of the
        // scroll area. The scroll tests depend on that height.
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new ScrollAreaThumbnail(&window);
        layout->addWidget(grid);
        if (columns >= 0)
            grid->setColumnCount(columns);
        grid->setShowCaption(captions);
        grid->setMaxSelect(maxSelect);
        grid->setTileWidth(tileWidth);
        window.resize(windowSize);
        window.show();
        ok = TestWindows::waitExposed(&window);
    }
    // The window owns the grid as its child. When a ShownGrid leaves its scope, window, grid and
    // tiles go with it; answerForGoneTileIsDropped uses this to lose a tile while its picture is
    // still being read.
    QWidget window;
    ScrollAreaThumbnail *grid = nullptr;
    bool ok = false;
};

// True when the tile, painted now, shows a pixel close to colour.
bool paintsColour(ThumbnailWidget *tile, QColor colour)
{
    // grab() paints the tile at once, without running the event loop, so the image shows the state
    // of this very moment, also for a tile whose picture has not arrived yet.
    const QImage image = tile->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each channel may be off by up to 11, which allows for smoothed text edges. For 0xee
            // = 238 the range is 227 to 249, so pure white (255) does not count as a match.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12 &&
                qAbs(c.blue() - colour.blue()) < 12)
                return true;
        }
    return false;
}

// The colour looked for in lostTiles and waitingTileIsPlain: a lost tile must show it and a
// waiting one must not.
const QColor lostTextColour(0xee, 0xee, 0xee);

// count small pictures below root/folder, with one time text each.
bool makeRecords(const QString &folder, int count, QStringList *files, QStringList *times)
{
    // The times lie one second apart, so each entry's caption is different: entry 0 gets
    // 09:00:00.000 and entry 61 gets 09:01:01.000. File names are padded to three digits, as in
    // 007.png, and the hue wraps at 360 because fromHsv takes 0 to 359.
    const QDateTime start(QDate(2024, 6, 14), QTime(9, 0));
    for (int i = 0; i < count; ++i) {
        *files << QStringLiteral("%1/%2.png").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
        *times << start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        if (!makePicture(files->last(), QSize(64, 36), QColor::fromHsv(i % 360, 200, 200)))
            return false;
    }
    return true;
}

// count entries that cycle through a few small pictures below root/folder
// (a long list, quick to write).
bool makeRepeatedRecords(const QString &folder, int count, QStringList *files, QStringList *times)
{
    // Only eight files are written, with hues 0 to 280. Entry 9 is picture 1 again, so entries
    // eight apart have the same path and cannot be told apart by it. All the times are equal too.
    QStringList pictures;
    for (int i = 0; i < 8; ++i) {
        pictures << QStringLiteral("%1/%2.png").arg(folder).arg(i);
        if (!makePicture(pictures.last(), QSize(64, 36), QColor::fromHsv(i * 40, 200, 200)))
            return false;
    }
    for (int i = 0; i < count; ++i) {
        *files << pictures.at(i % pictures.size());
        *times << QStringLiteral("2024-06-14 09:00:00.000");
    }
    return true;
}

// True when some part of the tile lies in the grid's viewport.
bool inView(ScrollAreaThumbnail &grid, QWidget *tile)
{
    // The content widget moves under the viewport when the view scrolls, so the tile's place has
    // to be mapped first; it is negative for a tile above the visible part. isVisible() alone
    // stays true for tiles that are merely scrolled away.
    const QRect area(tile->mapTo(grid.viewport(), QPoint(0, 0)), tile->size());
    return tile->isVisible() && area.intersects(grid.viewport()->rect());
}

} // namespace

// QtTest runs the private slots in the order they are declared: initTestCase once, then init
// before each test and again before each row of its _data slot. The tests share the database and
// the folder below root, so each test keeps to file names of its own.
class TestThumbnailGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tileNames_data();
    void tileNames();
    void captionsShowTimeToTheSecond();
    void selectionLimit_data();
    void selectionLimit();
    void limitZeroSelectsNothing();
    void openingWithoutAProgramIsTold_data();
    void openingWithoutAProgramIsTold();
    void durations_data();
    void durations();
    void durationReadableOnABrightPicture();
    void lostTiles_data();
    void lostTiles();
    void waitingTileIsPlain();
    void picturesComeFromWorkerThreads();
    void answerForGoneTileIsDropped();
    void cacheFollowsModification();
    void deleteRemovesFileThumbnailsRowAndFolders();
    void deleteUpperCaseVideoKeepsThumbnails();
    void failedDatabaseDeleteRemovesNothing();
    void deleteKeepsFilesOfOtherPatients();
    void scrollPositionAfterDelete();
    void setRecordsReplacesTiles();
    void columnCountRebuildsFromOwnLists();
    void longListShowsItsEndFirst();
    void viewMovedWhileFillingIsMadeFirst();
    void changesWhileFilling_data();
    void changesWhileFilling();

private:
    // The program's data folder with forward slashes, set once in initTestCase. The test files are
    // created below it.
    QString root;
    // Paths the recording opener was given since the last init().
    QStringList opened;
};

void TestThumbnailGrid::initTestCase()
{
    QVERIFY(Database::instance());
    UtilHelper::instance();
    // The program's style sheet: tiles have their dark background.
    QFile sheet(QStringLiteral(":/style.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Expected paths are put together with "/" and compared as strings with what the grid returns,
    // so root must have the same separators.
    root = QDir::fromNativeSeparators(Settings::read(QStringLiteral("path")));
    QVERIFY(QFileInfo(root).isDir());
    // A double click must not start a real program while the tests run. This opener notes the path
    // and reports success; openingWithoutAProgramIsTold replaces it for a while and puts an equal
    // one back.
    FileOpener::setOpener([this](const QString &path) {
        opened << path;
        return true;
    });
}

void TestThumbnailGrid::init()
{
    // Both are kept between tests. Old entries in opened would break the exact comparison in
    // limitZeroSelectsNothing, and a picture cached by one test could answer a request in the
    // next.
    opened.clear();
    TileLoader::clearCache();
}

void TestThumbnailGrid::tileNames_data()
{
    // A tile's name holds its row and column, both counted from 0. With four columns the sixth
    // file has index 5, so row 5 / 4 = 1 and column 5 % 4 = 1, which gives thumbnailwidget-1-1.
    QTest::addColumn<int>("columns"); // -1: never set
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("four columns") << 4 << 6
                                  << QStringList{"thumbnailwidget-0-0", "thumbnailwidget-0-1",
                                                 "thumbnailwidget-0-2", "thumbnailwidget-0-3",
                                                 "thumbnailwidget-1-0", "thumbnailwidget-1-1"};
    QTest::newRow("one column") << 1 << 3
                                << QStringList{"thumbnailwidget-0-0", "thumbnailwidget-1-0",
                                               "thumbnailwidget-2-0"};
    QTest::newRow("never set: a row each")
        << -1 << 3
        << QStringList{"thumbnailwidget-0-0", "thumbnailwidget-1-0", "thumbnailwidget-2-0"};
    // With 0 columns no row is ever full, so all tiles stay in row 0 and only the column grows.
    QTest::newRow("below one: unlimited")
        << 0 << 3
        << QStringList{"thumbnailwidget-0-0", "thumbnailwidget-0-1", "thumbnailwidget-0-2"};
}

void TestThumbnailGrid::tileNames()
{
    QFETCH(int, columns);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    ShownGrid shown(columns, 180, 0, false);
    QVERIFY(shown.ok);
    // None of these files is written. Names and cells come from the position in the list alone, so
    // a tile needs no readable picture to be placed.
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << QStringLiteral("%1/names/%2.png").arg(root).arg(i);
    shown.grid->setRecords(files, {}, false);
    // The tiles are looked at right after setRecords, without waiting: for a short list like this
    // they must all exist when the call returns, and only the pictures come later.
    QStringList seen;
    for (ThumbnailWidget *t : tiles(*shown.grid))
        seen << t->objectName();
    QCOMPARE(seen, names);
    QCOMPARE(tileFiles(*shown.grid), files);
    auto *grid = shown.grid->widget()->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(shown.grid->widget()->objectName(), QStringLiteral("thumbnailScrollContentWidget"));
    for (int i = 0; i < count; ++i) {
        // The name is checked against the real layout: "thumbnailwidget-1-0" splits into three
        // parts, and the second and third are the row and column to look in. This grid has no
        // captions, so a cell holds the tile itself; with captions it holds a small layout around
        // tile and label.
        const QStringList parts = names.at(i).split(QLatin1Char('-'));
        QCOMPARE(grid->itemAtPosition(parts.at(1).toInt(), parts.at(2).toInt())->widget(),
                 tiles(*shown.grid).at(i));
    }
    QCOMPARE(tiles(*shown.grid).first()->width(), 180);
}

void TestThumbnailGrid::captionsShowTimeToTheSecond()
{
    ShownGrid shown(4, 180, 0, true);
    QVERIFY(shown.ok);
    const QStringList files{root + "/cap/a.png", root + "/cap/b.png", root + "/cap/c.png"};
    // An old row's time that looks like markup is shown as it stands.
    shown.grid->setRecords(files, {"2024-06-14 09:35:07.123", QString(), "<b>x</b> 09:35:07.123"},
                           false);
    QWidget *content = shown.grid->widget();
    // With captions on, each cell is a vertical layout named after its row and column. Item 0 is
    // the tile and item 1 the label with the time.
    auto *first = content->findChild<QVBoxLayout *>(QStringLiteral("thumbnaillayout-0-0"));
    auto *second = content->findChild<QVBoxLayout *>(QStringLiteral("thumbnaillayout-0-1"));
    QVERIFY(first && second);
    QCOMPARE(first->spacing(), 15);
    auto *caption = qobject_cast<QLabel *>(first->itemAt(1)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("2024-06-14 09:35:07"));
    QCOMPARE(first->itemAt(0)->widget(), tile(*shown.grid, 0, 0));
    // The time list is shorter than the file list: an empty caption.
    auto *empty = qobject_cast<QLabel *>(second->itemAt(1)->widget());
    QVERIFY(empty);
    QCOMPARE(empty->text(), QString());
    auto *third = content->findChild<QVBoxLayout *>(QStringLiteral("thumbnaillayout-0-2"));
    QVERIFY(third);
    auto *marked = qobject_cast<QLabel *>(third->itemAt(1)->widget());
    QVERIFY(marked);
    // A caption is the first 19 characters of the time, which for a normal time ends at the
    // seconds. This text has 21 characters, "<b>x</b> " being 9 of them and "09:35:07" 8 more, so
    // ".1" still fits and "23" is cut off.
    QCOMPARE(ShownLabel::text(marked), QStringLiteral("<b>x</b> 09:35:07.1"));
}

void TestThumbnailGrid::selectionLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("six") << 6;
    QTest::newRow("two") << 2;
}

void TestThumbnailGrid::selectionLimit()
{
    QFETCH(int, limit);
    ShownGrid shown(4, 180, limit, true);
    QVERIFY(shown.ok);
    QStringList files;
    // The loop runs to limit inclusive, so there is one file more than may be selected. With a
    // limit of 2 the files are 0, 1 and 2, and the tile at index limit is the one too many.
    for (int i = 0; i <= limit; ++i) {
        files << QStringLiteral("%1/select/%2.png").arg(root).arg(i);
        QVERIFY(makePicture(files.last(), QSize(320, 180), Qt::darkCyan));
    }
    shown.grid->setRecords(files, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    const QList<ThumbnailWidget *> all = tiles(*shown.grid);
    // The spy starts after the grid is filled, so the counts below come from the clicks alone.
    QSignalSpy changed(shown.grid, &ScrollAreaThumbnail::selectedFileChanged);

    for (int i = 0; i < limit; ++i)
        QTest::mouseClick(all.at(i), Qt::LeftButton, {}, all.at(i)->rect().center());
    QCOMPARE(changed.count(), limit);
    QCOMPARE(shown.grid->selectedFiles(), files.mid(0, limit));
    QCOMPARE(changed.last().first().toStringList(), files.mid(0, limit));

    // One more: the reminder, and the tile goes back to unselected.
    {
        // The answerer has to exist before the click, because the reminder it answers is opened by
        // that click. Title and text are compared right after the click, with no further waiting.
        BoxAnswerer boxes({true});
        QTest::mouseClick(all.at(limit), Qt::LeftButton, {}, all.at(limit)->rect().center());
        QCOMPARE(boxes.titles, QStringList{"Remind"});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Select %1 files maximum").arg(limit)});
    }
    QVERIFY(!all.at(limit)->isSelected());
    // The refused click must be silent: no further signal, and the list keeps its earlier entries
    // in their order.
    QCOMPARE(changed.count(), limit);
    QCOMPARE(shown.grid->selectedFiles(), files.mid(0, limit));

    // Deselecting one makes room for it.
    QTest::mouseClick(all.at(0), Qt::LeftButton, {}, all.at(0)->rect().center());
    QVERIFY(!all.at(0)->isSelected());
    // Deselecting reports a change as well, so the count goes one beyond the limit.
    QCOMPARE(changed.count(), limit + 1);
    QTest::mouseClick(all.at(limit), Qt::LeftButton, {}, all.at(limit)->rect().center());
    QVERIFY(all.at(limit)->isSelected());
    // With a limit of 2 this is files 1 and 2: file 0 was given up and file 2 took its place. With
    // 6 it is files 1 to 6.
    const QStringList expected = files.mid(1, limit - 1) << files.at(limit);
    QCOMPARE(shown.grid->selectedFiles(), expected);
    QCOMPARE(changed.last().first().toStringList(), expected);
}

void TestThumbnailGrid::limitZeroSelectsNothing()
{
    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    const QString file = root + "/zero/a.png";
    QVERIFY(makePicture(file, QSize(640, 360), Qt::darkGreen));
    shown.grid->setRecords({file}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    QSignalSpy changed(shown.grid, &ScrollAreaThumbnail::selectedFileChanged);
    // Watches the tile's own signal besides the grid's, so a tile that toggles for a moment and is
    // set back by the grid would be noticed too.
    QSignalSpy toggled(t, &ThumbnailWidget::selected);
    // Taken after the picture has loaded and before the mouse comes near. The later image must
    // equal it pixel for pixel, which shows that hovering and clicking changed nothing on the
    // tile.
    const QImage before = t->grab().toImage();
    hoverOver(t);
    QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    QVERIFY(!t->isSelected());
    QCOMPARE(toggled.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(shown.grid->selectedFiles(), QStringList());
    // Neither hover veil nor check mark.
    QCOMPARE(t->grab().toImage(), before);
    // A double click still opens the file.
    QTest::mouseDClick(t, Qt::LeftButton, {}, t->rect().center());
    // Exactly one entry: the single click before did not open the file, and the double click
    // opened it once.
    QCOMPARE(opened, QStringList{file});
}

// A double click on a tile hands the file to the desktop's program for its
// type; where this computer has none, the user is told so instead of
// nothing happening. The desktop's helpers (xdg-mime, xdg-open) are stand-ins
// on PATH that answer as a desktop with or without such a program would.
void TestThumbnailGrid::openingWithoutAProgramIsTold_data()
{
    // An empty answer means the desktop knows no program, any other text is the name of one. A
    // text starting with "replaced" writes no scripts and uses an opener that returns false.
    QTest::addColumn<QString>("desktop"); // the stand-in's answer, or "replaced: no"
    QTest::addColumn<bool>("opened");
    QTest::newRow("no program for the type") << "" << false;
    QTest::newRow("a program for the type") << "viewer.desktop" << true;
    QTest::newRow("an opener that finds no way") << "replaced: no" << false;
}

void TestThumbnailGrid::openingWithoutAProgramIsTold()
{
    QFETCH(QString, desktop);
    // This local hides the member of the same name, which is why the guard below writes
    // this->opened.
    QFETCH(bool, opened);
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString launched = tools.filePath(QStringLiteral("launched"));
    const QByteArray path = qgetenv("PATH");
    // A failed check returns from the middle of the test. The guard runs on that way out too, so
    // later tests get the real PATH and the recording opener back in either case.
    auto restore = qScopeGuard([this, path] {
        qputenv("PATH", path);
        FileOpener::setOpener([this](const QString &file) {
            this->opened << file;
            return true;
        });
    });
    if (desktop.startsWith(QLatin1String("replaced"))) {
        FileOpener::setOpener([](const QString &) { return false; });
    } else {
        // An xdg-mime that succeeds but prints nothing stands for a type without a program;
        // otherwise it prints the name of the program's desktop entry.
        QVERIFY(TestHome::writeScript(tools.filePath(QStringLiteral("xdg-mime")),
                                      desktop.isEmpty() ? QStringLiteral("exit 0")
                                                        : QStringLiteral("echo %1").arg(desktop)));
        QVERIFY(TestHome::writeScript(tools.filePath(QStringLiteral("xdg-open")),
                                      QStringLiteral("echo \"$1\" > '%1'").arg(launched)));
        qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);
        // An empty opener takes the recording one away, so that the request goes to the helpers on
        // PATH.
        FileOpener::setOpener({});
    }

    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    const QString file = root + "/opening/a.png";
    QVERIFY(makePicture(file, QSize(640, 360), Qt::darkGreen));
    shown.grid->setRecords({file}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    // Set up before the double click, so that it also sees a box which opens during the click.
    ShellTestKit::ModalWatcher watcher;
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    QTest::mouseDClick(t, Qt::LeftButton, {}, t->rect().center());
    if (opened) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launched), TestWindows::timeoutMs);
        QFile said(launched);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromUtf8(said.readAll()).trimmed()).toLocalFile(), file);
        QCOMPARE(watcher.texts, QStringList());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{FileOpener::noProgramText(file)},
                                  TestWindows::timeoutMs);
        // The comparison above takes its expected text from the same function, so it would hold
        // for any wording. This line checks separately that the text ends with the file's name.
        QVERIFY(FileOpener::noProgramText(file).endsWith(QStringLiteral("a.png")));
        QVERIFY(!QFile::exists(launched));
    }
}

void TestThumbnailGrid::durations_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 75 seconds are one minute and 15 seconds. 3725 are 3600 + 2 * 60 + 5, so the hours field is
    // used as well.
    QTest::newRow("75 s") << 75 << "00:01:15";
    QTest::newRow("3725 s") << 3725 << "01:02:05";
}

void TestThumbnailGrid::durations()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    const QString video = QStringLiteral("%1/dur/1001_%2.mp4").arg(root).arg(seconds);
    QVERIFY(makeVideo(video, seconds));
    // A video's picture is a separate file beside it, named after the whole video name with its
    // extension: 1001_75.mp4 has 1001_75.mp4-thumbnail.png.
    QVERIFY(makePicture(video + "-thumbnail.png", QSize(960, 540), Qt::darkBlue));
    QCOMPARE(ThumbnailWidget::videoDuration(video), text);

    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({video}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    // 2 stands for a video; the photos in lostTiles_data have 1.
    QCOMPARE(t->fileType(), 2);
    QCOMPARE(t->duration(), text);
    QVERIFY(!t->isLost());
    // 250 * 540 / 960 = 140 rows; the picture keeps its 16:9 within 250 x 140.
    QCOMPARE(t->size(), QSize(250, 140));
    // The height of 140 sets the scale: 140 * 960 / 540 = 248.9, cut to 248 columns, so the
    // picture is two columns narrower than the tile.
    QCOMPARE(t->picture().size(), QSize(248, 140));
}

// The light time of a video stays readable on a white picture: it lies on
// a dark plate.
void TestThumbnailGrid::durationReadableOnABrightPicture()
{
    const QString video = QStringLiteral("%1/bright/1001_bright.mp4").arg(root);
    QVERIFY(makeVideo(video, 3));
    QVERIFY(makePicture(video + "-thumbnail.png", QSize(960, 540), Qt::white));
    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({video}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    QCOMPARE(t->duration(), QStringLiteral("00:00:03"));
    // Where the time is written, the picture's white is covered: most pixels
    // there are dark (the plate), the rest the time's light ones.
    const QImage image = t->grab().toImage();
    // The area looked at is 36 columns by 8 rows near the lower right corner, 288 pixels in all,
    // counted from the image's right and bottom edges.
    int dark = 0;
    int all = 0;
    for (int y = image.height() - 24; y < image.height() - 16; ++y)
        for (int x = image.width() - 56; x < image.width() - 20; ++x, ++all)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // More than four tenths of the area must be dark, at least 116 of 288 pixels. The counts
    // appear in the message when the check fails.
    QVERIFY2(dark * 10 > all * 4, qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(all)));
    // 0xd8 is 216, and paintsColour accepts 205 to 227. The picture's white of 255 lies outside
    // that range, so a match has to come from the written time.
    QVERIFY(paintsColour(t, QColor(0xd8, 0xd8, 0xd8)));
}

void TestThumbnailGrid::lostTiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("duration");
    // missing photo; unreadable photo; video without thumbnail; a video named
    // in capitals (neither thumbnail nor duration is looked up).
    QTest::newRow("missing photo") << "missing.png" << 1 << "";
    QTest::newRow("unreadable photo") << "broken.jpg" << 1 << "";
    // Being lost concerns only the picture. The duration is read from the video itself, so it is
    // there even without a thumbnail.
    QTest::newRow("video without thumbnail") << "bare.mp4" << 2 << "00:00:03";
    QTest::newRow("upper-case video") << "UPPER.MP4" << 2 << "";
}

void TestThumbnailGrid::lostTiles()
{
    QFETCH(QString, name);
    QFETCH(int, fileType);
    QFETCH(QString, duration);
    const QString dir = root + "/lost/";
    const QString file = dir + name;
    if (name.startsWith(QLatin1String("broken"))) {
        // Opening a file for writing does not create its folder, so the folder is made first. For
        // missing.png nothing is written at all.
        QDir().mkpath(dir);
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
    } else if (name.endsWith(QLatin1String("mp4"), Qt::CaseInsensitive)) {
        QVERIFY(makeVideo(file, 3));
        // This thumbnail does exist and can be read. The tile must be lost all the same, which
        // shows that the name in capitals kept it from being looked up.
        if (name == QLatin1String("UPPER.MP4"))
            QVERIFY(makePicture(file + "-thumbnail.png", QSize(320, 180), Qt::red));
    }

    ShownGrid shown(1, 240, 0, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    QVERIFY(t->isLost());
    QVERIFY(t->picture().isNull());
    QCOMPARE(t->fileType(), fileType);
    QCOMPARE(t->duration(), duration);
    // With no picture to take the proportions from, the tile is 16:9: 240 * 9 / 16 = 135 rows.
    QCOMPARE(t->height(), 240 * 9 / 16);
    QVERIFY(paintsColour(t, lostTextColour));
}

void TestThumbnailGrid::waitingTileIsPlain()
{
    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    // Without events the answer cannot have come yet.
    shown.grid->setRecords({root + "/waiting/none.png"}, {}, false);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    // A tile has three states: waiting, shown and lost. isLoaded() and isLost() are both false
    // while it waits, so a missing file must not look lost before the worker has answered.
    QVERIFY(!t->isLoaded());
    QVERIFY(!t->isLost());
    QVERIFY(!paintsColour(t, lostTextColour));
    // Waiting with QTRY runs the event loop, which lets the answer reach the tile; only then does
    // the text for a lost file appear.
    QTRY_VERIFY_WITH_TIMEOUT(t->isLost(), TestWindows::timeoutMs);
    QVERIFY(paintsColour(t, lostTextColour));
}

void TestThumbnailGrid::picturesComeFromWorkerThreads()
{
    // A picture behind a named pipe cannot be read until the test writes it;
    // meanwhile the window runs and the other tiles get their pictures.
    const QString dir = root + "/pipe";
    QDir().mkpath(dir);
    const QString slow = dir + "/slow.png";
    const QString quick = dir + "/quick.jpg";
    // Opening a named pipe for reading blocks until someone opens it for writing, so whichever
    // thread loads this file stands still for as long as the test wants.
    QVERIFY(mkfifo(QFile::encodeName(slow).constData(), 0600) == 0);
    QVERIFY(makePicture(quick, QSize(1920, 1080), Qt::darkYellow));
    // The picture is encoded into memory beforehand, so the writer thread only has to pass on
    // bytes.
    QByteArray png;
    {
        QImage picture(QSize(400, 300), QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    // The writer gives up waiting after a while, so a reader on the GUI
    // thread makes the test fail instead of hang.
    std::atomic<bool> release{false};
    // The thread uses release, slow and png by reference, so it must be joined before they go out
    // of scope.
    std::thread writer([&release, &slow, &png]() {
        // 600 rounds of 100 ms make at most a minute. After that the pipe is written even if
        // release was never set.
        for (int i = 0; i < 600 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile pipe(slow);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write(png);
    });

    ShownGrid shown(4, 180, 0, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({slow, quick}, {}, false);
    ThumbnailWidget *slowTile = tile(*shown.grid, 0, 0);
    ThumbnailWidget *quickTile = tile(*shown.grid, 0, 1);
    int ticks = 0;
    // Counts how often the window's event loop comes round. More than five ticks of 10 ms, while
    // the slow file is still blocked, show that the GUI thread is not the one waiting.
    QTimer clock;
    connect(&clock, &QTimer::timeout, [&ticks]() { ++ticks; });
    clock.start(10);
    // The two results are kept and checked only after the join. A QVERIFY failing at this point
    // would return while the thread is still joinable, and destroying such a thread ends the whole
    // program.
    const bool quickFirst = QTest::qWaitFor([&]() { return quickTile->isLoaded() && ticks > 5; },
                                            TestWindows::timeoutMs);
    // Has to be read before release is set, since afterwards the slow picture may arrive at any
    // moment.
    const bool slowWaiting = !slowTile->isLoaded();
    release = true;
    writer.join();
    QVERIFY(quickFirst);
    QVERIFY(slowWaiting);
    // 180 * 1080 / 1920 = 101 rows; the 16:9 picture fits 179 x 101 of them.
    QCOMPARE(quickTile->size(), QSize(180, 101));
    QCOMPARE(quickTile->picture().size(), QSize(179, 101));
    QTRY_VERIFY_WITH_TIMEOUT(slowTile->isLoaded(), TestWindows::timeoutMs);
    QVERIFY(!slowTile->isLost());
    // This picture is 4:3, so it takes the full width: 180 * 300 / 400 = 135 rows, with no column
    // lost to rounding.
    QCOMPARE(slowTile->picture().size(), QSize(180, 135));
    // A point near the middle of the tile. The picture has a single colour and PNG loses nothing,
    // so the colour must come through the scaling exactly.
    QCOMPARE(slowTile->picture().pixelColor(90, 60), QColor(Qt::magenta));
    QFile::remove(slow);
}

void TestThumbnailGrid::answerForGoneTileIsDropped()
{
    const QString dir = root + "/gone";
    QDir().mkpath(dir);
    const QString slow = dir + "/slow.png";
    const QByteArray slowName = QFile::encodeName(slow);
    QVERIFY(mkfifo(slowName.constData(), 0600) == 0);
    // Opening the pipe for writing without blocking works once a worker has
    // opened it for reading.
    int pipe = -1;
    {
        // The inner block ends the life of window, grid and tile, while the pipe's descriptor is
        // declared outside and stays open for the write further down.
        ShownGrid shown(1, 250, 0, false);
        QVERIFY(shown.ok);
        shown.grid->setRecords({slow}, {}, false);
        // (Waited for by hand: a QTRY macro would open it once more.)
        QVERIFY(QTest::qWaitFor(
            [&]() { return (pipe = ::open(slowName.constData(), O_WRONLY | O_NONBLOCK)) >= 0; },
            TestWindows::timeoutMs));
    }
    // The grid and its tile are gone while the worker still reads the pipe.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage picture(QSize(64, 36), QImage::Format_RGB32);
    picture.fill(Qt::cyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    // Takes O_NONBLOCK off again. The write then waits until the pipe has accepted all bytes,
    // where a non-blocking one could stop after a part of them.
    QVERIFY(::fcntl(pipe, F_SETFL, 0) == 0);
    QCOMPARE(::write(pipe, buffer.data().constData(), size_t(buffer.data().size())),
             ssize_t(buffer.data().size()));
    ::close(pipe);
    // Only now can the worker finish reading and hand in a picture whose tile no longer exists.
    // The test passes when the loader comes to rest without the late answer doing harm.
    QTRY_VERIFY_WITH_TIMEOUT(TileLoader::instance()->idle(), TestWindows::timeoutMs);
    QFile::remove(slow);
}

void TestThumbnailGrid::cacheFollowsModification()
{
    const QString file = root + "/cache/a.png";
    QVERIFY(makePicture(file, QSize(800, 600), Qt::red));
    // load() is called directly here, on the test's own thread and without a grid. It takes the
    // file and the tile width and returns the scaled picture along with the original size.
    const TilePicture first = TileLoader::load(file, 200);
    const TilePicture again = TileLoader::load(file, 200);
    QCOMPARE(first.result, TilePicture::Shown);
    QCOMPARE(first.baseSize, QSize(800, 600));
    QCOMPARE(first.picture.size(), QSize(200, 150));
    // The second load is the cached picture itself.
    QCOMPARE(again.picture.cacheKey(), first.picture.cacheKey());
    // Another width is another picture.
    QCOMPARE(TileLoader::load(file, 100).picture.size(), QSize(100, 75));

    QVERIFY(makePicture(file, QSize(800, 600), Qt::green));
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    // Two writes shortly after each other may carry the same modification time. Setting it a
    // minute ahead makes sure the file is seen as changed, however fast the test runs.
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                QFileDevice::FileModificationTime));
    touched.close();
    const TilePicture changed = TileLoader::load(file, 200);
    QVERIFY(changed.picture.cacheKey() != first.picture.cacheKey());
    QCOMPARE(changed.picture.pixelColor(100, 120), QColor(Qt::green));
    // The result fetched earlier keeps its red pixels: the new load makes another picture and does
    // not paint over the one already handed out.
    QCOMPARE(first.picture.pixelColor(100, 120), QColor(Qt::red));
}

void TestThumbnailGrid::deleteRemovesFileThumbnailsRowAndFolders()
{
    // Records lie in a folder per patient with a folder per day inside. The second patient's photo
    // shows that only the emptied folders go.
    const QString patient = root + "/1001_Anne";
    const QString day = patient + "/1001_240614";
    const QString video = day + "/1001_240614093500.mp4";
    const QString photo = root + "/1002_Bob/1002_240614/1002_240614093600.png";
    QVERIFY(makeVideo(video, 2));
    // Three extensions, each in small and in capital letters. Below, indexes 2, 4 and 0 are
    // written, which are .png, .JPG and .bmp.
    const QStringList thumbs{"-thumbnail.bmp", "-thumbnail.jpg", "-thumbnail.png",
                             "-thumbnail.BMP", "-thumbnail.JPG", "-thumbnail.PNG"};
    // Three of the six spellings exist.
    QVERIFY(makePicture(video + thumbs.at(2), QSize(320, 180), Qt::red));
    QVERIFY(makePicture(video + thumbs.at(4), QSize(320, 180), Qt::red));
    QVERIFY(makePicture(video + thumbs.at(0), QSize(320, 180), Qt::red));
    QVERIFY(makePicture(photo, QSize(320, 180), Qt::blue));
    // Each file gets a row under its patient's id. The delete below depends on that row, as a grid
    // removes only what its owner has rows of.
    QVERIFY(insertRecord("u-anne", "2024-06-14 09:35:00.000", video));
    QVERIFY(insertRecord("u-bob", "2024-06-14 09:36:00.000", photo));

    ShownGrid shown(4, 180, 100, true);
    QVERIFY(shown.ok);
    shown.grid->setRecords({video, photo}, {"2024-06-14 09:35:00.000", "2024-06-14 09:36:00.000"},
                           false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    shown.grid->setOwner("u-anne");
    // The return value counts the records deleted, not the files: the video and its three
    // thumbnails make 1.
    QCOMPARE(shown.grid->deleteRecords({video}), 1);

    QVERIFY(!QFileInfo::exists(video));
    for (const QString &suffix : thumbs)
        QVERIFY2(!QFileInfo::exists(video + suffix), qPrintable(suffix));
    QVERIFY(!QFileInfo::exists(day));
    QVERIFY(!QFileInfo::exists(patient));
    QVERIFY(QFileInfo(root).isDir());
    QVERIFY(QFileInfo::exists(photo));
    QList<QList<QVariant>> rows;
    QVERIFY(
        sql(QStringLiteral("SELECT file FROM recd WHERE file=? OR file=?"), {video, photo}, &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first().toString(), photo);
    // Widgets given to deleteLater() go only when their deferred delete event is handled. Sending
    // those events by hand removes old tiles now, so that the lists below hold none of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), QStringList{photo});
    // The photo was in cell 0-1 and moves up to 0-0, so the tiles are numbered anew after a
    // delete. Its caption must come along, which is checked next.
    QCOMPARE(tile(*shown.grid, 0, 0)->file(), photo);
    auto *caption = shown.grid->widget()->findChild<QLabel *>();
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("2024-06-14 09:36:00"));
    // An empty path does nothing.
    QCOMPARE(shown.grid->deleteRecords({QString()}), 0);
    QCOMPARE(tileFiles(*shown.grid), QStringList{photo});
}

// A grid deletes only the files its owner has rows of: another patient's
// file shown in it stays with its row and its tile, and the user is told;
// a grid without an owner deletes nothing.
void TestThumbnailGrid::deleteKeepsFilesOfOtherPatients()
{
    const QString anne = root + "/1011_Ann/1011_240614/1011_240614093600.png";
    const QString bob = root + "/1012_Bo/1012_240614/1012_240614093600.png";
    QVERIFY(makePicture(anne, QSize(320, 180), Qt::blue));
    QVERIFY(makePicture(bob, QSize(320, 180), Qt::blue));
    QVERIFY(insertRecord("u-anne", "2024-06-14 09:36:00.000", anne));
    QVERIFY(insertRecord("u-bob", "2024-06-14 09:36:00.000", bob));
    ShownGrid shown(4, 180, 100, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({anne, bob}, {}, false);
    // Returns the number of rows for a file, or -1 when the query itself fails, so a broken query
    // cannot pass for a deleted row.
    const auto rows = [this](const QString &file) {
        QList<QList<QVariant>> found;
        return sql(QStringLiteral("SELECT uuid FROM recd WHERE file=?"), {file}, &found)
                   ? int(found.size())
                   : -1;
    };

    ShellTestKit::ModalWatcher watcher;
    // The owner has not been set yet, so even a file that has a row is refused.
    QCOMPARE(shown.grid->deleteRecords({bob}), 0); // nobody's grid
    shown.grid->setOwner("u-anne");
    // One file of each kind in one call: the foreign one is left out without stopping the other,
    // and the count covers only the one deleted.
    QCOMPARE(shown.grid->deleteRecords({bob, anne}), 1);
    QVERIFY(QFileInfo::exists(bob));
    QCOMPARE(rows(bob), 1);
    QVERIFY(!QFileInfo::exists(anne));
    QCOMPARE(rows(anne), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), QStringList{bob});
    // One message from each of the two calls. Both name only Bob's file, since Anne's was deleted,
    // and they give the file name without its folder.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 2, TestWindows::timeoutMs);
    for (const QString &text : qAsConst(watcher.texts))
        QCOMPARE(text, QStringLiteral("These records are not stored for this patient and were "
                                      "not deleted:\n1012_240614093600.png"));
}

void TestThumbnailGrid::deleteUpperCaseVideoKeepsThumbnails()
{
    const QString day = root + "/1003_Cid/1003_240614";
    const QString video = day + "/1003_240614100000.MP4";
    QVERIFY(makeVideo(video, 2));
    // The same kind of thumbnail that deleteRemovesFileThumbnailsRowAndFolders expects to vanish.
    // Here the video's extension is in capitals, so it is not treated as belonging to the video.
    QVERIFY(makePicture(video + "-thumbnail.png", QSize(320, 180), Qt::red));
    ShownGrid shown(1, 250, 0, false);
    QVERIFY(shown.ok);
    QVERIFY(insertRecord("u-cid", "2024-06-14 10:00:00.000", video));
    shown.grid->setRecords({video}, {}, false);
    shown.grid->setOwner("u-cid");
    // The capitals matter only for the thumbnails: the row is found and the video itself is
    // deleted and counted as usual.
    QCOMPARE(shown.grid->deleteRecords({video}), 1);
    QVERIFY(!QFileInfo::exists(video));
    QVERIFY(QFileInfo::exists(video + "-thumbnail.png"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), QStringList());
}

void TestThumbnailGrid::failedDatabaseDeleteRemovesNothing()
{
    const QString photo = root + "/1004_Dan/1004_240614/1004_240614110000.png";
    const QString other = root + "/1004_Dan/1004_240614/1004_240614110100.png";
    QVERIFY(makePicture(photo, QSize(320, 180), Qt::blue));
    QVERIFY(makePicture(other, QSize(320, 180), Qt::blue));
    QVERIFY(insertRecord("u-dan", "2024-06-14 11:00:00.000", photo));
    ShownGrid shown(4, 180, 100, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({photo, other}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    QCOMPARE(shown.grid->selectedFiles(), QStringList{photo});
    // The tile pointers are kept, not just the file names. Equal pointers afterwards show that the
    // grid was left alone and not rebuilt with new tiles.
    const QList<ThumbnailWidget *> before = tiles(*shown.grid);

    // Makes the database refuse to delete records. It must be switched off again below, or deletes
    // in later tests would fail as well.
    QVERIFY(PatientsTestKit::keepRecords(true));
    // The expected message has to be announced before the call that prints it, and the test also
    // fails if it never comes. The pattern follows the program's own wording, "form" included.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^delete form recd failed.*kept")));
    shown.grid->setOwner("u-dan");
    QCOMPARE(shown.grid->deleteRecords({photo}), 0);
    QVERIFY(PatientsTestKit::keepRecords(false));

    QVERIFY(QFileInfo::exists(photo));
    QList<QList<QVariant>> rows;
    // A row that could not be deleted must keep its file; otherwise the database would list a
    // record whose file is gone.
    QVERIFY(sql(QStringLiteral("SELECT file FROM recd WHERE file=?"), {photo}, &rows));
    QCOMPARE(rows.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tiles(*shown.grid), before);
    QCOMPARE(shown.grid->selectedFiles(), QStringList{photo});
    QVERIFY(t->isSelected());
}

void TestThumbnailGrid::scrollPositionAfterDelete()
{
    ShownGrid shown(1, 250, 0, false, QSize(320, 600));
    QVERIFY(shown.ok);
    QStringList files;
    for (int i = 0; i < 30; ++i) {
        files << QStringLiteral("%1/scroll/p%2.png").arg(root).arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(makePicture(files.last(), QSize(320, 180), Qt::darkMagenta));
        QVERIFY(insertRecord("u-scroll", "2024-06-14 10:00:00.000", files.last()));
    }
    shown.grid->setRecords(files, {}, true);
    shown.grid->setOwner("u-scroll");
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    QScrollBar *bar = shown.grid->verticalScrollBar();
    // Each tile is 250 * 180 / 320 = 140 rows high, so thirty of them take at least 4200 in a
    // window of 600. That leaves well over 2000 to scroll.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 2000, TestWindows::timeoutMs);

    // In the middle: the same position after deleting the first tile.
    const int middle = bar->maximum() / 2;
    bar->setValue(middle);
    QCOMPARE(shown.grid->deleteRecords({files.first()}), 1);
    // Read straight after the call, with no events in between, so the grid must have put the
    // position back before deleteRecords returns.
    QCOMPARE(bar->value(), middle);
    QCOMPARE(tileFiles(*shown.grid), files.mid(1));

    // At the end: the new, shorter end.
    const int oldMaximum = bar->maximum();
    bar->setValue(oldMaximum);
    QCOMPARE(shown.grid->deleteRecords({files.last()}), 1);
    QVERIFY(bar->maximum() < oldMaximum);
    QCOMPARE(bar->value(), bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    // Checked once more after the pictures have arrived, because a tile changing its height on
    // loading would move the end away from the view.
    QCOMPARE(bar->value(), bar->maximum());
}

void TestThumbnailGrid::setRecordsReplacesTiles()
{
    ShownGrid shown(4, 180, 100, true);
    QVERIFY(shown.ok);
    const QStringList first{root + "/set/a.png", root + "/set/b.png", root + "/set/c.png"};
    const QStringList second{root + "/set/d.png", root + "/set/e.png"};
    for (const QString &file : first + second)
        QVERIFY(makePicture(file, QSize(320, 180), Qt::gray));
    shown.grid->setRecords(first, {}, true);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 1);
    QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    QCOMPARE(shown.grid->selectedFiles(), QStringList{first.at(1)});

    // Created after the click above, so the single signal expected below is the one for the
    // selection being emptied.
    QSignalSpy changed(shown.grid, &ScrollAreaThumbnail::selectedFileChanged);
    shown.grid->setRecords(second, {"2024-01-01 00:00:00.000", "2024-01-02 00:00:00.000"}, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), second);
    QCOMPARE(shown.grid->selectedFiles(), QStringList());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toStringList(), QStringList());
    // Two captions for two files: none of the three old labels is left behind.
    QCOMPARE(shown.grid->widget()->findChildren<QLabel *>().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);

    // clearThumbnails keeps the lists (a rebuild brings the tiles back);
    // clear empties them.
    shown.grid->clearThumbnails();
    // Without tiles there is no content widget at all, so anything that uses widget() has to
    // expect null here.
    QVERIFY(!shown.grid->widget());
    QCOMPARE(shown.grid->verticalScrollBar()->maximum(), 0);
    // The count is already 4, yet setting it again builds the tiles anew from the kept lists. The
    // tests use this as a way to ask for a rebuild.
    shown.grid->setColumnCount(4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), second);
    shown.grid->clear();
    shown.grid->setColumnCount(4);
    QCOMPARE(tileFiles(*shown.grid), QStringList());
}

void TestThumbnailGrid::columnCountRebuildsFromOwnLists()
{
    ShownGrid shown(4, 180, 0, true);
    QVERIFY(shown.ok);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << QStringLiteral("%1/cols/%2.png").arg(root).arg(i);
    shown.grid->setRecords(files, {"t0", "t1", "t2", "t3", "t4"}, false);
    // With four columns the fifth file starts the second row. With two columns index 4 goes to row
    // 2, column 0, and index 3 to row 1, column 1.
    QVERIFY(tile(*shown.grid, 1, 0));
    shown.grid->setColumnCount(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), files);
    QCOMPARE(tile(*shown.grid, 2, 0)->file(), files.at(4));
    QCOMPARE(tile(*shown.grid, 1, 1)->file(), files.at(3));
    auto *cell =
        shown.grid->widget()->findChild<QVBoxLayout *>(QStringLiteral("thumbnaillayout-2-0"));
    QVERIFY(cell);
    // "t4" is shorter than 19 characters and is shown whole. It proves that the caption moved
    // together with its file when the cells changed.
    QCOMPARE(qobject_cast<QLabel *>(cell->itemAt(1)->widget())->text(), QStringLiteral("t4"));
}

void TestThumbnailGrid::longListShowsItsEndFirst()
{
    ShownGrid shown(4, 180, 100, true, QSize(880, 600));
    QVERIFY(shown.ok);
    QStringList files;
    QStringList times;
    QVERIFY(makeRecords(root + "/long", 200, &files, &times));
    QScrollBar *bar = shown.grid->verticalScrollBar();

    // What the window shows the first time the fill lets events run.
    QStringList early;
    bool earlyAtEnd = false;
    bool lastInView = false;
    // Both start at -1, which no real height or position equals, so a callback that never ran
    // cannot pass the checks.
    int earlyMaximum = -1;
    int earlyLastTop = -1;
    // The timer is queued before setRecords and fires when the fill first lets events run. It
    // therefore looks at a half-filled grid from inside the call, and it only notes what it sees;
    // the checks follow after the call.
    QTimer::singleShot(0, shown.grid, [&]() {
        early = tileFiles(*shown.grid);
        earlyAtEnd = bar->value() == bar->maximum();
        earlyMaximum = bar->maximum();
        const QList<ThumbnailWidget *> made = tiles(*shown.grid);
        lastInView = !made.isEmpty() && inView(*shown.grid, made.last());
        if (!made.isEmpty())
            earlyLastTop = made.last()->y();
    });
    shown.grid->setRecords(files, times, true);

    // Still empty if setRecords never let events run, in which case the window would have stood
    // still for the whole fill.
    QVERIFY(!early.isEmpty());
    QVERIFY2(early.size() < files.size() / 2, qPrintable(QString::number(early.size())));
    // The tiles made so far must be the tail of the list without gaps. If 24 of the 200 were made,
    // they are the files from index 176 on.
    QCOMPARE(early, files.mid(files.size() - early.size()));
    QVERIFY(earlyAtEnd);
    QVERIFY(lastInView);
    // The grid had its full height at once, and the tiles made first did
    // not move while those above them were made.
    QCOMPARE(earlyMaximum, bar->maximum());
    QCOMPARE(earlyLastTop, tiles(*shown.grid).last()->y());

    // In the end every tile, in entry order and cell, and the view at the end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), files);
    QCOMPARE(tile(*shown.grid, 0, 0)->file(), files.first());
    // The last index is 199: row 199 / 4 = 49 and column 199 % 4 = 3.
    QCOMPARE(tile(*shown.grid, 49, 3)->file(), files.last());
    auto *cell =
        shown.grid->widget()->findChild<QVBoxLayout *>(QStringLiteral("thumbnaillayout-0-1"));
    QVERIFY(cell);
    QCOMPARE(qobject_cast<QLabel *>(cell->itemAt(1)->widget())->text(), times.at(1).left(19));
    QCOMPARE(bar->value(), bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    QCOMPARE(bar->value(), bar->maximum());

    // The first tiles, made last, show their pictures and can be selected.
    bar->setValue(0);
    ThumbnailWidget *first = tile(*shown.grid, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(inView(*shown.grid, first), TestWindows::timeoutMs);
    QVERIFY(!first->isLost());
    // 64 x 36 pictures are enlarged to the tile: 180 * 36 / 64 = 101 rows, and 101 * 64 / 36 = 179
    // columns.
    QCOMPARE(first->picture().size(), QSize(179, 101));
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    QCOMPARE(shown.grid->selectedFiles(), QStringList{files.first()});
}

// A view moved while a long list fills gets its tiles before the rows
// between it and the end.
void TestThumbnailGrid::viewMovedWhileFillingIsMadeFirst()
{
    ShownGrid shown(4, 180, 100, true, QSize(880, 600));
    QVERIFY(shown.ok);
    QStringList files;
    QStringList times;
    QVERIFY(makeRepeatedRecords(root + "/moved", 2000, &files, &times));
    QScrollBar *bar = shown.grid->verticalScrollBar();
    // Runs on every pass of the event loop during the fill.
    int passes = 0;
    int madeWhenTopCame = -1;
    bool topInView = false;
    QTimer pass;
    pass.setInterval(0);
    connect(&pass, &QTimer::timeout, [&]() {
        // The first pass jumps to the top while only tiles near the end exist. Later passes wait
        // for tile 0-0 to appear, note how many tiles there were by then, and stop.
        if (++passes == 1) {
            bar->setValue(0);
            return;
        }
        if (ThumbnailWidget *top = tile(*shown.grid, 0, 0)) {
            madeWhenTopCame = tiles(*shown.grid).size();
            topInView = inView(*shown.grid, top);
            pass.stop();
        }
    });
    pass.start();
    shown.grid->setRecords(files, times, true);
    // If the top tile never turned up during the fill, the timer is still running; madeWhenTopCame
    // then stays -1 and fails the next check.
    pass.stop();
    // A fill going strictly from the end upwards would make tile 0-0 among the last of the 2000.
    // Fewer than 1000 shows that it was brought forward.
    QVERIFY2(madeWhenTopCame > 0 && madeWhenTopCame < files.size() / 2,
             qPrintable(QString::number(madeWhenTopCame)));
    QVERIFY(topInView);
    QCOMPARE(tileFiles(*shown.grid), files);
    // The last argument of setRecords asked for the end of the list, and that holds once the fill
    // is done, although the view was moved to the top on the way.
    QCOMPARE(bar->value(), bar->maximum());
}

void TestThumbnailGrid::changesWhileFilling_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced") << "replace";
    QTest::newRow("appended") << "append";
    QTest::newRow("emptied") << "clear";
}

// The owners may change the grid while a long fill lets events run: the
// grid then holds exactly what the change asked for.
void TestThumbnailGrid::changesWhileFilling()
{
    QFETCH(QString, change);
    ShownGrid shown(4, 180, 100, true, QSize(880, 600));
    QVERIFY(shown.ok);
    // Long enough to take many passes of the event loop.
    QStringList files;
    QStringList times;
    QVERIFY(makeRepeatedRecords(root + "/filling", 1000, &files, &times));
    const QStringList other{root + "/filling/other-a.png", root + "/filling/other-b.png"};
    const QString extra = root + "/filling/extra.png";
    for (const QString &file : {other.at(0), other.at(1), extra})
        QVERIFY(makePicture(file, QSize(64, 36), Qt::darkRed));

    bool changed = false;
    // Runs inside the outer setRecords call, so the change is made while that call is still
    // working through its 1000 entries. The outer fill has to notice this and must not go on
    // adding tiles of a list that was replaced or cleared.
    QTimer::singleShot(0, shown.grid, [&]() {
        changed = true;
        if (change == QLatin1String("replace"))
            shown.grid->setRecords(other, {}, false);
        else if (change == QLatin1String("append"))
            shown.grid->addThumbnail(extra, QStringLiteral("2024-06-14 10:00:00.000"));
        else
            shown.grid->clear();
    });
    shown.grid->setRecords(files, times, true);
    // Without this check the test could pass with the change made only after the fill, or not at
    // all.
    QVERIFY(changed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (change == QLatin1String("replace")) {
        QCOMPARE(tileFiles(*shown.grid), other);
    } else if (change == QLatin1String("append")) {
        QCOMPARE(tileFiles(*shown.grid), QStringList(files) << extra);
        // 1000 entries in four columns fill rows 0 to 249 completely, so the extra file with index
        // 1000 opens row 250 and the one after it goes to column 1.
        QCOMPARE(tile(*shown.grid, 250, 0)->file(), extra);
        // The next tile goes after it.
        shown.grid->addThumbnail(other.first(), QString());
        QCOMPARE(tile(*shown.grid, 250, 1)->file(), other.first());
    } else {
        QCOMPARE(tileFiles(*shown.grid), QStringList());
    }
    // The entries left are the ones a rebuild shows.
    const QStringList shownNow = tileFiles(*shown.grid);
    shown.grid->setColumnCount(4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rebuild works from the grid's own lists. Equal files before and after show that those
    // lists and the visible tiles did not drift apart during the interrupted fill.
    QCOMPARE(tileFiles(*shown.grid), shownNow);
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the code moc generates
// for it has to be included here, after the class.
ORVEX_TEST_MAIN(TestThumbnailGrid)
#include "tst_thumbnailgrid.moc"
