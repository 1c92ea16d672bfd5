/*
 * Checks the program's own message box: its frame, title and text, the answer to a question, how
 * it grows with long text, and dragging it by the title bar. For boxes that block, an action is
 * queued before the call; it runs inside the box's event loop and has to close the box, or the
 * call would not return. The other boxes are created within the test and mostly shown without
 * blocking, and their geometry or visibility is read once they are exposed. Mouse input is built
 * by hand and sent straight to a widget. The last test turns to the menu bar and its effect on the
 * cursor.
 */
#include "shell/appcursor.h"
#include "shell/menubar.h"
#include "shell/messageboxbase.h"
#include "shell/zmessagebox.h"
#include "tests/support/shownlabel.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
// Runs action on the modal box as soon as it is shown.
void onModalBox(std::function<void(ZMessageBox *)> action)
{
    // Has to be called before the blocking call, whose event loop then fires the timer. If no box
    // is up yet, the function queues itself again instead of looping, which leaves the event loop
    // free to show the box. The action is captured by value because this function has returned by
    // the time it runs.
    QTimer::singleShot(0, [action] {
        auto *box = qobject_cast<ZMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            onModalBox(action); // not up yet
            return;
        }
        action(box);
    });
}

// Returns the first button with this text, hidden or not, so tests that care about visibility ask
// for it separately.
QPushButton *buttonWithText(QWidget *box, const QString &text)
{
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The event goes to the target directly and is handled before the call returns, so results can be
// compared at once. "buttons" is the state after the event: the left button for a press or a drag,
// none for a release. A move carries no causing button, as Qt expects.
void sendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void frameAndObjectNames()
    {
        ZMessageBox box;
        QCOMPARE(box.objectName(), QStringLiteral("MessageBoxBase"));
        QCOMPARE(box.size(), QSize(580, 318));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
        auto *titleBar = box.findChild<QWidget *>("widgetMsgBoxTitleBar");
        QVERIFY(titleBar);
        QCOMPARE(titleBar->height(), 50);
        QCOMPARE(box.contentsWidget()->objectName(), QStringLiteral("widgetMsgBoxContents"));
        auto *close = box.findChild<QToolButton *>("toolButtonClose");
        QVERIFY(close);
        // The close button takes no focus, so the keyboard stays with the buttons that answer the
        // box.
        QCOMPARE(close->focusPolicy(), Qt::NoFocus);
        QVERIFY(!close->icon().pixmap(24).isNull()); // the picture is built in
        QVERIFY(box.findChild<QLabel *>("MessageBoxTextLabel"));
        QVERIFY(box.findChild<QPushButton *>("msgButtonOK"));
        QVERIFY(box.findChild<QPushButton *>("msgButtonYes"));
    }

    void titleInTitleBarAndWindowTitle()
    {
        ZMessageBox box;
        box.setInformation("Remind", "Start failed, check if it is running");
        QCOMPARE(box.windowTitle(), QStringLiteral("Remind"));
        QCOMPARE(box.findChild<QLabel *>("labelTitle")->text(), QStringLiteral("Remind"));
        QCOMPARE(box.text(), QStringLiteral("Start failed, check if it is running"));
    }

    void question_data()
    {
        QTest::addColumn<QString>("press"); // a button text, or "close"
        QTest::addColumn<bool>("answer");
        // Closing the box by its title bar counts as "No", so a question is agreed to only by
        // pressing "Yes".
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("close button") << "close" << false;
    }
    void question()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        // Starts with the value that fails the test, so the check at the end passes only if the
        // action has run and found the OK button hidden. The reference stays valid because
        // question() blocks within this function.
        bool okShown = true;
        onModalBox([press, &okShown](ZMessageBox *box) {
            okShown = box->findChild<QPushButton *>("msgButtonOK")->isVisible();
            if (press == "close")
                box->findChild<QToolButton *>("toolButtonClose")->click();
            else
                buttonWithText(box, press)->click();
        });
        QCOMPARE(ZMessageBox::question(nullptr, "Confirm", "Exit this software?"), answer);
        QVERIFY(!okShown);
    }

    void informationHasOnlyOK()
    {
        QStringList visible;
        // The Yes and No buttons exist in an information box too and are only hidden, so visible
        // ones are collected. That must happen before the click, which closes the box and hides
        // them all.
        onModalBox([&visible](ZMessageBox *box) {
            for (QPushButton *button : box->findChildren<QPushButton *>())
                if (button->isVisible())
                    visible << button->text();
            buttonWithText(box, "OK")->click();
        });
        ZMessageBox::information(nullptr, "Warning", "Disk is full");
        QCOMPARE(visible, QStringList{"OK"});
    }

    void setQuestionAfterSetInformation()
    {
        ZMessageBox box;
        box.setInformation("Warning", "first");
        box.show();
        QVERIFY(TestWindows::waitExposed(&box));
        // The same box changes from information to question while it is on the screen, so the OK
        // button has to give way to the other two at once.
        box.setQuestion("Confirm", "second");
        QVERIFY(!box.findChild<QPushButton *>("msgButtonOK")->isVisible());
        QVERIFY(buttonWithText(&box, "Yes")->isVisible());
        QVERIFY(buttonWithText(&box, "No")->isVisible());
        QCOMPARE(box.windowTitle(), QStringLiteral("Confirm"));
        // Shown without blocking; "No" hides it with the rejected result.
        buttonWithText(&box, "No")->click();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Rejected));
    }

    // A long message (a server's reason, a path) grows the box: every line
    // is shown and the button keeps its place beneath the text.
    void longTextShownWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("Disk is full");
        QString server = QStringLiteral(
            "The patient database server cannot be reached. Photos and videos are still stored, "
            "and their records are written when the server is back.\nServer: PostgreSQL "
            "orvex@db.example.org:55432/orvex\nReason: ");
        // Four repeats of the reason make a text far beyond the usual message, with line breaks in
        // front and a long stretch without one that has to wrap.
        for (int i = 0; i < 4; ++i)
            server += QStringLiteral("could not connect to server: Connection refused Is the "
                                     "server running on host and accepting TCP/IP connections "
                                     "on port 55432? ");
        QTest::newRow("long") << server;
    }

    void longTextShownWhole()
    {
        QFETCH(QString, text);
        ZMessageBox box;
        box.setInformation("Warning", text);
        box.show();
        QVERIFY(TestWindows::waitExposed(&box));
        auto *label = box.findChild<QLabel *>("MessageBoxTextLabel");
        auto *ok = box.findChild<QPushButton *>("msgButtonOK");
        QVERIFY(label && ok);
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // smaller label would cut off lines. The message prints both numbers.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        // Both rectangles are brought into the box's coordinates, as the widgets may have
        // different parents. QRect::bottom() is the last row inside: a label at 60 with height 100
        // ends at 159, so a button starting at 160 passes.
        const QRect labelArea(label->mapTo(&box, QPoint()), label->size());
        const QRect okArea(ok->mapTo(&box, QPoint()), ok->size());
        QVERIFY(labelArea.bottom() < okArea.top());
        QVERIFY(box.rect().contains(okArea));
    }

    // The texts hold what a label would change if it took them for rich text: tags, double blanks,
    // line breaks and entities. Shown as given, "&amp;" stays five characters and does not become
    // "&".
    void textsShownAsTheyStand_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("a patient's markup") << "Remind"
                                            << "<b>bold</b>  --  <i>x</i> Smith";
        QTest::newRow("the recovery notice of a patient with markup")
            << "Remind"
            << "1 interrupted recording was recovered\n<b>bold</b> <i>x</i> Smith, "
               "2024-06-14 09:05:07";
        QTest::newRow("a failure with a path") << "Warning"
                                               << "Failed to save picture!\n/home/u/RecFiles/"
                                                  "<b>bold</b>_<i>x</i>-Smith/a.png";
        QTest::newRow("entities and a tag in the title") << "<u>Warning</u>"
                                                         << "a &amp; b &lt;c&gt; <br> d";
        QTest::newRow("an ordinary message") << "Warning"
                                             << "Disk is full, stop recording";
    }

    // A message shows its text and title exactly as given, as an
    // information and as a question, line breaks and all.
    void textsShownAsTheyStand()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        ZMessageBox box;
        auto *label = box.findChild<QLabel *>("MessageBoxTextLabel");
        auto *titleLabel = box.findChild<QLabel *>("labelTitle");
        QVERIFY(label && titleLabel);
        box.setInformation(title, text);
        box.show();
        QVERIFY(TestWindows::waitExposed(&box));
        // text() gives back the message that was set, while ShownLabel reads what the label
        // displays; markup taken as formatting would pass the first check and fail the second.
        QCOMPARE(box.text(), text);
        QCOMPARE(ShownLabel::text(label), text);
        QCOMPARE(ShownLabel::text(titleLabel), title);
        // The added "?" makes the second text differ from the first, so a label that was not
        // updated is noticed.
        box.setQuestion(title, text + "?");
        QCOMPARE(ShownLabel::text(label), text + "?");
        QCOMPARE(ShownLabel::text(titleLabel), title);
    }

    void draggedByTheTitleBarOnly()
    {
        MessageBoxBase box;
        box.move(200, 200);
        box.show();
        QVERIFY(TestWindows::waitExposed(&box));
        const QPoint start = box.pos();

        QWidget *contents = box.contentsWidget();
        // The same kind of drag as below, but on the contents: the box must stay where it is.
        sendMouse(contents, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
        sendMouse(contents, QEvent::MouseMove, QPoint(90, 80), Qt::LeftButton);
        sendMouse(contents, QEvent::MouseButtonRelease, QPoint(90, 80), Qt::NoButton);
        QCOMPARE(box.pos(), start);

        auto *titleBar = box.findChild<QWidget *>("widgetMsgBoxTitleBar");
        sendMouse(titleBar, QEvent::MouseButtonPress, QPoint(100, 25), Qt::LeftButton);
        // The pointer goes from (100, 25) to (140, 55), so the box has to move by (40, 30). The
        // box is still at its start when the global position is worked out, so that distance is
        // the same on the screen.
        sendMouse(titleBar, QEvent::MouseMove, QPoint(140, 55), Qt::LeftButton);
        QCOMPARE(box.pos(), start + QPoint(40, 30));
        sendMouse(titleBar, QEvent::MouseButtonRelease, QPoint(140, 55), Qt::NoButton);
        // After the release a move does nothing.
        sendMouse(titleBar, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
        QCOMPARE(box.pos(), start + QPoint(40, 30));
    }

    void menuBarSetsTheArrow()
    {
        MenuBar bar;
        bar.addMenu("File");
        // Without mouse tracking a widget gets move events only while a button is held, and the
        // bar could not react to a pointer merely passing over it.
        QVERIFY(bar.hasMouseTracking());
        // Another shape is set first, so the arrow found at the end can only come from the move
        // over the bar.
        AppCursor::set(Qt::SizeFDiagCursor);
        sendMouse(&bar, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
        QCOMPARE(AppCursor::shape(), Qt::ArrowCursor);
    }
};

ORVEX_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
