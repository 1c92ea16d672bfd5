/*
 * Drives the hospital and report name dialogs through their own widgets, found by object name, and
 * compares the edit texts, the tip label and the stored settings with what is expected. Each test
 * starts without a settings file and writes the values it needs before it makes the dialog,
 * because the edits are checked right after construction. Text goes in through paste(), then OK or
 * Cancel is clicked and Settings is read back.
 */
#include "core/settings.h"
#include "reports/hospitaldialog.h"
#include "reports/reportnamedialog.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Matches the visible text exactly and returns the first hit, or null if no button carries it.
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
    // The cursor stands at 0 after this, so the edit ends up holding the inserted text alone with
    // the cursor behind it; the cursor checks below rely on that.
    edit->clear();
    edit->insert(text);
}
} // namespace

class TestReportDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so no value stored by an
    // earlier one is left over.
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
        // The fallback "x" would come back if the key were missing, so an empty result proves that
        // the empty text was really stored.
        QCOMPARE(Settings::read("hospital", "x"), QString());
        QCOMPARE(Settings::read("department", "x"), QString());
    }

    void departmentIsCutAt64WithoutMessage()
    {
        HospitalDialog dialog;
        auto *department = dialog.findChild<QLineEdit *>("lineEditDepartment");
        // 60 letters and 10 digits make 70 characters; the first 64 end in "0123", which shows
        // that the tail is cut and not the head.
        const QString seventy = QString(60, 'd') + QStringLiteral("0123456789");
        paste(department, seventy);
        QCOMPARE(department->text(), seventy.left(64));
        QCOMPARE(department->cursorPosition(), 64);
        // The hospital name has no limit.
        auto *hospital = dialog.findChild<QLineEdit *>("lineEditHospital");
        paste(hospital, QString(100, 'h'));
        QCOMPARE(hospital->text().size(), 100);
        // Cancel must store nothing: init() removed the file, so the read below has to give its
        // fallback.
        pushButton(dialog, "Cancel")->click();
        QCOMPARE(Settings::read("department", "absent"), QStringLiteral("absent"));
    }

    // The cut keeps whole characters: a character of two UTF-16 units (an
    // emoji, a CJK character outside the basic plane) or a letter with its
    // combining mark that straddles the limit is left out entirely.
    void cutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // Each of these three samples is two UTF-16 units long, which is how QString::size()
        // counts.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
        const QString cjk = QString::fromUtf8("\xF0\xA0\x80\x80");   // U+20000
        const QString accented = QString::fromUtf8("e\xCC\x81");     // e + U+0301
        // Both edits have the same limit, so the six cases run for each of them, twelve rows in
        // all.
        for (const char *edit : {"lineEditDepartment", "lineEditReport"}) {
            const QByteArray name(edit);
            // The emoji would take units 64 and 65, so only the 63 letters stay.
            QTest::newRow((name + ": pair across the limit").constData())
                << QString(edit) << QString(63, 'a') + emoji + "tail" << QString(63, 'a');
            // 62 + 2 is exactly 64, so the emoji stays whole.
            QTest::newRow((name + ": pair ends at the limit").constData())
                << QString(edit) << QString(62, 'a') + emoji + "tail" << QString(62, 'a') + emoji;
            QTest::newRow((name + ": pair right after the limit").constData())
                << QString(edit) << QString(64, 'a') + emoji << QString(64, 'a');
            // 40 characters are 80 units; 32 of them fill the 64 exactly.
            QTest::newRow((name + ": only wide characters").constData())
                << QString(edit) << QString(cjk).repeated(40) << QString(cjk).repeated(32);
            // The leading "x" shifts the pairs: 1 + 31 * 2 is 63, and one more pair would reach
            // 65.
            QTest::newRow((name + ": odd start, wide characters").constData())
                << QString(edit) << "x" + QString(cjk).repeated(40)
                << "x" + QString(cjk).repeated(31);
            // The "e" alone would still fit as unit 64, but its mark would be unit 65, so both go.
            QTest::newRow((name + ": combining mark across the limit").constData())
                << QString(edit) << QString(63, 'a') + accented + "tail" << QString(63, 'a');
        }
    }
    void cutKeepsWholeCharacters()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        // Guards the table itself: a text that is not too long would test no cut.
        QVERIFY(text.size() > 64);
        QVERIFY(kept.size() <= 64);
        HospitalDialog hospital;
        ReportNameDialog report;
        // The cast gives both branches one pointer type; without it the two dialog classes have no
        // common type for the conditional.
        QWidget *dialog = edit == "lineEditReport" ? static_cast<QWidget *>(&report) : &hospital;
        auto *line = dialog->findChild<QLineEdit *>(edit);
        QVERIFY(line);
        paste(line, text);
        QCOMPARE(line->text(), kept);
        QCOMPARE(line->cursorPosition(), kept.size());
        // A high surrogate at the end would be the first half of a split pair.
        QVERIFY(!QChar(line->text().back()).isHighSurrogate());
        if (edit == "lineEditReport")
            QCOMPARE(dialog->findChild<QLabel *>("labelTip")->text(),
                     QStringLiteral("The maximum length of report name is 64"));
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
        // Deletes the 64th character, as the cursor stands behind it; one step below the limit is
        // enough to clear the tip.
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
        // Shown first, as a dialog that was never shown would be invisible anyway and the check
        // after the click would say nothing.
        dialog.show();
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel *>("labelTip")->text(), QStringLiteral("Report name cannot be empty"));
        QCOMPARE(Settings::read("reportname", ""), QStringLiteral("Gastroscopy"));

        // The refusal must not block the dialog: the same instance takes a valid name afterwards.
        paste(name, "Colonoscopy");
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::read("reportname", ""), QStringLiteral("Colonoscopy"));
    }
};

ORVEX_TEST_MAIN(TestReportDialogs)
#include "tst_reportdialogs.moc"
