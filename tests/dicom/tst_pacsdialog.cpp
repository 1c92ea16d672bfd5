// The PACS settings dialog: loading, the port check, storing on OK only, and
// the two connection tests against storescp on loopback and against a peer
// that takes the connection and never answers: the dialog answers while a
// test waits, and closing it ends the test.

#include "core/settings.h"
#include "dicom/dicomstudy.h"
#include "dicom/networkjob.h"
#include "dicom/pacsdialog.h"
#include "dicom/pacswidget.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/dicom/jobthreads.h"
#include "tests/support/eventloopturns.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace DicomTest;

namespace {

QStringList storedWorklist()
{
    return {Settings::read("worklist.host", "<none>"), Settings::read("worklist.port", "<none>"),
            Settings::read("worklist.aet", "<none>")};
}

// Gives each key a value of its own (port 4006 for the worklist, 11112 for the store), so two
// fields mixed up by the dialog show in a comparison.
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

// The store endpoint's counterpart of storedWorklist(), in the order host, port, AE title, our AE
// title. The expected lists must keep that order.
QStringList storedValues()
{
    return {Settings::read("pacs.host", "<none>"), Settings::read("pacs.port", "<none>"),
            Settings::read("pacs.aet", "<none>"), Settings::read("pacs.ourae", "<none>")};
}

// The tip's text between the click and the answer. Tests compare it both ways: equal right after
// the click, and no longer equal once an answer has come. It ends in the single ellipsis
// character, not in three dots.
const QString testing = QStringLiteral("Testing…");
// Compared as the whole tip, so a change of the dialog's wording has to be made here too.
const QString echoed = QStringLiteral("Send echo dimse successfully");

// One of the dialog's two connection tests: the store endpoint's
// ("Connection Test") or the worklist endpoint's ("Test").
struct EchoUi
{
    // The dialog owns these widgets; the struct merely points at them. They must not be used after
    // the dialog is deleted.
    QLineEdit *host, *port, *aet;
    QPushButton *test;
    QLabel *tip;

    // findChild() gives null for an object name that does not exist, so tests check this before
    // target() or a click dereferences the pointers.
    bool isValid() const { return host && port && aet && test && tip; }
    // Points the test at 127.0.0.1:port.
    void target(quint16 peerPort, const QString &peerAet) const
    {
        // Our AE title is left as the dialog loaded it, since both tests share that one field.
        host->setText("127.0.0.1");
        port->setText(QString::number(peerPort));
        aet->setText(peerAet);
    }
};

// The values must follow the member order of EchoUi. Host, port and AE title have the same type,
// so two of them exchanged would still compile.
EchoUi echoUi(QWidget &dialog, const QString &which)
{
    // Any text other than "store" selects the worklist's widgets, a misspelt one included.
    const bool store = which == QLatin1String("store");
    return {dialog.findChild<QLineEdit *>(store ? "lineEditHost" : "lineEditWorklistHost"),
            dialog.findChild<QLineEdit *>(store ? "lineEditPort" : "lineEditWorklistPort"),
            dialog.findChild<QLineEdit *>(store ? "lineEditAE" : "lineEditWorklistAE"),
            dialog.findChild<QPushButton *>(store ? "pushButtonTest" : "pushButtonWorklistTest"),
            dialog.findChild<QLabel *>(store ? "labelTip" : "labelWorklistTip")};
}

// The rows for tests that run once per endpoint; such a test fetches "which" and hands it to
// echoUi().
void addEchoRows()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("store") << "store";
    QTest::newRow("worklist") << "worklist";
}



} // namespace

// The tests share one process, and with it the stored settings and the count of job threads.
// init() and cleanup() therefore run around every data row, not just around every function, so
// that a row neither inherits changed defaults nor a thread still running.
class TestPacsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsSettings();
    void layout();
    void okStoresTrimmed();
    void invalidPortRefused_data();
    void invalidPortRefused();
    void testDoesNotStore();
    void failedTestShowsFirstLine();
    void worklistEndpoint();
    void worklistPortCheckedOnlyWithHost_data();
    void worklistPortCheckedOnlyWithHost();
    void silentPeerLeavesDialogAnswering_data();
    void silentPeerLeavesDialogAnswering();
    void closingEndsTest_data();
    void closingEndsTest();
    void deletedWhileTesting_data();
    void deletedWhileTesting();
    void bothTestsAtOnce();

private:
    // The store endpoint's widgets together with our AE title and the dialog's two closing
    // buttons. As with EchoUi, the pointers end with the dialog.
    struct Ui
    {
        QLineEdit *host, *port, *aet, *ourae;
        QPushButton *test, *ok, *cancel;
        QLabel *tip;
    };
    static Ui ui(PACSDialog &dialog);
};

// Undoes what an earlier test stored with OK. The station name is not among the defaults:
// okStoresTrimmed expects it unset at its start and is the one test that types into that field.
void TestPacsDialog::init()
{
    storeDefaults();
}

// Runs after a failed test too. The test's local dialog is destroyed by then, so a job that was
// still waiting has already lost its dialog.
void TestPacsDialog::cleanup()
{
    // No test leaves a thread behind for the next one.
    QVERIFY(DicomTest::jobThreadsEnded());
}

// Does not check what it finds; loadsSettings() does that for all eight pointers. It only looks
// widgets up, so tests may call it again wherever they need one.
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
    // Opening the dialog starts no connection test, so there is nothing to report yet.
    QCOMPARE(u.tip->text(), QString());
}

// The worklist's fields line up with the store's, and Cancel comes before OK
// as in the other settings dialogs.
void TestPacsDialog::layout()
{
    PACSDialog dialog;
    // The dialog has to be shown before anything is measured: a layout gives its widgets their
    // final geometry when the window is shown.
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    auto *worklistHost = dialog.findChild<QLineEdit *>("lineEditWorklistHost");
    auto *worklistLabel = dialog.findChild<QLabel *>("labelWorklistHost");
    auto *storeLabel = dialog.findChild<QLabel *>("labelHost");
    QVERIFY(worklistHost && worklistLabel && storeLabel);
    // Maps the widget's own origin into the dialog's coordinates. A plain x() is relative to the
    // direct parent and could not be compared between widgets in different containers.
    const auto left = [&dialog](QWidget *w) { return w->mapTo(&dialog, QPoint(0, 0)).x(); };
    QCOMPARE(left(worklistHost), left(u.host));
    QCOMPARE(worklistHost->width(), u.host->width());
    QCOMPARE(left(worklistLabel), left(storeLabel));
    QVERIFY(left(u.cancel) < left(u.ok));
}

void TestPacsDialog::okStoresTrimmed()
{
    PACSDialog dialog;
    QVERIFY(TestWindows::showActive(&dialog));
    const Ui u = ui(dialog);
    // The signal comes from the widget inside the dialog, not from the dialog itself.
    QSignalSpy closed(dialog.widget(), &PACSWidget::closed);
    // Each field gets blanks on both sides. For " 104 " this also shows that the port check
    // accepts a number with blanks around it and that "104" is what gets stored.
    u.host->setText("  10.0.0.5 ");
    u.port->setText(" 104 ");
    u.aet->setText(" HOSPITAL_PACS ");
    u.ourae->setText(" ENDO1 ");
    auto *station = dialog.findChild<QLineEdit *>("lineEditStation");
    QVERIFY(station);
    // Empty, the objects name the host; the field says so.
    QCOMPARE(station->placeholderText(), QSysInfo::machineHostName().left(16));
    // The equipment description falls back to the same shortened host name while no station is
    // stored, so it agrees with the placeholder the user sees.
    QCOMPARE(DicomEquipment::configured().stationName, QSysInfo::machineHostName().left(16));
    station->setText(" ENDO-ROOM-3 ");
    QTest::mouseClick(u.ok, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(storedValues(), (QStringList{"10.0.0.5", "104", "HOSPITAL_PACS", "ENDO1"}));
    QCOMPARE(Settings::read("pacs.station", "<none>"), QStringLiteral("ENDO-ROOM-3"));
    // The same call returned the host name above, so the new name takes effect in the running
    // program without a restart.
    QCOMPARE(DicomEquipment::configured().stationName, QStringLiteral("ENDO-ROOM-3"));
    QVERIFY(!dialog.isVisible());
}

// Both ends of the range are refused: 0, and 65535 although it fits in 16 bits. "1o4" begins with
// a digit, so a check that reads just the leading number would take it for 1.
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
    // A host different from the stored one, so that a refusal that stored the other fields anyway
    // would show in storedValues().
    u.host->setText("other.host");
    u.port->setText(port);
    // OK and Test must refuse the port in the same way: focus moves to the port field and nothing
    // is closed, tested or stored.
    for (QPushButton *button : {u.ok, u.test}) {
        // Focus goes back to the host for each button. Otherwise the port field would still have
        // it from the first round, and the second would pass whatever the button did.
        u.host->setFocus();
        QCOMPARE(dialog.focusWidget(), u.host);
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog's own focus child: the X server may have handed the
        // keyboard focus to another program's window meanwhile.
        QCOMPARE(dialog.focusWidget(), u.port);
        QCOMPARE(closed.count(), 0);
        // Still empty, so the refused click did not get as far as "Testing…".
        QCOMPARE(u.tip->text(), QString());
        QCOMPARE(storedValues(),
                 (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
    }
}

void TestPacsDialog::testDoesNotStore()
{
    // The same port number goes to storescp and into the dialog, which is how the two meet.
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
    // The answer comes through the event loop, after the click returned.
    QCOMPARE(u.tip->text(), testing);
    // The button stays disabled until the answer arrives, so the same test cannot be started
    // twice.
    QVERIFY(!u.test->isEnabled());
    // The macro runs the event loop while it waits, which the answer needs in order to reach the
    // dialog.
    QTRY_COMPARE_WITH_TIMEOUT(u.tip->text(), echoed, 30000);
    QVERIFY(u.test->isEnabled());
    // Checked once after the successful echo and again after Cancel, since either step could have
    // written the edited fields.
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
    // An endpoint where nothing listens. It takes its AE titles from the dialog's fields, so the
    // direct echo below asks exactly what the dialog asked and the two error texts can be
    // compared.
    PacsEndpoint closed;
    closed.host = "127.0.0.1";
    closed.port = freePort();
    closed.aet = u.aet->text();
    closed.ourae = u.ourae->text();
    u.host->setText(closed.host);
    u.port->setText(QString::number(closed.port));
    QTest::mouseClick(u.test, Qt::LeftButton);
    // The failure text is not known in advance, so the wait is for the tip to stop saying
    // "Testing…".
    QTRY_VERIFY_WITH_TIMEOUT(u.tip->text() != testing, 30000);
    // What the same echo says when asked directly.
    const EchoResult direct = ZDicom::sendEcho(closed);
    QVERIFY(!direct.ok);
    QVERIFY(!direct.error.isEmpty());
    QCOMPARE(u.tip->text(), direct.error);
    // The tip has room for one line, so the error must not contain a line break.
    QVERIFY(!u.tip->text().contains('\n'));
    QVERIFY(u.test->isEnabled());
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
    // The host above is typed with blanks, and the echo must still reach the server: fields are
    // trimmed for a test as well as for storing.
    portEdit->setText(QString::number(port));
    aet->setText("LOOPBACK_RIS");
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(tip->text(), testing);
    QTRY_COMPARE_WITH_TIMEOUT(tip->text(), echoed, 30000);
    // Each test reports in its own label, so the store endpoint's tip remains empty.
    QCOMPARE(ui(dialog).tip->text(), QString());
    QCOMPARE(storedWorklist(), (QStringList{"ris.example", "4006", "STORED_RIS"}));

    // OK writes both endpoints at once. The store's fields were not edited, so its stored values
    // come out unchanged.
    QTest::mouseClick(ui(dialog).ok, Qt::LeftButton);
    QCOMPARE(storedWorklist(), (QStringList{"127.0.0.1", QString::number(port), "LOOPBACK_RIS"}));
    QCOMPARE(storedValues(), (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
}

// "stored" says whether OK accepts the input; "expected" is the worklist's stored state
// afterwards, which equals the defaults when it was refused.
void TestPacsDialog::worklistPortCheckedOnlyWithHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("expected");
    // 70000 is a number but lies above the 16-bit range of ports.
    QTest::newRow("host, bad port")
        << "ris.local"
        << "70000" << false << QStringList{"ris.example", "4006", "STORED_RIS"};
    QTest::newRow("host, no port")
        << "ris.local"
        << "" << false << QStringList{"ris.example", "4006", "STORED_RIS"};
    // A blank host switches the worklist off: the port "x" is then not checked and is stored as
    // empty, while the AE title is kept.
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
    // Moves the focus away from the worklist, so that finding it on the port field afterwards is
    // the work of the refusal.
    ui(dialog).host->setFocus();
    QTest::mouseClick(ui(dialog).ok, Qt::LeftButton);
    QCOMPARE(closed.count(), stored ? 1 : 0);
    // After an accepted OK the dialog is closed and its focus says nothing.
    if (!stored)
        QCOMPARE(dialog.focusWidget(), portEdit);
    QCOMPARE(storedWorklist(), expected);
}

void TestPacsDialog::silentPeerLeavesDialogAnswering_data()
{
    addEchoRows();
}

// A peer that takes the connection and never answers: the test waits on
// its own thread, the dialog goes on answering, and the failure comes from
// the (shortened) time limit.
void TestPacsDialog::silentPeerLeavesDialogAnswering()
{
    QFETCH(QString, which);
    SilentPeer silent;
    QVERIFY(silent.isValid());
    PACSDialog dialog;
    // Set before the click, so the test about to start uses the 3 second limits and the failure
    // comes well within the 60 seconds allowed below.
    dialog.widget()->setTimeouts(3, 3);
    QVERIFY(TestWindows::showActive(&dialog));
    const EchoUi e = echoUi(dialog, which);
    QVERIFY(e.isValid());
    e.target(silent.port(), "HUNG_PACS");

    // Created before the click, so that its count covers the start of the test as well as the
    // wait.
    const EventLoopTurns watch(20);
    QTest::mouseClick(e.test, Qt::LeftButton);
    QCOMPARE(e.tip->text(), testing);
    QVERIFY(!e.test->isEnabled());
    // The rest of the dialog is usable while the peer keeps silent.
    QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, 30000);
    // The peer has the connection by now, so this typing happens while the echo is waiting. It
    // would not arrive if the wait held up the event loop.
    QLineEdit *ourae = dialog.findChild<QLineEdit *>("lineEditOurAE");
    ourae->clear();
    QTest::keyClicks(ourae, "TYPED");
    QCOMPARE(ourae->text(), QStringLiteral("TYPED"));
    QVERIFY(ui(dialog).cancel->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(e.tip->text() != testing, 60000);
    watch.report(qPrintable(which + QStringLiteral(" test against a silent peer")));
    // A blocked event loop would make next to no turns during the wait; the bound is low so that a
    // slow machine still passes.
    QVERIFY2(watch.turns() > 5, qPrintable(QString::number(watch.turns())));
    QVERIFY(e.test->isEnabled());
    // Tells the time limit from other failures, such as a refused connection.
    QVERIFY2(e.tip->text().contains("timeout", Qt::CaseInsensitive), qPrintable(e.tip->text()));
    QVERIFY(!e.tip->text().contains('\n'));
    // The peer is left: its connection is closed.
    QTRY_COMPARE_WITH_TIMEOUT(silent.closedConnections(), 1, 30000);
    // The arriving answer changes the tip and the button but leaves what the user typed meanwhile.
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEditOurAE")->text(), QStringLiteral("TYPED"));
}

void TestPacsDialog::closingEndsTest_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");
    // Two endpoints times four ways to close give eight rows, named like "store, Escape".
    for (const char *which : {"store", "worklist"}) {
        for (const char *how : {"Cancel", "Escape", "close button", "window close"})
            QTest::addRow("%s, %s", which, how) << which << how;
    }
}

// Closing the dialog while a test waits closes it at once; the test's
// thread is told and ends on its own (the time limits here are far beyond
// the test's), and its late answer is dropped.
void TestPacsDialog::closingEndsTest()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    SilentPeer silent;
    QVERIFY(silent.isValid());
    PACSDialog dialog;
    dialog.widget()->setTimeouts(600, 600);
    QVERIFY(TestWindows::showActive(&dialog));
    // Watches the dialog's own signal, which has to come exactly once for each of the four ways to
    // close.
    QSignalSpy finished(&dialog, &QDialog::finished);
    const EchoUi e = echoUi(dialog, which);
    QVERIFY(e.isValid());
    e.target(silent.port(), "HUNG_PACS");
    QTest::mouseClick(e.test, Qt::LeftButton);
    // Waits until the peer has the connection, so the dialog is closed while the echo is really
    // waiting and not before it began.
    QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, 30000);
    QCOMPARE(e.tip->text(), testing);
    QCOMPARE(NetworkJob::activeThreads(), 1);

    if (how == "Cancel")
        QTest::mouseClick(ui(dialog).cancel, Qt::LeftButton);
    else if (how == "Escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (how == "close button")
        QTest::mouseClick(dialog.findChild<QToolButton *>("toolButtonClose"), Qt::LeftButton);
    else
        dialog.close();
    // No wait before these checks: the dialog must be gone when the click, key or close() returns,
    // even though the thread may still be ending.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(e.tip->text(), QString());

    QVERIFY2(DicomTest::jobThreadsEnded(), "the test's thread did not end after the dialog closed");
    QCOMPARE(silent.closedConnections(), 1);
    QCOMPARE(e.tip->text(), QString());
    // The dialog is hidden but still exists, so its widgets can be read. The button must be usable
    // again after a test that was cut short.
    QVERIFY(e.test->isEnabled());
    QCOMPARE(storedValues(), (QStringList{"pacs.example", "11112", "STORED_SCP", "STORED_SCU"}));
}

void TestPacsDialog::deletedWhileTesting_data()
{
    addEchoRows();
}

// The dialog is gone before the test's thread ends: nothing is delivered to
// it, and the thread still ends and leaves the peer.
void TestPacsDialog::deletedWhileTesting()
{
    QFETCH(QString, which);
    SilentPeer silent;
    QVERIFY(silent.isValid());
    // Held by pointer so that the test decides when the dialog is deleted.
    auto dialog = std::make_unique<PACSDialog>();
    dialog->widget()->setTimeouts(600, 600);
    QVERIFY(TestWindows::showActive(dialog.get()));
    const EchoUi e = echoUi(*dialog, which);
    QVERIFY(e.isValid());
    e.target(silent.port(), "HUNG_PACS");
    QTest::mouseClick(e.test, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, 30000);
    // Cancel and deletion follow each other with no event loop between them, so the dialog goes
    // away while the thread may still be on its way out.
    QTest::mouseClick(ui(*dialog).cancel, Qt::LeftButton);
    // From here on the pointers in e are dangling and must not be used.
    dialog.reset();
    QVERIFY2(DicomTest::jobThreadsEnded(), "the test's thread did not end after the dialog went away");
    QCOMPARE(silent.closedConnections(), 1);
    // Whatever is still queued finds no dialog.
    QCoreApplication::processEvents();
}

// The two tests run at once, each with its own answer: the worklist's peer
// answers while the store's keeps silent.
void TestPacsDialog::bothTestsAtOnce()
{
    SilentPeer silent;
    QVERIFY(silent.isValid());
    const quint16 port = freePort();
    Peer storescp;
    QVERIFY(storescp.start("storescp", {"-aet", "LOOPBACK_RIS", QString::number(port)}, port));
    PACSDialog dialog;
    dialog.widget()->setTimeouts(600, 600);
    QVERIFY(TestWindows::showActive(&dialog));
    const EchoUi store = echoUi(dialog, "store");
    const EchoUi worklist = echoUi(dialog, "worklist");
    QVERIFY(store.isValid() && worklist.isValid());
    store.target(silent.port(), "HUNG_PACS");
    worklist.target(port, "LOOPBACK_RIS");

    // The silent test is started first and seen to connect, so it is still waiting while the
    // second one runs from start to answer.
    QTest::mouseClick(store.test, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, 30000);
    QTest::mouseClick(worklist.test, Qt::LeftButton);
    QCOMPARE(worklist.tip->text(), testing);
    QTRY_COMPARE_WITH_TIMEOUT(worklist.tip->text(), echoed, 30000);
    QVERIFY(worklist.test->isEnabled());
    // The worklist's answer must neither change the store's tip nor enable its button.
    QCOMPARE(store.tip->text(), testing);
    QVERIFY(!store.test->isEnabled());
    // A click on the disabled button starts nothing.
    QTest::mouseClick(store.test, Qt::LeftButton);
    // The one thread left is the store's; the worklist's has ended.
    QCOMPARE(NetworkJob::activeThreads(), 1);

    QTest::mouseClick(ui(dialog).cancel, Qt::LeftButton);
    QVERIFY(DicomTest::jobThreadsEnded());
    QCOMPARE(store.tip->text(), QString());
    // Cancel clears the tip of the test it cut short and keeps the answer of the one that had
    // finished.
    QCOMPARE(worklist.tip->text(), echoed);
}

ORVEX_TEST_MAIN(TestPacsDialog)
#include "tst_pacsdialog.moc"
