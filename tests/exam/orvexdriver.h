#pragma once

// Driving the real Orvex program from outside, as a user would: keys and
// mouse clicks through the X server, the program's shown widgets read from
// the file the widget-map plugin (tests/support/widgetmap) keeps up to date,
// and its register read beside it. Shared by the tests that start the real
// program; a test target that includes this defines ORVEX_TEST_PLUGIN_DIR
// and links orvex_testx11, Qt5::Sql and X11::Xtst.

#include "tests/support/orvexprocess.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QList>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace OrvexDriver {

// How long a test waits for a window or a widget of the program.
constexpr int windowTimeout = OrvexProcess::timeout;

// Waits for a top-level window that is not among known; 0 when none came.
inline unsigned long waitForNewWindow(const QList<unsigned long> &known)
{
    unsigned long found = 0;
    // The outcome is the window found, or 0.
    (void)QTest::qWaitFor(
        [&] {
            for (unsigned long window : X11Windows::topLevelWindows()) {
                if (!known.contains(window))
                    found = window;
            }
            return found != 0;
        },
        windowTimeout);
    return found;
}

// Waits for a top-level window of that title while processing events (so
// the program's output is read and it never blocks on a full pipe); 0 when
// none came.
inline unsigned long waitForTitle(const QString &title, int timeout)
{
    unsigned long found = 0;
    // The outcome is the window found, or 0.
    (void)QTest::qWaitFor(
        [&] {
            const QList<unsigned long> windows = X11Windows::find(title);
            found = windows.isEmpty() ? 0 : windows.first();
            return found != 0;
        },
        timeout);
    return found;
}

// A key press and release with modifiers (ShiftMask ...) sent to a window;
// the next key is sent only after a pause, so keys sent one after the other
// arrive in their order.
inline bool sendKey(unsigned long window, unsigned long keysym, unsigned int modifiers = 0)
{
    const bool sent = X11Windows::pressKey(window, keysym, modifiers);
    QTest::qWait(50);
    return sent;
}

// Types lower-case letters and digits.
inline bool typeText(unsigned long window, const QString &text)
{
    for (QChar c : text) {
        if (!sendKey(window, c.unicode()))
            return false;
    }
    return true;
}

// A left click at a point of the screen through the X server's test
// extension, so it reaches the program as a user's mouse click does.
// With clicks 2, a double click (the two clicks sent at once, well inside
// any double-click time).
inline bool clickAt(const QPoint &point, int clicks = 1)
{
    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr),
                                                               XCloseDisplay);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return false;
    XTestFakeMotionEvent(display.get(), -1, point.x(), point.y(), CurrentTime);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(display.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(display.get(), 1, False, CurrentTime);
    }
    XSync(display.get(), False);
    return true;
}

// One shown widget of the program as the widget-map plugin reports it:
// where it is on the screen, whether it is enabled or checked, its text.
struct ShownWidget
{
    QString path; // object names from the window down to the widget
    QRect rect;
    bool enabled = false;
    bool checked = false;
    QString text;

    QString name() const { return path.section(QLatin1Char('/'), -1); }
    bool isValid() const { return rect.isValid(); }
    // True when the widget lies inside a named widget of that object name.
    bool isInside(const QString &ancestor) const
    {
        QStringList names = path.split(QLatin1Char('/'));
        names.removeLast();
        return names.contains(ancestor);
    }
};

// The program's shown widgets, read from the file the plugin keeps up to
// date. It only tells where to click and what the program shows; what
// happened is checked on files, rows, the PACS and the log.
class WidgetMap
{
public:
    explicit WidgetMap(const QString &file) : file_(file) {}

    // The plugin's options for the program's environment.
    void addTo(OrvexProcess &orvex) const
    {
        orvex.setEnv(QStringLiteral("QT_PLUGIN_PATH"), QString::fromUtf8(ORVEX_TEST_PLUGIN_DIR));
        orvex.setEnv(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                     QStringLiteral("orvexwidgetmap:") + file_);
    }

    // Every shown widget at one moment (the plugin replaces the file whole).
    QList<ShownWidget> widgets() const
    {
        QList<ShownWidget> list;
        for (const QString &line : TestHome::readTextFile(file_).split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() != 5)
                continue;
            const QStringList rect = fields.at(2).split(QLatin1Char(' '));
            const QStringList flags = fields.at(3).split(QLatin1Char(' '));
            if (rect.size() != 4 || flags.size() != 2)
                continue;
            ShownWidget widget;
            widget.path = fields.at(0);
            widget.rect = QRect(rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(),
                                rect.at(3).toInt());
            widget.enabled = flags.at(0) == QLatin1String("1");
            widget.checked = flags.at(1) == QLatin1String("1");
            widget.text = fields.at(4);
            list << widget;
        }
        return list;
    }

    // The shown widgets of that object name among widgets (inside a widget
    // named ancestor, when given).
    static QList<ShownWidget> findAll(const QList<ShownWidget> &widgets, const QString &name,
                                      const QString &ancestor = QString())
    {
        QList<ShownWidget> found;
        for (const ShownWidget &widget : widgets) {
            if (widget.name() == name && (ancestor.isEmpty() || widget.isInside(ancestor)))
                found << widget;
        }
        return found;
    }

    // The shown widget of that object name among widgets (inside a widget
    // named ancestor, when given); invalid when none or several are shown.
    static ShownWidget find(const QList<ShownWidget> &widgets, const QString &name,
                            const QString &ancestor = QString())
    {
        const QList<ShownWidget> found = findAll(widgets, name, ancestor);
        return found.size() == 1 ? found.first() : ShownWidget();
    }

    // The shown widget of that object name now; invalid when none or
    // several are shown.
    ShownWidget widget(const QString &name, const QString &ancestor = QString()) const
    {
        return find(widgets(), name, ancestor);
    }

    // The shown tiles of the thumbnail grid of that object name among widgets.
    static QList<ShownWidget> tiles(const QList<ShownWidget> &widgets, const QString &grid)
    {
        QList<ShownWidget> found;
        for (const ShownWidget &widget : widgets) {
            if (widget.path.contains(QLatin1Char('/') + grid + QLatin1Char('/')) &&
                widget.name().startsWith(QLatin1String("thumbnailwidget-")))
                found << widget;
        }
        return found;
    }
    QList<ShownWidget> tiles(const QString &grid) const { return tiles(widgets(), grid); }

private:
    QString file_;
};

// Clicks the shown widget of that name in its middle once it is shown
// and enabled.
inline void click(const WidgetMap &map, const QString &name)
{
    ShownWidget widget;
    QTRY_VERIFY2_WITH_TIMEOUT((widget = map.widget(name)).isValid() && widget.enabled,
                              qPrintable(name + " is not shown or not enabled"), windowTimeout);
    QVERIFY(clickAt(widget.rect.center()));
}

// Answers the question box of that text with its default button, Yes.
inline void answerYes(const WidgetMap &map, const QString &text)
{
    const unsigned long question = waitForTitle("Confirm", windowTimeout);
    QVERIFY2(question, qPrintable("no question " + text));
    QTRY_COMPARE_WITH_TIMEOUT(map.widget("MessageBoxTextLabel").text, text, windowTimeout);
    QVERIFY(sendKey(question, XK_Return));
    QTRY_VERIFY_WITH_TIMEOUT(X11Windows::find("Confirm").isEmpty(), windowTimeout);
}

// The program's database, read beside the running program.
class ProgramDatabase
{
public:
    // file: the program's SQLite file; in the run on PostgreSQL the server
    // of the test instead, which the program's home is pointed at.
    explicit ProgramDatabase(const QString &file)
        : name_(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        if (PgServer *server = TestHome::postgres()) {
            server->addConnection(name_);
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    }
    ~ProgramDatabase()
    {
        {
            QSqlDatabase::database(name_, false).close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    ProgramDatabase(const ProgramDatabase &) = delete;
    ProgramDatabase &operator=(const ProgramDatabase &) = delete;

    // The rows of a query, each as a list of its values' texts.
    QList<QStringList> rows(const QString &sql, const QVariantList &values = {})
    {
        QSqlDatabase db = QSqlDatabase::database(name_);
        QList<QStringList> result;
        if (!db.isOpen() && !db.open())
            return result;
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return result;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i) {
                // A server's time stamps in the text form SQLite keeps.
                const QVariant value = query.value(i);
                row << (value.type() == QVariant::DateTime
                            ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                            : value.toString());
            }
            result << row;
        }
        db.close(); // the program's writes are seen by the next query
        return result;
    }

private:
    QString name_;
};

// In the run on PostgreSQL: points the program's home at the test's server
// with an empty register there, as a fresh home has an empty file.
inline bool freshServerRegister(const QString &home)
{
    PgServer *server = TestHome::postgres();
    if (!server)
        return true;
    bool ok = server->configureHome(home);
    {
        QSqlDatabase db = server->addConnection(QStringLiteral("fresh"));
        ok = ok && db.open();
        QSqlQuery query(db);
        ok = ok && query.exec(QStringLiteral(
                       "DROP TABLE IF EXISTS \"user\", recd, exam_order, exam_order_detail"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    return ok;
}

} // namespace OrvexDriver
