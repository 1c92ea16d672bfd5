// The real program on the simulated camera, driven by the keyboard as a user
// could drive it: a new patient is registered, the examination form opens
// for him, F10 and F11 capture into his folders and rows, and a recording
// that runs when the user goes home is stopped by "Stop recording?" and still
// gets its row for him. (The header is not read from outside; the folders
// are named after the ID and name it shows.)

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
const int windowTimeout = OrvexProcess::timeout;

// Waits for a top-level window that is not among known; 0 when none came.
unsigned long waitForNewWindow(const QList<unsigned long> &known)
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

// A key press and release with modifiers (ShiftMask ...) sent to a window;
// the next key is sent only after a pause, so keys sent one after the other
// arrive in their order.
bool sendKey(unsigned long window, unsigned long keysym, unsigned int modifiers = 0)
{
    const bool sent = X11Windows::pressKey(window, keysym, modifiers);
    QTest::qWait(50);
    return sent;
}

// Types lower-case letters and digits.
bool typeText(unsigned long window, const QString &text)
{
    for (QChar c : text) {
        if (!sendKey(window, c.unicode()))
            return false;
    }
    return true;
}

// The program's database, read beside the running program.
class ProgramDatabase
{
public:
    explicit ProgramDatabase(const QString &file)
        : name_(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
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
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            result << row;
        }
        db.close(); // the program's writes are seen by the next query
        return result;
    }

private:
    QString name_;
};
} // namespace

class TestOrvexExam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }

    void registerCaptureAndGoHome()
    {
        QTemporaryDir home;
        OrvexProcess orvex(home.path());
        QVERIFY(orvex.start());
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains("set video dev:"), qPrintable(orvex.log()),
                                  windowTimeout);
        ProgramDatabase db(home.filePath("Orvex.db"));

        // The home form starts with the keyboard on its first tab button (new
        // patient): open that page and press its "New" button.
        const QList<unsigned long> before = X11Windows::topLevelWindows();
        QVERIFY(sendKey(window, XK_space));
        for (int i = 0; i < 3; ++i)
            QVERIFY(sendKey(window, XK_Tab));
        QVERIFY(sendKey(window, XK_space));
        const unsigned long dialog = waitForNewWindow(before);
        QVERIFY2(dialog, "the new-patient dialog did not open");

        // ID number, first name, last name; Shift+Tab from the ID number wraps
        // round to "OK".
        QVERIFY(typeText(dialog, "e2e42"));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(typeText(dialog, "anne"));
        QVERIFY(sendKey(dialog, XK_Tab));
        QVERIFY(typeText(dialog, "smith"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(sendKey(dialog, XK_Tab, ShiftMask));
        QVERIFY(sendKey(dialog, XK_space));

        QList<QStringList> users;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(users = db.rows("SELECT uuid,idno,fnam,lnam FROM user")).isEmpty(), windowTimeout);
        QCOMPARE(users.size(), 1);
        const QString uuid = users.first().value(0);
        QCOMPARE(users.first().mid(1), (QStringList{"e2e42", "anne", "smith"}));

        // The examination form is open for him: its header's ID and name
        // name the capture folders.
        const QString day = home.path() + "/RecFiles/e2e42_anne-smith/e2e42_" +
                            QDate::currentDate().toString("yyMMdd");
        // F10 is taken ("take snap:") once the form has loaded the patient;
        // until then the camera page has nobody to capture for. So it is
        // pressed until taken, at most once a second.
        for (int attempt = 0; attempt < 30 && !orvex.log().contains("take snap:"); ++attempt) {
            QVERIFY(X11Windows::pressKey(window, XK_F10));
            // Not taken within the second: the loop presses again.
            (void)QTest::qWaitFor([&] { return orvex.log().contains("take snap:"); }, 1100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(TestHome::filesBelow(day, ".png").size(), 1, windowTimeout);
        const QString photo = TestHome::filesBelow(day, ".png").first();
        auto files = [&] {
            QStringList list;
            for (const QStringList &row :
                 db.rows("SELECT file FROM recd WHERE uuid=? ORDER BY dttm", {uuid}))
                list << QDir::fromNativeSeparators(row.value(0));
            return list;
        };
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList{photo}, windowTimeout);

        // F11 twice: a video with its row.
        QTest::qWait(1100); // one capture per second
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("begin recording:"), windowTimeout);
        QTest::qWait(2000);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY_WITH_TIMEOUT(orvex.log().contains("finish recording"), windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 2, windowTimeout);
        const QString video = files().at(1);
        QVERIFY2(video.startsWith(day + "/e2e42_") && video.endsWith(".mp4"), qPrintable(video));
        QVERIFY(QFileInfo::exists(video));

        // A recording still running when the user goes home: "Stop
        // recording?" is answered with Yes, and the recording keeps its row.
        QTest::qWait(1100);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_COMPARE_WITH_TIMEOUT(orvex.log().count("begin recording:"), 2, windowTimeout);
        QTest::qWait(1500);
        const QList<unsigned long> beforeQuestion = X11Windows::topLevelWindows();
        // The keyboard went from the hidden home form to the examination
        // form's first button: back home.
        QVERIFY(sendKey(window, XK_space));
        const unsigned long question = waitForNewWindow(beforeQuestion);
        QVERIFY2(question, "no \"Stop recording?\" question");
        QVERIFY(sendKey(question, XK_Return));
        QTRY_COMPARE_WITH_TIMEOUT(orvex.log().count("finish recording"), 2, windowTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 3, windowTimeout);
        const QString last = files().at(2);
        QVERIFY2(last.startsWith(day + "/e2e42_") && last.endsWith(".mp4"), qPrintable(last));
        QVERIFY(last != video);

        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexExam)
#include "tst_orvexexam.moc"
