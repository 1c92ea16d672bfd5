/*
 * Drives the dialog as a user would and compares its controls, its log and the reports it sends
 * with fixed expectations. A FakeHidTransport takes the place of the HID layer: a test fills its
 * device list, builds the dialog on it, and later reads the recorded calls. Building the dialog
 * already searches for the switch, so devices must be in the list before that. Controls are found
 * by numeric id through control(). The last test goes without the fake and runs the application
 * object, so it has to accept whatever hardware is present.
 */
#include "switchtool/caboutdlg.h"
#include "switchtool/cpadwrightapp.h"
#include "switchtool/cpadwrightdlg.h"
#include "switchtool/keytable.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "tests/switchtool/fakehidtransport.h"
#include "tests/switchtool/fixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using Call = FakeHidTransport::Call;

namespace {

// The blank at the end belongs to the caption; the window title and the About box are compared
// with it exactly.
const QString kCaption = QStringLiteral("ZIR Ezorad Ozuvodu Zoduvuvi ");

// Control ids of the key rows: Ctrl, Shift, Alt, Win +, key list.
const int kRows[4][5] = {{1006, 1007, 1008, 1009, 1002},
                         {1010, 1013, 1016, 1019, 1003},
                         {1011, 1014, 1017, 1020, 1004},
                         {1012, 1015, 1018, 1021, 1005}};

// Finds a child by its object name, so id 1001 is looked up as "ctl1001". The result is null when
// no child has that name or when the child is not a T; asking for the wrong widget class therefore
// looks the same as a missing control.
template <typename T> T *control(QWidget *dialog, int id)
{
    return dialog->findChild<T *>(QStringLiteral("ctl%1").arg(id));
}

FakeHidTransport::Device keySwitch()
{
    FakeHidTransport::Device d;
    d.path = "/dev/hidraw2";
    d.descriptor = Fixtures::descriptor(QStringLiteral("switch.hex"));
    // Single output; key 1 Ctrl+Shift "A", key 2 "F5", key 4 Win "(Enter)".
    d.featureReports.insert(4, QByteArray::fromHex("040301"));
    // Behind the report id 05 and the length 0a (10 bytes in total) come four pairs of modifier
    // bits and usage id, one per key: 03 04, 00 3e, 00 00, 08 58. The modifier bits are 1 Ctrl, 2
    // Shift, 4 Alt and 8 Win, so 03 is Ctrl+Shift.
    d.featureReports.insert(5, QByteArray::fromHex("050a0304003e00000858"));
    return d;
}

} // namespace

class TestPadwrightDlg : public QObject
{
    Q_OBJECT
private slots:
    void startWithoutSwitch();
    void controls();
    void rowOrder();
    void keyLists();
    void readsSwitch();
    void settingWrites();
    void typedTextSelectsNothing();
    void unplugAndPlug();
    void logAtCaret();
    void aboutFromContextMenu();
    void applicationRunsTheDialog();
};

// With an empty device list the search in the constructor fails, which leaves the start state on
// view.
void TestPadwrightDlg::startWithoutSwitch()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), kCaption);
    auto *log = control<QPlainTextEdit>(&dialog, 1000);
    QVERIFY(log);
    // The log widget gives back a plain line feed for the carriage return and line feed that end a
    // message.
    QCOMPARE(log->toPlainText(), QString::fromUtf8("Device is disconnected\xEF\xBC\x81\n"));
    auto *setting = control<QPushButton>(&dialog, 1001);
    QVERIFY(setting);
    QVERIFY(!setting->isEnabled());

    // Start state: continuous output, no box checked, every list on "Not Use"
    // with nothing selected.
    QVERIFY(control<QRadioButton>(&dialog, 1023)->isChecked());
    QVERIFY(!control<QRadioButton>(&dialog, 1022)->isChecked());
    for (const auto &row : kRows) {
        for (int m = 0; m < 4; ++m)
            QVERIFY(!control<QCheckBox>(&dialog, row[m])->isChecked());
        auto *list = control<QComboBox>(&dialog, row[4]);
        // Text and index are checked separately because an editable list can show the text of
        // entry 0 while nothing is selected. Index -1 here differs from index 0, which a list gets
        // once a switch has reported code 00.
        QCOMPARE(list->currentText(), QStringLiteral("   Not Use"));
        QCOMPARE(list->currentIndex(), -1);
    }
    for (int key = 0; key < 4; ++key)
        QCOMPARE(dialog.keyIndex(key), -1);
    QCOMPARE(dialog.outputMode(), 0);
}

void TestPadwrightDlg::controls()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    QCOMPARE(control<QRadioButton>(&dialog, 1022)->text(), QStringLiteral("Single Output"));
    QCOMPARE(control<QRadioButton>(&dialog, 1023)->text(), QStringLiteral("Continuous Output"));
    QCOMPARE(control<QPushButton>(&dialog, 1001)->text(), QStringLiteral("Setting"));
    const QString modifierTexts[4] = {"Ctrl", "Shift", "Alt", "Win +"};
    for (const auto &row : kRows) {
        // Column m stands for the same modifier in each row. The ids cannot be computed from the
        // row: for key 1 they run along the row (1006 to 1009), for keys 2 to 4 they run down the
        // columns, as with Shift at 1013, 1014 and 1015. Hence the lookup in kRows.
        for (int m = 0; m < 4; ++m) {
            auto *box = control<QCheckBox>(&dialog, row[m]);
            QVERIFY2(box, qPrintable(QString::number(row[m])));
            QCOMPARE(box->text(), modifierTexts[m]);
        }
        auto *list = control<QComboBox>(&dialog, row[4]);
        QVERIFY(list);
        QVERIFY(list->isEditable());
    }
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text());
    // Sorted because the order in which findChildren() returns the labels is not what is tested
    // here; rowOrder() checks their places.
    labels.sort();
    QCOMPARE(labels, (QStringList{"Key1:", "Key2:", "Key3:", "Key4:"}));

    // The radio choice is the mode byte: 0 continuous, 1 single.
    control<QRadioButton>(&dialog, 1022)->click();
    QCOMPARE(dialog.outputMode(), 1);
    control<QRadioButton>(&dialog, 1023)->click();
    QCOMPARE(dialog.outputMode(), 0);
}

// Compares the geometry the layout has given the widgets, which is why the dialog must be shown
// and exposed first. The positions are relative to the parent widget, so the comparison relies on
// labels and controls sharing one parent.
void TestPadwrightDlg::rowOrder()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));

    // Each row: label, Ctrl, Shift, Alt, Win +, key list, left to right; rows
    // from key 1 at the top to key 4.
    int previousY = -1;
    for (int key = 0; key < 4; ++key) {
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("staticKey%1").arg(key + 1));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Key%1:").arg(key + 1));
        QWidget *previous = label;
        const int y = label->geometry().center().y();
        QVERIFY(y > previousY);
        previousY = y;
        for (int c = 0; c < 5; ++c) {
            QWidget *w = control<QWidget>(&dialog, kRows[key][c]);
            // QRect::right() is the last column inside the widget, so a greater left edge means
            // that the two do not overlap.
            QVERIFY(w->geometry().left() > previous->geometry().right());
            // The centres need not match exactly, since label, box and list differ in height; an
            // offset smaller than the control's own height still counts as the same row.
            QVERIFY(qAbs(w->geometry().center().y() - y) < w->height());
            previous = w;
        }
    }
}

// The loop shows that the dialog fills its lists from KeyTable in the same order. It would not
// notice a mistake in the table itself, so a few entries are also compared with literals.
void TestPadwrightDlg::keyLists()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    for (const auto &row : kRows) {
        auto *list = control<QComboBox>(&dialog, row[4]);
        QCOMPARE(list->count(), 97);
        for (int i = 0; i < 97; ++i)
            QCOMPARE(list->itemText(i), KeyTable::itemText(i));
        // Spot checks of the blanks, independent of the table.
        QCOMPARE(list->itemText(0), QStringLiteral("   Not Use"));
        QCOMPARE(list->itemText(1), QStringLiteral("      A"));
        QCOMPARE(list->itemText(39), QStringLiteral(" Backspace"));
        QCOMPARE(list->itemText(75), QStringLiteral("  Page Down"));
        QCOMPARE(list->itemText(84), QStringLiteral("   (Enter)"));
        QCOMPARE(list->itemText(96), QStringLiteral("     App"));
    }
}

// The dialog is not shown here: the configuration is already in the controls when the constructor
// returns.
void TestPadwrightDlg::readsSwitch()
{
    FakeHidTransport transport;
    transport.devices = {keySwitch()};
    CPadwrightDlg dialog(transport);

    QVERIFY(control<QPushButton>(&dialog, 1001)->isEnabled());
    QCOMPARE(control<QPlainTextEdit>(&dialog, 1000)->toPlainText(),
             QString::fromUtf8("Getting command success\xEF\xBC\x81\n"));
    QVERIFY(control<QRadioButton>(&dialog, 1022)->isChecked());
    QVERIFY(!control<QRadioButton>(&dialog, 1023)->isChecked());
    // Key 1: Ctrl and Shift, "A".
    QVERIFY(control<QCheckBox>(&dialog, 1006)->isChecked());
    QVERIFY(control<QCheckBox>(&dialog, 1007)->isChecked());
    QVERIFY(!control<QCheckBox>(&dialog, 1008)->isChecked());
    QVERIFY(!control<QCheckBox>(&dialog, 1009)->isChecked());
    QCOMPARE(control<QComboBox>(&dialog, 1002)->currentText(), QStringLiteral("      A"));
    // Key 2: "F5" alone; key 3 "Not Use" (now selected); key 4 Win "(Enter)".
    QCOMPARE(control<QComboBox>(&dialog, 1003)->currentText(), QStringLiteral("     F5"));
    // The switch reported code 00 for this key, so entry 0 is really selected, unlike the -1 of
    // the start state.
    QCOMPARE(control<QComboBox>(&dialog, 1004)->currentIndex(), 0);
    QVERIFY(control<QCheckBox>(&dialog, 1021)->isChecked());
    QVERIFY(!control<QCheckBox>(&dialog, 1012)->isChecked());
    QCOMPARE(control<QComboBox>(&dialog, 1005)->currentText(), QStringLiteral("   (Enter)"));
}

// Starts from the configuration read from the fake switch and changes just key 4, so the bytes for
// keys 1 to 3 also show that values which were read and left alone are written back unchanged.
void TestPadwrightDlg::settingWrites()
{
    FakeHidTransport transport;
    transport.devices = {keySwitch()};
    CPadwrightDlg dialog(transport);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));
    // Drops the calls the constructor made while reading, so that the two reports counted below
    // are the writes.
    transport.calls.clear();

    // Key 1 = Ctrl+Shift "A", key 2 = "F5", keys 3 and 4 not used, single output.
    control<QComboBox>(&dialog, 1005)->setCurrentIndex(0);
    // The key and its modifiers are stored separately: choosing "Not Use" alone would still send
    // 08 in the modifier byte of key 4.
    control<QCheckBox>(&dialog, 1021)->setChecked(false);
    control<QRadioButton>(&dialog, 1022)->click();
    QTest::mouseClick(control<QPushButton>(&dialog, 1001), Qt::LeftButton);

    const QVector<Call> reports = transport.reportCalls();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].kind, Call::Send);
    QCOMPARE(reports[0].data.toHex(' '), QByteArray("04 03 01"));
    QCOMPARE(reports[1].kind, Call::Send);
    QCOMPARE(reports[1].data.toHex(' '), QByteArray("05 0a 03 04 00 3e 00 00 00 00"));
    QVERIFY(control<QPlainTextEdit>(&dialog, 1000)
                ->toPlainText()
                .endsWith(QString::fromUtf8("Setting command success\xEF\xBC\x81\n")));

    // A failing write logs its error code.
    transport.device("/dev/hidraw2")->sendFailures.insert(5, 71);
    QTest::mouseClick(control<QPushButton>(&dialog, 1001), Qt::LeftButton);
    // The log still holds the earlier messages, so only its end is compared. The literal is split
    // before 71 because a hex escape takes in every hex digit that follows; joined up, the
    // compiler would read \x8171.
    QVERIFY(control<QPlainTextEdit>(&dialog, 1000)
                ->toPlainText()
                .endsWith(QString::fromUtf8("Setting command Fail\xEF\xBC\x81"
                                            "71\n")));
}

void TestPadwrightDlg::typedTextSelectsNothing()
{
    FakeHidTransport transport;
    transport.devices = {keySwitch()};
    CPadwrightDlg dialog(transport);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));

    // Key 2 shows "F5"; the user types over it instead of picking an item.
    auto *list = control<QComboBox>(&dialog, 1003);
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("F6"));
    QCOMPARE(list->currentText(), QStringLiteral("F6"));
    // "F6" is a real entry at index 58, but stored with five blanks in front. The typed text must
    // not count as a choice of it, nor may the earlier "F5" survive.
    QCOMPARE(dialog.keyIndex(1), -1);
    transport.calls.clear();
    QTest::mouseClick(control<QPushButton>(&dialog, 1001), Qt::LeftButton);
    const QVector<Call> reports = transport.reportCalls();
    QCOMPARE(reports.size(), 2);
    // Key 2's code is "Not Use".
    QCOMPARE(reports[1].data.toHex(' '), QByteArray("05 0a 03 04 00 00 00 00 08 58"));
}

// Calls the two slots directly in place of a system notification. The device list is changed
// before each call, because the slots act on what the transport offers at that moment.
void TestPadwrightDlg::unplugAndPlug()
{
    FakeHidTransport transport;
    transport.devices = {keySwitch()};
    CPadwrightDlg dialog(transport);
    auto *setting = control<QPushButton>(&dialog, 1001);
    auto *log = control<QPlainTextEdit>(&dialog, 1000);
    QVERIFY(setting->isEnabled());

    transport.devices.clear();
    dialog.slot_deviceRemoved();
    QVERIFY(!setting->isEnabled());
    QCOMPARE(log->toPlainText(), QString::fromUtf8("Getting command success\xEF\xBC\x81\n"
                                                   "Device is disconnected\xEF\xBC\x81\n"));
    // The open handle count shows that the dialog lets go of the old handle on removal and holds
    // just one after the new arrival.
    QCOMPARE(transport.openHandles, 0);

    transport.devices = {keySwitch()};
    dialog.slot_deviceArrived();
    QVERIFY(setting->isEnabled());
    QVERIFY(
        log->toPlainText().endsWith(QString::fromUtf8("Getting command success\xEF\xBC\x81\n")));
    QCOMPARE(transport.openHandles, 1);
}

// Pins down that a message is inserted at the text cursor and not appended. textCursor() returns a
// copy, so the moved cursor has to be handed back with setTextCursor() to take effect.
void TestPadwrightDlg::logAtCaret()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    auto *log = control<QPlainTextEdit>(&dialog, 1000);
    // The caret moved to the start: the next message goes there.
    QTextCursor cursor = log->textCursor();
    cursor.movePosition(QTextCursor::Start);
    log->setTextCursor(cursor);
    dialog.appendLog(QStringLiteral("first\r\n"));
    QCOMPARE(log->toPlainText(), QString::fromUtf8("first\nDevice is disconnected\xEF\xBC\x81\n"));
}

// The menu and the About box each run their own event loop, so the test cannot simply go on after
// opening them. It queues timers beforehand, which fire inside those loops and do the user's part.
// sendEvent() returns once both are closed, and the results are checked after that.
void TestPadwrightDlg::aboutFromContextMenu()
{
    FakeHidTransport transport;
    CPadwrightDlg dialog(transport);
    dialog.show();
    QVERIFY(TestWindows::waitExposed(&dialog));

    QString menuText;
    QString aboutTitle;
    QStringList aboutTexts;
    bool aboutSeen = false;
    // The context menu opens; choose the About entry. The About box opens
    // modally; read it and press "OK".
    QTimer::singleShot(0, [&]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *about = nullptr;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator()) {
                menuText = action->text();
                about = action;
            }
        }
        // Queued before trigger(), because the box blocks there until it is closed; a timer set
        // afterwards would come too late to press "OK". The inner function uses only variables of
        // the test itself, not menu or about, which are gone once the outer function ends.
        QTimer::singleShot(0, [&]() {
            auto *box = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
            if (!box)
                return;
            aboutSeen = true;
            aboutTitle = box->windowTitle();
            for (QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    aboutTexts.append(label->text());
            }
            auto *ok = box->findChild<QPushButton *>();
            aboutTexts.append(ok->text());
            ok->click();
        });
        // The menu is closed first so that it is no longer the active popup when the modal box
        // appears.
        menu->close();
        if (about)
            about->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            dialog.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dialog, &event);

    QCOMPARE(menuText, QString::fromUtf8("联系方式(&A)..."));
    QVERIFY(aboutSeen);
    QCOMPARE(aboutTitle, kCaption);
    QCOMPARE(aboutTexts, (QStringList{kCaption, QStringLiteral("OK")}));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPadwrightDlg::applicationRunsTheDialog()
{
    // The application object runs the dialog modally on the system's own HID
    // layer and returns false when it closes. Whatever switch this machine has,
    // "Setting" is enabled exactly when the log reports a found switch.
    QString log;
    bool settingEnabled = false;
    bool dialogSeen = false;
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<CPadwrightDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        log = control<QPlainTextEdit>(dialog, 1000)->toPlainText();
        settingEnabled = control<QPushButton>(dialog, 1001)->isEnabled();
        dialog->reject();
    });
    // Closes the dialog should the check above not find it.
    QTimer::singleShot(20000, []() {
        // This timer is still pending when the test returns, so its function captures nothing. It
        // would also close a modal window of a test added behind this one if that window were open
        // when the 20 seconds run out.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    CPadwrightApp app;
    // Blocks until the dialog is closed, so the values captured by the first timer are complete
    // when the checks below run.
    QCOMPARE(app.InitInstance(), false);
    QVERIFY(dialogSeen);
    const QString disconnected = QString::fromUtf8("Device is disconnected\xEF\xBC\x81\n");
    // Three outcomes are accepted: no switch, a switch that was read, and a switch that was found
    // but could not be read. The last one logs a failure and still enables "Setting". The log text
    // is printed when none of them fits.
    QVERIFY2(log == disconnected || (settingEnabled && log.startsWith(QStringLiteral("Getting"))) ||
                 (settingEnabled && log.startsWith(QStringLiteral("Setting command fail"))),
             qPrintable(log));
    QCOMPARE(settingEnabled, log != disconnected);
}

ORVEX_TEST_MAIN(TestPadwrightDlg)
#include "tst_padwrightdlg.moc"
