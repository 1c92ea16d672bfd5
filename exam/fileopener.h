#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opens a file with the desktop's default application for its type, and
// tells the user when this computer has none for it. Tests replace the
// opener so that no real program starts.
namespace FileOpener {

using Opener = std::function<bool(const QString &path)>;

// Opens path (a local file) through the replaceable opener. The desktop's
// opener first asks the desktop (xdg-mime) whether a program is set up for
// the file's type, without waiting for the answer; when none is, or none
// could be started, a message over parent says so. parent may go meanwhile.
void openOrTell(const QString &path, QWidget *parent);

// The message shown when no program opens path.
QString noProgramText(const QString &path);

// Replaces the opener; an empty function restores the desktop's.
void setOpener(Opener opener);

} // namespace FileOpener
