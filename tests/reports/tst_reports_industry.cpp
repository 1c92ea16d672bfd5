// The report wizard of the industrial product: the personal fields are
// hidden, and the report made from it has no place for them.
#include "reports/exportreportdialog.h"
#include "reports/reportdocument.h"
#include "tests/patients/patientstestkit.h"
#include "tests/reports/reporttestkit.h"
#include "tests/support/testhome.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace PatientsTestKit;

class TestReportsIndustry : public QObject
{
    Q_OBJECT
private slots:
    void personalFieldsHiddenAndNotPrinted()
    {
        QVERIFY(Database::instance());
        const QString uuid =
            insertUser(QStringLiteral("i-1"), QStringLiteral("PART-7"), QStringLiteral("Valve"),
                       QStringLiteral("Housing"), 1, QStringLiteral("2001-01-01"));
        QVERIFY(!uuid.isEmpty());
        ExportReportDialog dialog;
        dialog.setPatient(uuid);
        dialog.show();
        for (const char *name :
             {"labelTipGender", "labelGender", "labelTipAge", "labelAge", "labelFindings",
              "plainTextEditFindings", "labelPathologic", "plainTextEditPathologic",
              "labelSuggestion", "plainTextEditSuggestion", "line"}) {
            auto *widget = dialog.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(widget, name);
            QVERIFY2(widget->isHidden(), name);
        }
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("labelName"))->isHidden());
        // The hidden texts are still handed over; the template has no place.
        dialog.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditFindings"))
            ->setPlainText(QStringLiteral("hidden finding"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("industry.pdf"));
        QVERIFY(dialog.fillReport()->savePdf(pdf));
        const QString text = ReportTestKit::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Name: Valve Housing")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ID number: PART-7")));
        for (const char *absent : {"Gender", "Age", "Female", "Findings", "hidden finding"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
    }
};

int main(int argc, char *argv[])
{
    TestHome::setUp();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The program file's name makes the industrial product; set before anything
    // asks for the product type.
    QCoreApplication::setApplicationName(QStringLiteral("PELLO-5"));
    TestReportsIndustry tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_reports_industry.moc"
