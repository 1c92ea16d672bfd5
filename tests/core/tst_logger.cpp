/*
 * Tests the log from both ends: the text of a single line, and what arrives in the file or on
 * standard output when ordinary Qt messages are sent. init() runs before each test, clears the log
 * file, points Logger at it and installs the handler, so qDebug() and qWarning() go through
 * Logger; cleanup() undoes this because path and handler are shared by the whole process. The
 * results are read back with fileLines() or StandardOutputCapture and taken apart with
 * linePattern.
 */
#include "core/logger.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <thread>
#include <vector>

#include <cstdio>
#include <unistd.h>

namespace {
// Capture 1 is the message after the tab. A line that doesn't match gives an empty capture, so a
// comparison with an expected text fails.
const QRegularExpression linePattern(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{3}\\t(.*)$"));

// Empty parts are kept: "a\nb\n" gives "a", "b" and an empty last entry. A file that cannot be
// opened gives an empty list.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// While it lives, this process's standard output goes to a file; finish()
// restores it and returns what was written.
class StandardOutputCapture
{
public:
    StandardOutputCapture()
    {
        if (!file_.open())
            return;
        // Text still buffered from before the capture must go to the real output, or it would be
        // flushed into the file later.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        valid_ = saved_ >= 0 && dup2(file_.handle(), STDOUT_FILENO) >= 0;
    }
    // A failed QVERIFY returns from the test early; the destructor then still gives standard
    // output back.
    ~StandardOutputCapture() { finish(); }
    StandardOutputCapture(const StandardOutputCapture &) = delete;
    StandardOutputCapture &operator=(const StandardOutputCapture &) = delete;

    bool isValid() const { return valid_; }

    QStringList finish()
    {
        // Restoring happens once. The destructor's later call finds -1 and leaves the descriptors
        // alone.
        if (saved_ >= 0) {
            // Flush while the descriptor still leads to the file, otherwise buffered lines would
            // miss the capture.
            std::fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
        }
        QStringList lines;
        for (const QString &line : fileLines(file_.fileName())) {
            if (!line.isEmpty())
                lines.append(line);
        }
        return lines;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    bool valid_ = false;
};

// The lines about the log file that could not be opened.
QStringList openFailureLines(const QStringList &lines)
{
    QStringList found;
    for (const QString &line : lines) {
        const QString text = linePattern.match(line).captured(1);
        if (text.startsWith(QLatin1String("log file cannot be opened:")))
            found.append(text);
    }
    return found;
}

// What QFile says when path cannot be opened the way the log opens it.
QString openError(const QString &path)
{
    QFile file(path);
    // Opening may create the file, so this suits only paths expected to fail; an empty result
    // means that it opened.
    if (file.open(QIODevice::ReadWrite | QIODevice::Append))
        return QString();
    return file.errorString();
}
} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        path = TestHome::path() + QStringLiteral("/log.txt");
        QFile::remove(path);
        Logger::setFilePath(path);
        Logger::install();
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        Logger::setFilePath(QString());
    }

    void lineFormat()
    {
        const QString line = Logger::formatLine(QStringLiteral("open camera"));
        QVERIFY(line.endsWith(QStringLiteral("\topen camera\n")));
        // The pattern describes a line without its line feed, hence chopped(1).
        QVERIFY2(linePattern.match(line.chopped(1)).hasMatch(), qPrintable(line));
        // Exactly one line feed, also for a text that brings its own.
        QCOMPARE(Logger::formatLine(QStringLiteral("done\n")).count(QLatin1Char('\n')), 1);
    }

    void appendsToTheFile()
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier line\n");
        existing.close();

        qDebug() << "first";
        // This message brings its own line feed; the count of 4 below shows that it adds no blank
        // line.
        qWarning("second\n");
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last line feed
        QCOMPARE(lines.at(0), QStringLiteral("earlier line"));
        QVERIFY(linePattern.match(lines.at(1)).hasMatch());
        QCOMPARE(linePattern.match(lines.at(1)).captured(1), QStringLiteral("first"));
        QCOMPARE(linePattern.match(lines.at(2)).captured(1), QStringLiteral("second"));
        QCOMPARE(lines.at(3), QString());
    }

    void unopenableFileIsSkipped()
    {
        const QString missingFolder = TestHome::path() + QStringLiteral("/no/such/folder/log.txt");
        Logger::setFilePath(missingFolder);
        qDebug() << "lost for the file";
        QVERIFY(!QFile::exists(missingFolder));
        // The next message tries again and succeeds once the file can be opened.
        Logger::setFilePath(path);
        qDebug() << "kept";
        // "kept" as the very first line also shows that the lost message isn't written afterwards.
        // value(0) gives an empty string if there are no lines.
        QCOMPARE(linePattern.match(fileLines(path).value(0)).captured(1), QStringLiteral("kept"));
    }

    void unopenableFileSaysWhyOnce()
    {
        // A folder in the file's place cannot be opened as a file, not even by root.
        const QString folder = TestHome::path() + QStringLiteral("/log-folder");
        QVERIFY(QDir().mkpath(folder));
        const QString reason = openError(folder);
        QVERIFY(!reason.isEmpty());
        Logger::setFilePath(folder);
        {
            StandardOutputCapture capture;
            QVERIFY(capture.isValid());
            qDebug() << "first";
            qDebug() << "second";
            qDebug() << "third";
            // Finishing before the comparisons lets a failure report reach the real standard
            // output.
            const QStringList lines = capture.finish();
            // Every line still reaches standard output, and one more says why.
            QStringList texts;
            for (const QString &line : lines)
                texts.append(linePattern.match(line).captured(1));
            // The filter sets the line with the reason aside, so its position among the messages
            // doesn't matter.
            QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^(first|second|third)$"))),
                     (QStringList{"first", "second", "third"}));
            QCOMPARE(openFailureLines(lines),
                     QStringList{
                         QStringLiteral("log file cannot be opened: %1 (%2)").arg(folder, reason)});
        }

        // Another file that cannot be opened says its own reason once more.
        const QString missingFolder = TestHome::path() + QStringLiteral("/no/such/folder/log.txt");
        const QString missingReason = openError(missingFolder);
        QVERIFY(!missingReason.isEmpty());
        Logger::setFilePath(missingFolder);
        StandardOutputCapture capture;
        QVERIFY(capture.isValid());
        qDebug() << "fourth";
        qDebug() << "fifth";
        QCOMPARE(openFailureLines(capture.finish()),
                 QStringList{QStringLiteral("log file cannot be opened: %1 (%2)")
                                 .arg(missingFolder, missingReason)});
        QVERIFY(!QFile::exists(missingFolder));
    }

    void manyThreadsWriteWholeLines()
    {
        constexpr int threads = 8;
        constexpr int perThread = 300;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    qDebug().noquote() << QStringLiteral("thread %1 line %2 ").arg(t).arg(i)
                                       << QString(40, QLatin1Char('x'));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        QStringList lines = fileLines(path);
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), threads * perThread);
        // Two spaces precede the x's: one ends the formatted text, the other is put in by QDebug
        // between items. The single \d for the thread fits numbers 0 to 7 and limits the test to
        // ten threads.
        const QRegularExpression body(QStringLiteral("^thread (\\d) line (\\d+)  x{40}$"));
        QSet<QString> seen;
        for (const QString &line : lines) {
            const QRegularExpressionMatch outer = linePattern.match(line);
            QVERIFY2(outer.hasMatch(), qPrintable(line));
            QVERIFY2(body.match(outer.captured(1)).hasMatch(), qPrintable(line));
            seen.insert(outer.captured(1));
        }
        // With 8 * 300 = 2400 lines counted above, 2400 different texts mean that no message was
        // lost or written twice.
        QCOMPARE(seen.size(), threads * perThread);
    }

private:
    QString path;
};

ORVEX_TEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
