// The worklist dialog against wlmscpfs on loopback and against a peer that
// never answers: the day's items in the columns, another day picked, taking
// an item, the message of a silent server, cancelling.

#include "core/settings.h"
#include "dicom/worklistdialog.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace DicomTest;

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
    void silentServerMessage();
    void cancelWhileWaiting();

private:
    void useServer(quint16 port, const QString &aet);
    static void query(WorklistDialog &dialog);

    QTemporaryDir dir_;
    Peer server_;
    quint16 port_ = 0;
};

void TestWorklistDialog::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
    const QList<WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7782.1", "ES", "ORVEX", today, "093000"},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7782.2",
         "ES", "ENDO2", tomorrow, "1415", "19751231", "F"},
    };
    port_ = startWorklistServer(server_, dir_.path(), QStringLiteral("RIS"), entries);
    QVERIFY(port_ != 0);
}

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

void TestWorklistDialog::query(WorklistDialog &dialog)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isQuerying(), 30000);
}

void TestWorklistDialog::configuredByHost()
{
    QVERIFY(WorklistDialog::isConfigured());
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
    const QStringList expected{
        "P100", QStringLiteral("Müller Jürgen"), "1960-03-04", "M", "ACC100", "Gastroscopy 100",
        "09:30"};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(table->item(0, column)->text(), expected.at(column));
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
    QVERIFY(!open->isEnabled());
    table->selectRow(0);
    QVERIFY(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenItem().accessionNumber, QStringLiteral("ACC100"));
    QCOMPARE(dialog.chosenItem().studyInstanceUid, QStringLiteral("1.2.826.0.1.3680043.9.7782.1"));
    QCOMPARE(dialog.chosenItem().scheduledProcedureStepId, QStringLiteral("SPS100"));
}

void TestWorklistDialog::silentServerMessage()
{
    Peer silent;
    QTemporaryDir out;
    const quint16 port = freePort();
    QVERIFY(silent.start(testBinDir() + QStringLiteral("/misbehavingscp"),
                         {QStringLiteral("silent"), QString::number(port), out.path()}, port));
    useServer(port, QStringLiteral("PACS"));
    WorklistDialog dialog;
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
    dialog.setTimeoutSeconds(600);
    QVERIFY(TestWindows::showActive(&dialog));
    auto *stop = dialog.findChild<QPushButton *>("pushButtonStop");
    QVERIFY(!stop->isEnabled());
    QSignalSpy finished(&dialog, &WorklistDialog::queryFinished);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        silent.output().contains(QStringLiteral("query received, never answering")), 30000);
    QVERIFY(dialog.isQuerying());
    QVERIFY(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(!dialog.isQuerying());
    QCOMPARE(dialog.findChild<QLabel *>("labelStatus")->text(), QStringLiteral("Query cancelled"));
    QCOMPARE(finished.count(), 1);
}

ORVEX_TEST_MAIN(TestWorklistDialog)
#include "tst_worklistdialog.moc"
