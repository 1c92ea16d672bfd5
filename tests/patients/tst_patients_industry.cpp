/*
 * Runs the patient editor and the patient list as product type 2 and checks that gender and
 * birthday are kept out of them. The application name, set in main(), selects the product, and
 * initTestCase() confirms it before the forms are built. One editor test reads grid positions from
 * a dialog that is not shown; the other shows the editor and measures pixels under the style
 * sheet. Widgets are reached by object name, so renaming one in a form breaks its lookup here. The
 * last two tests share the database: the list must find the patient that the dialog stored.
 */
#include "app/utilhelper.h"
#include "patients/patientinfodialog.h"
#include "patients/patientlistform.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

using namespace PatientsTestKit;

// The industrial product: the same forms without the medical fields.
class TestPatientsIndustry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editorLayout();
    void editorGeometry_data();
    void editorGeometry();
    void newPatientStoredWithoutGenderAndBirthday();
    // Qt Test runs the slots in the order of declaration, and this one needs the patient stored by
    // the slot above, so the two must stay in this order.
    void listHidesGenderAndBirthday();
};

void TestPatientsIndustry::initTestCase()
{
    // A failure in initTestCase() keeps the other slots from running, so the layout checks are not
    // tried on a product with other fields.
    QCOMPARE(UtilHelper::productType(), 2);
    QVERIFY(Database::instance());
}

void TestPatientsIndustry::editorLayout()
{
    PatientInfoDialog dialog(nullptr, false);
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayoutInfo"));
    QVERIFY(grid);
    for (const char *name :
         {"labelGender", "comboBoxGender", "labelBirthday", "birthdayEdit"}) {
        QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name));
        // The dialog is not shown here, so isVisible() would be false for its children whatever
        // the form did. isHidden() is true only for those that were hidden themselves.
        QVERIFY2(w && w->isHidden(), name);
        // Hiding alone is not enough: the widget must be out of the grid too, and indexOf() gives
        // -1 for a widget the grid does not hold.
        QVERIFY2(grid->indexOf(w) < 0, name);
    }
    struct Place
    {
        const char *name;
        int row, column, columnSpan;
    };
    // Two columns of three fields, each label in the row above its field,
    // and the remark below across both columns.
    for (const Place &p : {Place{"labelIDNumber", 0, 0, 1}, Place{"lineEditIDNumber", 1, 0, 1},
                           Place{"labelFirstName", 2, 0, 1}, Place{"lineEditFirstName", 3, 0, 1},
                           Place{"labelLastName", 4, 0, 1}, Place{"lineEditLastName", 5, 0, 1},
                           Place{"labelCountry", 0, 1, 1}, Place{"lineEditCountry", 1, 1, 1},
                           Place{"labelArea", 2, 1, 1}, Place{"lineEditArea", 3, 1, 1},
                           Place{"labelStreet", 4, 1, 1}, Place{"lineEditStreet", 5, 1, 1},
                           Place{"labelRemark", 6, 0, 1}, Place{"plainTextEditRemark", 7, 0, 2}}) {
        QWidget *w = dialog.findChild<QWidget *>(QLatin1String(p.name));
        QVERIFY2(w && !w->isHidden(), p.name);
        // getItemPosition() fills four values; the row span is fetched with the others but not
        // compared.
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, p.row);
        QCOMPARE(column, p.column);
        QCOMPARE(columnSpan, p.columnSpan);
    }
}

void TestPatientsIndustry::editorGeometry_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::newRow("new-patient dialog") << false;
    QTest::newRow("embedded in the examination page") << true;
}

// What the user sees, with the product's style sheet: every label sits right
// above its field, the two columns line up row by row (nothing empty beside
// "ID number"), and the remark spans exactly the two columns.
void TestPatientsIndustry::editorGeometry()
{
    QFETCH(bool, embedded);
    QFile sheet(QStringLiteral(":/style-industry.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // The sheet is set before the editor is built and measured, because fonts, margins and
    // paddings from it change the sizes. It applies to the whole application, so the end of the
    // test takes it off again.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Embedded as the examination page holds it: a larger page than the dialog.
    QWidget page;
    page.setObjectName(QStringLiteral("DiagnosticForm"));
    // Owns the editor only when it stands alone. The embedded editor is a child of the page and is
    // deleted with it, so "editor" itself never owns anything.
    std::unique_ptr<PatientInfoDialog> dialog;
    PatientInfoDialog *editor = nullptr;
    if (embedded) {
        page.resize(1400, 900);
        auto *layout = new QVBoxLayout(&page);
        editor = new PatientInfoDialog(&page, true);
        // A QDialog is a window of its own even when it has a parent. Plain widget flags make it a
        // part of the page, so that the layout can place it.
        editor->setWindowFlags(Qt::Widget);
        editor->setReadOnly(true);
        layout->addWidget(editor, 1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    } else {
        dialog = std::make_unique<PatientInfoDialog>(nullptr, false);
        editor = dialog.get();
        editor->setReadOnly(false);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
    }
    auto *grid = editor->findChild<QGridLayout *>(QStringLiteral("gridLayoutInfo"));
    QVERIFY(grid);
    auto widget = [editor](const char *name) {
        return editor->findChild<QWidget *>(QLatin1String(name));
    };
    // Gives a widget's rectangle in the editor's coordinates, so that widgets with different
    // parents can be compared. A name that is not found gives an empty rectangle.
    auto rect = [editor, &widget](const char *name) {
        QWidget *w = widget(name);
        return w ? QRect(w->mapTo(editor, QPoint(0, 0)), w->size()) : QRect();
    };

    struct Pair
    {
        const char *label, *field;
    };
    const Pair left[] = {{"labelIDNumber", "lineEditIDNumber"},
                         {"labelFirstName", "lineEditFirstName"},
                         {"labelLastName", "lineEditLastName"}};
    const Pair right[] = {{"labelCountry", "lineEditCountry"},
                          {"labelArea", "lineEditArea"},
                          {"labelStreet", "lineEditStreet"}};
    QList<Pair> pairs;
    for (const Pair &p : left)
        pairs << p;
    for (const Pair &p : right)
        pairs << p;
    pairs << Pair{"labelRemark", "plainTextEditRemark"};
    for (const Pair &p : qAsConst(pairs)) {
        QVERIFY2(widget(p.label) && widget(p.label)->isVisible(), p.label);
        QVERIFY2(widget(p.field) && widget(p.field)->isVisible(), p.field);
        const QRect label = rect(p.label);
        const QRect field = rect(p.field);
        QVERIFY2(label.left() == field.left(), qPrintable(QStringLiteral("%1 x %2, %3 x %4")
                                                              .arg(p.label)
                                                              .arg(label.left())
                                                              .arg(p.field)
                                                              .arg(field.left())));
        // QRect::bottom() is the last pixel row inside the rectangle, hence the 1. A label at top
        // 10 with height 20 has its bottom at 29, so a field at top 30 has gap 0. A negative gap
        // would be an overlap.
        const int gap = field.top() - (label.bottom() + 1);
        QVERIFY2(gap >= 0 && gap <= grid->verticalSpacing(),
                 qPrintable(
                     QStringLiteral("%1 ends %2 px above %3").arg(p.label).arg(gap).arg(p.field)));
        // The whole caption fits its label.
        QVERIFY2(label.height() >= widget(p.label)->sizeHint().height(), p.label);
        QVERIFY2(label.width() >= widget(p.label)->minimumSizeHint().width(), p.label);
    }
    // Row i must start at the same height in both columns. The comparison with index 0 keeps the
    // left edges, and in the right column the widths too, equal from row to row.
    for (int i = 0; i < 3; ++i) {
        const QRect l = rect(left[i].field);
        const QRect r = rect(right[i].field);
        QVERIFY2(l.top() == r.top(), right[i].field);
        QVERIFY2(r.left() > l.right(), right[i].field);
        QCOMPARE(l.left(), rect(left[0].field).left());
        QCOMPARE(r.left(), rect(right[0].field).left());
        QCOMPARE(r.width(), rect(right[0].field).width());
    }
    const QRect remark = rect("plainTextEditRemark");
    QCOMPARE(remark.left(), rect("lineEditIDNumber").left());
    QCOMPARE(remark.right(), rect("lineEditCountry").right());
    QVERIFY(remark.top() > rect("lineEditLastName").bottom());
    QVERIFY(editor->rect().contains(remark));
    qApp->setStyleSheet(QString());
}

void TestPatientsIndustry::newPatientStoredWithoutGenderAndBirthday()
{
    PatientInfoDialog dialog(nullptr, false);
    dialog.setReadOnly(false);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditIDNumber"))->setText("PART-7");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditFirstName"))->setText("Valve");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditLastName"))->setText("Housing");
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditCountry"))->setText("Plant 2");
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                      Qt::LeftButton);
    // The look for others with the ID, then the insert.
    drain();
    drain();
    QVERIFY(!dialog.uuid().isEmpty());
    QList<QList<QVariant>> rows;
    // The uuid given by the dialog picks the new row. If there were none, rows.value(0) would be
    // an empty list, and the comparison below would fail instead of reading past the end.
    QVERIFY(sql("SELECT gend,bday,ctry FROM user WHERE uuid=?", {dialog.uuid()}, &rows));
    // No gender and no birthday are asked for, so none is made up: both
    // are stored as unknown.
    QCOMPARE(rows.value(0), (QList<QVariant>{3, "0001-01-01", "Plant 2"}));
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
    // Columns are checked by index, so adding or moving a column of the table means adapting these
    // numbers.
    QVERIFY(table->isColumnHidden(2));
    QVERIFY(table->isColumnHidden(3));
    QVERIFY(table->isColumnHidden(6));
    QVERIFY(!table->isColumnHidden(4));
    form.search();
    drain();
    // The one row is the patient of the preceding test; another patient stored by an earlier slot
    // would break this count.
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
    // Fixes the logical resolution at 96 dpi whatever the screen reports, so that the font sizes
    // behind the pixel checks do not vary with the machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The program file's name makes the industrial product; set before anything
    // asks for the product type.
    QCoreApplication::setApplicationName(QStringLiteral("PELLO-5"));
    TestPatientsIndustry tc;
    // Tells Qt Test where the source lies. The number of failures from qExec() then becomes the
    // exit status, so 0 means that the run passed.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_patients_industry.moc"
