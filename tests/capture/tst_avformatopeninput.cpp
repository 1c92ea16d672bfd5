// The asynchronous input opener: its result code and a caller that keeps
// handling events while an opening blocks.

#include "capture/avformatopeninput.h"
#include "capture/backend/inputformat.h"
#include "capture/ffmpegptr.h"
#include "tests/support/testhome.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
// An input whose opening blocks its thread for a while, as a slow camera does.
class SlowInput : public InputFormat
{
public:
    SlowInput(int milliseconds, int result) : milliseconds_(milliseconds), result_(result) {}
    int openInput(AVFormatContext **ps, const char *, AVDictionary **) const override
    {
        // Remembered so that the test can show that the opening ran on another thread than the
        // caller's.
        openedOn = QThread::currentThread();
        QThread::msleep(ulong(milliseconds_));
        // Keeps the contract of avformat_open_input, which frees the caller's context and nulls
        // the pointer when it fails.
        avformat_close_input(ps);
        return result_;
    }
    mutable std::atomic<QThread *> openedOn{nullptr};

private:
    int milliseconds_;
    int result_;
};
} // namespace

// QTest calls finishedCarriesTheResult once for each row of its _data function.
class TestAVFormatOpenInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void resultIsMinusOneBeforeStart();
    void finishedCarriesTheResult_data();
    void finishedCarriesTheResult();
    void slowOpeningKeepsTheCallerResponsive();
};

void TestAVFormatOpenInput::initTestCase()
{
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_SIZE", "320x240");
}

void TestAVFormatOpenInput::resultIsMinusOneBeforeStart()
{
    AVFormatOpenInput opener;
    QCOMPARE(opener.result(), -1);
    AVFormatContext *context = nullptr;
    ffmpeg::Dictionary options;
    // setArgs only stores what to open. The result stays -1 until start has run.
    opener.setArgs(&context, "video=dummy", InputFormat::find("dshow"), options.slot());
    QCOMPARE(opener.result(), -1);
}

void TestAVFormatOpenInput::finishedCarriesTheResult_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<int>("expected"); // 1: any negative code

    QTest::newRow("simulated camera opens")
        << QByteArray("video=sim#vid_4e45&pid_5501#camera") << QByteArray() << 0;
    QTest::newRow("device listing ends the opening")
        << QByteArray("video=dummy") << QByteArray("list_devices") << AVERROR_EXIT;
    QTest::newRow("camera that is not there")
        << QByteArray("video=usb#vid_4e45&pid_5501#9-9#video9") << QByteArray() << AVERROR(EIO);
}

void TestAVFormatOpenInput::finishedCarriesTheResult()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, option);
    QFETCH(int, expected);

    // The calling sequence by hand, watching finished.
    AVFormatContext *context = avformat_alloc_context();
    QVERIFY(context);
    ffmpeg::Dictionary options;
    if (!option.isEmpty())
        options.set(option.constData(), "true");
    const InputFormat *format = InputFormat::find("dshow");
    QVERIFY(format);

    AVFormatOpenInput opener;
    // The opener gets the addresses of context and the options and works on them from the worker
    // thread, so both must stay alive and untouched until finished.
    opener.setArgs(&context, url.constData(), format, options.slot());
    QThread worker;
    QEventLoop loop;
    // All connections are made before the worker starts, so finished cannot be missed. The
    // receiver's thread is looked up when a signal is emitted, so start runs on the worker
    // although the move comes after this line.
    connect(&worker, &QThread::started, &opener, &AVFormatOpenInput::start);
    opener.moveToThread(&worker);
    QSignalSpy finished(&opener, &AVFormatOpenInput::finished);
    connect(&opener, &AVFormatOpenInput::finished, &loop, &QEventLoop::quit);
    worker.start(QThread::InheritPriority);
    // An opening that ends before this line is not lost: quit is queued to this thread and is
    // handled only once the loop runs.
    loop.exec();
    worker.quit();
    // Once the worker has ended, nothing else touches the result, the context or the spy. A
    // QThread must also not be destroyed while it runs.
    QVERIFY(worker.wait(10000));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), opener.result());
    QCOMPARE(opener.result(), expected);
    if (expected >= 0) {
        QVERIFY(context);
        QVERIFY(context->nb_streams >= 1);
        format->closeInput(&context);
    } else {
        // A failed opening frees the caller's context.
        QVERIFY(!context);
    }

    // The shared sequence gives the same code.
    AVFormatContext *again = nullptr;
    ffmpeg::Dictionary moreOptions;
    if (!option.isEmpty())
        moreOptions.set(option.constData(), "true");
    QCOMPARE(AVFormatOpenInput::openInputAsync(&again, url.constData(), format, moreOptions.slot()),
             expected);
    // Reached by the failing rows too, where no context is left to close.
    format->closeInput(&again);
}

void TestAVFormatOpenInput::slowOpeningKeepsTheCallerResponsive()
{
    const SlowInput slow(2000, AVERROR(ETIMEDOUT));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    // The timer lives on this thread, so ticks can grow only if openInputAsync handles events
    // while it waits.
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();

    QElapsedTimer clock;
    clock.start();
    AVFormatContext *context = avformat_alloc_context();
    const int result = AVFormatOpenInput::openInputAsync(&context, "video=slow", &slow, nullptr);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result, AVERROR(ETIMEDOUT));
    QVERIFY(!context);
    // The opening sleeps 2000 ms; 100 ms less are accepted to allow for timer precision.
    QVERIFY(elapsed >= 1900);
    // The slow opening itself must not have run on the calling thread.
    QVERIFY(slow.openedOn.load() != QThread::currentThread());
    // The calling thread's timer kept firing during the two seconds (40 ticks
    // when nothing else runs; a loaded machine gives fewer).
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

ORVEX_TEST_GUILESS_MAIN(TestAVFormatOpenInput)
#include "tst_avformatopeninput.moc"
