#pragma once

#include <Qt>

// The application-wide cursor: one override level that every window shares
// (resize feedback of the main window, the arrow over the menus, the wait
// cursor while a patient opens).
namespace AppCursor {
void set(Qt::CursorShape shape);
Qt::CursorShape shape();
} // namespace AppCursor
