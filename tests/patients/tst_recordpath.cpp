// Record folder and file names: ordinary IDs and names give the names the
// program has always written; hostile ones never lead out of the record root.

#include "patients/recordpath.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QTemporaryDir>

// Checks how RecordPath builds folder and file names from a root, an ID, a name and a time. Qt
// Test calls each _data slot first and then runs the slot of the same name once per row, so the
// tables hold the cases and the slots hold the comparisons. All paths share one fixed time, which
// lets the expected names be plain literals. The last slot goes on to create folders on disk,
// under a temporary root.
class TestRecordPath : public QObject
{
    Q_OBJECT
private slots:
    void ordinaryNames_data();
    void ordinaryNames();
    void hostileNames_data();
    void hostileNames();
    void makeFolderCreatesTheDayFolder();
};

namespace {
// Shows up as 240614 in the day folder and as 240614090507 in the file name. The 123 milliseconds
// appear in no expected name: the stem stops at the second.
const QDateTime when(QDate(2024, 6, 14), QTime(9, 5, 7, 123));
}

void TestRecordPath::ordinaryNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relative");
    // The stem is root, relative folder and file name without a suffix. Its leading /root is the
    // root that ordinaryNames passes in, so the two must change together.
    QTest::addColumn<QString>("stem");
    QTest::newRow("patient") << "1001"
                             << "Anne-Smith"
                             << "1001_Anne-Smith/1001_240614/"
                             << "/root/1001_Anne-Smith/1001_240614/1001_240614090507";
    QTest::newRow("anonymous") << "anonymous"
                               << "anonymous"
                               << "anonymous_anonymous/anonymous_240614/"
                               << "/root/anonymous_anonymous/anonymous_240614/"
                                  "anonymous_240614090507";
    // Dots and spaces are replaced only at the ends of a name, so "A.1 b" stays as it is.
    QTest::newRow("letters of any script, inner dots and spaces")
        << "A.1 b"
        << "Müller-Jürgen 王"
        << "A.1 b_Müller-Jürgen 王/A.1 b_240614/"
        << "/root/A.1 b_Müller-Jürgen 王/A.1 b_240614/A.1 b_240614090507";
}

void TestRecordPath::ordinaryNames()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, relative);
    QFETCH(QString, stem);
    const RecordPath paths(QStringLiteral("/root"), id, name, when);
    QCOMPARE(paths.relativeFolder(), relative);
    QCOMPARE(paths.stem(), stem);
    // The suffix is handed over without its dot; the path gets it added.
    QCOMPARE(paths.snapshotPath(QStringLiteral("jpg")), stem + QStringLiteral(".jpg"));
    QCOMPARE(paths.recordingPath(), stem + QStringLiteral(".mp4"));
}

void TestRecordPath::hostileNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    // Both dots stand at an end of the text, so each becomes an underscore.
    QTest::newRow("parent folder") << ".."
                                   << "__";
    QTest::newRow("this folder") << "."
                                 << "_";
    // Only the first dot is at an end: it turns into "_", the second stays, and the slash turns
    // into "_", which gives "_._x".
    QTest::newRow("climb out") << "../x"
                               << "_._x";
    // The inner ".." pairs survive, but with no slash left they are just characters within one
    // component.
    QTest::newRow("deep climb") << "../../../etc/passwd"
                                << "_._.._.._etc_passwd";
    QTest::newRow("slash") << "a/b"
                           << "a_b";
    QTest::newRow("backslash") << "a\\b"
                               << "a_b";
    QTest::newRow("drive colon") << "C:"
                                 << "C_";
    QTest::newRow("windows specials") << "a*b?c\"d<e>f|g"
                                      << "a_b_c_d_e_f_g";
    // Each control character gets an underscore of its own; the two at the end are not merged into
    // one.
    QTest::newRow("control characters")
        << QString("a\nb\tc") + QChar(0x7f) + QChar(0x1b) << "a_b_c__";
    // The character is added as a QChar because in a literal "\x85b" the escape would swallow the
    // b as well.
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) + "b"
                                << "a_b";
    QTest::newRow("leading dot") << ".hidden"
                                 << "_hidden";
    // Only the last character is replaced. The dot before it then no longer ends the name and
    // stays.
    QTest::newRow("trailing dot and space") << "name. "
                                            << "name._";
    QTest::newRow("leading space") << " name"
                                   << "_name";
    QTest::newRow("absolute path") << "/etc"
                                   << "_etc";
}

void TestRecordPath::hostileNames()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(RecordPath::safeName(text), safe);

    // Whatever goes in as ID or name, the capture lands two folders below the
    // root, in a file whose name is one component.
    const QString root = QStringLiteral("/srv/records");
    for (const auto &pair :
         {std::make_pair(text, QStringLiteral("name")),
          std::make_pair(QStringLiteral("1001"), text), std::make_pair(text, text)}) {
        const RecordPath paths(root, pair.first, pair.second, when);
        const QString clean = QDir::cleanPath(paths.recordingPath());
        // cleanPath resolves any "..", so a path that climbs out loses this prefix. The slash
        // keeps a sibling such as /srv/records2 from matching.
        QVERIFY2(clean.startsWith(root + QLatin1Char('/')), qPrintable(clean));
        const QStringList below = clean.mid(root.size() + 1).split(QLatin1Char('/'));
        // Patient folder, day folder and file.
        QCOMPARE(below.size(), 3);
        for (const QString &component : below) {
            QVERIFY(component != QLatin1String(".") && component != QLatin1String(".."));
            QVERIFY(!component.isEmpty());
        }
        // The checks above see only the cleaned path; this one shows that there was nothing to
        // clean.
        QCOMPARE(clean, paths.recordingPath());
    }
}

void TestRecordPath::makeFolderCreatesTheDayFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const RecordPath paths(root.path(), QStringLiteral("../1001"), QStringLiteral("a/b"), when);
    QVERIFY(paths.makeFolder());
    QVERIFY(QFileInfo(paths.folder()).isDir());
    // cleanPath drops the slash that ends the folder.
    QCOMPARE(QDir::cleanPath(paths.folder()),
             root.path() + QStringLiteral("/_._1001_a_b/_._1001_240614"));
    // A root that is a file cannot take a folder.
    QFile file(root.filePath(QStringLiteral("plain")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(
        !RecordPath(file.fileName(), QStringLiteral("1"), QStringLiteral("n"), when).makeFolder());
}

ORVEX_TEST_GUILESS_MAIN(TestRecordPath)
#include "tst_recordpath.moc"
