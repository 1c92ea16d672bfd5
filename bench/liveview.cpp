// The live view under load: a viewer shows the simulated 1920x1080 camera at
// 30 frames per second with SDL's software renderer, as on a machine without
// graphics hardware. Measures
//  - processor time of the user-interface thread per second of wall time
//    (milliseconds per second; 1000 is one core), and of the whole process;
//  - the age of each drawn frame from capture to present (median and 95th
//    percentile), and the frame tick itself (take, upload, draw, present).
// Reference, in the same run: bare SDL in a window of its own with the same
// renderer, uploading a camera frame of the same size and drawing it at the
// same size on a 35 ms timer, without the viewer around it.
//
// Capture time: the moment the camera's grab thread hands the decoded and
// converted frame over (VideoCapture::newFrame), seen through Qt's signal
// spy hook, matched to the drawn frame by its time stamp. Present: the
// moment the frame tick that drew it returned.
//
// Without a camera size it runs itself twice, with the camera at 1920x1080
// and at 3840x2160, and sets the two side by side: per second, and per
// megapixel of camera picture drawn (the 4K run should cost no more per pixel
// than the 1080p one).
//
// Usage: liveview [seconds=20] [width=1600] [height=860] [camera=WxH]
// Needs an X server (DISPLAY); runs in a temporary home folder. The driver is
// SDL's software renderer unless SDL_RENDER_DRIVER names another.

#include "app/utilhelper.h"
#include "capture/videocapture.h"
#include "recording/avrecorder.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"
#include "viewer/sdlhandles.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

// Qt's hook for signal spies (exported by QtCore, declared in its private
// headers), the way Qt Test's signal dumper sees every emission.
struct QSignalSpyCallbackSet
{
    typedef void (*BeginCallback)(QObject *caller, int signal_or_method_index, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

QElapsedTimer wall;
int newFrameSignal = -1; // signal index of VideoCapture::newFrame
std::mutex capturedLock;
std::unordered_map<qint64, qint64> capturedUs; // pts -> hand-over time

// The signal index (signals only, counted over the class hierarchy) of newFrame.
int signalIndexOfNewFrame()
{
    const QMetaObject &meta = VideoCapture::staticMetaObject;
    int signalIndex = 0;
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        if (method.methodSignature() == "newFrame(AVFrame**)")
            return signalIndex;
        ++signalIndex;
    }
    return -1;
}

void onSignal(QObject *caller, int signalIndex, void **argv)
{
    if (signalIndex != newFrameSignal || caller->metaObject() != &VideoCapture::staticMetaObject ||
        !argv[1])
        return;
    AVFrame **frame = *static_cast<AVFrame ***>(argv[1]);
    if (!frame || !*frame)
        return;
    const qint64 now = wall.nsecsElapsed() / 1000;
    std::lock_guard<std::mutex> lock(capturedLock);
    capturedUs[(*frame)->pts] = now;
}

qint64 threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

qint64 processCpuUs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5));
    return values[index];
}

struct Tick
{
    qint64 startUs;   // tick began (the frame is taken first)
    qint64 presentUs; // tick returned (presented)
    qint64 pts;       // stream time of the drawn frame, -1 when none was drawn
};

} // namespace

// One run at one camera size (this process); prints its figures and a
// "figures:" line for the run that compares the sizes.
int runOne(int argc, char *argv[], int seconds, int width, int height, const QSize &camera)
{
    constexpr int fps = 30;

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("SDL_RENDER_DRIVER"))
        qputenv("SDL_RENDER_DRIVER", "software");
    qputenv("ORVEX_SIMULATE", "1");
    qputenv("ORVEX_SIMULATE_SIZE",
            QStringLiteral("%1x%2").arg(camera.width()).arg(camera.height()).toLatin1());
    qputenv("ORVEX_SIMULATE_FPS", QByteArray::number(fps));
    avdevice_register_all();
    QApplication app(argc, argv);
    wall.start();
    newFrameSignal = signalIndexOfNewFrame();
    static QSignalSpyCallbackSet spy{onSignal, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&spy);

    UtilHelper *hub = UtilHelper::instance();
    AVRecorder *recorder = hub->recorder();
    CameraViewerStackedWidget stack(recorder);
    stack.resize(width, height);
    stack.show();
    if (hub->openCamera(QStringLiteral("sim#vid_4e45&pid_5501#camera")) != 0) {
        std::fprintf(stderr, "the simulated camera did not open\n");
        return 1;
    }
    CameraViewerWidget *viewer = stack.viewer();

    // The viewer's own slot, on a timer like its own display timer, so each
    // tick can be timed from outside.
    std::vector<Tick> ticks;
    ticks.reserve(size_t(seconds) * 40);
    qint64 drawnPts = -1;
    QObject::connect(viewer, &CameraViewerWidget::framePresented,
                     [&drawnPts](qint64 pts) { drawnPts = pts; });
    bool measuring = false;
    QTimer display;
    display.setInterval(CameraViewerWidget::DisplayPeriodMs);
    QObject::connect(&display, &QTimer::timeout, [&] {
        const qint64 start = wall.nsecsElapsed() / 1000;
        drawnPts = -1;
        viewer->onTimerDisplay();
        if (measuring)
            ticks.push_back({start, wall.nsecsElapsed() / 1000, drawnPts});
    });
    display.start();

    // Warm up for two seconds, then measure.
    qint64 cpuStart = 0;
    qint64 processStart = 0;
    qint64 wallStart = 0;
    QTimer::singleShot(2000, [&] {
        measuring = true;
        cpuStart = threadCpuUs();
        processStart = processCpuUs();
        wallStart = wall.nsecsElapsed() / 1000;
    });
    QTimer::singleShot(2000 + seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double wallSeconds = (wall.nsecsElapsed() / 1000 - wallStart) / 1e6;
    const double guiCpu = (threadCpuUs() - cpuStart) / 1e3 / wallSeconds;
    const double processCpu = (processCpuUs() - processStart) / 1e3 / wallSeconds;
    display.stop();

    // Frames drawn, the source's rate as seen in the drawn time stamps, T0.
    std::vector<const Tick *> drawn;
    for (const Tick &tick : ticks)
        if (tick.pts >= 0)
            drawn.push_back(&tick);
    if (drawn.size() < 10) {
        std::fprintf(stderr, "only %zu frames drawn\n", drawn.size());
        return 1;
    }
    const double sourceRate = (drawn.back()->pts - drawn.front()->pts) /
                              ((drawn.back()->startUs - drawn.front()->startUs) / 1e6);
    std::vector<double> age;
    std::vector<double> wait;
    std::vector<double> tickMs;
    {
        std::lock_guard<std::mutex> lock(capturedLock);
        for (const Tick *tick : drawn) {
            const auto captured = capturedUs.find(tick->pts);
            if (captured == capturedUs.end())
                continue;
            age.push_back((tick->presentUs - captured->second) / 1e3);
            wait.push_back((tick->startUs - captured->second) / 1e3);
        }
    }
    if (age.size() < drawn.size() / 2) {
        std::fprintf(stderr, "capture times found for only %zu of %zu drawn frames\n", age.size(),
                     drawn.size());
        return 1;
    }
    for (const Tick &tick : ticks)
        tickMs.push_back((tick.presentUs - tick.startUs) / 1e3);

    std::printf("liveview: simulated camera %dx%d at %d fps, viewer %dx%d (picture %dx%d), "
                "renderer \"%s\"\n",
                camera.width(), camera.height(), fps, viewer->width(), viewer->height(),
                viewer->displaySize().width(), viewer->displaySize().height(),
                qPrintable(viewer->rendererName()));
    std::printf("  measured %.1f s: %zu ticks, %zu new frames drawn (%.1f per s), source time "
                "advanced %.1f frames/s\n",
                wallSeconds, ticks.size(), drawn.size(), drawn.size() / wallSeconds, sourceRate);
    std::printf("  GUI thread CPU   %7.1f ms per s (%.1f%% of one core)\n", guiCpu, guiCpu / 10);
    std::printf("  process CPU      %7.1f ms per s (camera source, grab thread and GUI)\n",
                processCpu);
    std::printf("  frame age capture->present (%zu frames)  median %6.1f ms   p95 %6.1f ms   max "
                "%6.1f ms\n",
                age.size(), percentile(age, 0.5), percentile(age, 0.95), percentile(age, 1.0));
    std::printf("    of which waiting for a tick median %6.1f ms   p95 %6.1f ms\n",
                percentile(wait, 0.5), percentile(wait, 0.95));
    std::printf(
        "  frame tick (take+upload+draw+present) median %5.1f ms   p95 %5.1f ms   max %5.1f ms\n",
        percentile(tickMs, 0.5), percentile(tickMs, 0.95), percentile(tickMs, 1.0));

    // The reference: one camera frame, drawn by SDL alone.
    ffmpeg::FramePtr frame;
    for (int i = 0; i < 400 && !frame; ++i) {
        frame.reset(recorder->takeFrame());
        if (!frame)
            QThread::msleep(5);
    }
    const QSize picture = viewer->displaySize();
    const QSize size = viewer->size();
    stack.hide();
    hub->closeCamera();
    if (!frame) {
        std::fprintf(stderr, "no frame for the reference\n");
        return 1;
    }
    sdl::VideoSubsystem video;
    sdl::WindowPtr window(
        SDL_CreateWindow("reference", 0, 0, size.width(), size.height(), SDL_WINDOW_SHOWN));
    sdl::RendererPtr renderer(window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr);
    sdl::TexturePtr texture(renderer ? SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_YV12,
                                                         SDL_TEXTUREACCESS_STREAMING, frame->width,
                                                         frame->height)
                                     : nullptr);
    if (!texture) {
        std::fprintf(stderr, "reference: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_Rect target{(size.width() - picture.width()) / 2,
                          (size.height() - picture.height()) / 2, picture.width(),
                          picture.height()};
    std::vector<double> referenceMs;
    QTimer reference;
    reference.setInterval(CameraViewerWidget::DisplayPeriodMs);
    QObject::connect(&reference, &QTimer::timeout, [&] {
        const qint64 start = wall.nsecsElapsed();
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer.get());
        SDL_UpdateYUVTexture(texture.get(), nullptr, frame->data[0], frame->linesize[0],
                             frame->data[1], frame->linesize[1], frame->data[2],
                             frame->linesize[2]);
        SDL_RenderCopy(renderer.get(), texture.get(), nullptr, &target);
        SDL_RenderPresent(renderer.get());
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (measuring)
            referenceMs.push_back((wall.nsecsElapsed() - start) / 1e6);
    });
    measuring = false;
    reference.start();
    const int referenceSeconds = std::min(seconds, 10);
    QTimer::singleShot(1000, [&] {
        measuring = true;
        cpuStart = threadCpuUs();
        wallStart = wall.nsecsElapsed() / 1000;
    });
    QTimer::singleShot(1000 + referenceSeconds * 1000, &app, &QApplication::quit);
    app.exec();
    reference.stop();
    const double referenceWall = (wall.nsecsElapsed() / 1000 - wallStart) / 1e6;
    const double referenceCpu = (threadCpuUs() - cpuStart) / 1e3 / referenceWall;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer.get(), &info);
    std::printf(
        "reference: bare SDL (\"%s\"), a frame uploaded and drawn %dx%d every tick, %.1f s, %zu "
        "ticks\n",
        info.name, picture.width(), picture.height(), referenceWall, referenceMs.size());
    std::printf("  GUI thread CPU   %7.1f ms per s; per tick %.2f ms (viewer: %.2f ms per tick, "
                "%.2f per tick with a new frame)\n",
                referenceCpu,
                referenceCpu * referenceWall / std::max<size_t>(1, referenceMs.size()),
                guiCpu * wallSeconds / std::max<size_t>(1, ticks.size()),
                guiCpu * wallSeconds / std::max<size_t>(1, drawn.size()));
    std::printf("  tick median %5.1f ms   p95 %5.1f ms\n", percentile(referenceMs, 0.5),
                percentile(referenceMs, 0.95));
    std::printf("  ratio viewer / reference, GUI thread CPU per second: %.2f\n",
                referenceCpu > 0 ? guiCpu / referenceCpu : 0.0);
    std::printf("figures: gui %.1f reference %.1f age %.1f age95 %.1f drawn %.1f\n", guiCpu,
                referenceCpu, percentile(age, 0.5), percentile(age, 0.95),
                drawn.size() / wallSeconds);
    return 0;
}

namespace {

struct Figures
{
    QSize camera;
    double gui = 0;       // GUI thread CPU, ms per s
    double reference = 0; // bare SDL, ms per s
    double age = 0;       // frame age median, ms
    double age95 = 0;
    double drawn = 0; // frames drawn per s
};

// Runs this program for one camera size; its output goes through.
bool runChild(const QString &self, const QStringList &arguments, const QSize &camera,
              Figures *figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, QStringList(arguments)
                          << QStringLiteral("%1x%2").arg(camera.width()).arg(camera.height()));
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return false;
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    std::fputs(qPrintable(output), stdout);
    static const QRegularExpression line(QStringLiteral(
        "figures: gui (\\S+) reference (\\S+) age (\\S+) age95 (\\S+) drawn (\\S+)"));
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch())
        return false;
    figures->camera = camera;
    figures->gui = match.captured(1).toDouble();
    figures->reference = match.captured(2).toDouble();
    figures->age = match.captured(3).toDouble();
    figures->age95 = match.captured(4).toDouble();
    figures->drawn = match.captured(5).toDouble();
    return true;
}

double ratio(double ours, double other)
{
    return other > 0 ? ours / other : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    const int width = argc > 2 ? atoi(argv[2]) : 1600;
    const int height = argc > 3 ? atoi(argv[3]) : 860;
    if (argc > 4) {
        static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
        const QRegularExpressionMatch match = size.match(QString::fromLocal8Bit(argv[4]));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "liveview: the camera size is WxH, not %s\n", argv[4]);
            return 1;
        }
        return runOne(argc, argv, seconds, width, height,
                      QSize(match.captured(1).toInt(), match.captured(2).toInt()));
    }

    // Both sizes, each in a process of its own, one after the other.
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QStringList arguments = {QString::number(seconds), QString::number(width),
                                   QString::number(height)};
    Figures hd, uhd;
    std::fflush(stdout);
    if (!runChild(self, arguments, QSize(1920, 1080), &hd) ||
        !runChild(self, arguments, QSize(3840, 2160), &uhd)) {
        std::fprintf(stderr, "liveview: a run failed\n");
        return 1;
    }
    // Per pixel: the GUI thread's time per second over the megapixels it
    // presented in that second (a busy machine's camera may deliver fewer
    // than 30 frames per second, and the bigger one fewer still).
    const auto perMpixel = [](const Figures &f) {
        const double mp = f.camera.width() * f.camera.height() / 1e6;
        return f.drawn > 0 ? f.gui / (f.drawn * mp) : 0.0;
    };
    std::printf("side by side        GUI CPU ms/s   frames/s   ms per Mpixel drawn   age median   "
                "age p95\n");
    for (const Figures *f : {&hd, &uhd}) {
        std::printf("  %4dx%-4d        %9.1f   %8.1f   %19.2f   %7.1f ms   %6.1f ms\n",
                    f->camera.width(), f->camera.height(), f->gui, f->drawn, perMpixel(*f), f->age,
                    f->age95);
    }
    std::printf("compare: live view GUI thread CPU, 1080p | ours %.1f ms/s | reference %.1f ms/s | "
                "ratio %.2f\n",
                hd.gui, hd.reference, ratio(hd.gui, hd.reference));
    std::printf("compare: live view GUI thread CPU, 4K | ours %.1f ms/s | reference %.1f ms/s | "
                "ratio %.2f\n",
                uhd.gui, uhd.reference, ratio(uhd.gui, uhd.reference));
    std::printf("compare: live view GUI thread CPU per Mpixel drawn, 4K | ours %.2f ms | target "
                "%.2f ms | ratio %.2f\n",
                perMpixel(uhd), perMpixel(hd), ratio(perMpixel(uhd), perMpixel(hd)));
    std::printf("compare: live view frame age, 4K | ours %.1f ms | target %.1f ms | ratio %.2f\n",
                uhd.age, hd.age, ratio(uhd.age, hd.age));
    return 0;
}
