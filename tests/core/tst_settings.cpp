#include "core/settings.h"
#include "tests/support/testhome.h"

#include <QFile>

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

    void unicodeTextSurvives()
    {
        Settings::write("watertext", QString::fromUtf8("内镜 Ärztehaus"));
        QCOMPARE(Settings::read("watertext", ""), QString::fromUtf8("内镜 Ärztehaus"));
    }
};

ORVEX_TEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
