// The start-up follow-up of recording journals, on segments written in
// fragments by ffmpeg (as the recorder writes them), whole or cut off at
// arbitrary bytes, against the real database worker: each journal gives a
// regular MP4 with everything that reached the disk, a thumbnail and one row
// at the segment's start time, however often it runs; nothing else is lost.

#include "exam/recordingrecovery.h"
#include "patients/record.h"
#include "recording/recordingjournal.h"
#include "recording/segmentrecovery.h"
#include "tests/patients/patientsdbkit.h"
#include "tests/support/ffprobe.h"
#include "tests/support/mp4boxes.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

namespace {
const QString patient = QStringLiteral("8d7f3c1e-5a7b-4c2d-9e0f-1a2b3c4d5e6f");

// A segment as the recorder writes it: H.264 and AAC in one fragment per
// second, made by ffmpeg itself.
bool makeFragmented(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin",  "-loglevel",
                  "error",     "-y",
                  "-f",        "lavfi",
                  "-i",        "testsrc=size=320x240:rate=30",
                  "-f",        "lavfi",
                  "-i",        "sine=frequency=440:sample_rate=48000",
                  "-t",        QString::number(seconds),
                  "-c:v",      "libx264",
                  "-preset",   "ultrafast",
                  "-g",        "30",
                  "-c:a",      "aac",
                  "-movflags", "frag_keyframe+empty_moov+default_base_moof",
                  path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

bool cutAt(const QString &source, const QString &target, qint64 bytes)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    return out.write(in.read(bytes)) == bytes;
}

QList<QList<QVariant>> rows(const QString &file)
{
    QList<QList<QVariant>> found;
    PatientsTestKit::sql(QStringLiteral("SELECT uuid,dttm FROM recd WHERE file=?"), {file}, &found);
    return found;
}

RecordingJournal::Entry journalFor(const QString &file, const QString &owner)
{
    return {file, owner, QDateTime::fromString("2026-03-04 05:06:07.089", Record::timeFormat()),
            file + "-thumbnail.png"};
}
} // namespace

class TestRecordingRecovery : public QObject
{
    Q_OBJECT
private:
    QString folder;
    QString whole; // a fragmented segment of 5 seconds

private slots:
    void initTestCase()
    {
        folder = TestHome::path() + "/RecFiles/p/day";
        QVERIFY(QDir().mkpath(folder));
        whole = TestHome::path() + "/whole.mp4";
        QVERIFY2(makeFragmented(whole, 5), "ffmpeg could not make a fragmented MP4");
        QVERIFY(!Mp4Boxes::isRegular(Mp4Boxes::topLevel(whole)));
        QVERIFY(!SegmentRecovery::isRegular(whole));
    }

    // A segment cut off anywhere: recovered up to its last whole packet as
    // a regular MP4 with a thumbnail and one row at its start time, or, when
    // not one picture reached the disk, removed. Never a second row.
    void cutSegmentIsRecovered_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("recoverable");
        QTest::newRow("whole") << 1.0 << true;
        QTest::newRow("cut at 93 %") << 0.93 << true;
        QTest::newRow("cut at 61 %") << 0.61 << true;
        QTest::newRow("cut at 37 %") << 0.37 << true;
        QTest::newRow("cut in the header") << 0.002 << false;
        QTest::newRow("empty") << 0.0 << false;
    }
    void cutSegmentIsRecovered()
    {
        QFETCH(double, share);
        QFETCH(bool, recoverable);
        const QString file =
            folder + "/" + QString(QTest::currentDataTag()).replace(' ', '_') + ".mp4";
        const qint64 size = QFileInfo(whole).size();
        const qint64 bytes = qint64(size * share);
        QVERIFY(cutAt(whole, file, bytes));
        const RecordingJournal::Entry entry = journalFor(file, patient);
        QVERIFY(RecordingJournal::write(entry));
        const QString journal = RecordingJournal::journalPath(file);
        QCOMPARE(RecordingJournal::listed(), QStringList{journal});
        const double before = share > 0.01 ? FfProbe::duration(FfProbe::probe(file), "video") : 0;

        QObject receiver;
        const QList<RecordingRecovery::Recovered> recovered = RecordingRecovery::run(&receiver);
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(RecordingJournal::listed(), QStringList());
        QVERIFY(!QFileInfo::exists(SegmentRecovery::copyPath(file)));
        if (!recoverable) {
            QVERIFY(recovered.isEmpty());
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(rows(file).isEmpty());
            return;
        }
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().file, file);
        QCOMPARE(recovered.first().patient, patient);
        QCOMPARE(recovered.first().started, entry.started);
        QVERIFY2(Mp4Boxes::isRegular(Mp4Boxes::topLevel(file)),
                 qPrintable(Mp4Boxes::topLevel(file).join(' ')));
        const QJsonObject probed = FfProbe::probe(file);
        QCOMPARE(FfProbe::count(probed, "video"), 1);
        QCOMPARE(FfProbe::count(probed, "audio"), 1);
        const double after = FfProbe::duration(probed, "video");
        // Everything that was whole on the disk, up to the last fragment.
        QVERIFY2(after > 0.5 && after <= before + 0.05 && after >= before - 1.1,
                 qPrintable(QString("%1 s of %2 s").arg(after).arg(before)));
        QString errors;
        QVERIFY2(FfProbe::decodesCleanly(file, &errors), qPrintable(errors));
        QVERIFY(QImage(entry.thumbnail).size() == QSize(160, 120));
        QCOMPARE(rows(file), (QList<QList<QVariant>>{{patient, "2026-03-04 05:06:07.089"}}));

        // A crash after the rename, before the journal went: the journal is
        // back, the file is regular and has its row. Nothing changes.
        QVERIFY(RecordingJournal::write(entry));
        const qint64 regularSize = QFileInfo(file).size();
        QCOMPARE(RecordingRecovery::run(&receiver).size(), 1);
        QCOMPARE(QFileInfo(file).size(), regularSize);
        QCOMPARE(rows(file).size(), 1);
        QCOMPARE(RecordingJournal::listed(), QStringList());
        // No journal: nothing to do.
        QVERIFY(RecordingRecovery::run(&receiver).isEmpty());
        QCOMPARE(rows(file).size(), 1);
    }

    // A crash while a copy was being written: the copy (ours, incomplete)
    // goes, the segment is recovered from its own file.
    void unfinishedCopyIsReplaced()
    {
        const QString file = folder + "/copy.mp4";
        QVERIFY(QFile::copy(whole, file));
        QVERIFY(cutAt(whole, SegmentRecovery::copyPath(file), 5000));
        QVERIFY(RecordingJournal::write(journalFor(file, patient)));
        QObject receiver;
        QCOMPARE(RecordingRecovery::run(&receiver).size(), 1);
        QVERIFY(!QFileInfo::exists(SegmentRecovery::copyPath(file)));
        QVERIFY(Mp4Boxes::isRegular(Mp4Boxes::topLevel(file)));
        QCOMPARE(rows(file).size(), 1);
    }

    // An anonymous segment is recovered without a row.
    void anonymousSegmentHasNoRow()
    {
        const QString file = folder + "/anonymous.mp4";
        QVERIFY(QFile::copy(whole, file));
        QVERIFY(RecordingJournal::write(journalFor(file, QString())));
        QObject receiver;
        const QList<RecordingRecovery::Recovered> recovered = RecordingRecovery::run(&receiver);
        QCOMPARE(recovered.size(), 1);
        QVERIFY(Mp4Boxes::isRegular(Mp4Boxes::topLevel(file)));
        QVERIFY(rows(file).isEmpty());
        QCOMPARE(RecordingRecovery::notice(recovered, &receiver),
                 QString("1 interrupted recording was recovered\nanonymous, 2026-03-04 05:06:07"));
    }

    // A journal on a drive that is not there stays listed for the next start;
    // the segment's folder without the journal drops the entry.
    void unreachableJournalStaysListed()
    {
        const QString gone = TestHome::path() + "/unmounted/day/clip.mp4";
        const QString journal = RecordingJournal::journalPath(gone);
        QVERIFY(QDir().mkpath(QFileInfo(gone).absolutePath()));
        QVERIFY(RecordingJournal::write(journalFor(gone, patient)));
        QVERIFY(QDir(TestHome::path() + "/unmounted").removeRecursively());
        QObject receiver;
        QVERIFY(RecordingRecovery::run(&receiver).isEmpty());
        QCOMPARE(RecordingJournal::listed(), QStringList{journal});
        QVERIFY(QDir().mkpath(QFileInfo(gone).absolutePath()));
        QVERIFY(RecordingRecovery::run(&receiver).isEmpty());
        QCOMPARE(RecordingJournal::listed(), QStringList());
    }

    // The notice names each patient with his ID and name, and the time.
    void noticeNamesPatientsAndTimes()
    {
        QVERIFY(!PatientsTestKit::insertUser(patient, "1001", "anne", "smith", 1, "1970-01-01")
                     .isEmpty());
        const RecordingJournal::Entry entry = journalFor(folder + "/a.mp4", patient);
        QList<RecordingRecovery::Recovered> two{
            {entry.file, patient, entry.started},
            {folder + "/b.mp4", QString(), entry.started.addSecs(1800)}};
        QObject receiver;
        QCOMPARE(RecordingRecovery::notice(two, &receiver),
                 QString("2 interrupted recordings were recovered\n1001 anne smith, 2026-03-04 "
                         "05:06:07\nanonymous, 2026-03-04 05:36:07"));
        QCOMPARE(RecordingRecovery::notice({}, &receiver), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestRecordingRecovery)
#include "tst_recordingrecovery.moc"
