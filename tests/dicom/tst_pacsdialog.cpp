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

void storeDefaults()
{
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

ORVEX_TEST_MAIN(TestPacsDialog)
#include "tst_pacsdialog.moc"
