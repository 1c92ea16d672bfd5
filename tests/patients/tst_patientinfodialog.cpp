/*
 * Drives the patient form through its widgets and checks both what reaches the user table and what
 * the form shows back. The form comes in two shapes: built with false it is a new-patient dialog
 * whose OK inserts a row, built with true it is an embedded page that setPatient loads and that
 * "Modify" switches between reading and editing. Storing a new patient finishes after the click
 * has returned, so tests drain or poll before they look at the result. All slots share one
 * database in one process: the first demands an empty table, later ones look up their own rows or
 * compare with a count taken beforehand. The slots that rename the table, change HOME or change
 * the name order put that back before they end.
 */
#include "app/utilhelper.h"
#include "patients/patientinfodialog.h"
#include "patients/patientstore.h"
#include "tests/patients/brokendatabase.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace PatientsTestKit;

namespace {

// Finds a descendant by object name and type. T may be a base class of the real widget, which is
// how one call with QAbstractButton serves both a push button and a tool button. Callers use the
// result unchecked, so for a wrong name the warning is what tells which widget was missing.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("missing child %s", name);
    return w;
}

// A failed statement gives -1, which no real count equals, so a comparison with an expected number
// cannot pass by accident.
int userCount()
{
    QList<QList<QVariant>> rows;
    if (!sql(QStringLiteral("SELECT count(*) FROM user"), {}, &rows))
        return -1;
    return rows.value(0).value(0).toInt();
}

// Answers the date of birth: "yyyy-MM-dd" typed, "unknown" ticked, or
// empty (neither).
void setBirthday(PatientInfoDialog &dialog, const QString &birthday)
{
    auto *unknown = child<QCheckBox>(&dialog, "checkBoxBirthdayUnknown");
    auto *edit = child<QLineEdit>(&dialog, "lineEditBirthday");
    // Also unticks the box when a date or an empty text is asked for, so a second call on the same
    // dialog does not keep the earlier answer.
    unknown->setChecked(birthday == QLatin1String("unknown"));
    if (birthday != QLatin1String("unknown")) {
        edit->clear();
        // Typed key by key instead of set, so the field sees it as it would from a user. An empty
        // string sends no keys and leaves the field cleared, which is the "neither" case.
        QTest::keyClicks(edit, birthday);
    }
}

// Types the mandatory fields of a new patient.
void fill(PatientInfoDialog &dialog, const QString &id, const QString &first, const QString &last,
          const QString &birthday = QStringLiteral("1980-05-06"))
{
    // Gender and the optional fields are left alone, so a test that does not touch them sees the
    // form's defaults, such as gender index 3.
    child<QLineEdit>(&dialog, "lineEditIDNumber")->setText(id);
    child<QLineEdit>(&dialog, "lineEditFirstName")->setText(first);
    child<QLineEdit>(&dialog, "lineEditLastName")->setText(last);
    setBirthday(dialog, birthday);
}

// Gives ID number, first name, last name, gender and birthday, in that order: value(0) is the ID,
// value(1) the first name and mid(3) gender with birthday. Unless exactly one row has the uuid the
// list is empty, so callers comparing it with expected values fail instead of reading a wrong row.
QList<QVariant> userRow(const QString &uuid)
{
    QList<QList<QVariant>> rows;
    if (!sql(QStringLiteral("SELECT idno,fnam,lnam,gend,bday FROM user WHERE uuid=?"), {uuid},
             &rows) ||
        rows.size() != 1)
        return {};
    QList<QVariant> row = rows.first();
    // The server hands a date, SQLite its text.
    row[4] = row.at(4).type() == QVariant::Date ? row.at(4).toDate().toString("yyyy-MM-dd")
                                                : row.at(4).toString();
    return row;
}

// Presses "OK" on a new-patient dialog and waits for the insert's callback.
void pressOk(PatientInfoDialog &dialog)
{
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
    // The look for others with the ID, then the insert it posts.
    drain();
    drain();
}

} // namespace

// Qt Test runs the slots in the order declared here, and a slot ending in _data supplies the rows
// its namesake is called with, one call per row. Patients stored by one slot stay in the table for
// the next, so a test that stores needs ID numbers no earlier one has used, unless it wants the
// question about duplicates.
class TestPatientInfoDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void looks();
    void validation_data();
    void validation();
    void insertLeavesOptionalColumnsNull();
    void unknownAndOtherAreStored_data();
    void unknownAndOtherAreStored();
    void oldRowsRead_data();
    void oldRowsRead();
    void duplicateIdNumber_data();
    void duplicateIdNumber();
    void modifyToAnotherPatientsIdNumber_data();
    void modifyToAnotherPatientsIdNumber();
    void storedLongRowIsShownWholeAndMustBeShortened();
    void escapeNeverHidesTheEmbeddedForm();
    void secondOkWhileStoringInsertsOnce();
    void unusableDatabaseIsShown_data();
    void unusableDatabaseIsShown();
    void cancelRestoresStoredValues();
    void cancelAndCloseRejectNewDialog();
    void quotedUuidLoads();
    void getters_data();
    void getters();
    void failedStatements();
    void dragByTitleBar();
};

// Asking for the instance opens the database, and the drain lets pending work finish before the
// first count.
void TestPatientInfoDialog::initTestCase()
{
    QVERIFY(Database::instance());
    drain();
    // Zero also proves that the statement itself works, since a failure would give -1.
    QCOMPARE(userCount(), 0);
}

// Goes through both shapes on one object: first as built for a new patient, then after
// setModifyMode(true) turns it into the embedded page.
void TestPatientInfoDialog::looks()
{
    PatientInfoDialog dialog(nullptr, false);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // The dialog is never shown here, so isVisible() would be false for all its widgets.
    // isHidden() tells only whether a widget was itself hidden, which is what differs between the
    // two shapes.
    QVERIFY(!child<QWidget>(&dialog, "widgetTitle")->isHidden());
    QCOMPARE(child<QLabel>(&dialog, "labelTitle")->text(), QStringLiteral("Patient Info"));
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonOK")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonCancel")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonModify")->isHidden());
    // The labels are compared as whole rich text. The blank after the star lies inside the red
    // span here and outside it for the last name, so the two strings cannot be built from one
    // pattern.
    QCOMPARE(child<QLabel>(&dialog, "labelIDNumber")->text(),
             QStringLiteral("<html><head/><body><p><span style=\" color:#ff0000;\">* </span>ID "
                            "number</p></body></html>"));
    QCOMPARE(child<QLabel>(&dialog, "labelLastName")->text(),
             QStringLiteral("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> Last "
                            "Name</p></body></html>"));
    // Nothing is answered for the user: gender "Unknown", no date of birth.
    auto *gender = child<QComboBox>(&dialog, "comboBoxGender");
    QCOMPARE(gender->count(), 4);
    QCOMPARE(gender->itemText(0), QStringLiteral("Male"));
    QCOMPARE(gender->itemText(1), QStringLiteral("Female"));
    QCOMPARE(gender->itemText(2), QStringLiteral("Other"));
    QCOMPARE(gender->itemText(3), QStringLiteral("Unknown"));
    QCOMPARE(gender->currentIndex(), 3);
    QCOMPARE(dialog.birthdayText(), QString());
    QVERIFY(child<QLineEdit>(&dialog, "lineEditBirthday")->text().isEmpty());
    QVERIFY(!child<QCheckBox>(&dialog, "checkBoxBirthdayUnknown")->isChecked());
    // -1 stands for "no age to show" and keeps an unanswered birthday apart from a newborn, whose
    // age is 0.
    QCOMPARE(dialog.age(), -1);
    // The lengths of the register's columns.
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditIDNumber")->maxLength(), 64);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditFirstName")->maxLength(), 32);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditLastName")->maxLength(), 32);

    // The embedded page: no title bar, only "Modify".
    dialog.setModifyMode(true);
    QVERIFY(child<QWidget>(&dialog, "widgetTitle")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonOK")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonCancel")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonModify")->isHidden());

    // Texts come back after a language change.
    child<QLabel>(&dialog, "labelRemark")->setText(QStringLiteral("x"));
    // The label was overwritten with "x" just before. Without that the check below would pass on
    // the text already there, even if the signal did nothing.
    emit UtilHelper::instance()->retranslate();
    QCOMPARE(child<QLabel>(&dialog, "labelRemark")->text(), QStringLiteral("Remark"));
}

// One row for each way pressing "OK" can end. An empty focus means the patient is accepted, and
// the message column is then not looked at.
void TestPatientInfoDialog::validation_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("birthday"); // days from today, "unknown", or a text
    QTest::addColumn<QString>("focus");    // empty: accepted
    QTest::addColumn<QString>("message");

    // Compared letter by letter with the box the program shows, so it has to match the program's
    // string exactly, spelling included.
    const QString invalid = QStringLiteral("Info invaild");
    const QString ask =
        QStringLiteral("Please enter the date of birth, or tick \"Unknown\" when it is not known.");
    QTest::newRow("no ID") << ""
                           << "Ann"
                           << "Lee"
                           << "-400"
                           << "lineEditIDNumber" << invalid;
    // With several fields missing the first one, the ID number, gets the focus.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "-400"
                             << "lineEditIDNumber" << invalid;
    QTest::newRow("no first name") << "P1"
                                   << ""
                                   << "Lee"
                                   << "-400"
                                   << "lineEditFirstName" << invalid;
    QTest::newRow("no last name") << "P1"
                                  << "Ann"
                                  << ""
                                  << "-400"
                                  << "lineEditLastName" << invalid;
    // Blanks count as empty. The birthday is yesterday and therefore valid, so only the texts can
    // be the reason for the refusal.
    QTest::newRow("only spaces") << " "
                                 << " "
                                 << " "
                                 << "-1"
                                 << "lineEditIDNumber" << invalid;
    // One day after today: a real date, but refused because it lies in the future.
    QTest::newRow("born tomorrow") << "P1"
                                   << "Ann"
                                   << "Lee"
                                   << "1"
                                   << "lineEditBirthday" << invalid;
    // Not an integer, so it is typed as it stands. It has the right form but February has no 30th,
    // which checks that the calendar is consulted and not only the pattern.
    QTest::newRow("no such day") << "P1"
                                 << "Ann"
                                 << "Lee"
                                 << "1999-02-30"
                                 << "lineEditBirthday" << invalid;
    // Neither typed nor ticked. This has its own message, because the user has to be told that
    // "Unknown" is a possible answer.
    QTest::newRow("birthday not answered") << "P1"
                                           << "Ann"
                                           << "Lee"
                                           << ""
                                           << "lineEditBirthday" << ask;
    QTest::newRow("born today") << "P1"
                                << "Ann"
                                << "Lee"
                                << "0"
                                << ""
                                << "";
    // Needs another ID than the row before, which has stored P1. A second accepted P1 would bring
    // up the question about the patient who already has it.
    QTest::newRow("birthday unknown") << "P2"
                                      << "Ann"
                                      << "Lee"
                                      << "unknown"
                                      << ""
                                      << "";
    // Exactly the 64, 32 and 32 characters the fields allow. The first name consists of a
    // character that takes three bytes in UTF-8, so its 32 characters are 96 bytes; a limit
    // counted in bytes would refuse it.
    QTest::newRow("longest texts") << QString(64, QLatin1Char('I')) << QString(32, QChar(0x5f20))
                                   << QString(32, QLatin1Char('L')) << "-1"
                                   << ""
                                   << "";
}

// Fills the form from the row, presses "OK" and then expects one of two outcomes: a closed dialog
// with one new row, or a single box with the dialog still open and the table as it was.
void TestPatientInfoDialog::validation()
{
    QFETCH(QString, id);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, birthday);
    QFETCH(QString, focus);
    QFETCH(QString, message);

    const int before = userCount();
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    bool isOffset = false;
    // "-400" parses and becomes the date 400 days ago, "0" becomes today. "unknown", the empty
    // text and "1999-02-30" do not parse, leave isOffset false and are passed on unchanged.
    const int days = birthday.toInt(&isOffset);
    const QString typed =
        isOffset ? QDate::currentDate().addDays(days).toString("yyyy-MM-dd") : birthday;
    fill(dialog, id, first, last, typed);

    // Has to exist before "OK" is pressed, to answer a box that opens during the click.
    BoxAnswerer boxes({true});
    pressOk(dialog);
    if (focus.isEmpty()) {
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('\n')));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // 32 hexadecimal digits and four hyphens, so the uuid is kept without the braces QUuid
        // puts around it by default.
        QCOMPARE(dialog.uuid().size(), 36);
        QCOMPARE(userCount(), before + 1);
        // Gender never touched: stored as unknown. An unknown birthday is
        // stored as the date no patient has.
        QCOMPARE(
            userRow(dialog.uuid()),
            (QList<QVariant>{id, first, last, 3, isOffset ? typed : QStringLiteral("0001-01-01")}));
    } else {
        // A refusal must leave no trace: exactly one box, the dialog still open, no uuid given out
        // and no row added.
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Remind")});
        QCOMPARE(boxes.texts, QStringList{message});
        // Checked first because the next line dereferences the pointer, which is null when no
        // widget of the dialog has had the focus.
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.uuid().isEmpty());
        QCOMPARE(userCount(), before);
    }
}

// An insert names only the columns that were answered, so the others stay NULL, while an update
// writes all of them and turns an empty field into an empty text. Read as strings both come back
// as "", so the test asks the database for the kind of the stored value.
void TestPatientInfoDialog::insertLeavesOptionalColumnsNull()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    fill(dialog, QStringLiteral("N-1"), QStringLiteral("Nora"), QStringLiteral("Null"));
    child<QComboBox>(&dialog, "comboBoxGender")->setCurrentIndex(1);
    pressOk(dialog);
    const QString uuid = dialog.uuid();
    QVERIFY(!uuid.isEmpty());

    // SQLite's kind of a stored value; the server tells only NULL from text.
    const auto kind = [](const char *column) {
        // Builds an SQL expression, not a value: kind("ctry") gives typeof(ctry) on SQLite and a
        // CASE on the server. Both answer 'null' or 'text', so the expected rows below serve
        // either database.
        return TestHome::onPostgres()
                   ? QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' ELSE 'text' END")
                         .arg(QLatin1String(column))
                   : QStringLiteral("typeof(%1)").arg(QLatin1String(column));
    };
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT %1,%2,%3,%4,gend FROM user WHERE uuid=?")
                    .arg(kind("ctry"), kind("area"), kind("strt"), kind("rmrk")),
                {uuid}, &rows));
    // The 1 is the gender index chosen above. It is an ordinary value in the same row, which shows
    // that the NULLs do not come from an empty insert.
    QCOMPARE(rows.value(0), (QList<QVariant>{"null", "null", "null", "null", 1}));

    // With one optional field filled only that one is written.
    PatientInfoDialog second(nullptr, false);
    fill(second, QStringLiteral("N-2"), QStringLiteral("Nils"), QStringLiteral("Null"));
    // The line break is there to be found again unchanged in the stored remark.
    child<QPlainTextEdit>(&second, "plainTextEditRemark")->setPlainText(QStringLiteral("a\nb"));
    pressOk(second);
    QVERIFY(sql(QStringLiteral("SELECT %1,%2,%3,rmrk FROM user WHERE uuid=?")
                    .arg(kind("ctry"), kind("area"), kind("strt")),
                {second.uuid()}, &rows));
    QCOMPARE(rows.value(0), (QList<QVariant>{"null", "null", "null", "a\nb"}));

    // The embedded page loads him and "Modify" twice writes all nine columns.
    PatientInfoDialog page(nullptr, true);
    QSignalSpy updated(&page, &PatientInfoDialog::patientUpdated);
    QVERIFY(page.setPatient(uuid));
    QCOMPARE(page.idNumber(), QStringLiteral("N-1"));
    QCOMPARE(page.genderIndex(), 1);
    QVERIFY(!child<QLineEdit>(&page, "lineEditCountry")->isEnabled());

    auto *modify = child<QPushButton>(&page, "pushButtonModify");
    auto *cancel = child<QPushButton>(&page, "pushButtonCancel");
    // The first click on "Modify" only opens the fields and brings up "Cancel"; the second one,
    // below, stores.
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(!cancel->isHidden());
    QVERIFY(child<QLineEdit>(&page, "lineEditCountry")->isEnabled());
    QVERIFY(child<QPlainTextEdit>(&page, "plainTextEditRemark")->isEnabled());
    child<QLineEdit>(&page, "lineEditFirstName")->setText(QStringLiteral("Nora-Lee"));
    QTest::mouseClick(modify, Qt::LeftButton);
    // No drain comes before this. The ID number was not changed, so no look for others is needed,
    // and the update has been announced by the time the click returns.
    QCOMPARE(updated.count(), 1);
    QVERIFY(cancel->isHidden());
    QVERIFY(!child<QLineEdit>(&page, "lineEditFirstName")->isEnabled());

    QVERIFY(sql(QStringLiteral("SELECT %1,%2,%3,%4,ctry,fnam FROM user WHERE uuid=?")
                    .arg(kind("ctry"), kind("area"), kind("strt"), kind("rmrk")),
                {uuid}, &rows));
    // The country was never filled in, yet its kind is now 'text' and its value "": the update
    // wrote the empty field.
    QCOMPARE(rows.value(0),
             (QList<QVariant>{"text", "text", "text", "text", "", QStringLiteral("Nora-Lee")}));
}

// The rows vary gender and birthday separately, so that an unknown birthday is also stored beside
// a known gender.
void TestPatientInfoDialog::unknownAndOtherAreStored_data()
{
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("storedBirthday");
    QTest::newRow("other, known birthday") << 2 << "1977-03-04"
                                           << "1977-03-04";
    QTest::newRow("unknown, unknown birthday") << 3 << "unknown"
                                               << "0001-01-01";
    QTest::newRow("female, unknown birthday") << 1 << "unknown"
                                              << "0001-01-01";
}

void TestPatientInfoDialog::unknownAndOtherAreStored()
{
    QFETCH(int, gender);
    QFETCH(QString, birthday);
    QFETCH(QString, storedBirthday);
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    // Built from the row's own values, for example "U-3-unknown", so no two rows share an ID
    // number and the question about duplicates stays away.
    const QString id = QStringLiteral("U-%1-%2").arg(gender).arg(birthday);
    fill(dialog, id, QStringLiteral("Uma"), QStringLiteral("Unknown"), birthday);
    child<QComboBox>(&dialog, "comboBoxGender")->setCurrentIndex(gender);
    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // mid(3) drops the ID and the two names and leaves gender and birthday.
    QCOMPARE(userRow(dialog.uuid()).mid(3), (QList<QVariant>{gender, storedBirthday}));

    // Read back, the editor shows what was answered, never a made-up value.
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(dialog.uuid()));
    QCOMPARE(page.genderIndex(), gender);
    const bool unknown = birthday == QLatin1String("unknown");
    // The date 0001-01-01 in the table must not show up in the form. The page reports an empty
    // birthday and a ticked box instead.
    QCOMPARE(page.birthdayText(), unknown ? QString() : birthday);
    QCOMPARE(child<QCheckBox>(&page, "checkBoxBirthdayUnknown")->isChecked(), unknown);
    QCOMPARE(page.age() == -1, unknown);
}

// The first two columns are what the table holds, the last two what the page has to report for it.
void TestPatientInfoDialog::oldRowsRead_data()
{
    QTest::addColumn<int>("gend");
    QTest::addColumn<QString>("bday");
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    // Rows of earlier versions read as they always did.
    QTest::newRow("old default") << 0 << "2019-01-01" << 0 << "2019-01-01";
    QTest::newRow("old female") << 1 << "1950-12-31" << 1 << "1950-12-31";
    // A value no version wrote is unknown, not male or female.
    QTest::newRow("gender out of range") << 7 << "1950-12-31" << 3 << "1950-12-31";
    // Stored -1 and stored 7 both come out as index 3, "Unknown". The valid range is 0 to 3, so
    // both sides of it are tried.
    QTest::newRow("gender negative") << -1 << "1950-12-31" << 3 << "1950-12-31";
    QTest::newRow("unknown birthday") << 2 << "0001-01-01" << 2 << "";
}

void TestPatientInfoDialog::oldRowsRead()
{
    QFETCH(int, gend);
    QFETCH(QString, bday);
    QFETCH(int, gender);
    QFETCH(QString, birthday);
    const QString uuid = PatientStore::newUuid();
    // The row is written straight into the table, since the form offers no way to choose a gender
    // such as 7. insertUser hands back the uuid, and an empty string means that it failed.
    QVERIFY(!insertUser(uuid, QStringLiteral("OLD-%1").arg(gend), QStringLiteral("Otto"),
                        QStringLiteral("Old"), gend, bday)
                 .isEmpty());
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(uuid));
    QCOMPARE(page.genderIndex(), gender);
    QCOMPARE(page.birthdayText(), birthday);
    // Storing an unchanged old row keeps its values.
    QTest::mouseClick(child<QPushButton>(&page, "pushButtonModify"), Qt::LeftButton);
    // Second click: stores the form without anything having been edited in between.
    QTest::mouseClick(child<QPushButton>(&page, "pushButtonModify"), Qt::LeftButton);
    // Only the birthday is compared. For an unknown one the page reports "", so the expected value
    // is the stored date from the row, 0001-01-01, which has to survive the round trip.
    QCOMPARE(userRow(uuid).mid(4), (QList<QVariant>{birthday.isEmpty() ? bday : birthday}));
}

void TestPatientInfoDialog::duplicateIdNumber_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("rows");      // with that ID afterwards
    QTest::addColumn<bool>("accepted"); // the dialog closed
    QTest::addColumn<bool>("opensFirst");
    // The count includes the first patient: 1 means nothing was added, 2 means both people are
    // kept under the same ID number.
    QTest::newRow("cancel") << "pushButtonCancel" << 1 << false << false;
    QTest::newRow("open that patient") << "pushButtonOpenChosen" << 1 << true << true;
    QTest::newRow("store another person") << "pushButtonAlternative" << 2 << true << false;
}

// Stores one patient, then offers another with the same ID number and answers the question that
// comes up with the button of the row.
void TestPatientInfoDialog::duplicateIdNumber()
{
    QFETCH(QString, button);
    QFETCH(int, rows);
    QFETCH(bool, accepted);
    QFETCH(bool, opensFirst);
    // The name of the row is part of the ID number, so the patients one row leaves behind do not
    // disturb the first insert of the next.
    const QString id = QStringLiteral("DUP-") + QLatin1String(QTest::currentDataTag());
    QString first;
    {
        PatientInfoDialog dialog(nullptr, false);
        fill(dialog, id, QStringLiteral("Max"), QStringLiteral("Mustermann"), "1961-02-03");
        pressOk(dialog);
        first = dialog.uuid();
        QVERIFY(!first.isEmpty());
    }

    // Another person under the same ID, typed with a space too many.
    PatientInfoDialog dialog(nullptr, false);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    // The trailing blank has to be removed before the look for others, or the first patient would
    // not be found. The query further down counts two rows under the trimmed ID, so it must not be
    // stored either.
    fill(dialog, id + QLatin1Char(' '), QStringLiteral("Zoë"), QStringLiteral("Ångström"),
         "unknown");
    ChoiceAnswerer choices({button}, first);
    if (button == QLatin1String("pushButtonAlternative"))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^patient stored under an ID number others have:")));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
    // Polled, because the question opens only when the look for others has answered, which is
    // after the click. The drain that follows gives an insert time to finish.
    QTRY_COMPARE(choices.messages.size(), 1);
    drain();
    // Who has it is shown: his ID (and name and birth date in the row).
    QCOMPARE(choices.listedIds, QList<QStringList>{QStringList{id}});
    QVERIFY2(choices.messages.first().contains(id), qPrintable(choices.messages.first()));

    QList<QList<QVariant>> found;
    // Sorting by first name puts Max at 0 and Zoë at 1, so the uuid at index 1 is that of the
    // person stored last.
    QVERIFY(
        sql(QStringLiteral("SELECT uuid,fnam FROM user WHERE idno=? ORDER BY fnam"), {id}, &found));
    QCOMPARE(found.size(), rows);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    // Opening the patient found closes the dialog as accepted with his uuid, so the caller goes on
    // with him although nothing was inserted. After "Cancel" the uuid stays empty.
    if (opensFirst)
        QCOMPARE(dialog.uuid(), first);
    else if (accepted)
        QCOMPARE(found.at(1).at(0).toString(), dialog.uuid());
    else
        QVERIFY(dialog.uuid().isEmpty());
}

// Both flags false means that the question was cancelled and the edit continues with the typed ID
// number.
void TestPatientInfoDialog::modifyToAnotherPatientsIdNumber_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("opensOther");
    QTest::newRow("cancel") << "pushButtonCancel" << false << false;
    QTest::newRow("open him") << "pushButtonOpenChosen" << false << true;
    QTest::newRow("store anyway") << "pushButtonAlternative" << true << false;
}

// The same question for a patient who already exists: Mia is given the ID number of Hans on the
// embedded page. Here the row must change only when the user insists, and opening Hans is left to
// whoever receives the signal.
void TestPatientInfoDialog::modifyToAnotherPatientsIdNumber()
{
    QFETCH(QString, button);
    QFETCH(bool, stored);
    QFETCH(bool, opensOther);
    const QString tag = QLatin1String(QTest::currentDataTag());
    const QString other =
        insertUser(PatientStore::newUuid(), QStringLiteral("HAS-") + tag, QStringLiteral("Hans"),
                   QStringLiteral("Holder"), 0, QStringLiteral("1950-01-01"));
    const QString uuid =
        insertUser(PatientStore::newUuid(), QStringLiteral("MINE-") + tag, QStringLiteral("Mia"),
                   QStringLiteral("Mine"), 1, QStringLiteral("1990-01-01"));
    QWidget room;
    PatientInfoDialog page(&room, true);
    // Clearing the flags takes away the dialog's window type, so the page becomes a plain child
    // inside the room. It is done before room.show(), which then shows the page together with its
    // parent.
    page.setWindowFlags(Qt::WindowFlags());
    room.show();
    QVERIFY(TestWindows::waitExposed(&room));
    QSignalSpy open(&page, &PatientInfoDialog::openPatientRequested);
    QSignalSpy updated(&page, &PatientInfoDialog::patientUpdated);
    QVERIFY(page.setPatient(uuid));
    auto *modify = child<QPushButton>(&page, "pushButtonModify");
    QTest::mouseClick(modify, Qt::LeftButton);
    child<QLineEdit>(&page, "lineEditIDNumber")->setText(QStringLiteral("HAS-") + tag);
    ChoiceAnswerer choices({button});
    QTest::mouseClick(modify, Qt::LeftButton);
    // The changed ID number makes the page look for others before it stores, and the question
    // comes with that answer, later than the click.
    QTRY_COMPARE(choices.messages.size(), 1);
    drain();
    QCOMPARE(choices.listedIds, QList<QStringList>{QStringList{QStringLiteral("HAS-") + tag}});
    // Read from the table and not from the page, which during a cancelled edit still shows the
    // typed ID number.
    QCOMPARE(userRow(uuid).value(0).toString(),
             stored ? QStringLiteral("HAS-") + tag : QStringLiteral("MINE-") + tag);
    QCOMPARE(updated.count(), stored ? 1 : 0);
    // The signal carries the uuid of the patient to open as its first argument.
    QCOMPARE(open.count(), opensOther ? 1 : 0);
    if (opensOther)
        QCOMPARE(open.first().first().toString(), other);
    // Cancelled, the edit goes on; otherwise it has ended.
    QCOMPARE(child<QLineEdit>(&page, "lineEditIDNumber")->isEnabled(), !stored && !opensOther);
    QVERIFY(page.isVisible());

    // A patient keeping an ID he shares is not asked again.
    if (stored) {
        QTest::mouseClick(modify, Qt::LeftButton);
        child<QLineEdit>(&page, "lineEditStreet")->setText(QStringLiteral("Elm Street"));
        QTest::mouseClick(modify, Qt::LeftButton);
        drain();
        // Still the one question from before, although the second store went through: the count of
        // updates has risen to 2.
        QCOMPARE(choices.messages.size(), 1);
        QCOMPARE(updated.count(), 2);
    }
}

void TestPatientInfoDialog::storedLongRowIsShownWholeAndMustBeShortened()
{
    // Rows stored before the lengths were kept: shown whole, never cut
    // silently; storing asks for a shorter text.
    const QString longName(500, QLatin1Char('n'));
    // Inserted past the form, because its first-name field takes only 32 characters and these are
    // 500.
    const QString uuid = insertUser(PatientStore::newUuid(), QStringLiteral("LONG-1"), longName,
                                    QStringLiteral("Long"), 0, QStringLiteral("1980-01-01"));
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(uuid));
    // A line edit cuts a text set in code at its maximum length, so all 500 characters can come
    // back only if the limit of 32 is not applied to this row.
    QCOMPARE(page.firstName(), longName);
    auto *modify = child<QPushButton>(&page, "pushButtonModify");
    QTest::mouseClick(modify, Qt::LeftButton);
    {
        BoxAnswerer boxes({true});
        QTest::mouseClick(modify, Qt::LeftButton);
        QCOMPARE(boxes.texts,
                 QStringList{QStringLiteral("The first name may have at most 32 characters.")});
    }
    // The refused store left the row alone, neither emptied nor cut to 32 characters.
    QCOMPARE(userRow(uuid).value(1).toString(), longName);
    child<QLineEdit>(&page, "lineEditFirstName")->setText(QStringLiteral("Nina"));
    // One click is enough here: after the refusal the page is still in editing, so this click
    // stores.
    QTest::mouseClick(modify, Qt::LeftButton);
    drain();
    QCOMPARE(userRow(uuid).value(1).toString(), QStringLiteral("Nina"));
}

// By default Escape rejects a QDialog and hides it. For a page embedded in another window that
// would leave an empty place, so Escape may end an edit but must not touch the page's visibility.
void TestPatientInfoDialog::escapeNeverHidesTheEmbeddedForm()
{
    const QString uuid =
        insertUser(PatientStore::newUuid(), QStringLiteral("ESC-1"), QStringLiteral("Eve"),
                   QStringLiteral("Escape"), 1, QStringLiteral("1985-05-05"));
    QWidget room;
    // The room owns the page as its parent and deletes it when the test ends.
    auto *page = new PatientInfoDialog(&room, true);
    page->setWindowFlags(Qt::WindowFlags());
    room.show();
    QVERIFY(TestWindows::waitExposed(&room));
    QVERIFY(page->setPatient(uuid));
    auto *modify = child<QPushButton>(page, "pushButtonModify");
    auto *id = child<QLineEdit>(page, "lineEditIDNumber");
    // Escape while reading, Escape while editing (what was typed goes), and
    // Escape again: the form stays, and a new edit still works.
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(page->isVisible());
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(id->isEnabled());
    id->setFocus();
    id->setText(QStringLiteral("typed"));
    // Sent to the field that has the focus, as it happens when a user gives up while typing.
    QTest::keyClick(id, Qt::Key_Escape);
    QVERIFY(page->isVisible());
    QVERIFY(!id->isEnabled());
    QCOMPARE(page->idNumber(), QStringLiteral("ESC-1"));
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(page->isVisible());
    // A page that had not really left editing would take this click as the one that stores, and
    // the new ID number below would not reach the table in the way expected.
    QTest::mouseClick(modify, Qt::LeftButton);
    id->setText(QStringLiteral("ESC-2"));
    QTest::mouseClick(modify, Qt::LeftButton);
    drain();
    QVERIFY(page->isVisible());
    QCOMPARE(userRow(uuid).value(0).toString(), QStringLiteral("ESC-2"));
}

// Storing goes on after the click has returned, so the dialog is still open and can be clicked
// again. It has to ignore that second click until the answer is there.
void TestPatientInfoDialog::secondOkWhileStoringInsertsOnce()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fill(dialog, QStringLiteral("TWICE-1"), QStringLiteral("Theo"), QStringLiteral("Twice"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // A double click on "OK" is two clicks; the second comes before the
    // first insert's answer.
    auto *ok = child<QPushButton>(&dialog, "pushButtonOK");
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    drain();
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT uuid FROM user WHERE idno='TWICE-1'"), {}, &rows));
    QCOMPARE(rows.size(), 1);
    // The uuid the dialog reports has to be that of the one stored row, and not one made up for
    // the second click.
    QCOMPARE(rows.at(0).at(0).toString(), dialog.uuid());
    QCOMPARE(accepted.count(), 1);
}

void TestPatientInfoDialog::unusableDatabaseIsShown_data()
{
    BrokenDatabase::addRows(QStringLiteral("attempt to write a readonly database"), false);
}

// Presses "OK" while the program works on a home directory whose database cannot be used. The user
// has to see the reason and the path of the file, keep what was typed, and find the file unchanged
// afterwards. HOME and the database instance belong to the whole process, so both are set back
// before the test ends.
void TestPatientInfoDialog::unusableDatabaseIsShown()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    BrokenDatabase::Home home{BrokenDatabase::Kind(kind)};
    QVERIFY(home.isValid());
    // Taken before the program opens the database, to be compared once it has been closed again.
    const QString untouched = home.fingerprint();

    // The next request opens the database of the broken home.
    const QByteArray ownHome = qgetenv("HOME");
    delete Database::instance();
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        // Lives only inside this block, so it has ended before HOME is set back and the instance
        // is deleted.
        BrokenDatabase::Unprivileged unprivileged;
        QVERIFY(unprivileged.isValid());
        PatientInfoDialog dialog(nullptr, false);
        dialog.setReadOnly(false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fill(dialog, QStringLiteral("B-1"), QStringLiteral("Bea"), QStringLiteral("Broken"));
        BoxAnswerer boxes({true});
        // A database that cannot be read already fails the look for other
        // patients with the ID; one that cannot be written, the insert.
        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression(
                QStringLiteral("^(insert failed \".*") + QRegularExpression::escape(reason) +
                QStringLiteral(".*\" \"INSERT INTO user|query failed: \"SELECT .* WHERE "
                               "idno=\\? ORDER BY uuid\" \".*") +
                QRegularExpression::escape(reason) + QStringLiteral(")")));
        QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
        // The failure is reported after the click, so the box is waited for, here for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles.size(), 1, 30000);
        QCOMPARE(boxes.titles.first(), QStringLiteral("Warning"));
        const QString text = boxes.texts.first();
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(home.databasePath())), qPrintable(text));
        // The dialog stays open with what was typed, and "OK" can be tried again.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() ||
                                     QApplication::activeModalWidget() == &dialog,
                                 30000);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.uuid().isEmpty());
        QCOMPARE(dialog.lastName(), QStringLiteral("Broken"));
        QVERIFY(child<QPushButton>(&dialog, "pushButtonOK")->isEnabled());
    }
    qputenv("HOME", ownHome);
    // Drops the instance that belongs to the broken home, so that the next test opens the usual
    // database again. It also comes before the fingerprint, which thereby covers anything written
    // on closing.
    delete Database::instance();
    QCOMPARE(home.fingerprint(), untouched);
    drain();
}

// Changes one control of each kind in use (line edit, combo box, birthday and remark), so that a
// field left out when the values are put back is noticed.
void TestPatientInfoDialog::cancelRestoresStoredValues()
{
    const QString uuid =
        insertUser(QStringLiteral("c-1"), QStringLiteral("C-1"), QStringLiteral("Carl"),
                   QStringLiteral("Cancel"), 0, QStringLiteral("1970-07-08"), QStringLiteral("r"));
    QVERIFY(!uuid.isEmpty());
    PatientInfoDialog page(nullptr, true);
    QSignalSpy updated(&page, &PatientInfoDialog::patientUpdated);
    QVERIFY(page.setPatient(uuid));
    QTest::mouseClick(child<QPushButton>(&page, "pushButtonModify"), Qt::LeftButton);
    child<QLineEdit>(&page, "lineEditIDNumber")->setText(QStringLiteral("changed"));
    child<QComboBox>(&page, "comboBoxGender")->setCurrentIndex(1);
    child<QLineEdit>(&page, "lineEditBirthday")->setText(QStringLiteral("2000-01-01"));
    child<QPlainTextEdit>(&page, "plainTextEditRemark")->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(child<QPushButton>(&page, "pushButtonCancel"), Qt::LeftButton);

    QCOMPARE(page.uuid(), uuid);
    QCOMPARE(page.idNumber(), QStringLiteral("C-1"));
    QCOMPARE(page.genderIndex(), 0);
    QCOMPARE(page.birthdayText(), QStringLiteral("1970-07-08"));
    QCOMPARE(child<QPlainTextEdit>(&page, "plainTextEditRemark")->toPlainText(),
             QStringLiteral("r"));
    QVERIFY(child<QPushButton>(&page, "pushButtonCancel")->isHidden());
    QVERIFY(!child<QLineEdit>(&page, "lineEditIDNumber")->isEnabled());
    // A cancelled edit must not be announced, as listeners would take the signal for a store.
    QCOMPARE(updated.count(), 0);
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT idno FROM user WHERE uuid=?"), {uuid}, &rows));
    QCOMPARE(rows.value(0).value(0).toString(), QStringLiteral("C-1"));
}

// The fields are filled in properly, so nothing but the button decides that the patient is not
// stored.
void TestPatientInfoDialog::cancelAndCloseRejectNewDialog()
{
    const int before = userCount();
    for (const char *button : {"pushButtonCancel", "toolButtonClose"}) {
        PatientInfoDialog dialog(nullptr, false);
        dialog.show();
        fill(dialog, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"));
        // Looked up as QAbstractButton, the common base of the push button and the tool button.
        QTest::mouseClick(child<QAbstractButton>(&dialog, button), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.uuid().isEmpty());
    }
    // Gives an insert posted by mistake the time to arrive, so that the count below would show it.
    drain();
    QCOMPARE(userCount(), before);
}

void TestPatientInfoDialog::quotedUuidLoads()
{
    // Holds both kinds of quote, a semicolon and a comment mark. Pasted into the SQL text it would
    // end the literal early; it is found again only when it is bound as a value.
    const QString odd = QStringLiteral("q'1\"; DROP TABLE user; --");
    QVERIFY(!insertUser(odd, QStringLiteral("Q-1"), QStringLiteral("Quinn"),
                        QStringLiteral("O'Hara"), 1, QStringLiteral("1999-09-09"))
                 .isEmpty());
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(odd));
    QCOMPARE(page.lastName(), QStringLiteral("O'Hara"));
    QCOMPARE(page.birthdayText(), QStringLiteral("1999-09-09"));
    // Without the table the count would be -1, so this shows that the text in the uuid was not run
    // as a statement.
    QVERIFY(userCount() > 0);

    // An unknown patient: false, cleared fields.
    QVERIFY(!page.setPatient(QStringLiteral("no-such-uuid")));
    QCOMPARE(page.idNumber(), QString());
    QCOMPARE(page.birthdayText(), QString());
}

// The dates are counted from today, so the expected ages do not go out of date.
void TestPatientInfoDialog::getters_data()
{
    QTest::addColumn<QDate>("birthday");
    QTest::addColumn<int>("age");
    const QDate today = QDate::currentDate();
    QTest::newRow("today") << today << 0;
    QTest::newRow("ten years ago today") << today.addYears(-10) << 10;
    // The tenth birthday is still one day away, so only nine years are complete.
    QTest::newRow("ten years ago tomorrow") << today.addYears(-10).addDays(1) << 9;
    QTest::newRow("ten years ago yesterday") << today.addYears(-10).addDays(-1) << 10;
    QTest::newRow("tomorrow") << today.addDays(1) << -1;
    QTest::newRow("149 years") << today.addYears(-149) << 149;
    // The upper limit: 149 still counts as an age, 150 is treated as no usable age, the same as a
    // date in the future.
    QTest::newRow("150 years") << today.addYears(-150) << -1;
    QTest::newRow("unknown") << QDate() << -1;
}

void TestPatientInfoDialog::getters()
{
    QFETCH(QDate, birthday);
    QFETCH(int, age);
    PatientInfoDialog dialog(nullptr, false);
    setBirthday(dialog, birthday.isValid() ? birthday.toString("yyyy-MM-dd") : "unknown");
    // Checked before fill(), which sets its default birthday 1980-05-06 and would overwrite the
    // one from the row.
    QCOMPARE(dialog.age(), age);

    fill(dialog, QStringLiteral("G"), QStringLiteral("Gina"), QStringLiteral("Getter"));
    child<QLineEdit>(&dialog, "lineEditArea")->setText(QStringLiteral("Town"));
    // The parts before and after the area are empty, but the blanks that separate them stay, hence
    // one on either side of "Town".
    QCOMPARE(dialog.address(), QStringLiteral(" Town "));
    // The order of names is a setting of the shared helper, not of the dialog. Both values are
    // tried on the same open form, and the last line goes back to first name first for the tests
    // that follow.
    UtilHelper::instance()->setNameLastFirst(false);
    QCOMPARE(dialog.displayName(), QStringLiteral("Gina Getter"));
    UtilHelper::instance()->setNameLastFirst(true);
    QCOMPARE(dialog.displayName(), QStringLiteral("Getter Gina"));
    UtilHelper::instance()->setNameLastFirst(false);
}

// Renames the table away so that the three kinds of statement the form sends fail one after
// another: the update, the look for others before an insert, and the load. Each has its own way of
// leaving the form, which the blocks below check in turn.
void TestPatientInfoDialog::failedStatements()
{
    const QString uuid =
        insertUser(QStringLiteral("f-1"), QStringLiteral("F-1"), QStringLiteral("Fay"),
                   QStringLiteral("Fail"), 1, QStringLiteral("1960-01-02"));
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(uuid));

    QVERIFY(sql(QStringLiteral("ALTER TABLE user RENAME TO user_away")));
    // The driver's words for the missing table.
    const QString noTable = TestHome::onPostgres()
                                ? QStringLiteral("relation \"user\" does not exist")
                                : QStringLiteral("no such table: user");
    // The log quotes the text, so the quotes in it come escaped.
    const QString noTableLogged = TestHome::onPostgres()
                                      ? QStringLiteral("relation .+user.+ does not exist")
                                      : QStringLiteral("no such table: user");
    // The update fails: logged, the page still returns to read-only with the
    // typed values and announces the store.
    QSignalSpy updated(&page, &PatientInfoDialog::patientUpdated);
    QTest::mouseClick(child<QPushButton>(&page, "pushButtonModify"), Qt::LeftButton);
    child<QLineEdit>(&page, "lineEditLastName")->setText(QStringLiteral("Typed"));
    // Registered before the click that causes the message. Qt Test also fails the test when an
    // expected message does not come, so this checks the log as well as silencing it.
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(QStringLiteral("^update failed \"UPDATE user.*") + noTableLogged));
    {
        // It also says so, with the reason.
        BoxAnswerer boxes({true});
        QTest::mouseClick(child<QPushButton>(&page, "pushButtonModify"), Qt::LeftButton);
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Warning")});
        QVERIFY2(boxes.texts.first().contains(noTable), qPrintable(boxes.texts.first()));
    }
    // The signal is sent although the update failed, so a receiver cannot take it as proof that
    // the row has changed.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(page.lastName(), QStringLiteral("Typed"));
    QVERIFY(!child<QLineEdit>(&page, "lineEditLastName")->isEnabled());

    // Storing fails (already the look for others with the ID): the dialog
    // stays open with its data and no uuid, and says why.
    PatientInfoDialog dialog(nullptr, false);
    dialog.show();
    fill(dialog, QStringLiteral("F-2"), QStringLiteral("Finn"), QStringLiteral("Fail"));
    {
        BoxAnswerer boxes({true});
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^query failed: \"SELECT .* WHERE "
                                                               "idno=.*") +
                                                noTableLogged));
        pressOk(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{QStringLiteral("Warning")}, 30000);
        QVERIFY2(boxes.texts.first().contains(noTable), qPrintable(boxes.texts.first()));
    }
    QVERIFY(dialog.isVisible());
    // A QDialog that has not been closed also reports Rejected, which is 0. Only together with the
    // visibility checked above does this say that the dialog is still open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.uuid().isEmpty());
    QCOMPARE(dialog.firstName(), QStringLiteral("Finn"));

    // Loading fails: logged, false, cleared fields.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed: \"SELECT")));
    QVERIFY(!page.setPatient(uuid));
    QCOMPARE(page.lastName(), QString());

    // The table has to be back under its name before the next test, and the load below needs it
    // too.
    QVERIFY(sql(QStringLiteral("ALTER TABLE user_away RENAME TO user")));
    QVERIFY(page.setPatient(uuid));
    // "Fail" is the last name this patient was inserted with. Finding it instead of "Typed" shows
    // that the failed update changed nothing.
    QCOMPARE(page.lastName(), QStringLiteral("Fail"));
}

// The dialog has no frame of the system, so it moves itself. Mouse events are sent directly to it,
// with positions relative to the dialog.
void TestPatientInfoDialog::dragByTitleBar()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    const QPoint start = dialog.pos();
    auto send = [&dialog](QEvent::Type type, QPoint local, Qt::MouseButton button) {
        // A mouse event carries the button that caused it and the buttons held down. A move has no
        // cause but the left button held; a release has the left button as its cause and none held
        // any more.
        QMouseEvent event(type, local, dialog.mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&dialog, &event);
    };
    // A press outside the title bar does not drag.
    send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(330, 340), Qt::NoButton);
    send(QEvent::MouseButtonRelease, QPoint(330, 340), Qt::LeftButton);
    QCOMPARE(dialog.pos(), start);
    // In the title bar it does; every move moves by the difference.
    send(QEvent::MouseButtonPress, QPoint(200, 20), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(230, 60), Qt::NoButton);
    // From (200, 20) to (230, 60) is a difference of 30 across and 40 down, and the window moves
    // by just that.
    QCOMPARE(dialog.pos(), start + QPoint(30, 40));
    // The window has followed by (30, 40), so the pointer, which has not moved since, is at (200,
    // 20) within the dialog again.
    send(QEvent::MouseButtonRelease, QPoint(200, 20), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton);
    // The last move still claimed a held left button. The position stays because the release had
    // ended the drag.
    QCOMPARE(dialog.pos(), start + QPoint(30, 40));
}

ORVEX_TEST_MAIN(TestPatientInfoDialog)
#include "tst_patientinfodialog.moc"
