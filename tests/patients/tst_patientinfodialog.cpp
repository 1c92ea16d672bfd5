#include "app/utilhelper.h"
#include "patients/patientinfodialog.h"
#include "tests/patients/brokendatabase.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace PatientsTestKit;

namespace {

template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("missing child %s", name);
    return w;
}

int userCount()
{
    QList<QList<QVariant>> rows;
    if (!sql(QStringLiteral("SELECT count(*) FROM user"), {}, &rows))
        return -1;
    return rows.value(0).value(0).toInt();
}

// Types the mandatory fields of a new patient.
void fill(PatientInfoDialog &dialog, const QString &id, const QString &first, const QString &last)
{
    child<QLineEdit>(&dialog, "lineEditIDNumber")->setText(id);
    child<QLineEdit>(&dialog, "lineEditFirstName")->setText(first);
    child<QLineEdit>(&dialog, "lineEditLastName")->setText(last);
}

// Presses "OK" on a new-patient dialog and waits for the insert's callback.
void pressOk(PatientInfoDialog &dialog)
{
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
    drain();
}

} // namespace

class TestPatientInfoDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void looks();
    void validation_data();
    void validation();
    void insertLeavesOptionalColumnsNull();
    void samePatientTwiceGetsTwoUuids();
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

void TestPatientInfoDialog::initTestCase()
{
    QVERIFY(Database::instance());
    drain();
    QCOMPARE(userCount(), 0);
}

void TestPatientInfoDialog::looks()
{
    PatientInfoDialog dialog(nullptr, false);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!child<QWidget>(&dialog, "widgetTitle")->isHidden());
    QCOMPARE(child<QLabel>(&dialog, "labelTitle")->text(), QStringLiteral("Patient Info"));
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonOK")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonCancel")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonModify")->isHidden());
    QCOMPARE(child<QLabel>(&dialog, "labelIDNumber")->text(),
             QStringLiteral("<html><head/><body><p><span style=\" color:#ff0000;\">* </span>ID "
                            "number</p></body></html>"));
    QCOMPARE(child<QLabel>(&dialog, "labelLastName")->text(),
             QStringLiteral("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> Last "
                            "Name</p></body></html>"));
    QCOMPARE(child<QComboBox>(&dialog, "comboBoxGender")->itemText(1), QStringLiteral("Female"));
    QCOMPARE(dialog.birthdayText(), QStringLiteral("2019-01-01"));

    // The embedded page: no title bar, only "Modify".
    dialog.setModifyMode(true);
    QVERIFY(child<QWidget>(&dialog, "widgetTitle")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonOK")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "pushButtonCancel")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "pushButtonModify")->isHidden());

    // Texts come back after a language change.
    child<QLabel>(&dialog, "labelRemark")->setText(QStringLiteral("x"));
    emit UtilHelper::instance()->retranslate();
    QCOMPARE(child<QLabel>(&dialog, "labelRemark")->text(), QStringLiteral("Remark"));
}

void TestPatientInfoDialog::validation_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("birthdayFromToday"); // days
    QTest::addColumn<QString>("focus");         // empty: accepted

    QTest::newRow("no ID") << ""
                           << "Ann"
                           << "Lee" << -400 << "lineEditIDNumber";
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << -400 << "lineEditIDNumber";
    QTest::newRow("no first name") << "P1"
                                   << ""
                                   << "Lee" << -400 << "lineEditFirstName";
    QTest::newRow("no last name") << "P1"
                                  << "Ann"
                                  << "" << -400 << "lineEditLastName";
    QTest::newRow("born tomorrow") << "P1"
                                   << "Ann"
                                   << "Lee" << 1 << "dateEditBirthday";
    QTest::newRow("born today") << "P1"
                                << "Ann"
                                << "Lee" << 0 << "";
    QTest::newRow("spaces as typed") << " "
                                     << " "
                                     << " " << -1 << "";
}

void TestPatientInfoDialog::validation()
{
    QFETCH(QString, id);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, birthdayFromToday);
    QFETCH(QString, focus);

    const int before = userCount();
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    fill(dialog, id, first, last);
    child<QDateEdit>(&dialog, "dateEditBirthday")
        ->setDate(QDate::currentDate().addDays(birthdayFromToday));

    BoxAnswerer boxes({true});
    pressOk(dialog);
    if (focus.isEmpty()) {
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.uuid().size(), 36);
        QCOMPARE(userCount(), before + 1);
        QList<QList<QVariant>> rows;
        QVERIFY(sql(QStringLiteral("SELECT idno,fnam,lnam,gend,bday FROM user WHERE uuid=?"),
                    {dialog.uuid()}, &rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0).toString(), id);
        QCOMPARE(rows.at(0).at(1).toString(), first);
        QCOMPARE(rows.at(0).at(2).toString(), last);
        QCOMPARE(rows.at(0).at(3).toInt(), 0);
        QCOMPARE(rows.at(0).at(4).toString(),
                 QDate::currentDate().addDays(birthdayFromToday).toString("yyyy-MM-dd"));
    } else {
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Remind")});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Info invaild")});
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.uuid().isEmpty());
        QCOMPARE(userCount(), before);
    }
}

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
        return TestHome::onPostgres()
                   ? QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' ELSE 'text' END")
                         .arg(QLatin1String(column))
                   : QStringLiteral("typeof(%1)").arg(QLatin1String(column));
    };
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT %1,%2,%3,%4,gend FROM user WHERE uuid=?")
                    .arg(kind("ctry"), kind("area"), kind("strt"), kind("rmrk")),
                {uuid}, &rows));
    QCOMPARE(rows.value(0), (QList<QVariant>{"null", "null", "null", "null", 1}));

    // With one optional field filled only that one is written.
    PatientInfoDialog second(nullptr, false);
    fill(second, QStringLiteral("N-2"), QStringLiteral("Nils"), QStringLiteral("Null"));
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
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(!cancel->isHidden());
    QVERIFY(child<QLineEdit>(&page, "lineEditCountry")->isEnabled());
    QVERIFY(child<QPlainTextEdit>(&page, "plainTextEditRemark")->isEnabled());
    child<QLineEdit>(&page, "lineEditFirstName")->setText(QStringLiteral("Nora-Lee"));
    QTest::mouseClick(modify, Qt::LeftButton);
    QCOMPARE(updated.count(), 1);
    QVERIFY(cancel->isHidden());
    QVERIFY(!child<QLineEdit>(&page, "lineEditFirstName")->isEnabled());

    QVERIFY(sql(QStringLiteral("SELECT %1,%2,%3,%4,ctry,fnam FROM user WHERE uuid=?")
                    .arg(kind("ctry"), kind("area"), kind("strt"), kind("rmrk")),
                {uuid}, &rows));
    QCOMPARE(rows.value(0),
             (QList<QVariant>{"text", "text", "text", "text", "", QStringLiteral("Nora-Lee")}));
}

void TestPatientInfoDialog::samePatientTwiceGetsTwoUuids()
{
    QStringList uuids;
    for (int i = 0; i < 2; ++i) {
        PatientInfoDialog dialog(nullptr, false);
        fill(dialog, QStringLiteral("TWIN"), QStringLiteral("Tom"), QStringLiteral("Twin"));
        pressOk(dialog);
        uuids << dialog.uuid();
    }
    QVERIFY(!uuids.at(0).isEmpty());
    QVERIFY(uuids.at(0) != uuids.at(1));
    QVERIFY(!uuids.at(0).startsWith(QLatin1Char('{')));
    QList<QList<QVariant>> rows;
    QVERIFY(
        sql(QStringLiteral("SELECT uuid FROM user WHERE idno='TWIN' ORDER BY uuid"), {}, &rows));
    QCOMPARE(rows.size(), 2);
}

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
    QCOMPARE(rows.at(0).at(0).toString(), dialog.uuid());
    QCOMPARE(accepted.count(), 1);
}

void TestPatientInfoDialog::unusableDatabaseIsShown_data()
{
    BrokenDatabase::addRows(QStringLiteral("attempt to write a readonly database"), false);
}

void TestPatientInfoDialog::unusableDatabaseIsShown()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    BrokenDatabase::Home home{BrokenDatabase::Kind(kind)};
    QVERIFY(home.isValid());
    const QString untouched = home.fingerprint();

    // The next request opens the database of the broken home.
    const QByteArray ownHome = qgetenv("HOME");
    delete Database::instance();
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        BrokenDatabase::Unprivileged unprivileged;
        QVERIFY(unprivileged.isValid());
        PatientInfoDialog dialog(nullptr, false);
        dialog.setReadOnly(false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fill(dialog, QStringLiteral("B-1"), QStringLiteral("Bea"), QStringLiteral("Broken"));
        BoxAnswerer boxes({true});
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^insert failed \".*") +
                                                QRegularExpression::escape(reason) +
                                                QStringLiteral(".*\" \"INSERT INTO user")));
        QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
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
    delete Database::instance();
    QCOMPARE(home.fingerprint(), untouched);
    drain();
}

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
    child<QDateEdit>(&page, "dateEditBirthday")->setDate(QDate(2000, 1, 1));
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
    QCOMPARE(updated.count(), 0);
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT idno FROM user WHERE uuid=?"), {uuid}, &rows));
    QCOMPARE(rows.value(0).value(0).toString(), QStringLiteral("C-1"));
}

void TestPatientInfoDialog::cancelAndCloseRejectNewDialog()
{
    const int before = userCount();
    for (const char *button : {"pushButtonCancel", "toolButtonClose"}) {
        PatientInfoDialog dialog(nullptr, false);
        dialog.show();
        fill(dialog, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"));
        QTest::mouseClick(child<QAbstractButton>(&dialog, button), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.uuid().isEmpty());
    }
    drain();
    QCOMPARE(userCount(), before);
}

void TestPatientInfoDialog::quotedUuidLoads()
{
    const QString odd = QStringLiteral("q'1\"; DROP TABLE user; --");
    QVERIFY(!insertUser(odd, QStringLiteral("Q-1"), QStringLiteral("Quinn"),
                        QStringLiteral("O'Hara"), 1, QStringLiteral("1999-09-09"))
                 .isEmpty());
    PatientInfoDialog page(nullptr, true);
    QVERIFY(page.setPatient(odd));
    QCOMPARE(page.lastName(), QStringLiteral("O'Hara"));
    QCOMPARE(page.birthdayText(), QStringLiteral("1999-09-09"));
    QVERIFY(userCount() > 0);

    // An unknown patient: false, cleared fields.
    QVERIFY(!page.setPatient(QStringLiteral("no-such-uuid")));
    QCOMPARE(page.idNumber(), QString());
    QCOMPARE(page.birthdayText(), QStringLiteral("2019-01-01"));
}

void TestPatientInfoDialog::getters_data()
{
    QTest::addColumn<QDate>("birthday");
    QTest::addColumn<int>("age");
    const QDate today = QDate::currentDate();
    QTest::newRow("today") << today << 0;
    QTest::newRow("ten years ago today") << today.addYears(-10) << 10;
    QTest::newRow("ten years ago tomorrow") << today.addYears(-10).addDays(1) << 9;
    QTest::newRow("ten years ago yesterday") << today.addYears(-10).addDays(-1) << 10;
    QTest::newRow("tomorrow") << today.addDays(1) << -1;
    QTest::newRow("149 years") << today.addYears(-149) << 149;
    QTest::newRow("150 years") << today.addYears(-150) << -1;
}

void TestPatientInfoDialog::getters()
{
    QFETCH(QDate, birthday);
    QFETCH(int, age);
    PatientInfoDialog dialog(nullptr, false);
    child<QDateEdit>(&dialog, "dateEditBirthday")->setDate(birthday);
    QCOMPARE(dialog.age(), age);

    fill(dialog, QStringLiteral("G"), QStringLiteral("Gina"), QStringLiteral("Getter"));
    child<QLineEdit>(&dialog, "lineEditArea")->setText(QStringLiteral("Town"));
    QCOMPARE(dialog.address(), QStringLiteral(" Town "));
    UtilHelper::instance()->setNameLastFirst(false);
    QCOMPARE(dialog.displayName(), QStringLiteral("Gina Getter"));
    UtilHelper::instance()->setNameLastFirst(true);
    QCOMPARE(dialog.displayName(), QStringLiteral("Getter Gina"));
    UtilHelper::instance()->setNameLastFirst(false);
}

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
    QCOMPARE(updated.count(), 1);
    QCOMPARE(page.lastName(), QStringLiteral("Typed"));
    QVERIFY(!child<QLineEdit>(&page, "lineEditLastName")->isEnabled());

    // The insert fails: the dialog stays open with its data and no uuid, and
    // says why.
    PatientInfoDialog dialog(nullptr, false);
    dialog.show();
    fill(dialog, QStringLiteral("F-2"), QStringLiteral("Finn"), QStringLiteral("Fail"));
    {
        BoxAnswerer boxes({true});
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral("^insert failed \".*") + noTableLogged));
        pressOk(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{QStringLiteral("Warning")}, 30000);
        QVERIFY2(boxes.texts.first().contains(noTable), qPrintable(boxes.texts.first()));
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.uuid().isEmpty());
    QCOMPARE(dialog.firstName(), QStringLiteral("Finn"));

    // Loading fails: logged, false, cleared fields.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed: \"SELECT")));
    QVERIFY(!page.setPatient(uuid));
    QCOMPARE(page.lastName(), QString());

    QVERIFY(sql(QStringLiteral("ALTER TABLE user_away RENAME TO user")));
    QVERIFY(page.setPatient(uuid));
    QCOMPARE(page.lastName(), QStringLiteral("Fail"));
}

void TestPatientInfoDialog::dragByTitleBar()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    const QPoint start = dialog.pos();
    auto send = [&dialog](QEvent::Type type, QPoint local, Qt::MouseButton button) {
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
    QCOMPARE(dialog.pos(), start + QPoint(30, 40));
    send(QEvent::MouseButtonRelease, QPoint(200, 20), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton);
    QCOMPARE(dialog.pos(), start + QPoint(30, 40));
}

ORVEX_TEST_MAIN(TestPatientInfoDialog)
#include "tst_patientinfodialog.moc"
