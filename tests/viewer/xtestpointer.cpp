/*
 * Injects pointer motion and button clicks into the X server over a display connection that the
 * object opens and closes itself. moveTo() and click() use it unchecked, so isReady() must be true
 * first.
 */
#include "tests/viewer/xtestpointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestPointer::XTestPointer()
{
    Display *display = XOpenDisplay(nullptr);
    display_ = display;
    int event = 0, error = 0, major = 0, minor = 0;
    ready_ = display && XTestQueryExtension(display, &event, &error, &major, &minor);
}

XTestPointer::~XTestPointer()
{
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
}

void XTestPointer::moveTo(int x, int y)
{
    Display *display = static_cast<Display *>(display_);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XFlush(display);
}

void XTestPointer::click(unsigned int button)
{
    Display *display = static_cast<Display *>(display_);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    // Xlib buffers requests; the flush sends press and release now.
    XFlush(display);
}
