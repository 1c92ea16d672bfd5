// The worklist dialog against wlmscpfs on loopback and against a peer that
// never answers: the day's items in the columns, another day picked, taking
// an item, items without a readable patient name marked and taken only when
// confirmed, the message of a silent server, cancelling.

#include "core/settings.h"
#include "dicom/worklistdialog.h"
#include "shell/zmessagebox.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace DicomTest;

namespace {

// Answers the next question box with yes or no and keeps its text.
class QuestionAnswerer : public QObject
{
public:
    // The test's click on the open button blocks while a question box is up, so the answer has to
    // come from inside the box's own event loop. A timer does that: each tick looks for an active
    // modal ZMessageBox and presses its yes or no button.
    explicit QuestionAnswerer(bool yes) : yes_(yes)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<ZMessageBox *>(QApplication::activeModalWidget());
            // Once a text is stored, later ticks do nothing, so one instance answers at most one
            // box. Ticks before the box is visible are skipped too, and the next one tries again.
            if (!box || !box->isVisible() || !texts.isEmpty())
                return;
            // The text is stored before the click, since the click can close the box, and a tick
            // that fires during the click then finds the list filled and returns.
            texts << box->text();
            auto *button =
                box->findChild<QPushButton *>(QLatin1String(yes_ ? "msgButtonYes" : "msgButtonNo"));
            // Without the wanted button the box is rejected, so that the blocked click in the test
            // returns instead of hanging.
            if (button)
                button->click();
            else
                box->reject();
        });
        timer_.start(20);
    }
    // Empty as long as no question box was seen, which is how a test tells that nothing was asked.
    QStringList texts;

private:
    bool yes_;
    QTimer timer_;
};

// The row of the item with this accession number; -1 when not listed.
int rowOf(QTableWidget *table, const QString &accession)
{
    // Column 4 holds the accession number. QTableWidget returns null for a cell that was never
    // set, hence the check before reading the text. The first match wins.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 4) && table->item(row, 4)->text() == accession)
            return row;
    }
    return -1;
}

} // namespace

// All tests share one worklist server, started once, but each builds its own dialog. The dialog
// learns its server from the settings, so these have to be written before a query is started.
class TestWorklistDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void configuredByHost();
    void listsTodayByDefault();
    void otherDayPicked();
    void onlyThisStation();
    void takingAnItem();
    void unreadableNamesMarked_data();
    void unreadableNamesMarked();
    void unreadableNameNeedsConfirmation_data();
    void unreadableNameNeedsConfirmation();
    void silentServerMessage();
    void cancelWhileWaiting();

private:
    void useServer(quint16 port, const QString &aet);
    static void query(WorklistDialog &dialog);

    // Declared before server_ and therefore destroyed after it, so the folder given to the server
    // outlives the Peer object.
    QTemporaryDir dir_;
    Peer server_;
    quint16 port_ = 0;
};

// Spreads the items over three days so that picking a date gives a known row count: one today
// (ACC100), one tomorrow (ACC200) and four the day after (ACC300 to ACC600). Changing a date or
// adding an item changes the counts the tests below compare.
void TestWorklistDialog::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
    const QString later = QDate::currentDate().addDays(2).toString(QStringLiteral("yyyyMMdd"));
    // ACC200 is the only item scheduled for ENDO2; the station test depends on that. The names
    // differ in character set as well, so that Latin-1 and UTF-8 values both have to be decoded.
    const QList<WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7782.1", "ES", "ORVEX", today, "093000"},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7782.2",
         "ES", "ENDO2", tomorrow, "1415", "19751231", "F"},
        // The day after: names that name nobody, beside one that does.
        {"ISO_IR 100", QString(), "P300", "ACC300", "1.2.826.0.1.3680043.9.7782.3", "ES", "ORVEX",
         later, "0800", "", ""},
        {"ISO_IR 100", QStringLiteral("???^???"), "P400", "ACC400", "1.2.826.0.1.3680043.9.7782.4",
         "ES", "ORVEX", later, "0810"},
        {"ISO_IR 192", QStringLiteral("\uFFFD\uFFFD^\uFFFD"), "P500", "ACC500",
         "1.2.826.0.1.3680043.9.7782.5", "ES", "ORVEX", later, "0820"},
        {"ISO_IR 100", QStringLiteral("Lee^Ann"), "P600", "ACC600", "1.2.826.0.1.3680043.9.7782.6",
         "ES", "ORVEX", later, "0830"},
    };
    port_ = startWorklistServer(server_, dir_.path(), QStringLiteral("RIS"), entries);
    // A failure here makes Qt Test skip the test functions, so none of them runs against port 0.
    QVERIFY(port_ != 0);
}

// Runs before every test function and every data row. It puts back what a previous test changed:
// configuredByHost blanks the host, and the silent server tests set another port and AE title.
void TestWorklistDialog::init()
{
    useServer(port_, QStringLiteral("RIS"));
}

void TestWorklistDialog::useServer(quint16 port, const QString &aet)
{
    Settings::write("worklist.host", "127.0.0.1");
    Settings::write("worklist.port", QString::number(port));
    Settings::write("worklist.aet", aet);
    Settings::write("pacs.ourae", "ORVEX");
}

// Clicks the query button, then keeps the event loop running until the dialog reports that it is
// done, for at most 30 seconds. Date and station filter have to be set before the call.
void TestWorklistDialog::query(WorklistDialog &dialog)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isQuerying(), 30000);
}

void TestWorklistDialog::configuredByHost()
{
    QVERIFY(WorklistDialog::isConfigured());
    // The port and AE titles stay set, so a host of nothing but spaces is enough to count as not
    // configured.
    Settings::write("worklist.host", "  ");
    QVERIFY(!WorklistDialog::isConfigured());
}

void TestWorklistDialog::listsTodayByDefault()
{
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    QCOMPARE(dialog.findChild<QDateEdit *>("dateEdit")->date(), QDate::currentDate());
    query(dialog);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->rowCount(), 1);
    // Shows the conversions from the DICOM values: the caret in "Müller^Jürgen" becomes a space,
    // and the time 093000 becomes 09:30 without its seconds.
    const QStringList expected{
        "P100", QStringLiteral("Müller Jürgen"), "1960-03-04", "M", "ACC100", "Gastroscopy 100",
        "09:30"};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(table->item(0, column)->text(), expected.at(column));
    // Every heading is shown whole; so is every value but the procedure's,
    // which takes the rest of the width.
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(table->horizontalHeaderItem(column)->text()));
        if (column != 5)
            QVERIFY2(header->sectionSize(column) >=
                         table->fontMetrics().horizontalAdvance(table->item(0, column)->text()),
                     qPrintable(table->item(0, column)->text()));
    }
    // With no scroll bar the seven columns fit the view together, not just each one its own text.
    QVERIFY(!table->horizontalScrollBar()->isVisible());
}

void TestWorklistDialog::otherDayPicked()
{
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate::currentDate().addDays(1));
    query(dialog);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("张 伟"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1975-12-31"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("F"));
    // This item's time was given as 1415, without seconds, unlike the 093000 of today's item.
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("14:15"));
}

void TestWorklistDialog::onlyThisStation()
{
    // Tomorrow's step is scheduled for another station: with "Only this
    // station" (our AE title ORVEX) it is not listed.
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate::currentDate().addDays(1));
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    query(dialog);
    QCOMPARE(table->rowCount(), 1);
    dialog.findChild<QCheckBox *>("checkBoxStation")->setChecked(true);
    query(dialog);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(dialog.findChild<QLabel *>("labelStatus")->text(),
             QStringLiteral("No scheduled examination on this day"));
    // The filter stays checked. Today's item is scheduled for ORVEX and must come back, which
    // shows that the filter lets matching items through rather than emptying every list.
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate::currentDate());
    query(dialog);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("ACC100"));
}

void TestWorklistDialog::takingAnItem()
{
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    query(dialog);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    auto *open = dialog.findChild<QPushButton *>("pushButtonOpen");
    // Having a row listed is not enough; the button needs a selected one.
    QVERIFY(!open->isEnabled());
    table->selectRow(0);
    QVERIFY(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenItem().accessionNumber, QStringLiteral("ACC100"));
    // The study UID and the step ID have no column in the table, so the chosen item must carry
    // more than the cells show.
    QCOMPARE(dialog.chosenItem().studyInstanceUid, QStringLiteral("1.2.826.0.1.3680043.9.7782.1"));
    QCOMPARE(dialog.chosenItem().scheduledProcedureStepId, QStringLiteral("SPS100"));
}

void TestWorklistDialog::unreadableNamesMarked_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("marked");
    QTest::newRow("no name") << "ACC300"
                             << "(no readable name)" << true;
    QTest::newRow("question marks") << "ACC400"
                                    << "(no readable name)" << true;
    QTest::newRow("replacement characters") << "ACC500"
                                            << "(no readable name)" << true;
    // The counterexample from the same day: a readable name must stay unmarked among the three
    // marked ones.
    QTest::newRow("a name") << "ACC600"
                            << "Lee Ann" << false;
}

void TestWorklistDialog::unreadableNamesMarked()
{
    QFETCH(QString, accession);
    QFETCH(bool, marked);
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate::currentDate().addDays(2));
    query(dialog);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    QCOMPARE(table->rowCount(), 4);
    const int row = rowOf(table, accession);
    QVERIFY(row >= 0);
    QTableWidgetItem *cell = table->item(row, 1);
    QTEST(cell->text(), "shown");
    // Told apart from a patient of that name by the mark.
    QCOMPARE(cell->data(Qt::UserRole).toBool(), marked);
    QCOMPARE(!cell->icon().isNull(), marked);
    QCOMPARE(cell->font().italic(), marked);
}

void TestWorklistDialog::unreadableNameNeedsConfirmation_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("taken");
    QTest::newRow("no name, refused") << "ACC300" << false << true << false;
    QTest::newRow("no name, confirmed") << "ACC300" << true << true << true;
    QTest::newRow("replacement characters, refused") << "ACC500" << false << true << false;
    // The answer is set to no on purpose: had a question come up, the item would have been
    // refused, so taking it also shows that none was asked.
    QTest::newRow("a name, not asked") << "ACC600" << false << false << true;
}

void TestWorklistDialog::unreadableNameNeedsConfirmation()
{
    QFETCH(QString, accession);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, taken);
    WorklistDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate::currentDate().addDays(2));
    query(dialog);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetItems");
    const int row = rowOf(table, accession);
    QVERIFY(row >= 0);
    table->selectRow(row);
    // Has to exist before the click below, which does not return while a question is open.
    QuestionAnswerer answerer(yes);
    // The click returns once the question, if any, is answered.
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    QCOMPARE(answerer.texts.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(answerer.texts.first(),
                 QStringLiteral("The patient of this item has no readable name.\n"
                                "Take the item anyway?"));
    // Refusing leaves the dialog open with no item chosen, so that another row can still be
    // picked.
    QCOMPARE(dialog.result() == QDialog::Accepted, taken);
    QCOMPARE(dialog.isVisible(), !taken);
    QCOMPARE(dialog.chosenItem().accessionNumber, taken ? accession : QString());
}

void TestWorklistDialog::silentServerMessage()
{
    Peer silent;
    QTemporaryDir out;
    const quint16 port = freePort();
    // The port goes in twice, once as an argument for the program and once for the Peer itself.
    QVERIFY(silent.start(testBinDir() + QStringLiteral("/misbehavingscp"),
                         {QStringLiteral("silent"), QString::number(port), out.path()}, port));
    useServer(port, QStringLiteral("PACS"));
    WorklistDialog dialog;
    // The 2 seconds reappear in the expected message and lie far below the 30 seconds the test
    // waits.
    dialog.setTimeoutSeconds(2);
    QVERIFY(TestWindows::showActive(&dialog));
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    // The click returned while the query waits: it runs off this thread.
    QVERIFY(dialog.isQuerying());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isQuerying(), 30000);
    QCOMPARE(dialog.findChild<QLabel *>("labelStatus")->text(),
             QStringLiteral("The worklist server did not answer within 2 seconds"));
    QCOMPARE(dialog.findChild<QTableWidget *>("tableWidgetItems")->rowCount(), 0);
}

void TestWorklistDialog::cancelWhileWaiting()
{
    Peer silent;
    QTemporaryDir out;
    const quint16 port = freePort();
    QVERIFY(silent.start(testBinDir() + QStringLiteral("/misbehavingscp"),
                         {QStringLiteral("silent"), QString::number(port), out.path()}, port));
    useServer(port, QStringLiteral("PACS"));
    WorklistDialog dialog;
    // Far longer than the 30 second wait below, so the query cannot end by its own timeout and
    // only the stop button can end it.
    dialog.setTimeoutSeconds(600);
    QVERIFY(TestWindows::showActive(&dialog));
    auto *stop = dialog.findChild<QPushButton *>("pushButtonStop");
    QVERIFY(!stop->isEnabled());
    QSignalSpy finished(&dialog, &WorklistDialog::queryFinished);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    // Waits until the peer has reported the query, so that the cancel hits one that is waiting for
    // its answer and not one still connecting.
    QTRY_VERIFY_WITH_TIMEOUT(
        silent.output().contains(QStringLiteral("query received, never answering")), 30000);
    QVERIFY(dialog.isQuerying());
    QVERIFY(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    // Checked without running the event loop again: the query must count as ended by the time the
    // click returns.
    QVERIFY(!dialog.isQuerying());
    QCOMPARE(dialog.findChild<QLabel *>("labelStatus")->text(), QStringLiteral("Query cancelled"));
    // A cancelled query also reports its end, exactly once.
    QCOMPARE(finished.count(), 1);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
ORVEX_TEST_MAIN(TestWorklistDialog)
#include "tst_worklistdialog.moc"
