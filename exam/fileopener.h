#pragma once

#include <QString>

#include <functional>

// Opens a file with the desktop's default application for its type. Tests
// replace the opener so that no real program starts.
namespace FileOpener {

using Opener = std::function<bool(const QString &path)>;

// Opens path (a local file) through the replaceable opener.
bool open(const QString &path);

// Replaces the opener; an empty function restores the desktop's.
void setOpener(Opener opener);

} // namespace FileOpener
