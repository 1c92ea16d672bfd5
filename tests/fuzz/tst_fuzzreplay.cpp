// Every fuzz target runs every input of its seed corpus (fuzz/corpus/<target>)
// and every input that once made it fail (tests/fuzz/regressions/<target>),
// in the normal build and under the sanitizers, without libFuzzer.

#include "fuzz/fuzztargets.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

using Target = int (*)(const std::uint8_t *, std::size_t);

// Ties the name of a target's input folder to the function that consumes those inputs.
struct NamedTarget
{
    const char *name;
    Target function;
};

// The names are folder names, so they must match those under fuzz/corpus exactly. A new entry
// needs a seed folder with at least one file in it, or everyTargetHasSeeds fails.
const NamedTarget kTargets[] = {
    {"devicelist", fuzz::deviceList},       {"modetext", fuzz::modeText},
    {"v4l2sysfs", fuzz::v4l2Sysfs},         {"v4l2modes", fuzz::v4l2Modes},
    {"hiddescriptor", fuzz::hidDescriptor}, {"switchreports", fuzz::switchReports},
    {"xmltodicom", fuzz::xmlToDicom},       {"videoheader", fuzz::videoHeader},
    {"videoduration", fuzz::videoDuration},
};

// Gives nullptr for a name that is not in the table; replay reports that as a failure.
Target targetNamed(const QString &name)
{
    for (const NamedTarget &target : kTargets) {
        if (name == QLatin1String(target.name))
            return target.function;
    }
    return nullptr;
}

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTargetHasSeeds_data();
    void everyTargetHasSeeds();
    void replay_data();
    void replay();
};

void TestFuzzReplay::initTestCase()
{
    fuzz::quietLog();
}

void TestFuzzReplay::everyTargetHasSeeds_data()
{
    QTest::addColumn<QString>("target");
    for (const NamedTarget &target : kTargets)
        QTest::newRow(target.name) << QString::fromLatin1(target.name);
}

void TestFuzzReplay::everyTargetHasSeeds()
{
    QFETCH(QString, target);
    const QDir seeds(TestHome::sourceDir() + QStringLiteral("/fuzz/corpus/") + target);
    // A missing folder also lists as empty, so it fails the same way as a folder without files.
    QVERIFY2(!seeds.entryList(QDir::Files).isEmpty(), qPrintable(seeds.path()));
}

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");
    const QStringList folders{TestHome::sourceDir() + QStringLiteral("/fuzz/corpus"),
                              TestHome::sourceDir() + QStringLiteral("/tests/fuzz/regressions")};
    // Rows come from the folders on disk, not from kTargets. A folder whose name is not in the
    // table therefore still gets rows, and these fail in replay instead of being passed over.
    for (const QString &folder : folders) {
        const QDir top(folder);
        for (const QString &target : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir inputs(top.filePath(target));
            for (const QString &name : inputs.entryList(QDir::Files)) {
                // The top folder is part of the row name, as in "corpus/modetext/a" and
                // "regressions/modetext/a", which keeps equal file names apart.
                const QString row =
                    top.dirName() + QLatin1Char('/') + target + QLatin1Char('/') + name;
                QTest::newRow(qPrintable(row)) << target << inputs.filePath(name);
            }
        }
    }
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, file);
    const Target function = targetNamed(target);
    QVERIFY2(function, qPrintable(QStringLiteral("no fuzz target ") + target));
    QFile input(file);
    QVERIFY(input.open(QIODevice::ReadOnly));
    // An empty file is a valid input: the pointer is then still not null and the size is 0.
    const QByteArray bytes = input.readAll();
    // A target passes by returning 0. A crash inside it ends the whole test program, so the rows
    // after it do not run.
    QCOMPARE(function(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                      std::size_t(bytes.size())),
             0);
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
