// Network jobs: the work runs off the caller's thread and its result reaches
// the context's thread; a cancelled or replaced job, or one whose context is
// gone, delivers nothing and its thread still ends; the end of the
// application object cancels and waits for the jobs still running, a C-ECHO
// to a peer that never answers included.

#include "dicom/networkjob.h"
#include "tests/dicom/jobthreads.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QProcess>
#include <QThread>

#include <atomic>
#include <memory>

using namespace DicomTest;

namespace {

// What a job's work did, shared with the test.
struct Seen
{
    std::atomic<QThread *> thread{nullptr};
    std::atomic<bool> ran{false};
    // Lets the work return without a cancel.
    std::atomic<bool> release{false};
    std::atomic<bool> sawCancel{false};
    // The last thing the work does.
    std::atomic<bool> ended{false};
};

// Work that waits until it is cancelled or released, looking every 10 ms.
NetworkJob::Work waitingWork(const std::shared_ptr<Seen> &seen)
{
    return [seen](const std::atomic<bool> *cancel) {
        seen->thread = QThread::currentThread();
        seen->ran = true;
        while (!cancel->load() && !seen->release.load())
            QThread::msleep(10);
        seen->sawCancel = cancel->load();
        seen->ended = true;
    };
}


} // namespace

class TestNetworkJob : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void doneOnContextThread();
    void answerDropped_data();
    void answerDropped();
    void cancelAndWaitAllEndsThreads();
    void exitWhileEchoWaits();
};

void TestNetworkJob::cleanup()
{
    QVERIFY(DicomTest::jobThreadsEnded());
}

void TestNetworkJob::doneOnContextThread()
{
    QObject context;
    NetworkJob job;
    auto seen = std::make_shared<Seen>();
    auto result = std::make_shared<int>(0);
    int got = 0;
    int doneCount = 0;
    QThread *doneThread = nullptr;
    job.start(
        &context,
        [seen, result](const std::atomic<bool> *) {
            seen->thread = QThread::currentThread();
            *result = 42;
        },
        [&] {
            doneThread = QThread::currentThread();
            got = *result;
            ++doneCount;
        });
    QVERIFY(job.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(doneCount, 1, 30000);
    QCOMPARE(got, 42);
    QVERIFY(seen->thread.load() != nullptr);
    QVERIFY(seen->thread.load() != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
    QVERIFY(!job.isRunning());
    QVERIFY(DicomTest::jobThreadsEnded());
    QCOMPARE(doneCount, 1);
}

void TestNetworkJob::answerDropped_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("cancelled") << "cancel" << true;
    QTest::newRow("handle destroyed") << "destroy handle" << true;
    QTest::newRow("replaced") << "replace" << true;
    QTest::newRow("context destroyed") << "destroy context" << false;
}

void TestNetworkJob::answerDropped()
{
    QFETCH(QString, how);
    QFETCH(bool, cancelled);
    auto context = std::make_unique<QObject>();
    auto job = std::make_unique<NetworkJob>();
    auto seen = std::make_shared<Seen>();
    int doneCount = 0;
    int replacementDone = 0;
    job->start(context.get(), waitingWork(seen), [&doneCount] { ++doneCount; });
    QTRY_VERIFY_WITH_TIMEOUT(seen->ran, 30000);
    QVERIFY(job->isRunning());
    if (how == "cancel") {
        job->cancel();
        QVERIFY(!job->isRunning());
    } else if (how == "destroy handle") {
        job.reset();
    } else if (how == "replace") {
        job->start(
            context.get(), [](const std::atomic<bool> *) {},
            [&replacementDone] { ++replacementDone; });
    } else {
        context.reset();
        seen->release = true;
    }
    QVERIFY2(DicomTest::jobThreadsEnded(), "the job's thread did not end");
    QVERIFY(seen->ended);
    QCOMPARE(seen->sawCancel.load(), cancelled);
    QCoreApplication::processEvents();
    QCOMPARE(doneCount, 0);
    QCOMPARE(replacementDone, how == "replace" ? 1 : 0);
}

void TestNetworkJob::cancelAndWaitAllEndsThreads()
{
    QObject context;
    NetworkJob first;
    NetworkJob second;
    auto a = std::make_shared<Seen>();
    auto b = std::make_shared<Seen>();
    int doneCount = 0;
    first.start(&context, waitingWork(a), [&doneCount] { ++doneCount; });
    second.start(&context, waitingWork(b), [&doneCount] { ++doneCount; });
    QTRY_VERIFY_WITH_TIMEOUT(a->ran && b->ran, 30000);
    QCOMPARE(NetworkJob::activeThreads(), 2);
    NetworkJob::cancelAndWaitAll();
    // Returned only after both works had seen the cancel and returned.
    QVERIFY(a->sawCancel && a->ended);
    QVERIFY(b->sawCancel && b->ended);
    QCOMPARE(NetworkJob::activeThreads(), 0);
    QVERIFY(!first.isRunning());
    QVERIFY(!second.isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(doneCount, 0);
}

// A program that ends while its C-ECHO waits for a silent peer ends cleanly,
// after the echo's thread has seen the cancel and returned.
void TestNetworkJob::exitWhileEchoWaits()
{
    QProcess program;
    program.start(testBinDir() + QStringLiteral("/echoatexit"), QStringList());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    QVERIFY2(program.waitForFinished(120000), "the program did not end");
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("quitting while the echo waits")), qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("echo ended: cancelled")), qPrintable(out + err));
}

ORVEX_TEST_GUILESS_MAIN(TestNetworkJob)
#include "tst_networkjob.moc"
