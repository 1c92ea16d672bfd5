// The report wizard: the patient header, the photo list with its date filter
// on a fixed "today", the input limits, the pages, the outputs (preview, PDF,
// the report to a storescp) read back with the poppler and DCMTK tools.
#include "app/utilhelper.h"
#include "core/settings.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "patients/patientstore.h"
#include "reports/exportreportdialog.h"
#include "reports/reportdocument.h"
#include "reports/reportpreviewerdialog.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientstestkit.h"
#include "tests/reports/reporttestkit.h"
#include "tests/support/shownlabel.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>

#include <functional>

using namespace PatientsTestKit;

namespace {

// Finds a widget of the dialog by its object name, at any depth. The type must match as well, so a
// widget of that name but another class counts as missing. The result is used without a null check
// by the tests, and the warning then names the widget that was not found.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("missing child %s", name);
    return w;
}

// Gathers the tiles anew on each call, so no caller keeps a tile pointer across a reload of the
// list. A grid that has no content widget yet gives an empty list rather than a null dereference.
QList<ThumbnailWidget *> tiles(ScrollAreaThumbnail *grid)
{
    return grid->widget() ? grid->widget()->findChildren<ThumbnailWidget *>()
                          : QList<ThumbnailWidget *>();
}

// Lists the files of the tiles in sorted order, so that a comparison does not depend on the order
// in which the tiles were created. Expected lists have to be sorted the same way.
QStringList shownFiles(ScrollAreaThumbnail *grid)
{
    QStringList files;
    for (ThumbnailWidget *tile : tiles(grid))
        files << tile->file();
    files.sort();
    return files;
}

// Returns null while the file has no tile. The tests poll this until the tile is there and only
// then click it.
ThumbnailWidget *tileOf(ScrollAreaThumbnail *grid, const QString &file)
{
    for (ThumbnailWidget *tile : tiles(grid)) {
        if (tile->file() == file)
            return tile;
    }
    return nullptr;
}

// Sends the press and the release straight to the tile, both at its centre. One call selects the
// tile, a second one on the same tile takes the selection back.
void clickTile(ThumbnailWidget *tile)
{
    QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
    QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
}

// Runs action on the first modal dialog of type T that opens from now on.
template <typename T> void whenModal(std::function<void(T *)> action)
{
    // Created on the heap because this function returns before the dialog opens. The timer has no
    // parent and frees itself after its first hit.
    auto *timer = new QTimer;
    // The click that opens a modal dialog does not return until the dialog is closed, so the
    // answer has to come from a timer that runs inside the dialog's own event loop.
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        // The cast gives null for no modal widget as well as for one of another type. In both
        // cases the timer just tries again 20 ms later.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, so that an action which itself spins the event loop is
        // not started a second time.
        timer->stop();
        // Deleted later rather than at once, because the timer is still emitting the signal that
        // called this lambda.
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Answers the save question with path and notes what was asked.
struct SaveAnswer
{
    // The answer handed to the dialog; left empty it plays a cancelled question. It has to stay
    // the first member, because the tests write SaveAnswer answer{path}, which fills the members
    // in order.
    QString path;
    QString caption;
    QString name;
    QString filter;
    // Counts the questions, so a test can tell a cancelled save from a click that never asked.
    int asked = 0;

    // Replaces the dialog's file question with one that records its arguments and returns path.
    // The lambda keeps a pointer to this object, so the object must neither move nor go out of
    // scope while the dialog can still ask.
    void install(ExportReportDialog &dialog)
    {
        dialog.setSaveFileAsker(
            [this](QWidget *, const QString &c, const QString &n, const QString &f) {
                caption = c;
                name = n;
                filter = f;
                ++asked;
                return path;
            });
    }
};

// The day the wizard takes for today. Picture dates and expected ages are worked out from it, so
// the results do not change with the real date.
const QDate kToday(2025, 3, 15);

// Starts a storescp on a free port, storing into folder, and makes it the
// configured PACS ("PACS", called by "ORVEX").
bool startPacs(DicomTest::Peer &peer, const QString &folder)
{
    // Picked before storescp starts, since the same number goes into its arguments, into start()
    // and into the settings.
    const quint16 port = DicomTest::freePort();
    if (!peer.start(QStringLiteral("storescp"),
                    {"-aet", "PACS", "-od", folder, QString::number(port)}, port))
        return false;
    // Written only once the peer has started, so a failed start leaves the earlier configuration
    // alone. The settings outlive the test: init() does not reset them, and a test that sends has
    // to set the host and port it needs.
    Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
    Settings::write(QStringLiteral("pacs.port"), QString::number(port));
    Settings::write(QStringLiteral("pacs.aet"), QStringLiteral("PACS"));
    Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));
    return true;
}

} // namespace

// The tests share one patient and his records, inserted once in initTestCase(), and they share the
// database and the settings as well. What one test sends or configures is therefore still there
// for the next. Test functions run in the order they are declared, so a test that leaves something
// behind has to clean it up or the later ones have to allow for it.
class TestExportReportDialog : public QObject
{
    Q_OBJECT
private:
    // Holds the pictures and most of the saved PDFs. Since it is never empty, a test for "nothing
    // written" compares file counts instead of expecting zero.
    QTemporaryDir media_;
    // The uuid insertUser() returned for Anna Berg, the patient open() shows.
    QString uuid_;
    // Photos by age in days, oldest first.
    QStringList photos_;
    // A picture of today whose suffix is in capitals. It belongs in the list under every date
    // filter, so it shows that suffixes are matched without regard to case.
    QString upperCase_;
    // A recording of today, which would pass every date filter. It must stay out of the photo list
    // because of its kind.
    QString video_;

    // Opens the wizard on the shared patient. The clock is set before the patient, because
    // setPatient() already fills the header, and the age there depends on the day.
    std::unique_ptr<ExportReportDialog> open()
    {
        auto dialog = std::make_unique<ExportReportDialog>();
        dialog->setClock([]() { return kToday; });
        dialog->setPatient(uuid_);
        dialog->show();
        return dialog;
    }

    // Selects the photos on page 0 and goes to the export page.
    void selectAndGoToExport(ExportReportDialog &dialog, const QStringList &files)
    {
        // Clicks the files in the given order, checks that the selection has the same order, then
        // presses Next twice. A check that fails in here returns from this helper only; the test
        // is marked as failed but its own body goes on.
        ScrollAreaThumbnail *grid = dialog.thumbnails();
        for (const QString &file : files) {
            // The tiles may appear some time after the dialog is shown, hence the long wait before
            // the click.
            QTRY_VERIFY_WITH_TIMEOUT(tileOf(grid, file) != nullptr, 30000);
            clickTile(tileOf(grid, file));
        }
        // Compared without sorting: the selection has to keep the order of the clicks, not that of
        // the list or of the dates.
        QCOMPARE(grid->selectedFiles(), files);
        // The first click leads from the photos to page 1, the second to page 2 with the outputs.
        child<QPushButton>(&dialog, "pushButtonNext")->click();
        child<QPushButton>(&dialog, "pushButtonNext")->click();
        // Read as a property through QWidget, so the check does not depend on the class of the
        // stacked widget.
        QCOMPARE(child<QWidget>(&dialog, "stackedWidgetReport")->property("currentIndex").toInt(),
                 2);
    }

private slots:
    void initTestCase()
    {
        // The inserts below need the database, so a missing one ends the run here with a clear
        // cause.
        QVERIFY(Database::instance());
        QVERIFY(media_.isValid());
        // Gender 1 is shown as "Female". With the birthday 1980-06-20 the patient is 44 on kToday,
        // as his 45th birthday is still three months away.
        uuid_ = insertUser(QStringLiteral("u-1"), QStringLiteral("P-42"), QStringLiteral("Anna"),
                           QStringLiteral("Berg"), 1, QStringLiteral("1980-06-20"));
        QVERIFY(!uuid_.isEmpty());
        // Photos of today, yesterday, 5, 20 and 40 days ago.
        const QList<int> ages{40, 20, 5, 1, 0};
        // One colour per picture, in the order of the ages, so the pictures differ in content as
        // well as in name.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        // Picture i is ages.at(i) days old: picture 0 is of 2025-02-03, picture 2 of 2025-03-10
        // and picture 4 of kToday. The other tests rely on these indices.
        for (int i = 0; i < ages.size(); ++i) {
            const QDate day = kToday.addDays(-ages.at(i));
            const QString file = media_.filePath(QStringLiteral("P-42_%1.jpg").arg(i));
            QVERIFY(ReportTestKit::makePicture(file, QSize(320, 240), colours.at(i)));
            // The pictures are captured at 10:00 and today's other two records come later. This
            // makes 10:00 the first capture of the day, which amendedReportIsNewInstance() expects
            // as the study time.
            QVERIFY(insertRecord(uuid_, day.toString("yyyy-MM-dd") + " 10:00:00.000", file));
            photos_ << file;
        }
        upperCase_ = media_.filePath(QStringLiteral("P-42_UPPER.PNG"));
        QVERIFY(ReportTestKit::makePicture(upperCase_, QSize(320, 240), Qt::cyan));
        QVERIFY(insertRecord(uuid_, kToday.toString("yyyy-MM-dd") + " 11:00:00.000", upperCase_));
        video_ = media_.filePath(QStringLiteral("P-42_video.mp4"));
        // Only the record is made here and no file is written, as the video must not reach the
        // list in the first place.
        QVERIFY(insertRecord(uuid_, kToday.toString("yyyy-MM-dd") + " 12:00:00.000", video_));
    }

    // Runs before each test function and each data row. Clearing the report name keeps the title
    // set by sendToPacs() out of the tests after it, and the hospital is the one the saved PDF is
    // checked for.
    void init()
    {
        Settings::write(QStringLiteral("reportname"), QString());
        Settings::write(QStringLiteral("hospital"), QStringLiteral("St. Mary Hospital"));
    }

    void header()
    {
        auto dialog = open();
        QCOMPARE(child<QLabel>(dialog.get(), "labelName")->text(), QStringLiteral("Anna Berg"));
        QCOMPARE(child<QLabel>(dialog.get(), "labelGender")->text(), QStringLiteral("Female"));
        // 2025 less 1980 is 45, less one because 20 June has not come by 15 March.
        QCOMPARE(child<QLabel>(dialog.get(), "labelAge")->text(), QStringLiteral("44"));
        QCOMPARE(child<QLabel>(dialog.get(), "labelIDNumber")->text(), QStringLiteral("P-42"));
        const QString number = child<QLabel>(dialog.get(), "labelExamNumber")->text();
        QCOMPARE(number.size(), 13);
        // Every opening takes a new number.
        auto second = open();
        // The first dialog is still open here, so the two numbers differ even between wizards that
        // exist side by side.
        const QString next = child<QLabel>(second.get(), "labelExamNumber")->text();
        QVERIFY(next != number);
    }

    // The patient is read with his uuid bound, so any uuid finds him.
    void uuidWithQuote()
    {
        // The quote in the uuid would end the string in a statement put together as text. The
        // surname carries one too, to check that it comes back whole.
        const QString uuid =
            insertUser(QStringLiteral("o'q-1"), QStringLiteral("P-43"), QStringLiteral("Liam"),
                       QStringLiteral("O'Neil"), 0, QStringLiteral("1990-01-01"));
        QVERIFY(!uuid.isEmpty());
        // Never shown: the header has to be complete after setPatient() alone.
        ExportReportDialog dialog;
        dialog.setClock([]() { return kToday; });
        dialog.setPatient(uuid);
        QCOMPARE(child<QLabel>(&dialog, "labelName")->text(), QStringLiteral("Liam O'Neil"));
        QCOMPARE(child<QLabel>(&dialog, "labelGender")->text(), QStringLiteral("Male"));
        QCOMPARE(child<QLabel>(&dialog, "labelIDNumber")->text(), QStringLiteral("P-43"));
    }

    // Unknown gender and birthday: the header and the report leave the
    // gender empty and give the age as "?", never a guess.
    void unknownGenderAndBirthday()
    {
        // Gender 3 and the birthday 0001-01-01 are what a record holds when neither is known.
        const QString uuid =
            insertUser(QStringLiteral("u-44"), QStringLiteral("P-44"), QStringLiteral("Uli"),
                       QStringLiteral("Unbekannt"), 3, QStringLiteral("0001-01-01"));
        QVERIFY(!uuid.isEmpty());
        ExportReportDialog dialog;
        dialog.setClock([]() { return kToday; });
        dialog.setPatient(uuid);
        QCOMPARE(child<QLabel>(&dialog, "labelName")->text(), QStringLiteral("Uli Unbekannt"));
        QCOMPARE(child<QLabel>(&dialog, "labelGender")->text(), QString());
        QCOMPARE(child<QLabel>(&dialog, "labelAge")->text(), QStringLiteral("?"));
        // fillReport() hands the document over to the caller, so it is held in a unique_ptr here.
        std::unique_ptr<ReportDocument> doc(dialog.fillReport());
        const QString html = doc->html();
        QVERIFY(!html.contains(QStringLiteral("Male")));
        // The placeholder year must not turn up in the report as if it were a birthday.
        QVERIFY(!html.contains(QStringLiteral("0001")));
        // The label stays in the report with nothing after it, so the reader sees that the gender
        // was not given.
        QVERIFY2(html.contains(QStringLiteral("Gender: ")), qPrintable(html));
    }

    void patientTextsShownAsStored_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // Read as rich text these would lose their tags and come out as a bold "bold" and an
        // italic "x".
        QTest::newRow("tags") << "<b>bold</b>"
                              << "<i>x</i>"
                              << "Berg";
        // Here the stored text already looks escaped. Without escaping it once more, "a &amp; b"
        // would be shown as "a & b", and the <br> would break the name over two lines.
        QTest::newRow("entities and a line break") << "a &amp; b"
                                                   << "&lt;c&gt;"
                                                   << "d<br>e";
    }

    // The wizard's header and the report it writes show the patient's ID
    // and name as they are stored, markup and all.
    void patientTextsShownAsStored()
    {
        QFETCH(QString, id);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // The row's name makes the uuid and the file names unique, because the records of the
        // first row are still in the database when the second runs. "entities and a line break"
        // becomes "entities-and-a-line-break".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString uuid =
            insertUser("markup-" + tag, id, first, last, 1, QStringLiteral("1980-06-20"));
        QVERIFY(!uuid.isEmpty());
        // The wizard goes past its first page only with a selected photo, so each of these
        // patients needs one.
        const QString photo = media_.filePath("markup-" + tag + ".jpg");
        QVERIFY(ReportTestKit::makePicture(photo, QSize(320, 240), Qt::gray));
        QVERIFY(insertRecord(uuid, kToday.toString("yyyy-MM-dd") + " 10:00:00.000", photo));

        ExportReportDialog dialog;
        dialog.setClock([]() { return kToday; });
        dialog.setPatient(uuid);
        dialog.show();
        // Read through ShownLabel, since QLabel::text() returns the text as it was set, including
        // any escaping, and not what the user sees.
        QCOMPARE(ShownLabel::text(child<QLabel>(&dialog, "labelName")), first + ' ' + last);
        QCOMPARE(ShownLabel::text(child<QLabel>(&dialog, "labelIDNumber")), id);

        selectAndGoToExport(dialog, {photo});
        SaveAnswer answer;
        answer.path = media_.filePath("markup-" + tag + ".pdf");
        answer.install(dialog);
        child<QToolButton>(&dialog, "toolButtonSave")->click();
        QCOMPARE(answer.asked, 1);
        // The lines come trimmed and with runs of blanks made one space, so the column gaps of the
        // layout do not get in the way of the search.
        const QString text = ReportTestKit::pdfLines(answer.path).join('\n');
        for (const QString &expected : {"Name: " + first + ' ' + last, "ID number: " + id})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
    }

    // The wizard follows a language change.
    void germanTexts()
    {
        // Opened before the translator is installed: the test is about a wizard that is already on
        // the screen, not one that starts in German.
        auto dialog = open();
        QTranslator german;
        QVERIFY(german.load(TestHome::binDir() + QStringLiteral("/lang/orvex_de.qm")));
        QCoreApplication::installTranslator(&german);
        // The signal makes the open wizard set its texts again, now through the German translator.
        emit UtilHelper::instance()->retranslate();
        // The texts are collected first and compared after the switch back. A failed comparison
        // returns at once and would otherwise skip the steps that restore the English texts.
        const QString next = child<QPushButton>(dialog.get(), "pushButtonNext")->text();
        const QString send = child<QToolButton>(dialog.get(), "toolButtonSendPacs")->text();
        const QString tip = child<QLabel>(dialog.get(), "labelPhotoTips")->text();
        QCoreApplication::removeTranslator(&german);
        emit UtilHelper::instance()->retranslate();
        QCOMPARE(next, QStringLiteral("Weiter"));
        QCOMPARE(send, QStringLiteral("An PACS senden"));
        QCOMPARE(tip, QStringLiteral("Höchstens 6 Fotos auswählen"));
        // Shows that the way back works too, with the same signal and no translator installed.
        QCOMPARE(child<QPushButton>(dialog.get(), "pushButtonNext")->text(),
                 QStringLiteral("Next"));
    }

    void age_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("age");
        // 2020 less 1980 is 40, but the birthday is one day off, so 39.
        QTest::newRow("day before birthday") << QDate(1980, 6, 20) << QDate(2020, 6, 19) << "39";
        QTest::newRow("birthday") << QDate(1980, 6, 20) << QDate(2020, 6, 20) << "40";
        // The day 25 is past 20 while May is before June. The month has to decide before the day
        // is looked at, or this would give 40.
        QTest::newRow("month before") << QDate(1980, 6, 20) << QDate(2020, 5, 25) << "39";
        // 2023 has no 29 February. The birthday then counts from 1 March, so 28 February still
        // gives 22 and the next day 23.
        QTest::newRow("29 Feb on 28 Feb") << QDate(2000, 2, 29) << QDate(2023, 2, 28) << "22";
        QTest::newRow("29 Feb on 1 Mar") << QDate(2000, 2, 29) << QDate(2023, 3, 1) << "23";
        QTest::newRow("newborn") << QDate(2025, 3, 15) << QDate(2025, 3, 15) << "0";
        // A birthday after today gives "?", not a negative number.
        QTest::newRow("future") << QDate(2026, 1, 1) << QDate(2025, 3, 15) << "?";
        // 149 is the highest age given as a number; from 150 on, in the next row, the birthday is
        // taken as unknown.
        QTest::newRow("149") << QDate(1876, 3, 15) << QDate(2025, 3, 15) << "149";
        QTest::newRow("150") << QDate(1875, 3, 15) << QDate(2025, 3, 15) << "?";
        // A default QDate is invalid and has to end in "?" as well.
        QTest::newRow("unknown") << QDate() << QDate(2025, 3, 15) << "?";
    }

    void age()
    {
        QFETCH(QDate, birthday);
        QFETCH(QDate, today);
        QFETCH(QString, age);
        QCOMPARE(ExportReportDialog::ageText(birthday, today), age);
    }

    void dateFilter_data()
    {
        QTest::addColumn<int>("index");
        // Indices into photos_. The picture with the capital suffix is not named here,
        // dateFilter() adds it to every row.
        QTest::addColumn<QList<int>>("listed");
        // Photo indices: 0 (40 days old), 1 (20), 2 (5), 3 (1), 4 (today).
        QTest::newRow("Today") << 0 << QList<int>{4};
        // 5 days ago lies within the week, 20 days ago does not.
        QTest::newRow("Last week") << 1 << QList<int>{2, 3, 4};
        // 20 days ago lies within the month, 40 days ago does not.
        QTest::newRow("Last month") << 2 << QList<int>{1, 2, 3, 4};
        QTest::newRow("All") << 3 << QList<int>{0, 1, 2, 3, 4};
    }

    void dateFilter()
    {
        QFETCH(int, index);
        QFETCH(QList<int>, listed);
        auto dialog = open();
        auto *combo = child<QComboBox>(dialog.get(), "comboBoxDate");
        // The wizard opens on "Today". For the first row setCurrentIndex() therefore changes
        // nothing, and the row checks the list the wizard starts with.
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(index);
        QStringList expected{upperCase_};
        for (int i : listed)
            expected << photos_.at(i);
        expected.sort();
        // Both sides are sorted, and the comparison is repeated until the tiles match or the time
        // is up.
        QTRY_COMPARE_WITH_TIMEOUT(shownFiles(dialog->thumbnails()), expected, 30000);
        QVERIFY(!shownFiles(dialog->thumbnails()).contains(video_));
    }

    void nextNeedsASelection()
    {
        auto dialog = open();
        // Follows the two buttons through the pages: Next is enabled only with a selection, Back
        // is hidden on the first page, and widgetNext is hidden on the last.
        auto *next = child<QPushButton>(dialog.get(), "pushButtonNext");
        auto *back = child<QPushButton>(dialog.get(), "pushButtonBack");
        QVERIFY(!next->isEnabled());
        QVERIFY(back->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(dialog->thumbnails(), photos_.at(4)), 30000);
        clickTile(tileOf(dialog->thumbnails(), photos_.at(4)));
        QVERIFY(next->isEnabled());
        // The second click on the same tile empties the selection, and Next must follow at once.
        clickTile(tileOf(dialog->thumbnails(), photos_.at(4)));
        QVERIFY(!next->isEnabled());
        clickTile(tileOf(dialog->thumbnails(), photos_.at(4)));
        QVERIFY(next->isEnabled());
        // A new list needs a new choice.
        child<QComboBox>(dialog.get(), "comboBoxDate")->setCurrentIndex(3);
        // The selection made under "Today" does not carry over, although that photo is listed
        // under "All" too.
        QVERIFY(!next->isEnabled());
        // Picture 0 is 40 days old, so "All" is the only filter that gives it a tile.
        clickTile(tileOf(dialog->thumbnails(), photos_.at(0)));
        next->click();
        // isHidden() asks whether the widget itself was hidden, so the answer does not depend on
        // whether its parents are on the screen.
        QVERIFY(!back->isHidden());
        QVERIFY(!child<QWidget>(dialog.get(), "widgetNext")->isHidden());
        next->click();
        QVERIFY(child<QWidget>(dialog.get(), "widgetNext")->isHidden());
        // Twice, from page 2 back to page 0, where the buttons have to be as they were at the
        // start.
        back->click();
        back->click();
        QVERIFY(back->isHidden());
        QVERIFY(!child<QWidget>(dialog.get(), "widgetNext")->isHidden());
    }

    // The frameless wizard moves when its title bar is dragged, and only then.
    void dragByTitleBar()
    {
        auto dialog = open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QWidget *title = child<QWidget>(dialog.get(), "widgetTitle");
        // Sends the three events of a drag to the dialog itself, with both local and global
        // positions filled in by hand.
        auto drag = [&](QPoint from, QPoint by) {
            // Taken before the drag starts. The window moves during the drag, so a global position
            // worked out later from a local one would already include that movement.
            const QPoint global = dialog->mapToGlobal(from);
            QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dialog.get(), &press);
            // A move has no button that caused it, which is why NoButton comes first; the held
            // left button is in the set of pressed buttons after it.
            QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dialog.get(), &move);
            QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dialog.get(), &release);
        };
        const QPoint start = dialog->pos();
        drag(title->geometry().center(), QPoint(40, 30));
        QCOMPARE(dialog->pos(), start + QPoint(40, 30));
        // Below the title bar nothing moves.
        drag(QPoint(title->geometry().center().x(), title->geometry().bottom() + 200),
             QPoint(40, 30));
        // Still the place the first drag led to. Had the second one counted as well, it would be
        // start + (80, 60).
        QCOMPARE(dialog->pos(), start + QPoint(40, 30));
    }

    void inputLimits()
    {
        auto dialog = open();
        auto *admission = child<QLineEdit>(dialog.get(), "lineEditAdmissionNumber");
        const QString forty = QStringLiteral("0123456789").repeated(4);
        // insert() adds the text at the cursor the way typing or pasting does. Of the 40 digits
        // the first 32 stay.
        admission->insert(forty);
        QCOMPARE(admission->text(), forty.left(32));
        auto *doctor = child<QLineEdit>(dialog.get(), "lineEditDoctor");
        doctor->insert(QString(70, QLatin1Char('d')));
        QCOMPARE(doctor->text().size(), 64);
        auto *part = child<QPlainTextEdit>(dialog.get(), "plainTextEditExamPart");
        // QPlainTextEdit has no maximum length of its own, unlike QLineEdit, so this limit comes
        // from the wizard's own code.
        part->insertPlainText(QString(70, QLatin1Char('p')));
        QCOMPARE(part->toPlainText().size(), 64);
        // After the cut the cursor has to stand at the end of what is left, so that further typing
        // does not land at the start of the text.
        QCOMPARE(part->textCursor().position(), 64);
        auto *clinical = child<QPlainTextEdit>(dialog.get(), "plainTextEditClinical");
        clinical->insertPlainText(QString(130, QLatin1Char('c')));
        QCOMPARE(clinical->toPlainText().size(), 128);
        auto *findings = child<QPlainTextEdit>(dialog.get(), "plainTextEditFindings");
        // The findings take all 300 characters, more than double the limit of the clinical
        // diagnosis.
        findings->insertPlainText(QString(300, QLatin1Char('f')));
        QCOMPARE(findings->toPlainText().size(), 300);
    }

    void saveAsWritesThePdf_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // A name without a suffix gets ".pdf" added.
        QTest::newRow("no suffix") << "report-a"
                                   << "report-a.pdf";
        // A suffix the user typed is kept, and the content is a PDF all the same.
        QTest::newRow("other suffix") << "report-b.txt"
                                      << "report-b.txt";
    }

    void saveAsWritesThePdf()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        auto dialog = open();
        // The selection below includes pictures 40 and 5 days old, which "Today" would not list.
        child<QComboBox>(dialog.get(), "comboBoxDate")->setCurrentIndex(3);
        child<QLineEdit>(dialog.get(), "lineEditAdmissionNumber")->setText("ADM-1");
        // The line break in the examination part is expected as a blank in the report, whereas the
        // clinical diagnosis below keeps its two lines.
        child<QPlainTextEdit>(dialog.get(), "plainTextEditExamPart")
            ->setPlainText("upper part\nlower part");
        child<QPlainTextEdit>(dialog.get(), "plainTextEditClinical")
            ->setPlainText("first line\nsecond line");
        // The "<" would start a tag if the findings went into the report's HTML unescaped, and the
        // rest of the text would be lost.
        child<QPlainTextEdit>(dialog.get(), "plainTextEditFindings")->setPlainText("size < 5 mm");
        child<QLineEdit>(dialog.get(), "lineEditDoctor")->setText("Dr. Weber");
        // Picked out of date order on purpose: the helper checks that the selection keeps the
        // order of the clicks.
        selectAndGoToExport(*dialog, {photos_.at(4), photos_.at(0), photos_.at(2), photos_.at(3)});
        SaveAnswer answer{media_.filePath(chosen)};
        answer.install(*dialog);
        child<QToolButton>(dialog.get(), "toolButtonSave")->click();
        QCOMPARE(answer.asked, 1);
        QCOMPARE(answer.caption, QStringLiteral("Next"));
        // The suggested file name is the examination number, without a suffix.
        QCOMPARE(answer.name, child<QLabel>(dialog.get(), "labelExamNumber")->text());
        QCOMPARE(answer.filter, QStringLiteral("*.pdf"));
        const QString pdf = media_.filePath(written);
        QVERIFY(QFileInfo::exists(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF starts with these five bytes, so this checks the content whatever the suffix says.
        QVERIFY(file.read(5) == "%PDF-");
        QCOMPARE(ReportTestKit::pdfInfo(pdf, "Pages"), QStringLiteral("1"));
        // One image for each of the four photos, and they fit on the single page checked above.
        QCOMPARE(ReportTestKit::pdfImageCount(pdf), 4);
        const QStringList lines = ReportTestKit::pdfLines(pdf);
        const QString text = lines.join('\n');
        const QString number = child<QLabel>(dialog.get(), "labelExamNumber")->text();
        for (const QString &expected :
             {QStringLiteral("St. Mary Hospital"), QStringLiteral("Endoscopic Examination Report"),
              QStringLiteral("Name: Anna Berg"), QStringLiteral("Gender: Female"),
              QStringLiteral("Age: 44"), QStringLiteral("ID number: P-42"),
              QStringLiteral("Admission number: ADM-1"),
              QStringLiteral("Examination part: upper part lower part"),
              QStringLiteral("size < 5 mm"), QStringLiteral("Examnumber: ") + number,
              QStringLiteral("Doctor: Dr. Weber")})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
        // The clinical diagnosis keeps its two lines.
        int first = -1;
        for (int i = 0; i < lines.size(); ++i) {
            // Matched at the end of the line because pdftotext keeps the layout, and text from
            // another column may stand before it on the same line.
            if (lines.at(i).endsWith(QStringLiteral("Clinical diagnosis: first line")))
                first = i;
        }
        QVERIFY2(first >= 0, qPrintable(text));
        // value() gives an empty string past the last line, so a missing second line fails the
        // check instead of running out of the list.
        QVERIFY2(lines.value(first + 1).endsWith(QStringLiteral("second line")), qPrintable(text));
        QVERIFY(!lines.at(first).contains(QStringLiteral("second line")));
    }

    void cancelledSaveWritesNothing()
    {
        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        const int before = QDir(media_.path()).entryList(QDir::Files).size();
        // The path stays empty, which is what a file dialog returns when the user cancels it.
        SaveAnswer answer;
        answer.install(*dialog);
        child<QToolButton>(dialog.get(), "toolButtonSave")->click();
        QCOMPARE(answer.asked, 1);
        QCOMPARE(QDir(media_.path()).entryList(QDir::Files).size(), before);
    }

    // "Print" asks the system print dialog: cancelled, nothing is printed;
    // accepted (printing to a file here, there is no printer), the report
    // comes out of the printer chosen.
    void printThroughTheSystemDialog()
    {
        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        bool seen = false;
        // Has to be set up before the click, which does not return until the dialog has been
        // closed.
        whenModal<QPrintDialog>([&seen](QPrintDialog *d) {
            seen = true;
            // Closes the dialog from its own event loop, after this action has returned, rather
            // than from inside the action.
            QTimer::singleShot(0, d, &QDialog::reject);
        });
        child<QToolButton>(dialog.get(), "toolButtonPrint")->click();
        QVERIFY(seen);

        const QString printed = media_.filePath(QStringLiteral("printed.pdf"));
        QString destination;
        whenModal<QPrintDialog>([&](QPrintDialog *d) {
            // The field for the output file in Qt's own print dialog, found by its object name. If
            // it is not there, destination stays empty and the comparison below fails with both
            // values shown.
            auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            if (file)
                file->setText(printed);
            destination = file ? file->text() : QString();
            QTimer::singleShot(0, d, &QDialog::accept);
        });
        child<QToolButton>(dialog.get(), "toolButtonPrint")->click();
        QCOMPARE(destination, printed);
        // A file that does not exist has size 0, so this waits for the file to appear and to have
        // content. A new QFileInfo is made for each try because an existing one may answer from
        // its cache.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed).size() > 0, 30000);
        QVERIFY(ReportTestKit::pdfText(printed).contains(QStringLiteral("Name: Anna Berg")));
    }

    // The outputs' page: its separator lines part the buttons and end
    // with them, rather than running across the page.
    void outputsPageLines()
    {
        auto dialog = open();
        // Makes the page a good deal higher than the buttons need, so that a line stretched over
        // the whole page would stick out beyond them.
        dialog->resize(1280, 800);
        selectAndGoToExport(*dialog, {photos_.at(4)});
        QWidget *page = child<QWidget>(dialog.get(), "pageExport");
        QTRY_VERIFY(page->isVisible() && page->height() > 400);
        // Start values from the opposite ends, so the first button already replaces both and the
        // loop ends with the span from the highest to the lowest button.
        int top = page->height();
        int bottom = 0;
        for (const char *name :
             {"toolButtonPreview", "toolButtonPrint", "toolButtonSave", "toolButtonSendPacs"}) {
            const QWidget *button = child<QToolButton>(dialog.get(), name);
            // Mapped to the page, because positions relative to different parents could not be
            // compared. The lines below are mapped in the same way.
            const QRect area(button->mapTo(page, QPoint()), button->size());
            top = std::min(top, area.top());
            bottom = std::max(bottom, area.bottom());
        }
        for (const char *name : {"line_2", "line_3", "line_4"}) {
            const QWidget *line = child<QWidget>(dialog.get(), name);
            QVERIFY(line->isVisible());
            const QRect area(line->mapTo(page, QPoint()), line->size());
            QVERIFY2(area.top() >= top && area.bottom() <= bottom,
                     qPrintable(QStringLiteral("%1: %2..%3 beside buttons %4..%5")
                                    .arg(name)
                                    .arg(area.top())
                                    .arg(area.bottom())
                                    .arg(top)
                                    .arg(bottom)));
        }
    }

    void previewOpensTheReport()
    {
        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        bool maximized = false;
        bool fitInView = false;
        // The state is read while the preview is open, since the dialog may be gone once the click
        // below returns.
        whenModal<ReportPreviewerDialog>([&](ReportPreviewerDialog *preview) {
            maximized = preview->isMaximized();
            fitInView = child<QPushButton>(preview, "pushButtonFitView")->isChecked();
            QTimer::singleShot(0, preview, &QDialog::reject);
        });
        child<QToolButton>(dialog.get(), "toolButtonPreview")->click();
        QVERIFY(maximized);
        QVERIFY(fitInView);
    }

    // The report goes to a storescp as one Encapsulated PDF object that
    // holds the very document "Save as..." writes.
    void sendToPacs()
    {
        // A new folder for this test, so the number of files in it is the number of objects
        // received.
        QTemporaryDir store;
        QVERIFY(store.isValid());
        DicomTest::Peer peer;
        QVERIFY(startPacs(peer, store.path()));
        // Expected again below as the document title (0042,0010) of the object.
        Settings::write(QStringLiteral("reportname"), QStringLiteral("Gastroscopy Report"));

        auto dialog = open();
        child<QLineEdit>(dialog.get(), "lineEditDoctor")->setText("Dr. Weber");
        selectAndGoToExport(*dialog, {photos_.at(4)});
        // Saved from the same wizard that sends, so the examination number and the texts are the
        // same and the two documents can be compared byte for byte.
        const QString saved = media_.filePath(QStringLiteral("sent.pdf"));
        SaveAnswer answer{saved};
        answer.install(*dialog);
        child<QToolButton>(dialog.get(), "toolButtonSave")->click();
        QVERIFY(QFileInfo::exists(saved));

        // Answers two boxes: the question whether to store, then the message with the result.
        // Their texts are read with value(), which gives an empty string if a box did not come.
        BoxAnswerer answers({true, true});
        child<QToolButton>(dialog.get(), "toolButtonSendPacs")->click();
        QCOMPARE(answers.texts.value(0), QStringLiteral("Store this record to PACS?"));
        QCOMPARE(answers.texts.value(1), QStringLiteral("Success to operate C-Store"));
        // Stopped before the folder is read, so nothing more can arrive while the files are
        // counted.
        peer.stop();
        const QStringList files = QDir(store.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString object = store.filePath(files.first());
        const QStringList errors = DicomTest::dciodvfyErrors(object);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(DicomTest::dumpValue(object, "0010,0020"), QStringLiteral("P-42"));
        // DICOM puts the family name first, with a caret before the given name; the wizard's
        // header shows the same name as "Anna Berg".
        QCOMPARE(DicomTest::dumpValue(object, "0010,0010"), QStringLiteral("Berg^Anna"));
        QCOMPARE(DicomTest::dumpValue(object, "0042,0010"), QStringLiteral("Gastroscopy Report"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The PDF taken out of the object must equal the saved file in every byte.
        QCOMPARE(DicomTest::extractPdf(object), file.readAll());
    }

    // The report of an examination taken from the worklist joins the
    // ordered study with the order's identifiers: the examination of its
    // picture's day, whatever day it is sent.
    void sendOrderedToPacs()
    {
        QTemporaryDir store;
        QVERIFY(store.isValid());
        DicomTest::Peer peer;
        QVERIFY(startPacs(peer, store.path()));
        ExamOrder order;
        order.uuid = uuid_;
        // The day of picture 4, which is selected below. This day is what ties the order to the
        // report.
        order.day = kToday.toString(QStringLiteral("yyyy-MM-dd"));
        order.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.9.7787.1");
        order.accessionNumber = QStringLiteral("ACC-R1");
        order.requestedProcedureId = QStringLiteral("RP-R1");
        order.requestedProcedureDescription = QStringLiteral("Gastroscopy");
        order.scheduledProcedureStepId = QStringLiteral("SPS-R1");
        QObject receiver;
        QVERIFY(PatientStore::saveOrder(order, &receiver));
        // Removes the order even when a check returns early. Left behind, it would draw the later
        // tests' reports of this patient and day into the ordered study.
        auto removeOrder =
            qScopeGuard([] { PatientsTestKit::sql(QStringLiteral("DELETE FROM exam_order")); });

        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        BoxAnswerer answers({true, true});
        child<QToolButton>(dialog.get(), "toolButtonSendPacs")->click();
        QCOMPARE(answers.texts.value(1), QStringLiteral("Success to operate C-Store"));
        peer.stop();
        const QStringList files = QDir(store.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString object = store.filePath(files.first());
        // The study UID has to be the order's own, not a newly made one, or the archive would file
        // the report as a separate study.
        QCOMPARE(DicomTest::dumpValue(object, "0020,000d"), order.studyInstanceUid);
        QCOMPARE(DicomTest::dumpValue(object, "0008,0050"), QStringLiteral("ACC-R1"));
        QCOMPARE(DicomTest::dumpValue(object, "RequestedProcedureID"), QStringLiteral("RP-R1"));
        const QStringList errors = DicomTest::dciodvfyErrors(object);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // A report whose text was corrected after it was sent arrives as the
    // next instance of the report series, beside the first; sent again
    // unchanged it keeps its instance. Both belong to the examination of the
    // picture's day: its study and its first capture as study date and time,
    // whatever day they are sent.
    void amendedReportIsNewInstance()
    {
        QTemporaryDir store;
        QVERIFY(store.isValid());
        DicomTest::Peer peer;
        QVERIFY(startPacs(peer, store.path()));
        auto dialog = open();
        // Entered in the DICOM form, family name first, so it can be expected unchanged in the
        // object (0008,1060).
        child<QLineEdit>(dialog.get(), "lineEditDoctor")->setText("Weber^Klara");
        selectAndGoToExport(*dialog, {photos_.at(4)});
        // The findings are changed while the wizard stays on the export page. Sending has to read
        // the field again each time and not keep the text of the first report.
        auto *findings = child<QPlainTextEdit>(dialog.get(), "plainTextEditFindings");
        // Three sendings of two different texts. The third repeats the second and must not add an
        // instance.
        const QStringList texts{"Normal mucosa.", "Normal mucosa. Small polyp at 30 cm.",
                                "Normal mucosa. Small polyp at 30 cm."};
        QStringList received;
        QStringList uids;
        for (const QString &text : texts) {
            findings->setPlainText(text);
            // A new one for each sending, so its texts start again at index 0.
            BoxAnswerer answers({true, true});
            child<QToolButton>(dialog.get(), "toolButtonSendPacs")->click();
            QCOMPARE(answers.texts.value(1), QStringLiteral("Success to operate C-Store"));
            // storescp names a file after its SOP Instance UID.
            QTRY_VERIFY_WITH_TIMEOUT(!(received = QDir(store.path()).entryList(QDir::Files))
                                          .isEmpty(),
                                     30000);
        }
        peer.stop();
        received = QDir(store.path()).entryList(QDir::Files);
        // Two files for three sendings: the third came under the UID of the second and took the
        // same file name.
        QCOMPARE(received.size(), 2);
        QStringList numbers;
        for (const QString &name : qAsConst(received)) {
            const QString object = store.filePath(name);
            // Instance number and UID are collected in the order of received, so an index means
            // the same object in all three lists.
            numbers << DicomTest::dumpValue(object, "0020,0013");
            uids << DicomTest::dumpValue(object, "0008,0018");
            // The examination of the picture's day (kToday), begun by its
            // first capture at 10:00, not the day or time of sending.
            QCOMPARE(DicomTest::dumpValue(object, "0008,0020"), kToday.toString("yyyyMMdd"));
            // 10:00 is the time of picture 4, the earliest record of that day.
            QCOMPARE(DicomTest::dumpValue(object, "0008,0030"), QStringLiteral("100000.000"));
            QCOMPARE(DicomTest::dumpValue(object, "0020,0010"), kToday.toString("yyyyMMdd"));
            // DICOM writes an age as three digits and a unit, so 44 years become 044Y.
            QCOMPARE(DicomTest::dumpValue(object, "0010,1010"), QStringLiteral("044Y"));
            QCOMPARE(DicomTest::dumpValue(object, "0020,0011"), QStringLiteral("3"));
            QCOMPARE(DicomTest::dumpValue(object, "0008,1060"), QStringLiteral("Weber^Klara"));
            const QStringList errors = DicomTest::dciodvfyErrors(object);
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        }
        // Earlier tests' reports of this examination came before: the
        // amendment is the next number after the first.
        QList<int> values{numbers.at(0).toInt(), numbers.at(1).toInt()};
        // The folder is listed by file name, hence by UID, which says nothing about which report
        // came first.
        std::sort(values.begin(), values.end());
        // If, for example, one report of this examination was sent before, the numbers here are 2
        // and 3. So the test asks for neighbours, not for 1 and 2.
        QVERIFY2(values.at(0) >= 1 && values.at(1) == values.at(0) + 1,
                 qPrintable(numbers.join(',')));
        QVERIFY(uids.at(0) != uids.at(1));
        QVERIFY(DicomTest::extractPdf(store.filePath(received.at(0))) !=
                DicomTest::extractPdf(store.filePath(received.at(1))));
    }

    // The same report to Orthanc: stored for its patient, and the document
    // fetched back from Orthanc is the saved one.
    void sendToOrthanc()
    {
        // Fails rather than skips, so a machine without Orthanc cannot pass this test unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("Orthanc")).isEmpty())
            QFAIL("Orthanc is not installed (scripts/install-deps installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const quint16 dicomPort = DicomTest::freePort();
        quint16 httpPort = 0;
        // Nothing listens on the first port yet, so the second search may come up with the same
        // number.
        do {
            httpPort = DicomTest::freePort();
        } while (httpPort == dicomPort);
        // Loopback only, and only our AE title may store.
        QJsonObject config;
        config["Name"] = "OrvexReportTest";
        config["StorageDirectory"] = dir.filePath("storage");
        // Index and files both go below the temporary folder, so Orthanc starts empty and the run
        // leaves nothing behind.
        config["IndexDirectory"] = dir.filePath("storage");
        config["Plugins"] = QJsonArray();
        config["HttpPort"] = httpPort;
        config["RemoteAccessAllowed"] = false;
        // Lets curl read the instances without a login; access from other machines is switched off
        // just above.
        config["AuthenticationEnabled"] = false;
        config["DicomAet"] = "ORTHANC";
        config["DicomPort"] = dicomPort;
        // Orthanc then refuses a caller that addresses it by another title, so the pacs.aet
        // setting below has to be ORTHANC too.
        config["DicomCheckCalledAet"] = true;
        config["DicomAlwaysAllowStore"] = false;
        config["DicomCheckModalityHost"] = true;
        // Title, address and port of the one known sender. Orthanc would use the port to call the
        // sender itself, which does not happen here.
        config["DicomModalities"] = QJsonObject{{"orvex", QJsonArray{"ORVEX", "127.0.0.1", 104}}};
        config["UnknownSopClassAccepted"] = false;
        config["SaveJobs"] = false;
        const QString configFile = dir.filePath("orthanc.json");
        QFile configOut(configFile);
        QVERIFY(configOut.open(QIODevice::WriteOnly));
        configOut.write(QJsonDocument(config).toJson());
        // Closed before Orthanc starts, so that the whole configuration is on the disk when it is
        // read.
        configOut.close();
        DicomTest::Peer orthanc;
        QVERIFY2(orthanc.start(QStringLiteral("Orthanc"), {configFile}, dicomPort),
                 qPrintable(orthanc.output()));
        // The web interface has its own port and may come up later than the DICOM one, and the
        // test needs both.
        QVERIFY2(DicomTest::waitForPort(httpPort), qPrintable(orthanc.output()));
        Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
        Settings::write(QStringLiteral("pacs.port"), QString::number(dicomPort));
        Settings::write(QStringLiteral("pacs.aet"), QStringLiteral("ORTHANC"));
        Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));

        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        const QString saved = dir.filePath(QStringLiteral("orthanc.pdf"));
        SaveAnswer answer{saved};
        answer.install(*dialog);
        child<QToolButton>(dialog.get(), "toolButtonSave")->click();
        QVERIFY(QFileInfo::exists(saved));
        BoxAnswerer answers({true, true});
        child<QToolButton>(dialog.get(), "toolButtonSendPacs")->click();
        QCOMPARE(answers.texts.value(1), QStringLiteral("Success to operate C-Store"));

        const QString api = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
        // Starts at a value other than 0, so an exit code that was never set does not look like
        // success.
        int code = -1;
        // With -f curl ends with an error code when the server answers with an HTTP error, instead
        // of returning the error page as if it were the list.
        const QString list =
            DicomTest::run(QStringLiteral("curl"), {"-s", "-f", api + "/instances"}, &code);
        QCOMPARE(code, 0);
        const QJsonArray instances = QJsonDocument::fromJson(list.toUtf8()).array();
        // The storage was empty at the start, so the one instance must be the report just sent.
        QCOMPARE(instances.size(), 1);
        const QString fetched = dir.filePath(QStringLiteral("fetched.dcm"));
        // The list holds Orthanc's own identifiers. The first one is put into the address that
        // returns the stored DICOM file.
        DicomTest::run(QStringLiteral("curl"),
                       {"-s", "-f", "-o", fetched,
                        api + "/instances/" + instances.first().toString() + "/file"},
                       &code);
        QCOMPARE(code, 0);
        const QStringList errors = DicomTest::dciodvfyErrors(fetched);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(DicomTest::dumpValue(fetched, "0010,0020"), QStringLiteral("P-42"));
        QCOMPARE(DicomTest::dumpValue(fetched, "0010,0010"), QStringLiteral("Berg^Anna"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares what came back from the archive with the saved file, so the document has
        // survived both sending and storing.
        QCOMPARE(DicomTest::extractPdf(fetched), file.readAll());
    }

    void sendFailureIsTold()
    {
        Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
        // A port nobody listens on: the connection is refused at once, so the test does not have
        // to wait for a timeout.
        Settings::write(QStringLiteral("pacs.port"), QString::number(DicomTest::freePort()));
        auto dialog = open();
        selectAndGoToExport(*dialog, {photos_.at(4)});
        BoxAnswerer answers({true, true});
        child<QToolButton>(dialog.get(), "toolButtonSendPacs")->click();
        // The message names the failed operation first and then gives the network error on a line
        // of its own, so the user learns the cause as well.
        QCOMPARE(answers.texts.value(1),
                 QStringLiteral("Failed to operate C-Store\n"
                                "TCP Initialization Error: Connection refused"));
    }
};

ORVEX_TEST_MAIN(TestExportReportDialog)
#include "tst_exportreportdialog.moc"
