#pragma once
// Cursors, desktop composition, the maximised work area and window-class defaults.
#include <windows.h>

// The shared system cursor for id, loaded once for the ten cursors the program uses
// (arrow, I-beam, hand, the sizing arrows, no, cross); other ids are loaded on every call.
HCURSOR CachedCursor(LPCWSTR cursorId);
// True only when DwmIsCompositionEnabled exists, succeeds and reports composition on.
bool IsCompositionEnabled();
// When the window is shown maximized, overwrites rect with the work area of its monitor;
// otherwise leaves rect untouched.
void GetMaximizedWorkArea(HWND window, RECT* rect);
// Fills a class description with the program's defaults: redraw on horizontal and vertical
// size changes, the executable's module, the arrow cursor; no icon, brush, menu or extra bytes.
void InitWindowClass(WNDCLASSEXW* windowClass, const wchar_t* className, WNDPROC windowProc);
