#include "app/settings.h"
#include "reports/hospitaldialog.h"
#include "reports/reportnamedialog.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QPushButton *pushButton(QWidget &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Pastes text into an edit the way a user does: one change of the whole text.
void paste(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    edit->insert(text);
}
} // namespace

class TestReportDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(Settings::filePath()); }

    void hospitalStartsWithStoredValuesAndStoresOnOK()
    {
        Settings::write("hospital", "St. Mary");
        Settings::write("department", "ENT");
        HospitalDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Hospital Name Setting"));
        auto *hospital = dialog.findChild<QLineEdit *>("lineEditHospital");
        auto *department = dialog.findChild<QLineEdit *>("lineEditDepartment");
        QCOMPARE(hospital->text(), QStringLiteral("St. Mary"));
        QCOMPARE(department->text(), QStringLiteral("ENT"));
        hospital->clear();
        department->clear();
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::read("hospital", "x"), QString());
        QCOMPARE(Settings::read("department", "x"), QString());
    }

    void departmentIsCutAt64WithoutMessage()
    {
        HospitalDialog dialog;
        auto *department = dialog.findChild<QLineEdit *>("lineEditDepartment");
        const QString seventy = QString(60, 'd') + QStringLiteral("0123456789");
        paste(department, seventy);
        QCOMPARE(department->text(), seventy.left(64));
        QCOMPARE(department->cursorPosition(), 64);
        // The hospital name has no limit.
        auto *hospital = dialog.findChild<QLineEdit *>("lineEditHospital");
        paste(hospital, QString(100, 'h'));
        QCOMPARE(hospital->text().size(), 100);
        pushButton(dialog, "Cancel")->click();
        QCOMPARE(Settings::read("department", "absent"), QStringLiteral("absent"));
    }

    void reportNameLimitAndTip()
    {
        ReportNameDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Report Name Setting"));
        auto *name = dialog.findChild<QLineEdit *>("lineEditReport");
        auto *tip = dialog.findChild<QLabel *>("labelTip");
        QCOMPARE(tip->text(), QString());
        const QString seventy = QString(64, 'r') + QStringLiteral("XXXXXX");
        paste(name, seventy);
        QCOMPARE(name->text(), seventy.left(64));
        QCOMPARE(tip->text(), QStringLiteral("The maximum length of report name is 64"));
        name->backspace();
        QCOMPARE(name->text().size(), 63);
        QCOMPARE(tip->text(), QString());
    }

    void emptyReportNameIsRefused()
    {
        Settings::write("reportname", "Gastroscopy");
        ReportNameDialog dialog;
        auto *name = dialog.findChild<QLineEdit *>("lineEditReport");
        QCOMPARE(name->text(), QStringLiteral("Gastroscopy"));
        name->clear();
        dialog.show();
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel *>("labelTip")->text(), QStringLiteral("Report name cannot be empty"));
        QCOMPARE(Settings::read("reportname", ""), QStringLiteral("Gastroscopy"));

        paste(name, "Colonoscopy");
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::read("reportname", ""), QStringLiteral("Colonoscopy"));
    }
};

ORVEX_TEST_MAIN(TestReportDialogs)
#include "tst_reportdialogs.moc"
