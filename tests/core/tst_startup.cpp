/*
 * Checks what the startup helpers make of a command line and of the style files in a program
 * folder. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for
 * each row. init() sends Qt's messages into one shared list before each run and cleanup() takes
 * the handler away again, so a case can also ask whether the fallback line was logged. The
 * built-in sheets it compares with come from the Qt resources of the test program itself.
 */
#include "core/startup.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
// Global because a Qt message handler is a plain function that gets no context pointer. It is
// filled without a lock, so messages must come from one thread.
QStringList captured;
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

// Must match the logged text character for character: contains() on a string list compares whole
// entries, not parts of them.
const char *missingStyleLine = "style file not exist or empty, will use built in style!";

// The leading colon makes the name a Qt resource path. A resource that cannot be opened gives a
// null string, so callers check for empty text before they compare.
QString builtIn(const QString &name)
{
    QFile file(QLatin1Char(':') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QVERIFY returns from the function it stands in, so a failure here is recorded but the calling
// test runs on. The file is flushed and closed on return, before anyone reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        captured.clear();
        qInstallMessageHandler(captureHandler);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void logOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::newRow("none") << QStringList{"orvex"} << "";
        QTest::newRow("-log") << QStringList{"orvex", "-log"} << "debug.log";
        QTest::newRow("upper case") << QStringList{"orvex", "-LOG"} << "debug.log";
        QTest::newRow("-log= relative") << QStringList{"orvex", "-log=x.txt"} << "x.txt";
        QTest::newRow("-LOG= any case") << QStringList{"orvex", "-Log=x.txt"} << "x.txt";
        // The quotes go, but the space inside the path stays.
        QTest::newRow("quotes removed")
            << QStringList{"orvex", "-log=\"/var/log/my orvex.log\""} << "/var/log/my orvex.log";
        QTest::newRow("quoted option") << QStringList{"orvex", "\"-log=a.txt\""} << "a.txt";
        // The later option wins, in both orders: a plain -log after -log=x.txt goes back to
        // debug.log.
        QTest::newRow("-log then -log=") << QStringList{"orvex", "-log", "-log=x.txt"} << "x.txt";
        QTest::newRow("-log= then -log") << QStringList{"orvex", "-log=x.txt", "-log"} << "debug.log";
        QTest::newRow("first argument examined") << QStringList{"-log"} << "debug.log";
        // Neither a longer word that begins with -log nor a log without its dash counts as the
        // option.
        QTest::newRow("others ignored")
            << QStringList{"orvex", "-logfile", "log", "-simulate"} << "";
    }
    void logOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QCOMPARE(Startup::logPathFromArguments(arguments), path);
    }

    void versionOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::newRow("none") << QStringList{"orvex"} << false;
        QTest::newRow("--version") << QStringList{"orvex", "--version"} << true;
        QTest::newRow("any letter case") << QStringList{"orvex", "--VERSION"} << true;
        QTest::newRow("among other options")
            << QStringList{"orvex", "-simulate", "--version", "-log"} << true;
        // Unlike the log option, the search skips index 0, so a program with this name does not
        // report its version.
        QTest::newRow("program name not examined") << QStringList{"--version"} << false;
        QTest::newRow("single dash") << QStringList{"orvex", "-version"} << false;
        QTest::newRow("longer word") << QStringList{"orvex", "--versions"} << false;
    }
    void versionOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        QCOMPARE(Startup::versionRequested(arguments), requested);
    }

    void relativeLogPathLiesInProgramFolder()
    {
        QCOMPARE(Startup::absoluteLogPath("x.txt", "/opt/orvex/bin"),
                 QStringLiteral("/opt/orvex/bin/x.txt"));
        QCOMPARE(Startup::absoluteLogPath("/tmp/x.txt", "/opt/orvex/bin"),
                 QStringLiteral("/tmp/x.txt"));
    }

    void styleChoice_data()
    {
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("fileName");
        // Null and empty differ here: QByteArray() means that no file is written, QByteArray("")
        // that a file of zero bytes is.
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<bool>("expectFileText");
        QTest::addColumn<bool>("expectLogLine");
        QTest::newRow("file") << 1 << "style.qss" << QByteArray("QWidget { color: red; }") << true
                              << false;
        // An empty file also gives the built-in sheet, but without the log line.
        QTest::newRow("empty file") << 1 << "style.qss" << QByteArray("") << false << false;
        QTest::newRow("missing file") << 1 << "style.qss" << QByteArray() << false << true;
        QTest::newRow("industrial file")
            << 2 << "style-industry.qss" << QByteArray("QWidget { color: blue; }") << true << false;
        QTest::newRow("industrial missing") << 2 << "style-industry.qss" << QByteArray() << false
                                            << true;
    }
    void styleChoice()
    {
        QFETCH(int, productType);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(bool, expectFileText);
        QFETCH(bool, expectLogLine);

        QTemporaryDir programDir;
        // isNull() and not isEmpty(), or the empty-file row would turn into a second missing-file
        // row.
        if (!content.isNull())
            writeFile(programDir.filePath(fileName), content);
        // The other product's sheet lying beside it must not be taken.
        const QString other = productType == 2 ? "style.qss" : "style-industry.qss";
        writeFile(programDir.filePath(other), "QWidget { color: green; }");

        const QString text = Startup::styleSheet(programDir.path(), productType);
        const QString expected = expectFileText ? QString::fromUtf8(content) : builtIn(fileName);
        // Without this, a missing resource would make both sides empty and the comparison would
        // pass.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(text, expected);
        QCOMPARE(captured.contains(QString::fromLatin1(missingStyleLine)), expectLogLine);
    }

    void unreadableFileFallsBackWithTheLine()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir programDir;
        writeFile(programDir.filePath("style.qss"), "QWidget { color: red; }");
        // Takes away the right to read while the file stays in place, so opening it fails although
        // it exists. The temporary folder can still delete it, as that needs rights on the folder
        // only.
        QFile::setPermissions(programDir.filePath("style.qss"), QFileDevice::WriteOwner);
        QCOMPARE(Startup::styleSheet(programDir.path(), 1), builtIn("style.qss"));
        QVERIFY(captured.contains(QString::fromLatin1(missingStyleLine)));
    }

    // styleChoice() can only tell the two products apart in its fallback rows if these texts
    // differ.
    void builtInSheetsDiffer()
    {
        QVERIFY(!builtIn("style.qss").isEmpty());
        QVERIFY(!builtIn("style-industry.qss").isEmpty());
        QVERIFY(builtIn("style.qss") != builtIn("style-industry.qss"));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
