#include "viewer/glprobe.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <future>
#include <memory>
#include <mutex>

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
struct XFreer
{
    void operator()(void *data) const { XFree(data); }
};

// Asks a throw-away OpenGL context on a pixel buffer for its renderer.
GlProbe::Answer probe()
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return GlProbe::Unknown;
    Display *dpy = display.get();
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              None};
    int count = 0;
    std::unique_ptr<GLXFBConfig, XFreer> configs(
        glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count));
    if (!configs || count <= 0)
        return GlProbe::Unknown;
    const GLXFBConfig config = configs.get()[0];
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(dpy, config, size);
    if (!pbuffer)
        return GlProbe::Unknown;
    GlProbe::Answer answer = GlProbe::Unknown;
    const GLXContext context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
    if (context) {
        if (glXMakeContextCurrent(dpy, pbuffer, pbuffer, context)) {
            const auto *name = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
            if (name)
                answer = GlProbe::isSoftwareRenderer(QByteArray(name)) ? GlProbe::Software
                                                                       : GlProbe::Hardware;
            glXMakeContextCurrent(dpy, None, None, nullptr);
        }
        glXDestroyContext(dpy, context);
    }
    glXDestroyPbuffer(dpy, pbuffer);
    return answer;
}

std::mutex &probeLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_future<GlProbe::Answer> &probeResult()
{
    static std::shared_future<GlProbe::Answer> result;
    return result;
}

} // namespace

void GlProbe::start()
{
    std::lock_guard<std::mutex> locker(probeLock());
    if (!probeResult().valid())
        probeResult() = std::async(std::launch::async, probe).share();
}

GlProbe::Answer GlProbe::answer()
{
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
