#pragma once
// The pages while the system's high-contrast setting is on: the page's texts in the window text
// colour on the plain window colour, so that they stay readable; the logo and the ring, white
// artwork made for the blue sky, take the window text colour too. The controls draw themselves
// in the system's colours (ui/focus_cue.h).
#include <windows.h>

#include "app/window/main_page_painter.h"

// The setting as last applied to the window (ApplyHighContrast).
bool PageInHighContrast();
// Reads the setting and, when it changed (or on the first call), gives it to every control,
// lets the transparent controls capture their background anew, and repaints the window.
void ApplyHighContrast(HWND window);
// WM_PAINT in high contrast: the page of view drawn whole and copied to paintDc (clipped to the
// paint's dirty area by the system).
void PaintHighContrastPage(HWND window, HDC paintDc, const PageView& view);
// Drops the decoded artwork and forgets the applied setting; called when the window goes.
void ReleaseHighContrastArt();
