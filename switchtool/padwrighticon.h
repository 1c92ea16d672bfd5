#pragma once

#include <QIcon>

// The program icon: a key cap, drawn at the sizes window managers ask for.
QIcon padwrightIcon();
