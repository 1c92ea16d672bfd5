// The order of the main window's device changes without the window: what a
// user asks for while a device refresh or a camera opening runs (in their
// local event loops) is done after it, one change at a time, and a close
// waits for the running change.

#include "shell/devicechangequeue.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QMap>
#include <QtTest>

#include <memory>

namespace {
// The changes a test asks for while a piece of work runs, one list per work
// in the order the work runs: "refresh" (by the user), "auto" (the retry
// timer's), "camera:<entry>", "camera:-" (no entry), "close", "delete:<entry>"
// (the entry is deleted, as a refresh does with its old entries).
using Script = QList<QStringList>;
} // namespace

Q_DECLARE_METATYPE(Script)

class TestDeviceChangeQueue : public QObject
{
    Q_OBJECT

    // The camera entries A, B and X.
    QMap<QString, QAction *> entries;
    std::unique_ptr<DeviceChangeQueue> queue;
    QStringList log;
    Script script;
    int runs = 0;
    int depth = 0;
    int deepest = 0;
    QList<bool> closeAnswers;

    void work(const QString &what)
    {
        ++depth;
        deepest = qMax(deepest, depth);
        log << what;
        // A refresh or a camera runs as a change; the close comes after one,
        // when the window may close.
        QCOMPARE(queue->isRunning(), what != QLatin1String("close"));
        const QStringList requests = runs < script.size() ? script.at(runs) : QStringList();
        ++runs;
        for (const QString &request : requests)
            ask(request);
        --depth;
    }

    void ask(const QString &request)
    {
        if (request == QLatin1String("refresh")) {
            queue->refresh(true);
        } else if (request == QLatin1String("auto")) {
            queue->refresh(false);
        } else if (request == QLatin1String("close")) {
            closeAnswers << queue->mayClose();
        } else if (request.startsWith(QLatin1String("camera:"))) {
            queue->chooseCamera(entries.value(request.mid(7)));
        } else if (request.startsWith(QLatin1String("delete:"))) {
            delete entries.take(request.mid(7));
        } else {
            QFAIL(qPrintable("unknown request " + request));
        }
    }

private slots:
    void init()
    {
        for (const char *name : {"A", "B", "X"}) {
            auto *action = new QAction(QString::fromLatin1(name), this);
            action->setData(QString::fromLatin1(name));
            entries.insert(QString::fromLatin1(name), action);
        }
        log.clear();
        script.clear();
        closeAnswers.clear();
        runs = depth = deepest = 0;
        queue = std::make_unique<DeviceChangeQueue>([this] { work(QStringLiteral("refresh")); },
                                                    [this](QAction *action) {
                                                        work(action ? QStringLiteral("camera ") +
                                                                          action->data().toString()
                                                                    : QStringLiteral("camera -"));
                                                    },
                                                    [this] { work(QStringLiteral("close")); });
    }

    void cleanup()
    {
        queue.reset();
        qDeleteAll(entries);
        entries.clear();
    }

    void order_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<Script>("during");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<bool>>("mayClose");

        const QList<bool> none;
        QTest::newRow("refresh by the user during a refresh")
            << "refresh" << Script{{"refresh"}} << QStringList{"refresh", "refresh"} << none;
        QTest::newRow("automatic refresh during a refresh is dropped")
            << "refresh" << Script{{"auto", "auto"}} << QStringList{"refresh"} << none;
        QTest::newRow("repeated refreshes run once") << "camera:X" << Script{{"refresh", "refresh"}}
                                                     << QStringList{"camera X", "refresh"} << none;
        QTest::newRow("camera during a refresh")
            << "refresh" << Script{{"camera:A"}} << QStringList{"refresh", "camera A"} << none;
        QTest::newRow("the last camera chosen wins")
            << "camera:X" << Script{{"camera:A", "camera:B"}} << QStringList{"camera X", "camera B"}
            << none;
        QTest::newRow("no entry chosen during a change is no request")
            << "camera:X" << Script{{"camera:A", "camera:-"}} << QStringList{"camera X", "camera A"}
            << none;
        QTest::newRow("a camera before a refresh")
            << "camera:X" << Script{{"refresh", "camera:A"}}
            << QStringList{"camera X", "camera A", "refresh"} << none;
        QTest::newRow("a deleted entry is not opened")
            << "refresh" << Script{{"camera:A", "delete:A"}} << QStringList{"refresh"} << none;
        QTest::newRow("requests during a waiting change run after it")
            << "refresh" << Script{{"camera:A"}, {"camera:B"}, {"refresh"}}
            << QStringList{"refresh", "camera A", "camera B", "refresh"} << none;
        QTest::newRow("a close waits and drops the rest")
            << "camera:X" << Script{{"camera:A", "refresh", "close"}}
            << QStringList{"camera X", "close"} << QList<bool>{false};
        QTest::newRow("a close before other requests drops them too")
            << "refresh" << Script{{"close", "camera:B", "refresh"}}
            << QStringList{"refresh", "close"} << QList<bool>{false};
        QTest::newRow("a close during a waiting change waits for it")
            << "refresh" << Script{{"camera:A"}, {"close"}}
            << QStringList{"refresh", "camera A", "close"} << QList<bool>{false};
    }

    // Each request runs as a change of its own after the running one: never
    // inside it, never in the same turn of the event loop.
    void order()
    {
        QFETCH(QString, first);
        QFETCH(Script, during);
        QFETCH(QStringList, expected);
        QFETCH(QList<bool>, mayClose);
        script = during;

        ask(first);
        QCOMPARE(log, expected.mid(0, 1));
        QVERIFY(!queue->isRunning());
        QTRY_COMPARE(log, expected);
        // Nothing more follows.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(log, expected);
        QCOMPARE(deepest, 1);
        QCOMPARE(closeAnswers, mayClose);
        QVERIFY(!queue->isRunning());
    }

    // Without a running change everything runs at once, and the window may
    // close.
    void idle()
    {
        QVERIFY(queue->mayClose());
        queue->refresh(false);
        QCOMPARE(log, QStringList{"refresh"});
        queue->chooseCamera(nullptr);
        QCOMPARE(log, (QStringList{"refresh", "camera -"}));
        queue->chooseCamera(entries.value("B"));
        QCOMPARE(log, (QStringList{"refresh", "camera -", "camera B"}));
        QVERIFY(queue->mayClose());
        QCoreApplication::processEvents();
        QCOMPARE(log.size(), 3);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestDeviceChangeQueue)
#include "tst_devicechangequeue.moc"
