#pragma once

#include <QList>
#include <QString>

// Looks at the windows of other processes on the test's X server (Xvfb), the
// way a user sees them: by title, and closes them as a window manager would.
namespace X11Windows {

// Ids of the mapped windows whose title is exactly title.
QList<unsigned long> find(const QString &title);

// Waits up to timeoutMs for a window with that title; 0 when none came.
unsigned long waitFor(const QString &title, int timeoutMs);

// Asks the window's program to close it (WM_DELETE_WINDOW), like the close
// button of a window manager.
bool requestClose(unsigned long window);

// Sends a key press and release (an X keysym, for example XK_Return) with
// the modifier state (ShiftMask ...) to the window, after giving it the
// keyboard focus.
bool pressKey(unsigned long window, unsigned long keysym, unsigned int modifiers = 0);

// The mapped top-level windows of the screen (without a window manager the
// viewable children of the root window).
QList<unsigned long> topLevelWindows();

} // namespace X11Windows
