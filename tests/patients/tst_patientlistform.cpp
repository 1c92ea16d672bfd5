/*
 * Drives a real PatientListForm through its child widgets and compares the listed rows, the hidden
 * uuid column, the database rows and the files on disk with what each test expects. The helpers at
 * the top turn the table into uuids and cell texts, so that tests name patients by uuid and not by
 * row number. One form and one database serve nearly all the tests: initTestCase() seeds patients
 * a, b and c, and init() resets the filters before each test. The usual path is to change a filter
 * or some rows, search, call drain(), and only then read the table. Tests that add patients remove
 * them again or leave rows that later tests allow for.
 */
#include "app/utilhelper.h"
#include "core/settings.h"
#include "patients/patientlistform.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>

using namespace PatientsTestKit;

namespace {

// Finds a widget by its object name, which has to match the name used in the form. A wrong name or
// type gives null, and the warning prints the name before a caller uses the pointer.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("missing child %s", name);
    return w;
}

QTableWidget *table(PatientListForm &form)
{
    return child<QTableWidget>(&form, "tableWidgetPatientInfo");
}

// The uuids of the listed patients, in table order.
QStringList listed(PatientListForm &form)
{
    QStringList uuids;
    QTableWidget *t = table(form);
    // Column 6 is hidden but still holds its items. A row without a cell adds "?" and is not
    // skipped, so that an index in this list is also the table row, which rowOf() relies on.
    for (int r = 0; r < t->rowCount(); ++r)
        uuids << (t->item(r, 6) ? t->item(r, 6)->text() : QStringLiteral("?"));
    return uuids;
}

// Gives -1 for a patient who is not listed. In a long list a row has its uuid cell only near the
// view, so this finds patients dependably only in short lists.
int rowOf(PatientListForm &form, const QString &uuid)
{
    return listed(form).indexOf(uuid);
}

QString cell(PatientListForm &form, const QString &uuid, int column)
{
    const int row = rowOf(form, uuid);
    QTableWidgetItem *item = row >= 0 ? table(form)->item(row, column) : nullptr;
    return item ? item->text() : QStringLiteral("<none>");
}

// The row needs an item in column 0 and must be in view, since the click point is taken from that
// item's rectangle. The rectangle is in viewport coordinates, so the events go to the viewport and
// not to the table itself.
void clickRow(PatientListForm &form, int row, bool twice = false)
{
    QTableWidget *t = table(form);
    const QRect rect = t->visualItemRect(t->item(row, 0));
    // A double click is a click followed by the double-click press.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    if (twice)
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rect.center());
}

// Reads the first column of the first result row, as for a count(*). A failed statement gives -1,
// so it can't pass for a count of 0.
int rows(const QString &statement, const QList<QVariant> &values)
{
    QList<QList<QVariant>> result;
    if (!sql(statement, values, &result))
        return -1;
    return result.value(0).value(0).toInt();
}

// Makes the missing parent folders first, because opening a file for writing does not create them.
// True means that the one byte was written.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The given column of every row, read by bringing each row into view and
// waiting for its cells: a long list has cells only near the rows in view.
QStringList walk(PatientListForm &form, int column)
{
    QTableWidget *t = table(form);
    QStringList texts;
    for (int r = 0; r < t->rowCount(); ++r) {
        // Scrolling again until the view has laid out a list that just grew.
        auto shown = [&]() {
            t->scrollTo(t->model()->index(r, 0));
            return t->item(r, column) != nullptr;
        };
        // Each poll scrolls again and then looks for the cell, for up to 30 seconds a row. After a
        // timeout a text with the row number takes the cell's place, so the result keeps one entry
        // per row and a failed compare points to the row.
        if (!QTest::qWaitFor(shown, 30000)) {
            texts << QStringLiteral("<no cell in row %1>").arg(r);
            continue;
        }
        texts << t->item(r, column)->text();
    }
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase() once at
// the start and init() before each test and each data row. The order matters for the rows left in
// the database: deleteFailures() leaves patient f behind, and the long list test after it has to
// count him.
class TestPatientListForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tableSetUp();
    void nameFilter_data();
    void nameFilter();
    void onePatientOneRowWithNewestRecord();
    void examinationDateFilter();
    void birthdayChangeTicksBox();
    void filtersCombine_data();
    void filtersCombine();
    void nameOrderAndGenderWords();
    void sharedIdsMarkedUnknownValuesEmpty();
    void nameFormatChangeReordersListedNames();
    void buttonsAndOpen();
    void deleteAnswerNoKeepsAll();
    void deletePatientWithFiles();
    void deleteFailures();
    void longListShowsEveryRowAsItComesIntoView();

private:
    // Shared by the tests, so filters, selection and listed rows carry over from one test to the
    // next until init() resets them.
    PatientListForm *form = nullptr;
    // Kept as yyyy-MM-dd text, because it is joined with a time both for c's record and for the
    // cell expected from it.
    QString today;
};

void TestPatientListForm::initTestCase()
{
    QVERIFY(Database::instance());
    today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The three are chosen to overlap: a and c are both female, share a birthday and have "ali" in
    // a name (Alice, ALISTER), while b differs in all three. The ID numbers split them another
    // way, with "ID-" for a and b and "XY" for c.
    QVERIFY(!insertUser("a", "ID-100", "Alice", "Smith", 1, "1990-05-06", "first").isEmpty());
    QVERIFY(!insertUser("b", "ID-200", "Bob", "Jones", 0, "1985-01-01").isEmpty());
    QVERIFY(!insertUser("c", "XY-300", "carol", "ALISTER", 1, "1990-05-06").isEmpty());
    // The newest of a's records is inserted second of three, so neither the first nor the last row
    // inserted gives the right date by chance. b gets no record at all, for the empty date cell.
    QVERIFY(insertRecord("a", "2024-01-01 09:00:00.000", "/none/a1.png"));
    QVERIFY(insertRecord("a", "2024-03-02 10:00:00.000", "/none/a2.png"));
    QVERIFY(insertRecord("a", "2024-02-01 11:00:00.000", "/none/a3.mp4"));
    QVERIFY(insertRecord("c", today + " 08:15:00.123", "/none/c1.png"));
    form = new PatientListForm;
    form->resize(1600, 900);
    form->show();
    // Later tests click on rows by their position, which needs a window that is on screen and laid
    // out.
    QVERIFY(TestWindows::waitExposed(form));
}

void TestPatientListForm::init()
{
    // Every test starts from an empty filter; the dates are moved away from
    // any date a test uses, so that setting one always changes it.
    child<QDateEdit>(form, "dateEditBirthday")->setDate(QDate(1900, 1, 1));
    child<QDateEdit>(form, "dateEditExamDate")->setDate(QDate(1900, 1, 1));
    child<QLineEdit>(form, "lineEditName")->clear();
    child<QLineEdit>(form, "lineEditIDNumber")->clear();
    child<QComboBox>(form, "comboBoxGender")->setCurrentIndex(0);
    // The boxes are cleared after the dates are set, because changing a date ticks its box. In the
    // reverse order both date filters would be on and the list would be empty.
    child<QCheckBox>(form, "checkBoxBirthday")->setChecked(false);
    child<QCheckBox>(form, "checkBoxDateExam")->setChecked(false);
    // Searches explicitly, since resetting widgets that already hold these values changes nothing,
    // while an earlier test may have left other rows in the table or the database.
    form->search();
    drain();
}

void TestPatientListForm::tableSetUp()
{
    // A form of its own shows the state right after construction, which the shared form lost with
    // its first search.
    PatientListForm fresh;
    QTableWidget *t = table(fresh);
    // The constructor does not search.
    drain();
    QCOMPARE(t->rowCount(), 0);
    QCOMPARE(t->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"ID number", "Name", "Gender", "Date of Birth",
                                   "Date of Inspection", "Remarks", "uuid"}));
    QVERIFY(t->isColumnHidden(6));
    QVERIFY(!t->isColumnHidden(2));
    QCOMPARE(t->columnWidth(0), 180);
    QCOMPARE(t->columnWidth(4), 300);
    QCOMPARE(t->horizontalHeader()->sectionResizeMode(5), QHeaderView::Stretch);
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!t->showGrid());
    QVERIFY(!t->verticalHeader()->isVisible());
    QCOMPARE(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(t->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(child<QComboBox>(&fresh, "comboBoxGender")->itemText(2), QStringLiteral("Female"));
    QCOMPARE(child<QDateEdit>(&fresh, "dateEditExamDate")->displayFormat(),
             QStringLiteral("yyyy-MM-dd"));
    // Taken from the shared form, because the fresh one has no rows and so no item to ask.
    QCOMPARE(int(table(*form)->item(0, 0)->textAlignment()), int(Qt::AlignCenter));
}

void TestPatientListForm::nameFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("inside first or last name, any case") << "ali" << QStringList{"a", "c"};
    QTest::newRow("upper case") << "ONE" << QStringList{"b"};
    QTest::newRow("no match") << "zzz" << QStringList{};
    QTest::newRow("percent as typed") << "%" << QStringList{"a", "b", "c"};
    // The typed text acts as an SQL LIKE pattern, so "_" stands for one character: "a_i" finds
    // "Ali" in Alice and "ALI" in ALISTER. In the same way "%" above matches every name.
    QTest::newRow("underscore as typed: any one letter") << "a_i" << QStringList{"a", "c"};
    // The empty result also shows that the query ran: a failed search keeps the previous list,
    // which would still hold patients here.
    QTest::newRow("quote as typed") << "O'" << QStringList{};
}

void TestPatientListForm::nameFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Typed key by key, so the field changes once for each character and the list has to end up
    // with the result for the whole text.
    QTest::keyClicks(child<QLineEdit>(form, "lineEditName"), text);
    drain();
    QCOMPARE(listed(*form), expected);
}

void TestPatientListForm::onePatientOneRowWithNewestRecord()
{
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c"}));
    // a has three records but one row, with the latest of the three times. The milliseconds are
    // dropped, as also for c, where 08:15:00.123 becomes 08:15:00.
    QCOMPARE(cell(*form, "a", 4), QStringLiteral("2024-03-02 10:00:00"));
    QCOMPARE(cell(*form, "b", 4), QString());
    QCOMPARE(cell(*form, "c", 4), today + " 08:15:00");
    QCOMPARE(cell(*form, "a", 0), QStringLiteral("ID-100"));
    QCOMPARE(cell(*form, "a", 3), QStringLiteral("1990-05-06"));
    QCOMPARE(cell(*form, "a", 5), QStringLiteral("first"));
}

void TestPatientListForm::examinationDateFilter()
{
    auto *box = child<QCheckBox>(form, "checkBoxDateExam");
    auto *date = child<QDateEdit>(form, "dateEditExamDate");
    date->setDate(QDate(2024, 3, 2));
    // Changing the date is enough to turn the filter on; the test never ticks the box itself.
    QVERIFY(box->isChecked());
    drain();
    QCOMPARE(listed(*form), QStringList{"a"});

    date->setDate(QDate::currentDate());
    drain();
    QCOMPARE(listed(*form), QStringList{"c"}); // b has no records: never listed

    // Unticking by a click searches again without the filter.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    // The click is aimed at 5 pixels from the left edge, where the check mark is. The middle of a
    // wide check box can lie outside the part that reacts to clicks.
    QVERIFY(!box->isChecked());
    drain();
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c"}));
}

void TestPatientListForm::birthdayChangeTicksBox()
{
    auto *box = child<QCheckBox>(form, "checkBoxBirthday");
    QVERIFY(!box->isChecked());
    child<QDateEdit>(form, "dateEditBirthday")->setDate(QDate(1990, 5, 6));
    QVERIFY(box->isChecked());
    drain();
    // a and c were both born on 1990-05-06 and b was not, so the filter shows in the list and not
    // just in the ticked box.
    QCOMPARE(listed(*form), (QStringList{"a", "c"}));
}

void TestPatientListForm::filtersCombine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    // An index into the gender box, not the stored value: 0 is no filter, 1 is male and 2 is
    // female, one more than the number stored in the user table.
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name and female") << "ali"
                                     << "" << 2 << "" << QStringList{"a", "c"};
    QTest::newRow("name and male") << "ali"
                                   << "" << 1 << "" << QStringList{};
    // Each filter narrows the one before: "ali" leaves a and c, "XY" then leaves only c, and c is
    // female, so she stays.
    QTest::newRow("name, ID and female") << "ali"
                                         << "XY" << 2 << "" << QStringList{"c"};
    QTest::newRow("ID alone") << ""
                              << "ID-" << 0 << "" << QStringList{"a", "b"};
    QTest::newRow("ID and male") << ""
                                 << "ID-" << 1 << "" << QStringList{"b"};
    QTest::newRow("female and birthday") << ""
                                         << "" << 2 << "1990-05-06" << QStringList{"a", "c"};
    // "o" is in Bob Jones and also in carol, so the name alone would list b and c. The birthday
    // then leaves b.
    QTest::newRow("name or inside, and birthday") << "o"
                                                  << "" << 0 << "1985-01-01" << QStringList{"b"};
    // "100" fits only a, who was born in 1990, so the two filters have no patient in common.
    QTest::newRow("ID and birthday") << ""
                                     << "100" << 0 << "1985-01-01" << QStringList{};
}

void TestPatientListForm::filtersCombine()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(int, gender);
    QFETCH(QString, birthday);
    QFETCH(QStringList, expected);
    child<QLineEdit>(form, "lineEditName")->setText(name);
    child<QLineEdit>(form, "lineEditIDNumber")->setText(id);
    child<QComboBox>(form, "comboBoxGender")->setCurrentIndex(gender);
    // An empty birthday leaves the date edit alone, since setting any date would tick the box and
    // switch the filter on.
    if (!birthday.isEmpty())
        child<QDateEdit>(form, "dateEditBirthday")
            ->setDate(QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd")));
    drain();
    QCOMPARE(listed(*form), expected);
}

void TestPatientListForm::nameOrderAndGenderWords()
{
    QCOMPARE(cell(*form, "a", 1), QStringLiteral("Alice Smith"));
    QCOMPARE(cell(*form, "a", 2), QStringLiteral("Female"));
    QCOMPARE(cell(*form, "b", 2), QStringLiteral("Male"));
    // The name order belongs to the one UtilHelper instance and not to the form, so it is put back
    // below; otherwise later tests would see the last name first.
    UtilHelper::instance()->setNameLastFirst(true);
    // A language change searches again.
    emit UtilHelper::instance()->retranslate();
    drain();
    QCOMPARE(cell(*form, "a", 1), QStringLiteral("Smith Alice"));
    UtilHelper::instance()->setNameLastFirst(false);
    form->search();
    drain();
    QCOMPARE(cell(*form, "a", 1), QStringLiteral("Alice Smith"));
}

void TestPatientListForm::sharedIdsMarkedUnknownValuesEmpty()
{
    // As an old register may hold them: two people under one ID with the old
    // defaults (male, 2019-01-01), and patients of the new gender values.
    QVERIFY(!insertUser("s1", "SHARED-1", "Sam", "Same", 0, "2019-01-01").isEmpty());
    QVERIFY(!insertUser("s2", "SHARED-1", "Sue", "Same", 0, "2019-01-01").isEmpty());
    // Gender 3 and the birthday 0001-01-01 are the stored forms of unknown, and gender 2 below is
    // the stored form of other.
    QVERIFY(!insertUser("u1", "UNK-1", "Uwe", "Unknown", 3, "0001-01-01").isEmpty());
    QVERIFY(!insertUser("o1", "OTH-1", "Olli", "Other", 2, "1999-09-09").isEmpty());
    // The guard runs on every way out of the function, also when a failed check returns early, so
    // these patients don't turn up in the lists that later tests expect.
    const auto removeThem = qScopeGuard(
        [] { QVERIFY(sql("DELETE FROM user WHERE uuid IN ('s1','s2','u1','o1')")); });
    form->search();
    drain();
    for (const char *uuid : {"s1", "s2"}) {
        QTableWidgetItem *id = table(*form)->item(rowOf(*form, uuid), 0);
        QCOMPARE(id->text(), QStringLiteral("SHARED-1"));
        // The count leaves out the patient himself: two patients have SHARED-1, so each row speaks
        // of 1 other.
        QCOMPARE(id->toolTip(), QStringLiteral("1 other patient(s) have this ID number."));
        QVERIFY(!id->icon().isNull());
        // Listed as before: the old defaults are shown as they are stored.
        QCOMPARE(cell(*form, uuid, 2), QStringLiteral("Male"));
        QCOMPARE(cell(*form, uuid, 3), QStringLiteral("2019-01-01"));
    }
    QTableWidgetItem *single = table(*form)->item(rowOf(*form, "a"), 0);
    QVERIFY(single->toolTip().isEmpty());
    QVERIFY(single->icon().isNull());
    // Unknown is shown empty, never as a guess.
    QCOMPARE(cell(*form, "u1", 2), QString());
    QCOMPARE(cell(*form, "u1", 3), QString());
    QCOMPARE(cell(*form, "o1", 2), QStringLiteral("Other"));

    auto *gender = child<QComboBox>(form, "comboBoxGender");
    QCOMPARE(gender->itemText(3), QStringLiteral("Other"));
    QCOMPARE(gender->itemText(4), QStringLiteral("Unknown"));
    // Index 4 has to find the stored value 3, and index 3 below the stored value 2, because index
    // 0 is taken by the choice without a filter.
    gender->setCurrentIndex(4);
    drain();
    QCOMPARE(listed(*form), QStringList{"u1"});
    gender->setCurrentIndex(3);
    drain();
    QCOMPARE(listed(*form), QStringList{"o1"});
    gender->setCurrentIndex(0);
    drain();
}

void TestPatientListForm::nameFormatChangeReordersListedNames()
{
    UtilHelper *hub = UtilHelper::instance();
    // Sets the order the test starts from, so that the change to last name first further down is a
    // real change.
    hub->setNameLastFirst(false);
    form->search();
    drain();
    QCOMPARE(cell(*form, "a", 1), QStringLiteral("Alice Smith"));
    QCOMPARE(cell(*form, "c", 1), QStringLiteral("carol ALISTER"));
    clickRow(*form, rowOf(*form, "b"));

    // The hub's change (what Setup > Name Format does) shows at once in the
    // list that is on screen, without opening the page again.
    hub->setNameLastFirst(true);
    // Polls for up to 30 seconds and calls cell() anew each time, so the row and item are looked
    // up again on each try. No search() is called here: the change has to reach the list by
    // itself.
    QTRY_COMPARE_WITH_TIMEOUT(cell(*form, "a", 1), QStringLiteral("Smith Alice"), 30000);
    QCOMPARE(cell(*form, "b", 1), QStringLiteral("Jones Bob"));
    QCOMPARE(cell(*form, "c", 1), QStringLiteral("ALISTER carol"));
    // The chosen patient stays chosen.
    QCOMPARE(table(*form)->currentRow(), rowOf(*form, "b"));
    QVERIFY(child<QPushButton>(form, "pushButtonOpen")->isEnabled());

    hub->setNameLastFirst(false);
    QTRY_COMPARE_WITH_TIMEOUT(cell(*form, "a", 1), QStringLiteral("Alice Smith"), 30000);
    QCOMPARE(cell(*form, "c", 1), QStringLiteral("carol ALISTER"));
}

void TestPatientListForm::buttonsAndOpen()
{
    auto *open = child<QPushButton>(form, "pushButtonOpen");
    auto *del = child<QPushButton>(form, "pushButtonDel");
    // The search in init() has cleared any selection left by an earlier test, so both buttons have
    // to start disabled.
    QVERIFY(!open->isEnabled());
    QVERIFY(!del->isEnabled());
    QSignalSpy opened(form, &PatientListForm::openPatient);

    clickRow(*form, rowOf(*form, "b"));
    QVERIFY(open->isEnabled());
    QVERIFY(del->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("b"));

    // Every search disables them again, also one with the same result.
    form->search();
    drain();
    QVERIFY(!open->isEnabled());
    QVERIFY(!del->isEnabled());

    // Counts the table's own double-click signal, to show that the two mouse calls in clickRow()
    // made exactly one double click. One more openPatient has to follow from it, which takes the
    // count from 1 to 2.
    QSignalSpy doubled(table(*form), &QTableWidget::cellDoubleClicked);
    clickRow(*form, rowOf(*form, "c"), true);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("c"));
    QVERIFY(open->isEnabled());

    // Without a current row nothing happens.
    child<QLineEdit>(form, "lineEditName")->setText(QStringLiteral("nobody"));
    drain();
    QCOMPARE(table(*form)->rowCount(), 0);
    // The slots are invoked by name because a disabled button ignores mouse clicks, so a click
    // would not reach the check for a missing row.
    QMetaObject::invokeMethod(form, "on_pushButtonOpen_clicked");
    QMetaObject::invokeMethod(form, "on_pushButtonDel_clicked");
    QCOMPARE(opened.count(), 2);
}

void TestPatientListForm::deleteAnswerNoKeepsAll()
{
    clickRow(*form, rowOf(*form, "a"));
    // The answers are set up before the click that brings up the box, one for each expected box in
    // order. False stands for No here.
    BoxAnswerer boxes({false});
    QTest::mouseClick(child<QPushButton>(form, "pushButtonDel"), Qt::LeftButton);
    QCOMPARE(boxes.titles, QStringList{"Confirm"});
    QCOMPARE(boxes.texts, QStringList{"Are you sure to delete this patient?"});
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c"}));
    // All three of a's seeded records must still be there, so the answer is respected in the
    // database and not only in the list.
    QCOMPARE(rows("SELECT count(*) FROM recd WHERE uuid=?", {"a"}), 3);
}

void TestPatientListForm::deletePatientWithFiles()
{
    const QString root = Settings::read(QStringLiteral("path"));
    QVERIFY(!root.isEmpty());
    QVERIFY(QFileInfo(root).isDir());
    const QString patientDir = root + "/D-1_Dora-Delete";
    const QString day1 = patientDir + "/D-1_240501";
    const QString day2 = patientDir + "/D-1_240502";
    const QString photo = day1 + "/D-1_240501101010.png";
    const QString video = day2 + "/D-1_240502111111.mp4";
    const QString segment = day2 + "/D-1_240502111111-001.mp4";
    const QString upperVideo = day2 + "/D-1_240502121212.MP4"; // not ".mp4": thumbnails stay
    const QStringList thumbs{"-thumbnail.bmp", "-thumbnail.jpg", "-thumbnail.png",
                             "-thumbnail.BMP", "-thumbnail.JPG", "-thumbnail.PNG"};
    // Everything in this list has to be gone after the delete: four recorded files plus six
    // thumbnails each for the video and its segment, 16 in all. The thumbnail of the upper-case
    // video is kept out of it on purpose and checked apart.
    QStringList files{photo, video, segment, upperVideo};
    for (const QString &t : thumbs) {
        files << video + t << segment + t;
    }
    const QString upperThumb = upperVideo + "-thumbnail.png";
    // Belongs to another patient under the same root, to show that the delete stays within the
    // chosen patient's files.
    const QString neighbour = root + "/E-1_Eve/E-1_240501/E-1_240501101010.png";
    for (const QString &f : files + QStringList{upperThumb, neighbour})
        QVERIFY2(touch(f), qPrintable(f));

    QVERIFY(!insertUser("d", "D-1", "Dora", "Delete", 1, "1970-01-01").isEmpty());
    QVERIFY(!insertUser("e", "E-1", "Eve", "Else", 1, "1970-01-01").isEmpty());
    // Only the photo and the videos get records. The thumbnails are known to the form just by
    // their names, built from the video's path and a suffix.
    for (const QString &f : {photo, video, segment, upperVideo})
        QVERIFY(insertRecord("d", "2024-05-01 10:10:10.000", f));
    QVERIFY(insertRecord("e", "2024-05-01 10:10:10.000", neighbour));
    form->search();
    drain();
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c", "d", "e"}));

    // The inner block ends the life of the first answerer before the second delete sets up its
    // own.
    clickRow(*form, rowOf(*form, "d"));
    {
        BoxAnswerer boxes({true});
        QTest::mouseClick(child<QPushButton>(form, "pushButtonDel"), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{"Are you sure to delete this patient?"});
    }

    for (const QString &f : files)
        QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
    // The upper-case video went, its thumbnail was not looked for, so its
    // day folder stays; the other day folder became empty and went.
    QVERIFY(QFileInfo::exists(upperThumb));
    QVERIFY(!QFileInfo::exists(day1));
    QVERIFY(QFileInfo::exists(day2));
    QVERIFY(QFileInfo::exists(neighbour));
    QVERIFY(QFileInfo(root).isDir());

    QCOMPARE(rows("SELECT count(*) FROM recd WHERE uuid=?", {"d"}), 0);
    QCOMPARE(rows("SELECT count(*) FROM user WHERE uuid=?", {"d"}), 0);
    // e's record and row stay while d's are gone, so the delete is bound to one uuid.
    QCOMPARE(rows("SELECT count(*) FROM recd WHERE uuid=?", {"e"}), 1);
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c", "e"}));

    // Deleting the last patient of the root leaves the root itself.
    QFile::remove(upperThumb);
    clickRow(*form, rowOf(*form, "e"));
    BoxAnswerer again({true});
    QTest::mouseClick(child<QPushButton>(form, "pushButtonDel"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(neighbour));
    // The file was the only one in its day folder, and that the only folder of the patient, so
    // both levels have to go.
    QVERIFY(!QFileInfo::exists(root + "/E-1_Eve"));
    QVERIFY(QFileInfo(root).isDir());
    QCOMPARE(listed(*form), (QStringList{"a", "b", "c"}));
}

void TestPatientListForm::deleteFailures()
{
    QVERIFY(!insertUser("f", "F-1", "Fred", "Fail", 0, "1970-01-01").isEmpty());
    QVERIFY(insertRecord("f", "2024-05-01 10:10:10.000", "/none/f.png"));
    form->search();
    drain();

    // Table recd unreadable: a warning, then both deletes; the first fails,
    // so the user row stays too.
    QVERIFY(sql("ALTER TABLE recd RENAME TO recd_away"));
    clickRow(*form, rowOf(*form, "f"));
    BoxAnswerer boxes({true, true, true});
    // Must be set before the click that causes the message. It is also a check: Qt Test fails the
    // test if an expected message does not come.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^delete form recd failed"));
    QTest::mouseClick(child<QPushButton>(form, "pushButtonDel"), Qt::LeftButton);
    QCOMPARE(boxes.titles, (QStringList{"Confirm", "Warning", "Remind"}));
    QCOMPARE(boxes.texts, (QStringList{"Are you sure to delete this patient?",
                                       "Failed to delete record file of this patient",
                                       "Delete patient failed"}));
    // The table gets its name back before the counts below, which read recd themselves. f is not
    // removed afterwards and stays in the database for the next test.
    QVERIFY(sql("ALTER TABLE recd_away RENAME TO recd"));
    QVERIFY(rowOf(*form, "f") >= 0);
    QCOMPARE(rows("SELECT count(*) FROM user WHERE uuid=?", {"f"}), 1);
    QCOMPARE(rows("SELECT count(*) FROM recd WHERE uuid=?", {"f"}), 1);

    // A failed search keeps the previous list.
    const QStringList before = listed(*form);
    QVERIFY(sql("ALTER TABLE user RENAME TO user_away"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^query failed: \"SELECT u.uuid"));
    form->search();
    // The search has to run while the table is away, so drain() comes before the rename back.
    drain();
    // Renamed back ahead of the compare, because a failed compare leaves the function at once and
    // the table would stay away.
    QVERIFY(sql("ALTER TABLE user_away RENAME TO user"));
    QCOMPARE(listed(*form), before);
}

void TestPatientListForm::longListShowsEveryRowAsItComesIntoView()
{
    // 300 more patients, far more than fit in view: "m000".."m299", every
    // third with records.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT "
                                           "i+1 FROM n WHERE i<299) ");
    if (TestHome::onPostgres()) {
        // The same rows in the server's words (no printf; times are times).
        QVERIFY(sql(numbers + "INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) SELECT "
                              "'m'||lpad(i::text,3,'0'),'M-'||lpad(i::text,3,'0'),'Many',"
                              "'P'||lpad(i::text,3,'0'),i%2,'1960-01-01','remark '||i FROM n"));
        QVERIFY(sql(numbers +
                    "INSERT INTO recd (uuid,dttm,file) SELECT 'm'||lpad(i::text,3,'0'),"
                    "('2023-'||lpad((1+i%12)::text,2,'0')||'-01 10:00:00.000')::timestamp,"
                    "'/none/m.png' FROM n WHERE i%3=0"));
        // Gives the same patients a second, older record, so that each of them has to show the
        // 2023 date and still take up one row.
        QVERIFY(sql(numbers + "INSERT INTO recd (uuid,dttm,file) SELECT 'm'||lpad(i::text,3,'0'),"
                              "'2022-06-06 06:06:06.000','/none/old.png' FROM n WHERE i%3=0"));
    } else {
        QVERIFY(sql(numbers + "INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) SELECT "
                              "printf('m%03d',i),printf('M-%03d',i),'Many',printf('P%03d',i),i%2,"
                              "'1960-01-01',printf('remark %d',i) FROM n"));
        QVERIFY(sql(numbers + "INSERT INTO recd (uuid,dttm,file) SELECT printf('m%03d',i),"
                              "printf('2023-%02d-01 10:00:00.000',1+i%12),'/none/m.png' FROM n "
                              "WHERE i%3=0"));
        QVERIFY(sql(numbers + "INSERT INTO recd (uuid,dttm,file) SELECT printf('m%03d',i),"
                              "'2022-06-06 06:06:06.000','/none/old.png' FROM n WHERE i%3=0"));
    }
    QList<QList<QVariant>> stored;
    // The expected order is read from the database and not written out, because patients from
    // earlier tests, such as f, may be there besides a, b, c and the 300 new ones.
    QVERIFY(sql(QStringLiteral("SELECT uuid FROM user ORDER BY uuid"), {}, &stored));
    QStringList everyone;
    for (const QList<QVariant> &row : qAsConst(stored))
        everyone << row.value(0).toString();
    QVERIFY(everyone.size() > 300);

    form->search();
    drain();
    QTableWidget *t = table(*form);
    QCOMPARE(t->rowCount(), everyone.size());
    QCOMPARE(walk(*form, 6), everyone);
    // Far from the view there are no cells.
    QVERIFY(!t->item(0, 6));

    // The cells of a patient once his row is in view.
    auto inView = [&](const QString &uuid, int column) {
        const int row = everyone.indexOf(uuid);
        // Without the cell after the wait, the answer below says so.
        const bool came = QTest::qWaitFor(
            [&]() {
                t->scrollTo(t->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
                return t->item(row, column) != nullptr;
            },
            30000);
        QTableWidgetItem *item = came ? t->item(row, column) : nullptr;
        // Checks the uuid in the same row, so that a cell of another patient who stands there is
        // not taken for the right answer.
        const bool his = t->item(row, 6) && t->item(row, 6)->text() == uuid;
        return item && his ? item->text() : QStringLiteral("<none>");
    };
    const int row150 = everyone.indexOf("m150");
    QCOMPARE(inView("m150", 0), QStringLiteral("M-150"));
    QCOMPARE(inView("m150", 1), QStringLiteral("Many P150"));
    QCOMPARE(inView("m150", 2), QStringLiteral("Male"));
    QCOMPARE(inView("m150", 3), QStringLiteral("1960-01-01"));
    // Follows from the inserts: 150 is divisible by 3, so there are records, and the month is 1 +
    // 150 % 12 = 7. Since 151 is not divisible by 3, m151 has none and an empty date.
    QCOMPARE(inView("m150", 4), QStringLiteral("2023-07-01 10:00:00"));
    QCOMPARE(inView("m150", 5), QStringLiteral("remark 150"));
    QCOMPARE(inView("m151", 2), QStringLiteral("Female"));
    QCOMPARE(inView("m151", 4), QString());

    // A filter lists its patients from the top, each with his own cells.
    child<QLineEdit>(form, "lineEditName")->setText(QStringLiteral("p15"));
    drain();
    const QStringList fifteens{"m150", "m151", "m152", "m153", "m154",
                               "m155", "m156", "m157", "m158", "m159"};
    // "p15" fits P150 to P159 in any case, but not P015, where a 0 follows the P.
    QCOMPARE(walk(*form, 6), fifteens);
    QCOMPARE(walk(*form, 0), (QStringList{"M-150", "M-151", "M-152", "M-153", "M-154", "M-155",
                                          "M-156", "M-157", "M-158", "M-159"}));

    // Deleting a patient deep in the list: the rows below move up with their
    // cells and the rest of the list stays as it was.
    child<QLineEdit>(form, "lineEditName")->clear();
    drain();
    // clickRow() does not scroll and needs an item in column 0, so the row is first brought into
    // view and its cells waited for.
    QVERIFY(QTest::qWaitFor(
        [&]() {
            t->scrollTo(t->model()->index(row150, 0), QAbstractItemView::PositionAtCenter);
            return t->item(row150, 0) != nullptr;
        },
        30000));
    clickRow(*form, row150);
    {
        BoxAnswerer boxes({true});
        QTest::mouseClick(child<QPushButton>(form, "pushButtonDel"), Qt::LeftButton);
        QCOMPARE(boxes.titles, QStringList{"Confirm"});
    }
    QCOMPARE(rows("SELECT count(*) FROM user WHERE uuid=?", {"m150"}), 0);
    // The row number stays the same while the patient in it changes: m151 has moved up into the
    // place of m150, and m149 above has not moved.
    QCOMPARE(t->item(row150, 0)->text(), QStringLiteral("M-151"));
    QCOMPARE(t->item(row150 - 1, 0)->text(), QStringLiteral("M-149"));
    // inView() refers to this list and takes its row numbers from it, so after the removal it
    // looks for m151 one row higher, where the table now has him.
    everyone.removeOne("m150");
    QCOMPARE(walk(*form, 6), everyone);
    QCOMPARE(inView("m151", 1), QStringLiteral("Many P151"));
    QCOMPARE(inView("m299", 0), QStringLiteral("M-299"));

    // Only the generated patients have a uuid that begins with m, so the pattern leaves the seeded
    // ones alone.
    QVERIFY(sql(QStringLiteral("DELETE FROM recd WHERE uuid LIKE 'm%'")));
    QVERIFY(sql(QStringLiteral("DELETE FROM user WHERE uuid LIKE 'm%'")));
}

// The moc file is included below because the class with Q_OBJECT is declared in this .cpp and not
// in a header.
ORVEX_TEST_MAIN(TestPatientListForm)
#include "tst_patientlistform.moc"
