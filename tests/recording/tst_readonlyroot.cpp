// The real program with its record root on a read-only file system (a drive
// the system remounted read-only after an error, a write-protected stick):
// snapshots and recordings fail, the program keeps running, and nothing is
// written. The user is told when the day's folder cannot be made and when
// a file cannot be written into it.

#include "tests/support/orvexprocess.h"
#include "tests/support/readonlyroot.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/keysym.h>

namespace {
const int timeout = OrvexProcess::timeout;

// Presses Return on the "Warning" box and waits until it is gone.
bool dismissWarning(unsigned long box)
{
    return X11Windows::pressKey(box, XK_Return) &&
           QTest::qWaitFor([] { return X11Windows::find(QStringLiteral("Warning")).isEmpty(); },
                           timeout);
}
} // namespace

class TestReadOnlyRoot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }
    void captureFails_data();
    void captureFails();
};

void TestReadOnlyRoot::captureFails_data()
{
    QTest::addColumn<bool>("dayFolderExists");
    // The day's folder cannot be made: both captures say so in a box.
    QTest::newRow("empty root") << false;
    // The day's folder is there, its files cannot be written.
    QTest::newRow("day folder exists") << true;
}

void TestReadOnlyRoot::captureFails()
{
    QFETCH(bool, dayFolderExists);
    const QString day = QStringLiteral("anonymous_anonymous/anonymous_") +
                        QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    ReadOnlyRoot root(dayFolderExists ? QStringList{day} : QStringList());
    if (!root.isValid())
        QSKIP("no read-only file system can be made here (root without mount rights)");
    QVERIFY(root.files().isEmpty());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    {
        QSettings settings(home.filePath("Orvex.ini"), QSettings::IniFormat);
        settings.setValue("path", root.path());
    }
    OrvexProcess orvex(home.path());
    QVERIFY(orvex.start());
    QString why;
    const unsigned long window = orvex.waitForMainWindow(&why);
    QVERIFY2(window, qPrintable(why + '\n' + orvex.log()));
    QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("set video dev:")),
                              qPrintable(orvex.log()), timeout);

    // Snapshot.
    QVERIFY(X11Windows::pressKey(window, XK_F10));
    if (dayFolderExists) {
        // The file cannot be written: said once, in a box.
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
        QVERIFY2(box, qPrintable(orvex.log()));
        QVERIFY(orvex.log().contains(QLatin1String("image save failed.")));
        QVERIFY(dismissWarning(box));
    } else {
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
        QVERIFY2(box, qPrintable(orvex.log()));
        QVERIFY(dismissWarning(box));
        // Logged once the box is closed.
        QTRY_VERIFY2_WITH_TIMEOUT(
            orvex.log().contains(QLatin1String("make save directory failed!")),
            qPrintable(orvex.log()), timeout);
    }

    // Recording.
    QTest::qWait(1100); // one capture request per second
    QVERIFY(X11Windows::pressKey(window, XK_F11));
    if (dayFolderExists) {
        // The recording's file cannot be made: the user is told and the
        // recording is over, so the next F11 starts a new one (and fails
        // the same way) rather than stopping one that writes nothing.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
            QVERIFY2(box, qPrintable(orvex.log()));
            const qint64 told = QDateTime::currentSecsSinceEpoch();
            QCOMPARE(orvex.log().count(QLatin1String("begin recording:")), attempt);
            QCOMPARE(orvex.log().count(QLatin1String("record file open failed:")), attempt);
            QVERIFY(dismissWarning(box));
            if (attempt == 2)
                break;
            // One capture request per second.
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > told, timeout);
            QVERIFY(X11Windows::pressKey(window, XK_F11));
        }
        QVERIFY(!orvex.log().contains(QLatin1String("finish recording")));
    } else {
        const unsigned long box = X11Windows::waitFor(QStringLiteral("Warning"), timeout);
        QVERIFY2(box, qPrintable(orvex.log()));
        QVERIFY(dismissWarning(box));
        QTRY_COMPARE_WITH_TIMEOUT(orvex.log().count(QLatin1String("make save directory failed!")),
                                  2, timeout);
        QVERIFY(!orvex.log().contains(QLatin1String("begin recording:")));
    }

    QCOMPARE(orvex.process().state(), QProcess::Running);
    QCOMPARE(orvex.quitThroughQuestion(window), QString());
    QVERIFY2(root.files().isEmpty(), qPrintable(root.files().join('\n')));
}

ORVEX_TEST_GUILESS_MAIN(TestReadOnlyRoot)
#include "tst_readonlyroot.moc"
