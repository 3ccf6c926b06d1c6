#pragma once

#include <QIcon>

// The program's icon: the SVG in the "icon" folder beside the program, or else the one the
// installer put into the desktop's icon theme.
QIcon ApplicationIcon();

// Gives every window the program's icon and tells the desktop which desktop entry
// (tranzio.desktop) the windows belong to. Call once, after the application object exists.
void InstallApplicationIcon();
