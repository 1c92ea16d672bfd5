// The record page: counts, the date filters on a fixed "today", deleting,
// and sending to storescp on a worker thread while the window stays alive.
#include "app/utilhelper.h"
#include "core/settings.h"
#include "dicom/dicomstudy.h"
#include "dicom/zdicom.h"
#include "exam/diagnosticrecordpage.h"
#include "exam/scrollareathumbnail.h"
#include "exam/sendprogressdialog.h"
#include "exam/thumbnailwidget.h"
#include "patients/patientinfodialog.h"
#include "patients/patientstore.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <map>

using namespace PatientsTestKit;
using namespace DicomTest;

namespace {

// Serves the page as well as the boxes and grids below it, since the search goes through all
// levels. Null is returned after the warning, and most callers use the result directly, so the
// warning names the widget that was missing.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("missing child %s", name);
    return w;
}

// The files of the tiles a grid shows now, in tile order.
QStringList shownFiles(ScrollAreaThumbnail *grid)
{
    // Keyed by the two numbers in a tile's object name, so the files come out in tile order
    // however findChildren() lists the tiles. Being integers, 10 sorts after 9, which text would
    // not do.
    std::map<std::pair<int, int>, QString> cells;
    if (!grid->widget())
        return QStringList();
    const auto tiles = grid->widget()->findChildren<ThumbnailWidget *>();
    for (ThumbnailWidget *tile : tiles) {
        // A name of the form "x-1-2" gives the key {1, 2}. Names that do not split into three
        // parts are passed over.
        const QStringList parts = tile->objectName().split(QLatin1Char('-'));
        if (parts.size() == 3)
            cells[{parts.at(1).toInt(), parts.at(2).toInt()}] = tile->file();
    }
    QStringList files;
    // The map is walked by the first number and then by the second, so {0, 1} comes before {1, 0}.
    for (const auto &cell : cells)
        files << cell.second;
    return files;
}

// Null means that there is no such tile or that the grid has no content yet. clickTile() does not
// check for it, so a test first makes sure that the file is shown.
ThumbnailWidget *tileOf(ScrollAreaThumbnail *grid, const QString &file)
{
    if (!grid->widget())
        return nullptr;
    const auto tiles = grid->widget()->findChildren<ThumbnailWidget *>();
    for (ThumbnailWidget *tile : tiles) {
        if (tile->file() == file)
            return tile;
    }
    return nullptr;
}

// A click toggles: it selects the tile or, when the tile is selected already, takes it out again.
// Other selected tiles stay selected, so several clicks build up a selection without any modifier
// key.
void clickTile(ThumbnailWidget *tile)
{
    QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
    QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
}

// Creates the folders above the file too. If that fails, the file cannot be opened either, so
// false covers both. The content is a single byte by default, enough where only the presence of
// the file counts.
bool writeFile(const QString &path, const QByteArray &data = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// -1 stands for a failed query, so that it is not taken for "no row left" by a test that expects
// 0.
int recordRows(const QString &file)
{
    QList<QList<QVariant>> rows;
    if (!sql(QStringLiteral("SELECT count(*) FROM recd WHERE file=?"), {file}, &rows))
        return -1;
    return rows.value(0).value(0).toInt();
}

// Watches for the send progress box: what it last said when it closed, a
// Cancel click once it shows the file given, and the longest time the GUI
// thread went without running a 5 ms timer while the watcher existed.
class SendWatcher : public QObject
{
public:
    // Has to be made before the click that sends: the click returns only when the send is over,
    // and the timer runs in the event loops that turn meanwhile. With 0 it only watches and never
    // cancels. Files count from 1.
    explicit SendWatcher(int cancelAtFile = 0) : cancelAtFile_(cancelAtFile)
    {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, this, [this]() { tick(); });
        poll_.start();
        // Started here so that the first tick has something to measure from. The time before the
        // progress box opens therefore counts towards the longest stall too.
        clock_.start();
    }

    // Stays true after the box has gone, so it tells "closed again" from "never came".
    bool seen = false;
    // Set by the box's finished signal. From then on no turn is counted and no cancel is tried.
    bool closed = false;
    // Taken while the box is closing, because the box may no longer exist when the test gets to
    // look.
    QString lastText;
    // With a free event loop the gaps stay near the timer's 5 ms. If the GUI thread were blocked
    // for 300 ms, the next tick would report about 300.
    qint64 longestStallMs = 0;
    // Turns of the GUI thread's event loop while the progress box was open.
    int turnsWhileOpen = 0;
    // From the Cancel click to the box's closing; -1 without both.
    qint64 closedAfterCancelMs = -1;

private:
    void tick()
    {
        // restart() returns the time since the last tick and starts anew in one step, so the gaps
        // follow each other without a hole.
        longestStallMs = qMax(longestStallMs, clock_.restart());
        // Comes before the search for a box, so the tick that first finds the box is not counted
        // itself.
        if (box_ && !closed)
            ++turnsWhileOpen;
        // The question and result boxes can be the active modal widget as well. They are not a
        // SendProgressDialog, so the cast gives null for them.
        auto *box = qobject_cast<SendProgressDialog *>(QApplication::activeModalWidget());
        // No new box: the label may still have moved on to the awaited file since the last tick,
        // so the cancel condition is tested each time. The early return also keeps the signal from
        // being connected twice to one box.
        if (!box || box == box_)
            return maybeCancel();
        box_ = box;
        seen = true;
        // With the watcher as context, the connection ends with it, so a box that outlived the
        // watcher could not call into a dead object.
        QObject::connect(box, &QDialog::finished, this, [this]() {
            lastText = label();
            closed = true;
            // Without a cancel the clock was never started, so the value keeps its -1.
            if (cancelled_)
                closedAfterCancelMs = sinceCancel_.elapsed();
        });
        maybeCancel();
    }

    // Empty when the box is gone or has no such label, so callers need no check of their own.
    QString label() const
    {
        auto *l = box_ ? box_->findChild<QLabel *>(QStringLiteral("labelSendProgress")) : nullptr;
        return l ? l->text() : QString();
    }

    void maybeCancel()
    {
        // cancelled_ allows one click only, even though the label keeps matching on the ticks that
        // follow.
        if (!box_ || closed || cancelled_ || cancelAtFile_ <= 0)
            return;
        // The word "of" belongs to the match: for file 1, "Sending file 1 of 3" fits while
        // "Sending file 10 of 12" does not.
        if (!label().startsWith(QStringLiteral("Sending file %1 of").arg(cancelAtFile_)))
            return;
        // Set before the click is queued, so a tick that comes in between cannot queue a second
        // one.
        cancelled_ = true;
        sinceCancel_.start();
        auto *cancel = box_->findChild<QPushButton *>(QStringLiteral("pushButtonSendCancel"));
        // The click runs from the event loop after this tick has returned. The button is the
        // context, so nothing happens if it is destroyed before that.
        if (cancel)
            QTimer::singleShot(0, cancel, &QPushButton::click);
    }

    int cancelAtFile_;
    bool cancelled_ = false;
    QTimer poll_;
    QElapsedTimer clock_;
    QElapsedTimer sinceCancel_;
    // A QPointer becomes null when the box is destroyed, so a tick that comes later does not touch
    // a dead object.
    QPointer<SendProgressDialog> box_;
};

} // namespace

// A test usually inserts record rows, calls show() to hand the page an examination, opens a
// folder, clicks tiles and compares boxes, rows, files or received objects. Each test and data row
// gets a new page from init(), but database, settings and media files last for the whole run, so
// tests use uuids of their own. Many patients are only a uuid without a row in the user table. The
// date is the fixed today_ and not the system's, so the times in the rows must be chosen to suit
// it.
class TestDiagnosticRecordPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startPageCounts();
    void countsFollowLanguage();
    void dateFilters_data();
    void dateFilters();
    void openingFolderStartsAtToday();
    void selectionEnablesButtons();
    void deleteAsksAndRemovesEverything();
    void sendStoresWithPatientAttributes_data();
    void sendStoresWithPatientAttributes();
    void storeFromContextMenu();
    void recordAddedAfterRefreshIsSentAsThePatient();
    void filesNotStoredForThePatientAreNeitherSentNorDeleted();
    void anotherPatientClearsTilesAndSelection();
    void orderedDayFilesUnderOrderedStudy();
    void sendFailureIsTold_data();
    void sendFailureIsTold();
    void slowSendKeepsWindowResponsive();
    void cancelEndsTheSendAtOnce_data();
    void cancelEndsTheSendAtOnce();

private:
    // Shows the patient with uuid (as stored, or only his uuid when he has
    // no row) as a new examination and waits for his counts.
    void show(const QString &uuid);
    // Waits until the page has shown what it read.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!page_->isLoading(), 30000); }
    // Starts a DCMTK receiver and points the PACS settings at it. It returns false and does not
    // fail the test itself, so it belongs inside QVERIFY.
    bool startStorescp(const QStringList &extraArgs = QStringList());
    // Reads the folder of the running peer, so startStorescp() must have been called in the same
    // test.
    QStringList received() const;
    // Both helpers check the page they reach, but a failed check returns only from the helper and
    // the calling test goes on.
    void openVideos();
    void openPhotos();
    ScrollAreaThumbnail *photoGrid()
    {
        return child<ScrollAreaThumbnail>(page_, "widgetThumbnailPhoto");
    }
    ScrollAreaThumbnail *videoGrid()
    {
        return child<ScrollAreaThumbnail>(page_, "widgetThumbnailVideo");
    }

    // Lives as long as the test object, so what tests put here adds up over the run. The peers'
    // folders are made inside it as well.
    QTemporaryDir media_;
    // The folder the peer writes to, so it has to outlive the peer. cleanup() keeps to that order.
    std::unique_ptr<QTemporaryDir> store_;
    std::unique_ptr<Peer> peer_;
    // Owned here without a parent: made in init(), deleted in cleanup().
    DiagnosticRecordPage *page_ = nullptr;
    // Counts on through all tests, so each examination handed to a page has a number of its own,
    // even when the same patient is shown again.
    quint64 examinations_ = 0;
    // The page asks for it through a function and keeps no copy from init(), so a test can change
    // the day before it calls show().
    QDate today_;
    // Capture root from the "path" setting. Files that a test lets the page delete belong under
    // it, where emptied folders are cleared away up to the root.
    QString root_;
    // The three media files are made once and used by many tests. They may be sent and shown but
    // not deleted; a test that deletes works on files or copies under root_.
    QString photo_;
    QString png_;
    QString video_;
    // Gives each data row a new patient. With a fixed uuid the rows inserted for one case would
    // still be there, and be shown, in the next.
    int uuidCounter_ = 0;
};

void TestDiagnosticRecordPage::initTestCase()
{
    // Without a database no row could be inserted, so the run ends here and not in the first test.
    QVERIFY(Database::instance());
    QVERIFY(media_.isValid());
    root_ = QDir(TestHome::path()).filePath(QStringLiteral("RecFiles"));
    QVERIFY(QDir().mkpath(root_));
    // Written before the first page is made. cleanup() leaves this setting alone, so it holds for
    // all the tests.
    Settings::write(QStringLiteral("path"), root_);
    photo_ = media_.filePath("P-1_240101101010.jpg");
    png_ = media_.filePath("P-1_240101101011.png");
    video_ = media_.filePath("P-1_240101101012.mp4");
    QVERIFY(makeImage(photo_));
    QVERIFY(makeImage(png_));
    // A real, playable second of video, because the send tests build objects from it. Tests that
    // only list or delete use invented paths or one-byte files.
    QVERIFY(makeVideo(video_, 1.0, "320x240"));
}

void TestDiagnosticRecordPage::init()
{
    // Set back each time, because dateFilters() moves the day.
    today_ = QDate(2024, 5, 15);
    page_ = new DiagnosticRecordPage(nullptr);
    // The lambda reads the member when it is called, so a later change of today_ takes effect
    // without another call.
    page_->setTodayFunction([this]() { return today_; });
    page_->resize(1200, 800);
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_));
}

void TestDiagnosticRecordPage::cleanup()
{
    // The page goes first, while its peer is still there, then the peer, which writes into store_,
    // and the folder last.
    delete page_;
    page_ = nullptr;
    peer_.reset();
    store_.reset();
    // Settings outlast the test. With an old address left in place, a later test could try to send
    // to a peer that has ended.
    Settings::write(QStringLiteral("pacs.host"), QString());
    Settings::write(QStringLiteral("pacs.port"), QString());
}

bool TestDiagnosticRecordPage::startStorescp(const QStringList &extraArgs)
{
    // The X's are replaced by a random part, so each peer gets an empty folder and received()
    // never counts what an earlier test sent.
    store_ = std::make_unique<QTemporaryDir>(media_.filePath("store-XXXXXX"));
    if (!store_->isValid())
        return false;
    const quint16 port = freePort();
    peer_ = std::make_unique<Peer>();
    QStringList args{"-v", "+xa", "-aet", "PACS", "-od", store_->path()};
    // The port is storescp's positional argument and comes last, after whatever options the test
    // adds.
    args << extraArgs << QString::number(port);
    // The settings below are written only if the peer came up, so a failed start leaves no address
    // behind.
    if (!peer_->start(QStringLiteral("storescp"), args, port))
        return false;
    Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
    Settings::write(QStringLiteral("pacs.port"), QString::number(port));
    Settings::write(QStringLiteral("pacs.aet"), QStringLiteral("PACS"));
    Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));
    return true;
}

QStringList TestDiagnosticRecordPage::received() const
{
    QStringList files;
    // Sorted by file name. storescp names its files after the instance, so this is not the order
    // in which they were sent.
    for (const QString &name : QDir(store_->path()).entryList(QDir::Files, QDir::Name))
        files << store_->filePath(name);
    return files;
}

void TestDiagnosticRecordPage::show(const QString &uuid)
{
    Examination examination;
    QObject receiver;
    // false means that the user table has no such patient. The page then gets the bare uuid, which
    // is enough to find his records.
    if (!PatientStore::load(uuid, &receiver, &examination.patient))
        examination.patient.uuid = uuid;
    // The day comes from today_, so examination and date filter agree.
    examination.day = today_;
    // Incremented before use, so the first examination of the run has number 1.
    examination.number = ++examinations_;
    page_->setExamination(examination);
    settle();
}

void TestDiagnosticRecordPage::openPhotos()
{
    // A real mouse click, so the button has to be visible and enabled. The page switches at once,
    // while the tiles come later, hence the wait after the check.
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonPhoto"), Qt::LeftButton);
    QCOMPARE(page_->currentWidget()->objectName(), QStringLiteral("RecordImagePage"));
    settle();
}

void TestDiagnosticRecordPage::openVideos()
{
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonVideo"), Qt::LeftButton);
    QCOMPARE(page_->currentWidget()->objectName(), QStringLiteral("RecordVideoPage"));
    settle();
}

void TestDiagnosticRecordPage::startPageCounts()
{
    // None of the files exist; the counts come from the rows alone. By suffix, in either case,
    // png, JPG and bmp make 3 photos, mp4 and MP4 make 2 videos, and the txt counts as neither.
    const QString uuid = QStringLiteral("counts");
    const QString other = QStringLiteral("someone-else");
    const QString t = QStringLiteral("2024-05-15 10:00:00.000");
    for (const char *file :
         {"/r/a.png", "/r/b.JPG", "/r/c.bmp", "/r/d.mp4", "/r/e.MP4", "/r/f.txt"})
        QVERIFY(insertRecord(uuid, t, QString::fromLatin1(file)));
    // Another patient's record with the same time. If the query did not select by patient, the
    // photo count would be 4.
    QVERIFY(insertRecord(other, t, QStringLiteral("/r/g.png")));

    // The form's placeholders never show once a patient was read.
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("1080 Sheets"));
    show(uuid);
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("3 Sheets"));
    QCOMPARE(child<QLabel>(page_, "labelVideoCount")->text(), QStringLiteral("2 Paragraph"));
    QCOMPARE(page_->currentIndex(), 0);

    // A patient without records must give zeros and not the numbers of the patient shown before.
    show(QStringLiteral("nobody"));
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("0 Sheets"));
    QCOMPARE(child<QLabel>(page_, "labelVideoCount")->text(), QStringLiteral("0 Paragraph"));

    // Back from a folder reads the counts again, after a new record came.
    show(uuid);
    openPhotos();
    // Inserted while the folder is open, so the page cannot have it in the numbers read earlier.
    // Going back must query again: 3 + 1 = 4.
    QVERIFY(insertRecord(uuid, t, QStringLiteral("/r/h.jpg")));
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonPBack"), Qt::LeftButton);
    settle();
    QCOMPARE(page_->currentIndex(), 0);
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("4 Sheets"));
}

void TestDiagnosticRecordPage::countsFollowLanguage()
{
    QVERIFY(insertRecord(QStringLiteral("lang"), QStringLiteral("2024-05-15 10:00:00.000"),
                         QStringLiteral("/r/l.png")));
    show(QStringLiteral("lang"));
    // Setting a form's texts again would also bring back its placeholder "1080 Sheets". The page
    // has to put the counts it has read over them.
    emit UtilHelper::instance()->retranslate();
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("1 Sheets"));
    QCOMPARE(child<QLabel>(page_, "labelVideoCount")->text(), QStringLiteral("0 Paragraph"));
    // The filter's entries are set again as well, and the order of the items must stay, since the
    // code selects them by index.
    QCOMPARE(child<QComboBox>(page_, "comboBoxPDate")->itemText(1), QStringLiteral("Last week"));
}

// Each row inserts records at "times" and expects those in "shown", with the tiles in ascending
// order of time. The index is the filter's entry: 0 today, 1 last week, 2 last month, 3 all. The
// times lie on both sides of a limit, a millisecond apart, so an error of one day or a wrong
// comparison shows.
void TestDiagnosticRecordPage::dateFilters_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("shown");

    // 2024-05-15 is a Wednesday.
    QTest::newRow("today: midnight in, a moment before out")
        << QDate(2024, 5, 15) << 0
        << QStringList{"2024-05-14 23:59:59.999", "2024-05-15 00:00:00.000",
                       "2024-05-15 23:59:59.999"}
        << QStringList{"2024-05-15 00:00:00.000", "2024-05-15 23:59:59.999"};
    // The day before is 29 February, so a limit worked out with 28 days would go wrong here.
    QTest::newRow("today on the first of a month")
        << QDate(2024, 3, 1) << 0
        << QStringList{"2024-02-29 23:59:59.999", "2024-03-01 00:00:00.000"}
        << QStringList{"2024-03-01 00:00:00.000"};
    QTest::newRow("today on new year's day")
        << QDate(2025, 1, 1) << 0
        << QStringList{"2024-12-31 23:59:59.999", "2025-01-01 00:00:00.000"}
        << QStringList{"2025-01-01 00:00:00.000"};
    // The week is seven days with today as the last: 15 May less 6 days is 9 May, a Thursday, and
    // it starts at midnight.
    QTest::newRow("last week on a Wednesday starts on Thursday")
        << QDate(2024, 5, 15) << 1
        << QStringList{"2024-05-08 23:59:59.999", "2024-05-09 00:00:00.000",
                       "2024-05-15 12:00:00.000"}
        << QStringList{"2024-05-09 00:00:00.000", "2024-05-15 12:00:00.000"};
    // The same count across the year: 3 January less 6 days is 28 December.
    QTest::newRow("last week across the year end")
        << QDate(2024, 1, 3) << 1
        << QStringList{"2023-12-27 23:59:59.999", "2023-12-28 00:00:00.000"}
        << QStringList{"2023-12-28 00:00:00.000"};
    // One month back from 31 March 2023 would be 31 February, which becomes 28 February. The range
    // starts on the day after, 1 March, so that moment is in and the last one of February is out.
    QTest::newRow("last month on 31 March clamps to February's end")
        << QDate(2023, 3, 31) << 2
        << QStringList{"2023-02-28 23:59:59.999", "2023-03-01 00:00:00.000",
                       "2023-03-31 08:00:00.000"}
        << QStringList{"2023-03-01 00:00:00.000", "2023-03-31 08:00:00.000"};
    QTest::newRow("last month on 31 March of a leap year")
        << QDate(2024, 3, 31) << 2
        << QStringList{"2024-02-29 23:59:59.999", "2024-03-01 00:00:00.000"}
        << QStringList{"2024-03-01 00:00:00.000"};
    // The same rule without clamping: one month back is 15 April, and the day after it, 16 April,
    // is the first one in.
    QTest::newRow("last month on 15 May")
        << QDate(2024, 5, 15) << 2
        << QStringList{"2024-04-15 23:59:59.999", "2024-04-16 00:00:00.000"}
        << QStringList{"2024-04-16 00:00:00.000"};
    // No lower limit, so a record from 1999 passes as well.
    QTest::newRow("all") << QDate(2024, 5, 15) << 3
                         << QStringList{"1999-01-01 00:00:00.000", "2024-05-15 00:00:00.000"}
                         << QStringList{"1999-01-01 00:00:00.000", "2024-05-15 00:00:00.000"};
}

void TestDiagnosticRecordPage::dateFilters()
{
    QFETCH(QDate, today);
    QFETCH(int, index);
    QFETCH(QStringList, times);
    QFETCH(QStringList, shown);

    // Has to come before show(), which stamps the day on the examination and lets the page read
    // its counts.
    today_ = today;
    const QString uuid = QStringLiteral("dates-%1").arg(++uuidCounter_);
    // Each time once as a photo and once as a video; the file names carry
    // the time so the shown tiles tell which records passed.
    auto fileOf = [](const QString &time, const char *suffix) {
        QString name = time;
        // "2024-05-14 23:59:59.999" becomes "/r/20240514235959999.jpg". The milliseconds stay in,
        // so times that differ only there still give different files.
        name.replace(QRegularExpression(QStringLiteral("[^0-9]")), QString());
        return QStringLiteral("/r/%1.%2").arg(name, QLatin1String(suffix));
    };
    for (const QString &time : times) {
        QVERIFY(insertRecord(uuid, time, fileOf(time, "jpg")));
        QVERIFY(insertRecord(uuid, time, fileOf(time, "mp4")));
    }
    QStringList photos;
    QStringList videos;
    for (const QString &time : shown) {
        photos << fileOf(time, "jpg");
        videos << fileOf(time, "mp4");
    }
    show(uuid);

    openPhotos();
    // For row index 0 this changes nothing, since the filter starts at "Today", and the tiles are
    // those openPhotos() has loaded.
    child<QComboBox>(page_, "comboBoxPDate")->setCurrentIndex(index);
    settle();
    QCOMPARE(shownFiles(photoGrid()), photos);
    // Back to the start page, where the button for the other folder is.
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonPBack"), Qt::LeftButton);
    settle();

    openVideos();
    // The videos have a filter box of their own, so the limits are tested a second time through
    // it.
    child<QComboBox>(page_, "comboBoxVDate")->setCurrentIndex(index);
    settle();
    QCOMPARE(shownFiles(videoGrid()), videos);
}

void TestDiagnosticRecordPage::openingFolderStartsAtToday()
{
    const QString uuid = QStringLiteral("reopen");
    // Inserted with the newer record first. The tiles are expected old before new, so they follow
    // the record time and not the order of insertion.
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), "/r/today.mp4"));
    QVERIFY(insertRecord(uuid, QStringLiteral("2020-01-01 09:00:00.000"), "/r/old.mp4"));
    show(uuid);
    openVideos();
    QCOMPARE(shownFiles(videoGrid()), QStringList{"/r/today.mp4"});
    auto *date = child<QComboBox>(page_, "comboBoxVDate");
    // Index 3 is "all", which brings in the record from 2020.
    date->setCurrentIndex(3);
    settle();
    QCOMPARE(shownFiles(videoGrid()), (QStringList{"/r/old.mp4", "/r/today.mp4"}));
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonVBack"), Qt::LeftButton);
    settle();
    openVideos();
    // The choice of "all" must not last: opening the folder again puts the filter back to "Today",
    // and the tiles have to agree with it.
    QCOMPARE(date->currentIndex(), 0);
    QCOMPARE(shownFiles(videoGrid()), QStringList{"/r/today.mp4"});
    // Opening again while already at "Today" reads the records again.
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 10:00:00.000"), "/r/later.mp4"));
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonVBack"), Qt::LeftButton);
    settle();
    openVideos();
    // The filter was at index 0 already, and a combo box reports no change when it is set to the
    // same index. A reload that hung on that signal alone would miss the new record.
    QCOMPARE(shownFiles(videoGrid()), (QStringList{"/r/today.mp4", "/r/later.mp4"}));
}

void TestDiagnosticRecordPage::selectionEnablesButtons()
{
    const QString uuid = QStringLiteral("select");
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), photo_));
    show(uuid);
    openPhotos();
    auto *del = child<QPushButton>(page_, "pushButtonImageDel");
    auto *send = child<QPushButton>(page_, "pushButtonIDICOMSend");
    // Nothing is selected after loading, so neither button has anything to work on.
    QVERIFY(!del->isEnabled());
    QVERIFY(!send->isEnabled());
    ThumbnailWidget *tile = tileOf(photoGrid(), photo_);
    QVERIFY(tile);
    clickTile(tile);
    QVERIFY(del->isEnabled());
    QVERIFY(send->isEnabled());
    // The second click on the same tile takes the selection back, and the buttons must follow the
    // selection and not just the first click.
    clickTile(tile);
    QVERIFY(!del->isEnabled());
    QVERIFY(!send->isEnabled());
    // Reloading the grid clears its selection and so disables both.
    clickTile(tile);
    QVERIFY(send->isEnabled());
    // Choosing another filter loads the grid again. The tile pointer from before may be dead after
    // this and is not used again.
    child<QComboBox>(page_, "comboBoxPDate")->setCurrentIndex(3);
    settle();
    QVERIFY(!del->isEnabled());
    QVERIFY(!send->isEnabled());
}

void TestDiagnosticRecordPage::deleteAsksAndRemovesEverything()
{
    const QString uuid = QStringLiteral("delete");
    // Patient folder and day folder below the root, the layout whose emptied levels the delete
    // clears away.
    const QString day = QDir(root_).filePath("D-1_Del_Me/D-1_240515");
    const QString video = day + "/D-1_240515090000.mp4";
    // The thumbnail is named after the whole file name, suffix included, so it ends in
    // ".mp4-thumbnail.jpg".
    const QString thumb = video + "-thumbnail.jpg";
    const QString keep = day + "/D-1_240515100000.mp4";
    QVERIFY(writeFile(video));
    QVERIFY(writeFile(thumb));
    // One byte each is enough here, because the videos are listed and deleted but never played or
    // sent.
    QVERIFY(writeFile(keep));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), video));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 10:00:00.000"), keep));
    show(uuid);
    openVideos();
    QCOMPARE(shownFiles(videoGrid()), (QStringList{video, keep}));

    // "No" keeps everything.
    clickTile(tileOf(videoGrid(), video));
    {
        // A new answerer for each click, so its lists hold the boxes of that click only. It has to
        // exist before the click, which waits for the answer.
        BoxAnswerer answers({false});
        QTest::mouseClick(child<QPushButton>(page_, "pushButtonVideoDel"), Qt::LeftButton);
        QCOMPARE(answers.titles, QStringList{"Confirm"});
        QCOMPARE(answers.texts, QStringList{"Delete records?"});
    }
    QVERIFY(QFile::exists(video));
    QCOMPARE(recordRows(video), 1);
    // Nothing was reloaded after "No", so the first video is still selected. The click on the
    // second one below therefore makes a selection of two.
    QCOMPARE(shownFiles(videoGrid()).size(), 2);

    // "Yes" with both selected: files, thumbnail, rows, tiles and the
    // emptied day and patient folders go; the root stays.
    clickTile(tileOf(videoGrid(), keep));
    {
        BoxAnswerer answers({true});
        QTest::mouseClick(child<QPushButton>(page_, "pushButtonVideoDel"), Qt::LeftButton);
        QCOMPARE(answers.texts, QStringList{"Delete records?"});
    }
    // The tiles go some time after the click has returned, so the test waits for the grid to be
    // empty before it looks at files and rows.
    QTRY_VERIFY_WITH_TIMEOUT(shownFiles(videoGrid()).isEmpty(), 30000);
    // Ordered from the files up to the patient folder, which is the parent of the day folder. The
    // path is printed on failure, so it shows how far the clearing went.
    for (const QString &gone : {video, thumb, keep, day, QFileInfo(day).absolutePath()})
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
    QVERIFY(QFileInfo::exists(root_));
    QCOMPARE(recordRows(video), 0);
    QCOMPARE(recordRows(keep), 0);
    // The selection went with the tiles, so the button has nothing left to act on.
    QVERIFY(!child<QPushButton>(page_, "pushButtonVideoDel")->isEnabled());
    QTest::mouseClick(child<QToolButton>(page_, "toolButtonVBack"), Qt::LeftButton);
    settle();
    QCOMPARE(child<QLabel>(page_, "labelVideoCount")->text(), QStringLiteral("0 Paragraph"));
}

void TestDiagnosticRecordPage::sendStoresWithPatientAttributes_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("count");

    // The question uses the plural from two files on. The row with one photo still has two in its
    // folder, so it also shows that only the selected one is sent.
    QTest::newRow("two photos") << false << "Store these records to PACS?" << 2;
    QTest::newRow("one photo") << false << "Store this record to PACS?" << 1;
    QTest::newRow("one video") << true << "Store this record to PACS?" << 1;
}

void TestDiagnosticRecordPage::sendStoresWithPatientAttributes()
{
    QFETCH(bool, video);
    QFETCH(QString, question);
    QFETCH(int, count);

    const QString uuid = QStringLiteral("send-%1").arg(++uuidCounter_);
    QVERIFY(!insertUser(uuid, "P-77", "Alice", "Smith", 1, "1990-05-06").isEmpty());
    // The second record is always the png. A video row therefore has one video and one photo, and
    // a photo row two photos.
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), video ? video_ : photo_));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:01.000"), png_));
    show(uuid);
    QVERIFY(startStorescp());

    ScrollAreaThumbnail *grid = video ? videoGrid() : photoGrid();
    video ? openVideos() : openPhotos();
    // The first tiles in order, as many as the row asks for. The size check catches a folder that
    // shows fewer.
    const QStringList files = shownFiles(grid).mid(0, count);
    QCOMPARE(files.size(), count);
    for (const QString &file : files)
        clickTile(tileOf(grid, file));

    // Both helpers must exist before the click, since it returns only after the question, the send
    // and the box with the result.
    SendWatcher watcher;
    BoxAnswerer answers({true, true});
    QTest::mouseClick(
        child<QPushButton>(page_, video ? "pushButtonVDICOMSend" : "pushButtonIDICOMSend"),
        Qt::LeftButton);
    QCOMPARE(answers.texts, (QStringList{question, "Success to operate C-Store"}));
    QCOMPARE(answers.titles, (QStringList{"Confirm", "Remind"}));
    QVERIFY(watcher.seen);
    // One arg() fills both places, because they carry the same number: with two files the text is
    // "Sending file 2 of 2". The last text seen must name the last file.
    QCOMPARE(watcher.lastText, QStringLiteral("Sending file %1 of %1").arg(count));

    const QStringList got = received();
    QCOMPARE(got.size(), count);
    for (const QString &object : got) {
        // Patient ID, name, sex and birth date. insertUser() was given 1 for the sex, which
        // arrives as "F", and the date loses its dashes.
        QCOMPARE(dumpValue(object, "0010,0020"), QStringLiteral("P-77"));
        QCOMPARE(dumpValue(object, "0010,0010"), QStringLiteral("Smith^Alice"));
        QCOMPARE(dumpValue(object, "0010,0040"), QStringLiteral("F"));
        QCOMPARE(dumpValue(object, "0010,0030"), QStringLiteral("19900506"));
        // One study for the examination day; the object's identity comes
        // from the patient, the day and the file, so a resend replaces it.
        const QDate day(2024, 5, 15);
        // The expected identifiers are computed by the same DicomStudy functions from the uuid and
        // the record's day, so the test ties the object to its patient and day without fixed
        // strings.
        QCOMPARE(dumpValue(object, "0020,000d"), DicomStudy::studyUid(uuid, day));
        QCOMPARE(dumpValue(object, "0020,000e"), DicomStudy::seriesUid(uuid, day, video));
        // Photos and videos of a day form two series, number 1 and number 2, within the one study.
        QCOMPARE(dumpValue(object, "0020,0011"), QString::number(video ? 2 : 1));
        const QString sop = dumpValue(object, "0008,0018");
        bool known = false;
        // The received files are sorted by name, so it is not known which one comes first. An
        // object passes if it belongs to one of the files sent.
        for (const QString &file : files)
            known = known || sop == DicomStudy::instanceUid(uuid, day, QFileInfo(file).fileName());
        QVERIFY2(known, qPrintable(sop));
    }
}

// Records of a day taken from the worklist go to the ordered study with the
// order's identifiers; the objects stay valid.
void TestDiagnosticRecordPage::orderedDayFilesUnderOrderedStudy()
{
    const QString uuid = QStringLiteral("ordered-%1").arg(++uuidCounter_);
    // The umlaut takes the name beyond plain ASCII, so the object also has to declare its
    // character set to pass the validation below.
    QVERIFY(!insertUser(uuid, "W-1", "Lena", "Schäfer", 1, "1982-06-07").isEmpty());
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), photo_));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:01.000"), png_));
    ExamOrder order;
    order.uuid = uuid;
    // Must be the day of the two records, because orders are kept per patient and day.
    order.day = QStringLiteral("2024-05-15");
    order.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.9.7786.1");
    order.accessionNumber = QStringLiteral("ACC-77");
    order.requestedProcedureId = QStringLiteral("RP-77");
    order.requestedProcedureDescription = QStringLiteral("Gastroscopy");
    order.scheduledProcedureStepId = QStringLiteral("SPS-77");
    QObject receiver;
    // Stored before the patient is shown and the files are sent, so the order is there whenever
    // the page or the send looks for it.
    QVERIFY(PatientStore::saveOrder(order, &receiver));
    show(uuid);
    QVERIFY(startStorescp());
    openPhotos();
    const QStringList files = shownFiles(photoGrid());
    QCOMPARE(files.size(), 2);
    for (const QString &file : files)
        clickTile(tileOf(photoGrid(), file));
    BoxAnswerer answers({true, true});
    QTest::mouseClick(child<QPushButton>(page_, "pushButtonIDICOMSend"), Qt::LeftButton);
    // value(1) gives an empty text if the second box never came, so that fails the comparison and
    // not the list access.
    QCOMPARE(answers.texts.value(1), QStringLiteral("Success to operate C-Store"));
    const QStringList got = received();
    QCOMPARE(got.size(), 2);
    for (const QString &object : got) {
        // The study comes from the order here and not from DicomStudy::studyUid(), which files of
        // a day without an order get.
        QCOMPARE(dumpValue(object, "0020,000d"), order.studyInstanceUid);
        QCOMPARE(dumpValue(object, "0008,0050"), QStringLiteral("ACC-77"));
        QCOMPARE(dumpValue(object, "RequestedProcedureID"), QStringLiteral("RP-77"));
        QCOMPARE(dumpValue(object, "ScheduledProcedureStepID"), QStringLiteral("SPS-77"));
        // Runs a separate validator over the object. Its messages are joined into the failure
        // text, so the log says what is wrong with it.
        const QStringList errors = dciodvfyErrors(object);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
}

void TestDiagnosticRecordPage::storeFromContextMenu()
{
    const QString uuid = QStringLiteral("context");
    QVERIFY(!insertUser(uuid, "C-1", "Bob", "Jones", 0, "1980-01-02").isEmpty());
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), video_));
    show(uuid);
    QVERIFY(startStorescp());
    openVideos();

    {
        // "No" sends nothing.
        BoxAnswerer answers({false});
        // The file is given by path and no tile is selected, so this way of sending must not
        // depend on the selection.
        QVERIFY(QMetaObject::invokeMethod(videoGrid(), "store", Q_ARG(QString, video_)));
        QCOMPARE(answers.texts, QStringList{"Store this record to PACS?"});
    }
    // The peer is running and could have taken the file, so an empty folder shows that "No"
    // stopped the send.
    QVERIFY(received().isEmpty());

    {
        BoxAnswerer answers({true, true});
        QVERIFY(QMetaObject::invokeMethod(videoGrid(), "store", Q_ARG(QString, video_)));
        QCOMPARE(answers.texts,
                 (QStringList{"Store this record to PACS?", "Success to operate C-Store"}));
    }
    const QStringList got = received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(dumpValue(got.first(), "0010,0010"), QStringLiteral("Jones^Bob"));
    QCOMPARE(dumpValue(got.first(), "0010,0020"), QStringLiteral("C-1"));
    const QString sop = dumpValue(got.first(), "0008,0018");
    // The identity uses the file's name without its folder, together with the patient and the day.
    QCOMPARE(sop, DicomStudy::instanceUid(uuid, QDate(2024, 5, 15), QFileInfo(video_).fileName()));

    // Sent again, the object keeps its identity: the PACS replaces it
    // (storescp names its files by the instance, so a new identity would
    // leave a second file).
    BoxAnswerer again({true, true});
    QVERIFY(QMetaObject::invokeMethod(videoGrid(), "store", Q_ARG(QString, video_)));
    QCOMPARE(again.texts,
             (QStringList{"Store this record to PACS?", "Success to operate C-Store"}));
    const QStringList after = received();
    QCOMPARE(after.size(), 1);
    QCOMPARE(dumpValue(after.first(), "0008,0018"), sop);
}

// A recording stopped while the page was open: its row came after the
// counts were read. It is sent as the patient its row names, with his
// attributes.
void TestDiagnosticRecordPage::recordAddedAfterRefreshIsSentAsThePatient()
{
    const QString uuid = QStringLiteral("late-%1").arg(++uuidCounter_);
    QVERIFY(!insertUser(uuid, "L-1", "Lina", "Late", 1, "1975-02-03").isEmpty());
    // The examination is handed over before the record exists, as the count of 0 confirms.
    // Anything the page kept from this moment cannot know the video.
    show(uuid);
    QCOMPARE(child<QLabel>(page_, "labelVideoCount")->text(), QStringLiteral("0 Paragraph"));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), video_));
    QVERIFY(startStorescp());
    // Opening the folder reads the rows again, which is how the tile comes up without another
    // show().
    openVideos();
    clickTile(tileOf(videoGrid(), video_));
    BoxAnswerer answers({true, true});
    QTest::mouseClick(child<QPushButton>(page_, "pushButtonVDICOMSend"), Qt::LeftButton);
    QCOMPARE(answers.texts,
             (QStringList{"Store this record to PACS?", "Success to operate C-Store"}));
    const QStringList got = received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(dumpValue(got.first(), "0010,0020"), QStringLiteral("L-1"));
    QCOMPARE(dumpValue(got.first(), "0010,0010"), QStringLiteral("Late^Lina"));
    QCOMPARE(dumpValue(got.first(), "0010,0030"), QStringLiteral("19750203"));
    // The study is that of the record's day, although the record was not there when the page was
    // filled.
    QCOMPARE(dumpValue(got.first(), "0020,000d"), DicomStudy::studyUid(uuid, QDate(2024, 5, 15)));
}

// A tile whose file has no row of the patient shown (here its row was
// given to someone else after the tiles were read) is neither sent nor
// deleted, and the user is told which; the other files go their way.
void TestDiagnosticRecordPage::filesNotStoredForThePatientAreNeitherSentNorDeleted()
{
    const QString uuid = QStringLiteral("owner-%1").arg(++uuidCounter_);
    QVERIFY(!insertUser(uuid, "O-1", "Olga", "Owner", 1, "1970-01-01").isEmpty());
    const QString day = QDir(root_).filePath("O-1_Olga-Owner/O-1_240515");
    const QString own = day + "/O-1_240515090000.png";
    const QString foreign = day + "/O-1_240515090001.png";
    QVERIFY(QDir().mkpath(day));
    // Copies under the capture root, because one of them is going to be deleted and png_ is needed
    // by other tests.
    QVERIFY(QFile::copy(png_, own));
    QVERIFY(QFile::copy(png_, foreign));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), own));
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:01.000"), foreign));
    show(uuid);
    QVERIFY(startStorescp());
    openPhotos();
    // Both tiles must be on screen before the row changes hands, so that the page holds a tile
    // that is out of date.
    QCOMPARE(shownFiles(photoGrid()), (QStringList{own, foreign}));
    QList<QList<QVariant>> none;
    // Changes the owner directly in the table, and the page gets no notice. It can only find out
    // by asking again when it sends or deletes.
    QVERIFY(sql(QStringLiteral("UPDATE recd SET uuid=? WHERE file=?"),
                {QStringLiteral("someone-else"), foreign}, &none));
    clickTile(tileOf(photoGrid(), own));
    clickTile(tileOf(photoGrid(), foreign));

    {
        // Three boxes this time: the question, the note on the file left out, and the result. The
        // question still uses the plural, because it comes before the owners are checked.
        BoxAnswerer answers({true, true, true});
        QTest::mouseClick(child<QPushButton>(page_, "pushButtonIDICOMSend"), Qt::LeftButton);
        QCOMPARE(answers.texts,
                 (QStringList{"Store these records to PACS?",
                              "These records are not stored for this patient and were not "
                              "sent:\nO-1_240515090001.png",
                              "Success to operate C-Store"}));
    }
    const QStringList got = received();
    QCOMPARE(got.size(), 1);
    // The single object received must be the patient's own file. The count alone would also fit if
    // the wrong one had been sent.
    QCOMPARE(dumpValue(got.first(), "0008,0018"),
             DicomStudy::instanceUid(uuid, QDate(2024, 5, 15), QFileInfo(own).fileName()));

    {
        // Both tiles are still selected after the send, so the same selection now goes through the
        // delete.
        BoxAnswerer answers({true, true});
        QTest::mouseClick(child<QPushButton>(page_, "pushButtonImageDel"), Qt::LeftButton);
        QCOMPARE(answers.texts,
                 (QStringList{"Delete records?",
                              "These records are not stored for this patient and were not "
                              "deleted:\nO-1_240515090001.png"}));
    }
    // The patient's file goes with its row, and the other stays with its row. So the day folder is
    // not empty and must stay too.
    QVERIFY(!QFileInfo::exists(own));
    QCOMPARE(recordRows(own), 0);
    QVERIFY(QFileInfo::exists(foreign));
    QCOMPARE(recordRows(foreign), 1);
}

// Another patient shown: back on the start page, the grids, their
// selection and the counts are his at once; nothing of the first remains to
// be deleted or sent.
void TestDiagnosticRecordPage::anotherPatientClearsTilesAndSelection()
{
    const QString anne = QStringLiteral("first-%1").arg(++uuidCounter_);
    // Uses the counter without raising it, so both names carry the same number and differ by their
    // prefix.
    const QString bob = QStringLiteral("second-%1").arg(uuidCounter_);
    QVERIFY(insertRecord(anne, QStringLiteral("2024-05-15 09:00:00.000"), photo_));
    show(anne);
    openPhotos();
    clickTile(tileOf(photoGrid(), photo_));
    QVERIFY(child<QPushButton>(page_, "pushButtonImageDel")->isEnabled());

    // Built by hand because show() waits for the store, and this test has to look at the page
    // before the answer is there.
    Examination examination;
    examination.patient.uuid = bob;
    examination.number = ++examinations_;
    page_->setExamination(examination);
    // At once, before the store answers.
    QCOMPARE(page_->currentWidget()->objectName(), QStringLiteral("RecordTypePage"));
    QCOMPARE(shownFiles(photoGrid()), QStringList());
    // Checked apart from the tiles: a selection that outlived them would leave the buttons working
    // on files nobody sees.
    QCOMPARE(photoGrid()->selectedFiles(), QStringList());
    QVERIFY(!child<QPushButton>(page_, "pushButtonImageDel")->isEnabled());
    // Already 0 before the store has answered, and still 0 afterwards. The old count of 1 must not
    // stand there even for a moment.
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("0 Sheets"));
    settle();
    QCOMPARE(child<QLabel>(page_, "labelPhotoCount")->text(), QStringLiteral("0 Sheets"));
    openPhotos();
    QCOMPARE(shownFiles(photoGrid()), QStringList());
    QVERIFY(QFileInfo::exists(photo_));
    QList<QList<QVariant>> rows;
    // The first patient's row and file are still there, so the change of patient cleared the view
    // and not the data.
    QVERIFY(sql(QStringLiteral("SELECT file FROM recd WHERE uuid=?"), {anne}, &rows));
    QCOMPARE(rows.size(), 1);
}

void TestDiagnosticRecordPage::sendFailureIsTold_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("reason");
    // Each reason comes from a different stage: no connection at all, an association that is
    // refused, and one that is never answered.
    QTest::newRow("nothing listens") << "none"
                                     << "TCP Initialization Error: Connection refused";
    QTest::newRow("peer refuses") << "refusing"
                                  << "DUL Association Rejected";
    QTest::newRow("peer never answers") << "silent"
                                        << "DUL network read timeout";
}

// A send that fails says so, with the reason of the failure beneath.
void TestDiagnosticRecordPage::sendFailureIsTold()
{
    QFETCH(QString, peer);
    QFETCH(QString, reason);
    // The peer's name is part of the uuid, so each row has a patient with one record.
    const QString uuid = QStringLiteral("fail-") + peer;
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), photo_));
    show(uuid);
    // Made for every row, but only the "silent" row sends to it.
    SilentPeer silent;
    if (peer == "refusing") {
        QVERIFY(startStorescp({"--refuse"}));
    } else {
        // Seconds, kept short so that the row with the silent peer ends by its time limit without
        // holding up the run.
        page_->setSendTimeouts(3, 3);
        QVERIFY(silent.isValid());
        // Nothing listens on a free port.
        Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
        // The silent peer's own port, or else a port that was free a moment ago, where the
        // connection is refused.
        Settings::write(QStringLiteral("pacs.port"),
                        QString::number(peer == "silent" ? silent.port() : freePort()));
    }
    openPhotos();
    clickTile(tileOf(photoGrid(), photo_));
    BoxAnswerer answers({true, true});
    QTest::mouseClick(child<QPushButton>(page_, "pushButtonIDICOMSend"), Qt::LeftButton);
    // The reason follows on a line of its own. No further box may come, so the list has to have
    // exactly two texts.
    QCOMPARE(answers.texts,
             (QStringList{"Store this record to PACS?", "Failed to operate C-Store\n" + reason}));
}

void TestDiagnosticRecordPage::slowSendKeepsWindowResponsive()
{
    if (TestHome::underSanitizer())
        QSKIP("timing of the GUI thread is not meaningful under a sanitizer");
    const QString big = media_.filePath("B-1_240515090000.mp4");
    QVERIFY(makeVideo(big, 1.0, "320x240"));
    // 200 MiB is 209,715,200 bytes. The check on the received object asks for more than
    // 200,000,000, so it can only pass if the padding was sent too.
    QVERIFY(padMp4(big, 200LL * 1024 * 1024));
    const QString uuid = QStringLiteral("big");
    QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:00.000"), big));
    show(uuid);
    // The peer holds the association for a while after each store.
    QVERIFY(startStorescp({"--sleep-after", "3"}));
    openVideos();
    clickTile(tileOf(videoGrid(), big));

    SendWatcher watcher;
    BoxAnswerer answers({true, true});
    QTest::mouseClick(child<QPushButton>(page_, "pushButtonVDICOMSend"), Qt::LeftButton);
    // The peer's output is printed if the send fails, which "-v" makes detailed enough to see how
    // far it got. The full comparison follows below.
    QVERIFY2(answers.texts.value(1) == QStringLiteral("Success to operate C-Store"),
             qPrintable(peer_->output()));
    QCOMPARE(answers.texts,
             (QStringList{"Store this record to PACS?", "Success to operate C-Store"}));
    QCOMPARE(received().size(), 1);
    QVERIFY(QFileInfo(received().first()).size() > 200LL * 1000 * 1000);
    // The send (more than 3 s, since the peer holds the association) ran
    // beside the GUI thread: its event loop kept turning under the progress
    // box. A send on the GUI thread would let it turn once or twice. How long
    // the longest stall was depends on the machine's load; it is only shown.
    qInfo("GUI thread: %d turns under the progress box, longest stall %lld ms",
          watcher.turnsWhileOpen, watcher.longestStallMs);
    // With a tick every 5 ms, three seconds leave room for some 600 turns. 20 is far below that,
    // for a loaded machine, and still far above the one or two of a blocked thread.
    QVERIFY2(watcher.turnsWhileOpen >= 20,
             qPrintable(QStringLiteral("%1 turns").arg(watcher.turnsWhileOpen)));
    QVERIFY(watcher.seen);
    QVERIFY(watcher.closed);
    // The media folder lasts for the whole run, so the large file is not left in it.
    QFile::remove(big);
}

void TestDiagnosticRecordPage::cancelEndsTheSendAtOnce_data()
{
    QTest::addColumn<QString>("peer");
    // Takes the connection and never answers.
    QTest::newRow("silent peer") << "silent";
    // Takes the first file and holds its answer far beyond the test.
    QTest::newRow("busy peer") << "busy";
}

// Cancel while the first of three videos is on its way: the box says it is
// stopping and closes long before the peer's time limits (far beyond the
// test's) would end the send; no further file is sent, and no file counts as
// sent that the PACS did not take.
void TestDiagnosticRecordPage::cancelEndsTheSendAtOnce()
{
    QFETCH(QString, peer);
    // Seconds, and far above what the cancel may take, so a send that merely ran into its limit
    // cannot be mistaken for one that was cancelled.
    page_->setSendTimeouts(120, 120);
    const QString uuid = QStringLiteral("cancel-") + peer;
    QStringList videos;
    for (int i = 0; i < 3; ++i) {
        // For example "C-1_240515090000-silent.mp4". Index and peer are both in the name, so
        // neither the three files nor the two rows overwrite each other.
        const QString file =
            media_.filePath(QStringLiteral("C-1_24051509000%1-%2.mp4").arg(i).arg(peer));
        QVERIFY(QFile::copy(video_, file));
        // The seconds of the times differ, so the tiles have a fixed order and file 1 is the first
        // one inserted.
        QVERIFY(insertRecord(uuid, QStringLiteral("2024-05-15 09:00:0%1.000").arg(i), file));
        videos << file;
    }
    show(uuid);
    SilentPeer silent;
    if (peer == "silent") {
        QVERIFY(silent.isValid());
        Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
        Settings::write(QStringLiteral("pacs.port"), QString::number(silent.port()));
    } else {
        // The peer would keep the association for ten minutes after a store, longer than the
        // page's own limits.
        QVERIFY(startStorescp({"--sleep-after", "600"}));
    }
    openVideos();
    for (const QString &file : videos)
        clickTile(tileOf(videoGrid(), file));

    // Cancels as soon as the label names file 1, so the send is stopped while two more files are
    // waiting.
    SendWatcher watcher(1);
    BoxAnswerer answers({true, true});
    QTest::mouseClick(child<QPushButton>(page_, "pushButtonVDICOMSend"), Qt::LeftButton);
    // The question and one result. A second failure box for the same send would show up here.
    QCOMPARE(answers.texts.size(), 2);
    QCOMPARE(answers.texts.first(), QStringLiteral("Store these records to PACS?"));
    // How many files were sent depends on when the cancel came, so the number is captured and
    // judged below according to the peer.
    const QRegularExpression outcome(QStringLiteral(
        "^Failed to operate C-Store\\nSending was cancelled\\.\\n(\\d) of 3 files were sent\\.$"));
    const QRegularExpressionMatch match = outcome.match(answers.texts.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(answers.texts.at(1)));
    const int sent = match.captured(1).toInt();
    QVERIFY(watcher.closed);
    // The second line shows that the box reported the stop before it closed. The first still names
    // file 1, so the send had not moved on to the next.
    QCOMPARE(watcher.lastText, QStringLiteral("Sending file 1 of 3\nStopping..."));
    // The time limits are 120 s; a cancel that waited for them is far slower.
    QVERIFY2(watcher.closedAfterCancelMs >= 0 && watcher.closedAfterCancelMs < 60000,
             qPrintable(QString::number(watcher.closedAfterCancelMs)));
    if (peer == "silent") {
        // One connection, dropped; nothing sent.
        QCOMPARE(sent, 0);
        // A single connection shows that the two waiting files were not tried after the cancel.
        QCOMPARE(silent.connections(), 1);
        // The peer learns of the closing through its own socket, possibly after the box has gone,
        // so this check waits while the one above does not.
        QTRY_COMPARE(silent.closedConnections(), 1);
    } else {
        // At most the first file reached the peer (confirmed, or not yet
        // when the cancel came), and what counts as sent did.
        QVERIFY(received().size() <= 1);
        // The received file may be missing from the count, if its confirmation had not come yet,
        // but a file the peer never got may not be in it.
        QVERIFY2(
            sent <= received().size(),
            qPrintable(QStringLiteral("%1 sent, %2 received").arg(sent).arg(received().size())));
    }
    // Clears the copies from the shared media folder. remove() fails for a file that is gone, so
    // this also shows that the cancelled send left them in place.
    for (const QString &file : videos)
        QVERIFY(QFile::remove(file));
}

ORVEX_TEST_MAIN(TestDiagnosticRecordPage)
#include "tst_diagnosticrecordpage.moc"
