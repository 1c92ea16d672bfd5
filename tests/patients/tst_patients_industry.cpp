#include "app/utilhelper.h"
#include "patients/patientinfodialog.h"
#include "patients/patientlistform.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace PatientsTestKit;

// The industrial product: the same forms without the medical fields.
class TestPatientsIndustry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editorLayout();
    void newPatientStoredWithDefaults();
    void listHidesGenderAndBirthday();
};

void TestPatientsIndustry::initTestCase()
{
    QCOMPARE(UtilHelper::productType(), 2);
    QVERIFY(Database::instance());
}

void TestPatientsIndustry::editorLayout()
{
    PatientInfoDialog dialog(nullptr, false);
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayoutInfo"));
    QVERIFY(grid);
    for (const char *name :
         {"labelGender", "comboBoxGender", "labelBirthday", "dateEditBirthday"}) {
        QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(w && w->isHidden(), name);
        QVERIFY2(grid->indexOf(w) < 0, name);
    }
    struct Place
    {
        const char *name;
        int row, column, columnSpan;
    };
    for (const Place &p : {Place{"labelCountry", 4, 1, 1}, Place{"lineEditCountry", 5, 1, 1},
                           Place{"labelRemark", 6, 1, 1}, Place{"plainTextEditRemark", 7, 1, 2}}) {
        QWidget *w = dialog.findChild<QWidget *>(QLatin1String(p.name));
        QVERIFY2(w && !w->isHidden(), p.name);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, p.row);
        QCOMPARE(column, p.column);
        QCOMPARE(columnSpan, p.columnSpan);
    }
}

void TestPatientsIndustry::newPatientStoredWithDefaults()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditIDNumber"))->setText("PART-7");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditFirstName"))->setText("Valve");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditLastName"))->setText("Housing");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditCountry"))->setText("Plant 2");
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                      Qt::LeftButton);
    drain();
    QVERIFY(!dialog.uuid().isEmpty());
    QList<QList<QVariant>> rows;
    QVERIFY(sql("SELECT gend,bday,ctry FROM user WHERE uuid=?", {dialog.uuid()}, &rows));
    QCOMPARE(rows.value(0), (QList<QVariant>{0, "2019-01-01", "Plant 2"}));
}

void TestPatientsIndustry::listHidesGenderAndBirthday()
{
    PatientListForm form;
    for (const char *name :
         {"labelGender", "comboBoxGender", "checkBoxBirthday", "dateEditBirthday"})
        QVERIFY2(form.findChild<QWidget *>(QLatin1String(name))->isHidden(), name);
    for (const char *name : {"lineEditName", "lineEditIDNumber", "checkBoxDateExam"})
        QVERIFY2(!form.findChild<QWidget *>(QLatin1String(name))->isHidden(), name);
    auto *table = form.findChild<QTableWidget *>(QStringLiteral("tableWidgetPatientInfo"));
    QVERIFY(table->isColumnHidden(2));
    QVERIFY(table->isColumnHidden(3));
    QVERIFY(table->isColumnHidden(6));
    QVERIFY(!table->isColumnHidden(4));
    form.search();
    drain();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("PART-7"));
    // The hidden filters stay off.
    QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("comboBoxGender"))->currentIndex(), 0);
    QVERIFY(!form.findChild<QCheckBox *>(QStringLiteral("checkBoxBirthday"))->isChecked());
}

int main(int argc, char *argv[])
{
    TestHome::setUp();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The program file's name makes the industrial product; set before anything
    // asks for the product type.
    QCoreApplication::setApplicationName(QStringLiteral("PELLO-5"));
    TestPatientsIndustry tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_patients_industry.moc"
