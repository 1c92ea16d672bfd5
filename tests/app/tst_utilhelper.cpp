/*
 * Checks the record folder, exam number, patient name and name order functions of UtilHelper,
 * together with a few constants, against a test home folder. The slots share one process, one
 * UtilHelper instance and one set of settings, and Qt Test runs them in declaration order. The
 * first slot sets up the record root that the removal tests later read back from the "path"
 * setting, so it has to stay first. Data-driven slots get their rows from the matching _data slot.
 */
#include "core/settings.h"
#include "app/utilhelper.h"
#include "tests/support/testhome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

class TestUtilHelper : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: a fresh account gets the default record folder.
    void constructionRepairsTheRecordRoot()
    {
        // The stored folder does not exist, so creating the instance has to replace the setting
        // with the default and make that folder.
        Settings::write("path", TestHome::path() + "/gone");
        UtilHelper *hub = UtilHelper::instance();
        QVERIFY(hub);
        QCOMPARE(hub->parent(), QCoreApplication::instance());
        const QString root = TestHome::path() + "/RecFiles";
        QCOMPARE(Settings::read("path", ""), root);
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(UtilHelper::instance(), hub);
        QCOMPARE(UtilHelper::defaultRecordDir(), root);
    }

    void examNumber_data()
    {
        // Rows are built from the current date because the counter restarts when the stored day is
        // not today.
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyyMMdd");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sequence");
        QTest::newRow("nothing stored") << "" << "00001";
        QTest::newRow("yesterday") << yesterday + "#00042" << "00001";
        QTest::newRow("today 00009") << today + "#00009" << "00010";
        QTest::newRow("unreadable") << "garbage" << "00001";
        QTest::newRow("bad date") << "2024-13-45#00007" << "00001";
        // Five digits are kept by wrapping to 00000, whereas a new day starts at 00001.
        QTest::newRow("wraps after 99999") << today + "#99999" << "00000";
    }
    void examNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sequence);
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        Settings::write("LastExamDateNo", stored);
        QCOMPARE(UtilHelper::newExamNumber(), today + sequence);
        // The number is returned without a separator but stored with "#" between day and sequence.
        QCOMPARE(Settings::read("LastExamDateNo", ""), today + "#" + sequence);
    }

    void examNumbersCountUpWithinADay()
    {
        Settings::write("LastExamDateNo", "");
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        QCOMPARE(UtilHelper::newExamNumber(), today + "00001");
        QCOMPARE(UtilHelper::newExamNumber(), today + "00002");
        // Eight date digits plus five sequence digits.
        QCOMPARE(UtilHelper::newExamNumber().size(), 13);
    }

    void removeRecordPathCascades()
    {
        const QString root = Settings::read("path", "");
        const QString patient = root + "/P1_Anne";
        const QString day = patient + "/P1_250101";
        QVERIFY(QDir().mkpath(day));
        // This second patient keeps the root from being empty during the first cascade.
        QVERIFY(QDir().mkpath(root + "/P2_Bob"));
        const QString first = day + "/P1_250101101010.png";
        const QString second = day + "/P1_250101101011.png";
        for (const QString &file : {first, second}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        // With true, parents left empty are removed too; the day folder survives this call because
        // of the second file.
        QVERIFY(UtilHelper::removeRecordPath(first, true));
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFileInfo(day).isDir()); // still holds the second file

        // Now the day folder is empty, so it goes, and then the patient folder above it.
        QVERIFY(UtilHelper::removeRecordPath(second, true));
        QVERIFY(!QFileInfo(day).exists());
        QVERIFY(!QFileInfo(patient).exists());
        QVERIFY(QFileInfo(root).isDir()); // the root stays, with the other patient
        QVERIFY(QFileInfo(root + "/P2_Bob").isDir());

        // The last empty patient folder cascades up to the root, which stays.
        QVERIFY(UtilHelper::removeRecordPath(root + "/P2_Bob", true));
        QVERIFY(QFileInfo(root).isDir());
    }

    void removeRecordPathRefusals()
    {
        const QString root = Settings::read("path", "");
        // The root is refused with either flag, and a trailing slash must not disguise it.
        QVERIFY(!UtilHelper::removeRecordPath(root, true));
        QVERIFY(!UtilHelper::removeRecordPath(root + "/", false));
        QVERIFY(QFileInfo(root).isDir());

        // A folder that is not empty is not removed.
        QVERIFY(QDir().mkpath(root + "/P3/day"));
        QVERIFY(!UtilHelper::removeRecordPath(root + "/P3", false));
        QVERIFY(QFileInfo(root + "/P3/day").isDir());
        // A path that does not exist counts as removed.
        QVERIFY(UtilHelper::removeRecordPath(root + "/P3/day/none.mp4", false));
    }

    void patientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("spaces") << "Anne Marie Smith" << "Anne-Marie-Smith";
        QTest::newRow("no spaces") << "Smith" << "Smith";
    }
    void patientName()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        UtilHelper::instance()->setPatientName(name);
        QCOMPARE(UtilHelper::instance()->patientName(), stored);
    }

    void nameOrderIsStoredAndAnnounced()
    {
        UtilHelper *hub = UtilHelper::instance();
        // The spy counts from here, so the two calls below must give exactly two signals.
        QSignalSpy spy(hub, &UtilHelper::nameformat_changed);
        hub->setNameLastFirst(true);
        QVERIFY(hub->nameLastFirst());
        QCOMPARE(Settings::read("NameLastFirst", ""), QStringLiteral("1"));
        hub->setNameLastFirst(false);
        QCOMPARE(Settings::read("NameLastFirst", ""), QStringLiteral("0"));
        QCOMPARE(spy.count(), 2);
    }

    void productTypeOfThisProgram() { QCOMPARE(UtilHelper::productType(), 1); }

    void camOperationIsARegisteredType()
    {
        // The lookup is by name and gives UnknownType for an unregistered type, which queued
        // connections could not carry.
        QVERIFY(QMetaType::type("CAM_OPERATION") != QMetaType::UnknownType);
        QCOMPARE(int(CAM_WHITE_BALANCE), 6);
    }
};

ORVEX_TEST_GUILESS_MAIN(TestUtilHelper)
#include "tst_utilhelper.moc"
