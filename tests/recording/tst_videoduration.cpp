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

#include <cmath>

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
    // What seconds() reads; -1 for none.
    QTest::addColumn<double>("seconds");
    QTest::newRow("recording") << "moov-at-end.mp4"
                               << "00:00:03" << 3.0;
    QTest::newRow("header first, with sound") << "with-sound.mp4"
                                              << "00:00:02" << 2.0;
    // A fragmented file's header holds no length; its fragments do.
    QTest::newRow("fragmented") << "fragmented.mp4" << QString() << 3.0;
    QTest::newRow("shorter than a second") << "tiny-faststart.mp4" << QString() << 0.4;
    // The header's claim is not what the stream holds.
    QTest::newRow("claims no length") << "claims-zero.mp4" << QString() << 3.0;
    QTest::newRow("claims 24 days") << "claims-long.mp4"
                                    << "596:31:23" << 3.0;
    QTest::newRow("cut") << "truncated.mp4" << QString() << -1.0;
    QTest::newRow("random bytes") << "random-bytes.mp4" << QString() << -1.0;
    // Both name a real recording beside them; neither is a recording itself.
    QTest::newRow("playlist") << "playlist.mp4" << QString() << -1.0;
    QTest::newRow("concatenation list") << "concat.mp4" << QString() << -1.0;
}

void TestVideoDuration::duration()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // The samples of the fuzz target, with the recording the lists name.
    const QString samples = TestHome::sourceDir() + QStringLiteral("/fuzz/corpus/videoduration/");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : {file, QStringLiteral("moov-at-end.mp4")}) {
        if (!QFile::exists(folder.filePath(name)))
            QVERIFY(QFile::copy(samples + name, folder.filePath(name)));
    }
    QCOMPARE(VideoDuration::text(folder.filePath(file)), text);
    const double read = VideoDuration::seconds(folder.filePath(file));
    QVERIFY2(std::abs(read - seconds) < 0.01, qPrintable(QString::number(read)));
}

ORVEX_TEST_GUILESS_MAIN(TestVideoDuration)
#include "tst_videoduration.moc"
