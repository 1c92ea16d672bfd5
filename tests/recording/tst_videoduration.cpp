// The duration a video's tile shows, read from files of every kind that can
// lie in a patient folder under a recording's name: recordings (sound or not,
// header at the start or at the end, fragmented), headers that claim nothing
// or very much, cut and random files, and text files that FFmpeg would read
// as a playlist or a list of other files if it were let to guess.

#include "recording/videoduration.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestVideoDuration : public QObject
{
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
};

void TestVideoDuration::duration_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("recording") << "moov-at-end.mp4" << "00:00:03";
    QTest::newRow("header first, with sound") << "with-sound.mp4" << "00:00:02";
    // A fragmented file's header holds no length; only its fragments would.
    QTest::newRow("fragmented") << "fragmented.mp4" << QString();
    QTest::newRow("shorter than a second") << "tiny-faststart.mp4" << QString();
    QTest::newRow("claims no length") << "claims-zero.mp4" << QString();
    QTest::newRow("claims 24 days") << "claims-long.mp4" << "596:31:23";
    QTest::newRow("cut") << "truncated.mp4" << QString();
    QTest::newRow("random bytes") << "random-bytes.mp4" << QString();
    // Both name a real recording beside them; neither is a recording itself.
    QTest::newRow("playlist") << "playlist.mp4" << QString();
    QTest::newRow("concatenation list") << "concat.mp4" << QString();
}

void TestVideoDuration::duration()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    // The samples of the fuzz target, with the recording the lists name.
    const QString samples = TestHome::sourceDir() + QStringLiteral("/fuzz/corpus/videoduration/");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : {file, QStringLiteral("moov-at-end.mp4")}) {
        if (!QFile::exists(folder.filePath(name)))
            QVERIFY(QFile::copy(samples + name, folder.filePath(name)));
    }
    QCOMPARE(VideoDuration::text(folder.filePath(file)), text);
}

ORVEX_TEST_GUILESS_MAIN(TestVideoDuration)
#include "tst_videoduration.moc"
