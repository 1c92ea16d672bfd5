// Dragging a frameless window by its title bar, as every framed dialog does:
// only a left press inside a shown title bar (on the bar or on a child of it
// that passes the press up) starts a drag, each move carries the window by
// the mouse's way, and the release ends it.

#include "shell/titlebardrag.h"
#include "tests/support/testhome.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

class TestTitleBarDrag : public QObject
{
    Q_OBJECT

private slots:
    void drag_data()
    {
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("barHidden");
        QTest::addColumn<bool>("moves");

        QTest::newRow("left press on the bar") << "bar" << int(Qt::LeftButton) << false << true;
        QTest::newRow("left press on the title label")
            << "label" << int(Qt::LeftButton) << false << true;
        QTest::newRow("right press on the bar") << "bar" << int(Qt::RightButton) << false << false;
        QTest::newRow("left press below the bar")
            << "body" << int(Qt::LeftButton) << false << false;
        QTest::newRow("left press where a hidden bar was")
            << "window" << int(Qt::LeftButton) << true << false;
    }

    void drag()
    {
        QFETCH(QString, pressOn);
        QFETCH(int, button);
        QFETCH(bool, barHidden);
        QFETCH(bool, moves);

        QWidget window;
        window.resize(400, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QWidget(&window);
        bar->setFixedHeight(50);
        auto *label = new QLabel(QStringLiteral("Title"), bar);
        label->move(10, 10);
        auto *body = new QWidget(&window);
        layout->addWidget(bar);
        layout->addWidget(body, 1);
        new TitleBarDrag(&window, bar);
        bar->setHidden(barHidden);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget *target = &window;
        if (pressOn == QLatin1String("bar"))
            target = bar;
        else if (pressOn == QLatin1String("label"))
            target = label;
        else if (pressOn == QLatin1String("body"))
            target = body;
        // The press is at (5, 5) in the target, the mouse then goes its way
        // on the screen; what the window does not pass on reaches it.
        const QPoint local(5, 5);
        auto send = [&](QEvent::Type type, QPoint by, Qt::MouseButton which,
                        Qt::MouseButtons held) {
            QMouseEvent event(type, local + by, QPoint(500, 500) + by, which, held, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        const auto pressed = Qt::MouseButton(button);
        const QPoint start = window.pos();
        send(QEvent::MouseButtonPress, QPoint(), pressed, pressed);
        send(QEvent::MouseMove, QPoint(15, 10), Qt::NoButton, pressed);
        QCOMPARE(window.pos(), moves ? start + QPoint(15, 10) : start);
        send(QEvent::MouseMove, QPoint(25, 30), Qt::NoButton, pressed);
        QCOMPARE(window.pos(), moves ? start + QPoint(25, 30) : start);
        send(QEvent::MouseButtonRelease, QPoint(25, 30), pressed, Qt::NoButton);
        const QPoint end = window.pos();
        // After the release a move carries nothing.
        send(QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::NoButton);
        QCOMPARE(window.pos(), end);
    }
};

ORVEX_TEST_MAIN(TestTitleBarDrag)
#include "tst_titlebardrag.moc"
