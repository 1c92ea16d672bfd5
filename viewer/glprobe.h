#pragma once

#include <QByteArray>

// Whether OpenGL on this machine runs on graphics hardware, found out once
// per process on a thread of its own. The live view passes over an OpenGL
// renderer that runs on a software rasteriser (Mesa's llvmpipe on Xvfb or on
// a machine without a graphics driver); trying one costs a good part of a
// second on the user-interface thread, which the probe spends beside it while
// the window is still being built. The probe asks EGL for a context without
// any window system (Mesa's surfaceless platform), so it touches no X
// connection and no window appears; where that platform is missing the
// answer is Unknown and the live view finds out by trying, as before.
class GlProbe
{
public:
    enum Answer
    {
        Unknown,
        Software,
        Hardware
    };

    // Starts the probe unless it has started before. Any thread.
    static void start();
    // The probe's answer, once it has ended (waited for); Unknown when it
    // was never started or could not find out.
    static Answer answer();

    // True for an OpenGL renderer name (GL_RENDERER) of a software rasteriser.
    static bool isSoftwareRenderer(const QByteArray &name);
};
