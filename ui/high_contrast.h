#pragma once
// The system's high-contrast setting, and the system colours drawn while it is on.
#include <windows.h>

#include "ui/gdiplus_include.h"

// SPI_GETHIGHCONTRAST with HCF_HIGHCONTRASTON; false when the system cannot tell.
bool HighContrastOn();

// In-process seam for tests (Wine always answers "off" and refuses to change the setting):
// replaces the question put to the system; null puts the system's answer back. Returns the
// query it replaced.
using HighContrastQuery = bool (*)();
HighContrastQuery SetHighContrastQuery(HighContrastQuery query);

// A system colour (COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, ...) as opaque ARGB.
Gdiplus::ARGB SystemColor(int index);
