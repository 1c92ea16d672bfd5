/*
 * Finds the name of the OpenGL renderer through EGL, on a thread started at most once per process,
 * and sorts it into software or hardware. start() stores a shared future under a mutex, and
 * answer() copies that future under the same mutex and waits on its copy. The probe opens a
 * display, then makes a context current, and only then can it read the name. Two owner objects
 * undo these steps in reverse order on every return path, and each failed step ends in Unknown.
 */
#include "viewer/glprobe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <future>
#include <mutex>

namespace {

// The EGL display, initialised; terminated with the owner, and the thread's
// EGL state released.
class EglDisplay
{
public:
    explicit EglDisplay(EGLDisplay display) : display_(display)
    {
        ready_ = display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr);
    }
    ~EglDisplay()
    {
        if (ready_)
            eglTerminate(display_);
        // Runs even when initialisation failed, because EGL calls can leave state behind for the
        // calling thread.
        eglReleaseThread();
    }
    EglDisplay(const EglDisplay &) = delete;
    EglDisplay &operator=(const EglDisplay &) = delete;
    bool isReady() const { return ready_; }
    EGLDisplay get() const { return display_; }

private:
    EGLDisplay display_;
    bool ready_ = false;
};

// A context, made current without a surface while it lives.
class EglContext
{
public:
    EglContext(EGLDisplay display, EGLConfig config) : display_(display)
    {
        const EGLint attributes[] = {EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
        current_ = context_ != EGL_NO_CONTEXT &&
                   eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
    ~EglContext()
    {
        // EGL puts off destroying a context that is still current, so it is released from the
        // thread first.
        if (current_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
    }
    EglContext(const EglContext &) = delete;
    EglContext &operator=(const EglContext &) = delete;
    bool isCurrent() const { return current_; }

private:
    EGLDisplay display_;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool current_ = false;
};

// Asks a throw-away OpenGL context for the name of its renderer.
GlProbe::Answer probe()
{
    // Without a display this asks for the client extensions; the result is null where EGL does not
    // support that query.
    const char *clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions ||
        !QByteArray(clientExtensions).contains("EGL_MESA_platform_surfaceless"))
        return GlProbe::Unknown;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return GlProbe::Unknown;
    // Declared before the context, so it is destroyed after it: the context needs a display that
    // is not yet terminated.
    EglDisplay display(
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    if (!display.isReady() || !eglBindAPI(EGL_OPENGL_API))
        return GlProbe::Unknown;
    // Without a surface no configuration is needed; Mesa's surfaceless
    // platform may offer none for desktop OpenGL.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display.get(), wanted, &config, 1, &count) || count < 1)
        config = EGL_NO_CONFIG_KHR;
    EglContext context(display.get(), config);
    if (!context.isCurrent())
        return GlProbe::Unknown;
    using GetString = const unsigned char *(*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    constexpr unsigned int GlRenderer = 0x1F01;
    const unsigned char *name = getString ? getString(GlRenderer) : nullptr;
    if (!name)
        return GlProbe::Unknown;
    return GlProbe::isSoftwareRenderer(QByteArray(reinterpret_cast<const char *>(name)))
               ? GlProbe::Software
               : GlProbe::Hardware;
}

std::mutex &probeLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_future<GlProbe::Answer> &probeResult()
{
    // The last future of a std::async task waits for the task when destroyed, so process exit
    // waits for a probe still running.
    static std::shared_future<GlProbe::Answer> result;
    return result;
}

} // namespace

void GlProbe::start()
{
    std::lock_guard<std::mutex> locker(probeLock());
    // The future stays valid once set, so later calls do nothing. The async policy forces a thread
    // of its own; the default policy could defer the work to the caller of answer().
    if (!probeResult().valid())
        probeResult() = std::async(std::launch::async, probe).share();
}

GlProbe::Answer GlProbe::answer()
{
    // Waiting on a copy, with the lock already released, keeps start() and other callers from
    // blocking on the mutex meanwhile.
    std::shared_future<Answer> result;
    {
        std::lock_guard<std::mutex> locker(probeLock());
        result = probeResult();
    }
    return result.valid() ? result.get() : Unknown;
}

bool GlProbe::isSoftwareRenderer(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower.contains("llvmpipe") || lower.contains("softpipe") || lower.contains("swrast") ||
           lower.contains("software");
}
