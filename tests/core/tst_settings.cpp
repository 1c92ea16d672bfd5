#include "core/settings.h"
#include "tests/support/testhome.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace {
// Under the sanitizers realloc always copies, so the toolkit's INI writer
// (which grows its buffer a few bytes at a time) takes minutes for values of
// megabytes.
constexpr bool underSanitizer = TestHome::underSanitizer();
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(Settings::filePath()); }

    void fileLiesInHome()
    {
        QCOMPARE(Settings::filePath(), TestHome::path() + QStringLiteral("/Orvex.ini"));
    }

    void missingKeysGiveEachReaderItsDefault()
    {
        Settings settings;
        QCOMPARE(settings.value("path", ""), QString());
        QCOMPARE(settings.value("path", "."), QStringLiteral("."));
        QCOMPARE(Settings::read("language", "en"), QStringLiteral("en"));
        QVERIFY(!QFile::exists(Settings::filePath())); // reading writes nothing
    }

    void writeIsSeenByTheNextAccessor()
    {
        Settings writer;
        writer.setValue("pacs.port", "104");
        // Seen by another accessor while the writer still lives, and after.
        QCOMPARE(Settings::read("pacs.port", ""), QStringLiteral("104"));
        writer.setValue("pacs.port", "11112");
        QCOMPARE(Settings().value("pacs.port", ""), QStringLiteral("11112"));
    }

    void storedAsTextInTheGeneralSection()
    {
        Settings::write("pacs.aet", "ARCHIVE");
        Settings::write("NameLastFirst", "1");
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith("[General]"), qPrintable(text));
        QVERIFY2(text.contains("pacs.aet=ARCHIVE"), qPrintable(text));
        QVERIFY2(text.contains("NameLastFirst=1"), qPrintable(text));
    }

    void fileDeletedWhileRunning()
    {
        Settings::write("hospital", "St. Mary");
        QCOMPARE(Settings::read("hospital", ""), QStringLiteral("St. Mary"));
        QVERIFY(QFile::remove(Settings::filePath()));
        QCOMPARE(Settings::read("hospital", "none"), QStringLiteral("none"));
        Settings::write("department", "ENT");
        QVERIFY(QFile::exists(Settings::filePath()));
        QCOMPARE(Settings::read("department", ""), QStringLiteral("ENT"));
        QCOMPARE(Settings::read("hospital", "none"), QStringLiteral("none"));
    }

    // Another program (an editor, a second instance) replaces the file
    // between two reads: the next read has its values. Each replacement
    // carries its own modification time, as one made at another moment does.
    void fileChangedByAnotherProgramIsReadAgain()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
        int round = 0;
        const auto replace = [&](const QByteArray &content) {
            {
                QSaveFile file(Settings::filePath());
                if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
                    !file.commit())
                    return false;
            }
            QFile file(Settings::filePath());
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(start.addSecs(++round), QFileDevice::FileModificationTime);
        };
        QVERIFY(replace("[General]\nhospital=North\n"));
        Settings reader;
        QCOMPARE(reader.value("hospital", ""), QStringLiteral("North"));
        QVERIFY(replace("[General]\nhospital=South\n"));
        QCOMPARE(reader.value("hospital", ""), QStringLiteral("South"));
        QVERIFY(replace("[General]\nhospital=South\ndepartment=ENT\n"));
        QCOMPARE(Settings::read("department", ""), QStringLiteral("ENT"));
        // Our own write keeps what the other program wrote.
        Settings::write("pacs.aet", "ARCHIVE");
        QCOMPARE(Settings::read("hospital", ""), QStringLiteral("South"));
        QCOMPARE(Settings::read("pacs.aet", ""), QStringLiteral("ARCHIVE"));
    }

    void unicodeTextSurvives()
    {
        Settings::write("watertext", QString::fromUtf8("内镜 Ärztehaus"));
        QCOMPARE(Settings::read("watertext", ""), QString::fromUtf8("内镜 Ärztehaus"));
    }

    // A settings file that is not one (binary garbage, a value of 10 MB from a
    // damaged or foreign file) gives each reader its default, and the next
    // setting written is kept.
    void damagedFileGivesDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random;
        quint32 state = 2024;
        for (int i = 0; i < 256 * 1024; ++i) {
            state = state * 1664525u + 1013904223u;
            random.append(char(state >> 24));
        }
        QTest::newRow("binary garbage") << random;
        QTest::newRow("binary garbage after a section") << QByteArray("[General]\n") + random;
        QTest::newRow("zero bytes") << QByteArray(100000, '\0');
        // Under a sanitizer the values are plain text just over the longest
        // one read (see underSanitizer).
        const int big = underSanitizer ? Settings::kMaxValueLength + 1024 : 10 * 1024 * 1024;
        const char foreign = underSanitizer ? 'y' : '\xe5';
        const QByteArray size = underSanitizer ? QByteArray("over-long") : QByteArray("10 MB");
        QTest::newRow((size + " value").constData())
            << QByteArray("[General]\nlanguage=") + QByteArray(big, 'x') +
                   QByteArray("\nImageFormat=") + QByteArray(big, foreign) + '\n';
        QTest::newRow((size + " key").constData()) << QByteArray(big, 'k') + "=1\n";
    }

    void damagedFileGivesDefaults()
    {
        QFETCH(QByteArray, content);
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();

        QCOMPARE(Settings::read("language", "en"), QString("en"));
        QCOMPARE(Settings::read("ImageFormat", "jpg"), QString("jpg"));
        QCOMPARE(Settings::read("path", "/records"), QString("/records"));
        QCOMPARE(Settings::read("fps", "30"), QString("30"));
        Settings::write("watertext", "Clinic");
        QCOMPARE(Settings::read("watertext", ""), QString("Clinic"));
    }

    void longestValueIsKept()
    {
        const QString longest(Settings::kMaxValueLength, QLatin1Char('a'));
        Settings::write("watertext", longest);
        QCOMPARE(Settings::read("watertext", ""), longest);
        Settings::write("watertext", longest + QLatin1Char('a'));
        QCOMPARE(Settings::read("watertext", "default"), QString("default"));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
