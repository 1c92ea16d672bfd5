// The real program with its record root on a read-only file system (a drive
// the system remounted read-only after an error, a write-protected stick):
// snapshots and recordings fail, the program keeps running, and nothing is
// written. When the day's folder cannot be made, the user is told.

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <unistd.h>

namespace {
const int timeout = OrvexProcess::timeout;

// A folder that holds a read-only file system while it lives: a tmpfs
// mounted read-only where mounting is allowed, otherwise (for a user other
// than root, whom permissions bind) a folder without write permission.
class ReadOnlyRoot
{
public:
    // dayFolder: made (relative to the root) before the root turns read-only.
    explicit ReadOnlyRoot(const QString &dayFolder)
    {
        if (!dir_.isValid())
            return;
        const QString path = dir_.path();
        if (runs("mount", {"-t", "tmpfs", "-o", "size=1g,mode=0755", "tmpfs", path})) {
            mounted_ = true;
            valid_ = (dayFolder.isEmpty() || QDir().mkpath(path + '/' + dayFolder)) &&
                     runs("mount", {"-o", "remount,ro", path});
        } else if (geteuid() != 0) {
            valid_ = (dayFolder.isEmpty() || QDir().mkpath(path + '/' + dayFolder)) &&
                     makeReadOnly(path);
        }
    }
    ~ReadOnlyRoot()
    {
        if (mounted_)
            runs("umount", {"-l", dir_.path()});
        else
            makeWritable(dir_.path());
    }
    ReadOnlyRoot(const ReadOnlyRoot &) = delete;
    ReadOnlyRoot &operator=(const ReadOnlyRoot &) = delete;

    bool isValid() const { return valid_; }
    QString path() const { return dir_.path(); }

    // The files below the root.
    QStringList files() const
    {
        QStringList found;
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

private:
    static bool runs(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    static bool makeReadOnly(const QString &root)
    {
        bool ok = true;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList dirs{root};
        while (it.hasNext())
            dirs << it.next();
        for (const QString &dir : dirs)
            ok = QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner) && ok;
        return ok;
    }
    static void makeWritable(const QString &root)
    {
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir dir_;
    bool mounted_ = false;
    bool valid_ = false;
};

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
    ReadOnlyRoot root(dayFolderExists ? day : QString());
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
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("image save failed.")),
                                  qPrintable(orvex.log()), timeout);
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
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("begin recording:")),
                                  qPrintable(orvex.log()), timeout);
        QVERIFY(X11Windows::pressKey(window, XK_F11));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex.log().contains(QLatin1String("finish recording")),
                                  qPrintable(orvex.log()), timeout);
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
