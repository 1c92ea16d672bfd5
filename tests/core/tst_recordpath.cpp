// Record folder and file names: ordinary IDs and names give the names the
// program has always written; hostile ones never lead out of the record root;
// long ones are cut to names the file system takes, each patient's his own.

#include "core/recordpath.h"
#include "recording/avrecorder.h"
#include "recording/recordingjournal.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

class TestRecordPath : public QObject
{
    Q_OBJECT
private slots:
    void ordinaryNames_data();
    void ordinaryNames();
    void hostileNames_data();
    void hostileNames();
    void makeFolderCreatesTheDayFolder();
    void longNames_data();
    void longNames();
    void namesAlikeUpToTheCut_data();
    void namesAlikeUpToTheCut();
    void cutNamesStayTheSame_data();
    void cutNamesStayTheSame();
};

namespace {
const QDateTime when(QDate(2024, 6, 14), QTime(9, 5, 7, 123));

QString repeated(const QString &text, int times)
{
    QString all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// count different Chinese characters (three bytes each in UTF-8).
QString han(int count, int first = 0)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(0x4e00 + (first + i * 37) % 0x5000);
    return text;
}

// count different emoji, each a surrogate pair (four bytes in UTF-8).
QString emoji(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const uint point = 0x1f600 + uint(i % 64);
        text += QString::fromUcs4(&point, 1);
    }
    return text;
}

// count Latin letters and digits, as a typed ID or name.
QString latin(int count, const QString &start = QString())
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text = start;
    for (int i = 0; text.size() < count; ++i)
        text += alphabet.at(i % alphabet.size());
    return text;
}

int bytes(const QString &name)
{
    return int(QFile::encodeName(name).size());
}

// Every high surrogate followed by a low one, every low one after a high one.
bool wholeSurrogatePairs(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() &&
            (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()))
            return false;
        if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}

const QRegularExpression hashMark(QStringLiteral("~[0-9a-f]{8}$"));

// What a cut name says about the uncut one: empty when all is well.
QString checkCut(const QString &cut, const QString &uncut, int maxBytes)
{
    if (!hashMark.match(cut).hasMatch())
        return QStringLiteral("no hash mark at the end of ") + cut;
    const QString head = cut.left(cut.size() - 9);
    if (!uncut.startsWith(head))
        return QStringLiteral("not the beginning of the uncut name: ") + cut;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, uncut);
    characters.setPosition(head.size());
    if (!characters.isAtBoundary())
        return QStringLiteral("cut inside a character: ") + cut;
    if (head.endsWith(QLatin1Char('.')) || head.endsWith(QLatin1Char(' ')))
        return QStringLiteral("a dot or space at the cut: ") + cut;
    // The cut keeps all that fits but the dots and spaces it ends on: with
    // them and the next character the name would be too long.
    int next = head.size();
    while (next < uncut.size() && (uncut.at(next) == '.' || uncut.at(next) == ' '))
        ++next;
    characters.setPosition(next);
    const int end = characters.toNextBoundary();
    const QString more =
        uncut.mid(head.size(), end > next ? end - head.size() : next - head.size());
    if (bytes(cut) + bytes(more) <= maxBytes)
        return QStringLiteral("cut shorter than needed: ") + cut;
    return QString();
}
} // namespace

void TestRecordPath::ordinaryNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relative");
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
    QCOMPARE(paths.snapshotPath(QStringLiteral("jpg")), stem + QStringLiteral(".jpg"));
    QCOMPARE(paths.recordingPath(), stem + QStringLiteral(".mp4"));
}

void TestRecordPath::hostileNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("parent folder") << ".."
                                   << "__";
    QTest::newRow("this folder") << "."
                                 << "_";
    QTest::newRow("climb out") << "../x"
                               << "_._x";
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
    QTest::newRow("control characters")
        << QString("a\nb\tc") + QChar(0x7f) + QChar(0x1b) << "a_b_c__";
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) + "b"
                                << "a_b";
    QTest::newRow("leading dot") << ".hidden"
                                 << "_hidden";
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
        QVERIFY2(clean.startsWith(root + QLatin1Char('/')), qPrintable(clean));
        const QStringList below = clean.mid(root.size() + 1).split(QLatin1Char('/'));
        QCOMPARE(below.size(), 3);
        for (const QString &component : below) {
            QVERIFY(component != QLatin1String(".") && component != QLatin1String(".."));
            QVERIFY(!component.isEmpty());
        }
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
    QCOMPARE(QDir::cleanPath(paths.folder()),
             root.path() + QStringLiteral("/_._1001_a_b/_._1001_240614"));
    // A root that is a file cannot take a folder.
    QFile file(root.filePath(QStringLiteral("plain")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(
        !RecordPath(file.fileName(), QStringLiteral("1"), QStringLiteral("n"), when).makeFolder());
}

void TestRecordPath::longNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("idCut");
    QTest::addColumn<bool>("folderCut");
    // The patient form takes IDs of 64 characters and names of 32 (UTF-16
    // units); the folder name joins the names with "-".
    QTest::newRow("Latin, the longest the form takes")
        << latin(64, "P") << latin(32, "Anne") + '-' + latin(32, "Smith") << false << false;
    QTest::newRow("Chinese, the longest the form takes")
        << han(64) << han(32, 100) + '-' + han(32, 200) << false << true;
    QTest::newRow("Latin ID, Chinese names")
        << latin(64) << han(32) + '-' + han(32, 50) << false << true;
    QTest::newRow("emoji, surrogate pairs at the cut")
        << emoji(32) << emoji(16) + '-' + emoji(16) << false << true;
    QTest::newRow("accents after their letters")
        << QString("1001") << repeated(QString("e") + QChar(0x301) + QChar(0x308), 60) << false
        << true;
    QTest::newRow("an old row of 500 Latin characters")
        << latin(500) << latin(250) + '-' + latin(249, "x") << true << true;
    QTest::newRow("an old row of 500 Chinese characters")
        << han(500) << han(250) + '-' + han(249, 7) << true << true;
    QTest::newRow("dots and spaces at the folder's cut")
        << QString("1001") << latin(238) + repeated(". ", 20) + "end" << false << true;
    QTest::newRow("unsafe characters at the folder's cut")
        << QString("1001") << latin(236) + repeated("/\\:*?\"<>|", 4) + "end" << false << true;
    QTest::newRow("dots, spaces and slashes at the ID's cut")
        << latin(189) + repeated(" ./", 8) + latin(100) << QString("Anne-Smith") << true << false;
}

// Every folder and file name of a capture and of what is written beside it
// takes at most 255 bytes, passes the safe-name rule, holds whole characters
// and can be created; an ID or folder name is cut only when it must be, and
// then ends in its hash mark.
void TestRecordPath::longNames()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, idCut);
    QFETCH(bool, folderCut);
    // This test's names are measured in UTF-8, as the file system gets them.
    QCOMPARE(bytes(QStringLiteral("\u738b")), 3);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const RecordPath paths(root.path(), id, name, when);
    const QStringList folders = paths.relativeFolder().split('/', Qt::SkipEmptyParts);
    QCOMPARE(folders.size(), 2);

    const QString safeId = RecordPath::safeName(id);
    QCOMPARE(bytes(safeId) > RecordPath::maxIdBytes, idCut);
    // The ID as the day folder and the file names carry it.
    const QString idPart = folders.at(1).chopped(7);
    QCOMPARE(folders.at(1), idPart + "_240614");
    if (idCut) {
        QVERIFY(bytes(idPart) <= RecordPath::maxIdBytes);
        const QString problem = checkCut(idPart, safeId, RecordPath::maxIdBytes);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QCOMPARE(idPart, safeId);
    }
    // The patient folder as it stands with that ID.
    const QString uncutFolder = idPart + '_' + RecordPath::safeName(name);
    QCOMPARE(bytes(uncutFolder) > 255, folderCut);
    if (folderCut) {
        const QString problem = checkCut(folders.at(0), uncutFolder, RecordPath::maxNameBytes);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QCOMPARE(folders.at(0), uncutFolder);
    }

    // The names the program writes: the photo, the recording's segments, and
    // beside a segment its thumbnail, its journal (through a temporary file)
    // and its finished copy.
    const QString first = paths.recordingPath();
    QStringList files{paths.snapshotPath("png"), paths.snapshotPath("jpg"), first};
    for (int segment : {1, 999, 1000}) {
        const QString file = AVRecorder::segmentPath(first, segment);
        files << file << file + "-thumbnail.png" << RecordingJournal::journalPath(file) + ".tmp"
              << file + ".regular.mp4";
    }
    QStringList names = folders;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    for (const QString &component : qAsConst(names)) {
        QVERIFY2(bytes(component) <= 255,
                 qPrintable(QString::number(bytes(component)) + " bytes: " + component));
        QVERIFY2(wholeSurrogatePairs(component), qPrintable(component));
        QCOMPARE(QFile::decodeName(QFile::encodeName(component)), component);
        QVERIFY(component.startsWith(idPart));
    }
    for (const QString &folder : folders)
        QCOMPARE(RecordPath::safeName(folder), folder);

    // The folders and every file can really be made.
    QVERIFY(paths.makeFolder());
    QVERIFY(QFileInfo(paths.folder()).isDir());
    for (const QString &file : qAsConst(files)) {
        QFile made(file);
        QVERIFY2(made.open(QIODevice::WriteOnly), qPrintable(file + ": " + made.errorString()));
    }
    QCOMPARE(QDir(paths.folder()).entryList(QDir::Files).size(), files.size());
}

void TestRecordPath::namesAlikeUpToTheCut_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("otherId");
    QTest::addColumn<QString>("otherName");
    QTest::newRow("Latin names alike for 300 characters")
        << QString("1001") << latin(300) + "x" << QString("1001") << latin(300) + "y";
    QTest::newRow("Chinese names alike for 100 characters")
        << QString("1001") << han(100) + QChar(0x7532) << QString("1001")
        << han(100) + QChar(0x4e59);
    QTest::newRow("names alike but for an unsafe character after the cut")
        << QString("1001") << latin(300) + "a/b" << QString("1001") << latin(300) + "a:b";
    QTest::newRow("IDs alike for 250 characters")
        << latin(250) + "1" << QString("Anne-Smith") << latin(250) + "2" << QString("Anne-Smith");
    QTest::newRow("the same text split otherwise between ID and name")
        << latin(130) << "b_" + latin(200) << latin(130) + "_b" << latin(200);
}

// Two patients whose IDs or names differ only after the cut get folders of
// their own.
void TestRecordPath::namesAlikeUpToTheCut()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, otherId);
    QFETCH(QString, otherName);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const RecordPath one(root.path(), id, name, when);
    const RecordPath other(root.path(), otherId, otherName, when);
    const QString oneFolder = one.relativeFolder().section('/', 0, 0);
    const QString otherFolder = other.relativeFolder().section('/', 0, 0);
    QVERIFY2(oneFolder != otherFolder, qPrintable(oneFolder));
    if (id != otherId)
        QVERIFY(QFileInfo(one.stem()).fileName() != QFileInfo(other.stem()).fileName());
    QVERIFY(one.makeFolder());
    QVERIFY(other.makeFolder());
    QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestRecordPath::cutNamesStayTheSame_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relative");
    QTest::newRow("ID of 300 letters")
        << QString(300, 'A') << QString("Anne-Smith")
        << QString(191, 'A') + "~dafa3fdd_Anne-Smith/" + QString(191, 'A') + "~dafa3fdd_240614/";
    QTest::newRow("name of 100 Chinese characters")
        << QString("1001") << repeated(QStringLiteral("\u738b"), 100)
        << "1001_" + repeated(QStringLiteral("\u738b"), 80) + "~a0b101a3/1001_240614/";
}

// A cut name is the same in every run and on every day, so a patient's
// captures of all his examinations go to one folder, in this release and the
// next.
void TestRecordPath::cutNamesStayTheSame()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, relative);
    QCOMPARE(RecordPath(QStringLiteral("/root"), id, name, when).relativeFolder(), relative);
    const RecordPath later(QStringLiteral("/root"), id, name, when.addDays(400));
    QCOMPARE(later.relativeFolder().section('/', 0, 0), relative.section('/', 0, 0));
}

ORVEX_TEST_GUILESS_MAIN(TestRecordPath)
#include "tst_recordpath.moc"
