// The PACS settings dialog: loading, the port check, storing on OK only, and
// the connection test against storescp on loopback.

#include "core/settings.h"
#include "dicom/pacsdialog.h"
#include "dicom/pacswidget.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace DicomTest;

namespace {

QStringList storedWorklist()
{
    return {Settings::read("worklist.host", "<none>"), Settings::read("worklist.port", "<none>"),
            Settings::read("worklist.aet", "<none>")};
}

void storeDefaults()
{
    Settings::write("worklist.host", "ris.example");
    Settings::write("worklist.port", "4006");
    Settings::write("worklist.aet", "STORED_RIS");
    Settings::write("pacs.host", "pacs.example");
    Settings::write("pacs.port", "11112");
    Settings::write("pacs.aet", "STORED_SCP");
    Settings::write("pacs.ourae", "STORED_SCU");
}

QStringList storedValues()
{
    return {Settings::read("pacs.host", "<none>"), Settings::read("pacs.port", "<none>"),
            Settings::read("pacs.aet", "<none>"), Settings::read("pacs.ourae", "<none>")};
}

} // namespace

class TestPacsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadsSettings();
    void okStoresTrimmed();
    void invalidPortRefused_data();
    void invalidPortRefused();
    void testDoesNotStore();
    void failedTestShowsFirstLine();
    void worklistEndpoint();
    void worklistPortCheckedOnlyWithHost_data();
    void worklistPortCheckedOnlyWithHost();

private:
    struct Ui
    {
        QLineEdit *host, *port, *aet, *ourae;
        QPushButton *test, *ok, *cancel;
        QLabel *tip;
    };
    static Ui ui(PACSDialog &dialog);
};

void TestPacsDialog::init()
{
    storeDefaults();
}

TestPacsDialog::Ui TestPacsDialog::ui(PACSDialog &dialog)
{
    Ui u;
    u.host = dialog.findChild<QLineEdit *>("lineEditHost");
    u.port = dialog.findChild<QLineEdit *>("lineEditPort");
    u.aet = dialog.findChild<QLineEdit *>("lineEditAE");
    u.ourae = dialog.findChild<QLineEdit *>("lineEditOurAE");
    u.test = dialog.findChild<QPushButton *>("pushButtonTest");
    u.ok = dialog.findChild<QPushButton *>("pushButtonOK");
    u.cancel = dialog.findChild<QPushButton *>("pushButtonCancel");
    u.tip = dialog.findChild<QLabel *>("labelTip");
    return u;
}

void TestPacsDialog::loadsSettings()
{
    PACSDialog dialog;
    const Ui u = ui(dialog);
    QVERIFY(u.host && u.port && u.aet && u.ourae && u.test && u.ok && u.cancel && u.tip);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("PACS Setting"));
    QCOMPARE(u.host->text(), QStringLiteral("pacs.example"));
    QCOMPARE(u.port->text(), QStringLiteral("11112"));
    QCOMPARE(u.aet->text(), QStringLiteral("STORED_SCP"));
    QCOMPARE(u.ourae->text(), QStringLiteral("STORED_SCU"));
    QCOMPARE(u.tip->text(), QString());
}

void TestPacsDialog::okStoresTrimmed()
{
    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    QSignalSpy closed(dialog.widget(), &PACSWidget::closed);
    u.host->setText("  10.0.0.5 ");
    u.port->setText(" 104 ");
    u.aet->setText(" HOSPITAL_PACS ");
    u.ourae->setText(" ENDO1 ");
    QTest::mouseClick(u.ok, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(storedValues(), (QStringList{"10.0.0.5", "104", "HOSPITAL_PACS", "ENDO1"}));
    QVERIFY(!dialog.isVisible());
}

void TestPacsDialog::invalidPortRefused_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("zero") << "0";
    QTest::newRow("65535") << "65535";
    QTest::newRow("letters") << "1o4";
    QTest::newRow("empty") << "";
    QTest::newRow("negative") << "-5";
}

void TestPacsDialog::invalidPortRefused()
{
    QFETCH(QString, port);
    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    QSignalSpy closed(dialog.widget(), &PACSWidget::closed);
    u.host->setText("other.host");
    u.port->setText(port);
    for (QPushButton *button : {u.ok, u.test}) {
        u.host->setFocus();
        QCOMPARE(dialog.focusWidget(), u.host);
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog's own focus child: the X server may have handed the
        // keyboard focus to another program's window meanwhile.
        QCOMPARE(dialog.focusWidget(), u.port);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(u.tip->text(), QString());
        QCOMPARE(storedValues(),
                 (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
    }
}

void TestPacsDialog::testDoesNotStore()
{
    const quint16 port = freePort();
    Peer storescp;
    QVERIFY(storescp.start("storescp", {"-aet", "LOOPBACK_PACS", QString::number(port)}, port));

    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    QSignalSpy closed(dialog.widget(), &PACSWidget::closed);
    u.host->setText("127.0.0.1");
    u.port->setText(QString::number(port));
    u.aet->setText("LOOPBACK_PACS");
    u.ourae->setText("ENDO1");
    QTest::mouseClick(u.test, Qt::LeftButton);
    QCOMPARE(u.tip->text(), QStringLiteral("Send echo dimse successfully"));
    QCOMPARE(storedValues(), (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
    QTest::mouseClick(u.cancel, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(storedValues(), (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
}

void TestPacsDialog::failedTestShowsFirstLine()
{
    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    u.host->setText("127.0.0.1");
    u.port->setText(QString::number(freePort()));
    QTest::mouseClick(u.test, Qt::LeftButton);
    QVERIFY(!ZDicom::lastError().isEmpty());
    QCOMPARE(u.tip->text(), ZDicom::lastError());
    QVERIFY(!u.tip->text().contains('\n'));
    QVERIFY(u.tip->text() != QStringLiteral("Send echo dimse successfully"));
}

void TestPacsDialog::worklistEndpoint()
{
    const quint16 port = freePort();
    Peer storescp;
    QVERIFY(storescp.start("storescp", {"-aet", "LOOPBACK_RIS", QString::number(port)}, port));

    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    auto *host = dialog.findChild<QLineEdit *>("lineEditWorklistHost");
    auto *portEdit = dialog.findChild<QLineEdit *>("lineEditWorklistPort");
    auto *aet = dialog.findChild<QLineEdit *>("lineEditWorklistAE");
    auto *test = dialog.findChild<QPushButton *>("pushButtonWorklistTest");
    auto *tip = dialog.findChild<QLabel *>("labelWorklistTip");
    QVERIFY(host && portEdit && aet && test && tip);
    QCOMPARE(host->text(), QStringLiteral("ris.example"));
    QCOMPARE(portEdit->text(), QStringLiteral("4006"));
    QCOMPARE(aet->text(), QStringLiteral("STORED_RIS"));

    // The test runs C-ECHO with our AE title shared with the store endpoint
    // and stores nothing.
    host->setText(" 127.0.0.1 ");
    portEdit->setText(QString::number(port));
    aet->setText("LOOPBACK_RIS");
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(tip->text(), QStringLiteral("Send echo dimse successfully"));
    QCOMPARE(ui(dialog).tip->text(), QString());
    QCOMPARE(storedWorklist(), (QStringList{"ris.example", "4006", "STORED_RIS"}));

    QTest::mouseClick(ui(dialog).ok, Qt::LeftButton);
    QCOMPARE(storedWorklist(), (QStringList{"127.0.0.1", QString::number(port), "LOOPBACK_RIS"}));
    QCOMPARE(storedValues(), (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
}

void TestPacsDialog::worklistPortCheckedOnlyWithHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("host, bad port")
        << "ris.local"
        << "70000" << false << QStringList{"ris.example", "4006", "STORED_RIS"};
    QTest::newRow("host, no port")
        << "ris.local"
        << "" << false << QStringList{"ris.example", "4006", "STORED_RIS"};
    QTest::newRow("no host: off") << "  "
                                  << "x" << true << QStringList{"", "", "RIS"};
}

void TestPacsDialog::worklistPortCheckedOnlyWithHost()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, stored);
    QFETCH(QStringList, expected);
    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    QSignalSpy closed(dialog.widget(), &PACSWidget::closed);
    auto *portEdit = dialog.findChild<QLineEdit *>("lineEditWorklistPort");
    dialog.findChild<QLineEdit *>("lineEditWorklistHost")->setText(host);
    portEdit->setText(port);
    dialog.findChild<QLineEdit *>("lineEditWorklistAE")->setText("RIS");
    ui(dialog).host->setFocus();
    QTest::mouseClick(ui(dialog).ok, Qt::LeftButton);
    QCOMPARE(closed.count(), stored ? 1 : 0);
    if (!stored)
        QCOMPARE(dialog.focusWidget(), portEdit);
    QCOMPARE(storedWorklist(), expected);
}

ORVEX_TEST_MAIN(TestPacsDialog)
#include "tst_pacsdialog.moc"
