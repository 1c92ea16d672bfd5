#pragma once

#include <QByteArray>

// Whether OpenGL on the X display runs on graphics hardware, found out once
// per process on a thread of its own. The live view passes over an OpenGL
// renderer that runs on a software rasteriser (Mesa's llvmpipe on Xvfb or a
// machine without a graphics driver); trying one costs a good part of a
// second on the user-interface thread, which the probe spends beside it,
// while the window is still being built. The probe uses its own display
// connection and GLX (as SDL's OpenGL renderer does), and a pixel buffer, so
// no window appears.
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
