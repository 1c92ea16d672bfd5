#pragma once

// Showing and activating top-level widgets in tests that run on a bare X server
// (Xvfb, no window manager) beside other tests on the same display.
//
// Without a window manager nobody hands out the keyboard focus: a window is
// active only after it asked the X server for the focus itself, and such a
// request is ignored when another program on the display took the focus later
// (a modal box of a test running in parallel does). On a busy machine the
// window also takes far longer than Qt Test's default five seconds to appear.
// Tests therefore wait generously, activate explicitly, and check the focus of
// a window through QWidget::focusWidget() (the window's own focus child),
// which does not depend on which window the X server gave the focus to.

#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace TestWindows {

// How long a test waits for the X server and a busy machine.
constexpr int timeoutMs = 30000;

// Waits until the window is shown on the X server.
inline bool waitExposed(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window, timeoutMs);
}

// Makes the shown window the active one and waits until Qt sees it active.
// The focus request goes to the X server, and Qt is told directly as well, as
// the X server may ignore the request; the request repeats while the window
// is not active.
inline bool activate(QWidget *window)
{
    if (!waitExposed(window))
        return false;
    return QTest::qWaitFor(
        [window] {
            if (!window->isActiveWindow()) {
                window->raise();
                window->activateWindow();
                QApplication::setActiveWindow(window);
            }
            return window->isActiveWindow();
        },
        timeoutMs);
}

// Shows the window and makes it the active one.
inline bool showActive(QWidget *window)
{
    window->show();
    return activate(window);
}

} // namespace TestWindows
