/*
 * Finds the windows of other programs through Xlib and sends them close requests and keys. A
 * window id is valid for the whole X server, so each operation opens a connection of its own and
 * closes it on return, and an id found by one call can be passed to the next. find() walks the
 * window tree with collect(), and waitFor() repeats find() until a title turns up. Whatever opens
 * a display creates a QuietErrors first, so that it is destroyed last.
 */
#include "tests/support/x11windows.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace X11Windows {

namespace {
struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Xlib ignores the returned value; what counts is that the handler returns, after which the failed
// call reports failure to its caller.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// The windows of other programs come and go while a test looks at them; an
// error about one that has just gone (BadWindow) must not end the test, as
// Xlib's default handler would. Made before the display and ended after it,
// so the errors that closing the display collects are covered too.
class QuietErrors
{
public:
    // The handler belongs to the whole process, not to one display, so the previous one is kept
    // and put back.
    QuietErrors() : previous_(XSetErrorHandler(ignoreError)) {}
    ~QuietErrors() { XSetErrorHandler(previous_); }
    // A copy would put the handler back a second time, perhaps over one set since.
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    XErrorHandler previous_;
};

QString titleOf(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    // The length counts units of 32 bits, so at most 4096 bytes of the title are read. A window
    // without the property gives Success with null data and falls through to the older WM_NAME.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
        return title;
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

// Adds the window itself if it matches, then descends into its children whether it matched or not,
// so a parent comes before its children in the list.
void collect(Display *display, Window window, const QString &title, QList<unsigned long> &found)
{
    XWindowAttributes attributes{};
    // IsViewable also requires the ancestors to be mapped, so a mapped child of a hidden window is
    // left out.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        titleOf(display, window) == title)
        found << window;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // A window that vanished since its parent was listed ends just this branch; the rest of the
    // search goes on.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        collect(display, children[i], title, found);
    if (children)
        XFree(children);
}
} // namespace

QList<unsigned long> find(const QString &title)
{
    QList<unsigned long> found;
    QuietErrors quiet;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return found;
    collect(display.get(), DefaultRootWindow(display.get()), title, found);
    return found;
}

// Blocks the calling thread without running its event loop. The time is checked before the search,
// so a timeout of 0 returns 0 without looking.
unsigned long waitFor(const QString &title, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const QList<unsigned long> windows = find(title);
        // X lists siblings from bottom to top, so of several matching siblings the lowest in the
        // stacking order is returned.
        if (!windows.isEmpty())
            return windows.first();
        QThread::msleep(50);
    }
    return 0;
}

bool requestClose(unsigned long window)
{
    QuietErrors quiet;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask X delivers the event to the client that created the window. True
    // means that the request was sent, not that the window closed.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    XFlush(display.get());
    return sent;
}

bool pressKey(unsigned long window, unsigned long keysym, unsigned int modifiers)
{
    QuietErrors quiet;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    // Without a window manager the program's own focus request may not have
    // happened yet: give the window the keyboard focus first.
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display.get();
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display.get());
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.state = modifiers;
    // A keycode names the key and not the shift level, so the caller has to pass ShiftMask for an
    // upper-case letter.
    event.xkey.keycode = XKeysymToKeycode(display.get(), KeySym(keysym));
    bool sent = XSendEvent(display.get(), window, True, KeyPressMask, &event) != 0;
    event.xkey.type = KeyRelease;
    // "sent" stands last so that the release goes out even when sending the press failed;
    // otherwise && would skip it.
    sent = XSendEvent(display.get(), window, True, KeyReleaseMask, &event) != 0 && sent;
    XFlush(display.get());
    return sent;
}

QList<unsigned long> topLevelWindows()
{
    QuietErrors quiet;
    QList<unsigned long> windows;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return windows;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                   &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // Menus, tooltips and similar popups set override_redirect to bypass a window manager,
            // so they do not count as top-level windows here.
            if (XGetWindowAttributes(display.get(), children[i], &attributes) &&
                attributes.map_state == IsViewable && !attributes.override_redirect)
                windows << children[i];
        }
        if (children)
            XFree(children);
    }
    return windows;
}

} // namespace X11Windows
