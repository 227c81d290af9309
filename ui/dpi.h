#pragma once
// Per-window DPI and the rule that turns layout numbers given for a 96-DPI display into pixels.
#include <windows.h>
#include <cstdint>

// One record per top-level window (the null handle stands for the screen). Records live in a
// process-wide list, newest first, and are never freed: a pointer stays valid for good.
struct WindowDpi {
    HWND window;
    int32_t dpiX;
    int32_t dpiY;
    WindowDpi* next;
};

// The record of the window's top-level window, measured on first use (UI thread only).
WindowDpi* GetWindowDpi(HWND window);
// Raises a measured DPI to the next multiple of 4 (97 -> 100, 120 stays 120).
int32_t RoundDpiUp(int32_t dpi);

// A horizontal layout quantity (x, width, pen width) in pixels: MulDiv(value, dpiX, 96).
int32_t ScaleX(const WindowDpi* dpi, int32_t value);
// A vertical layout quantity (y, height) in pixels: MulDiv(value, dpiY, 96).
int32_t ScaleY(const WindowDpi* dpi, int32_t value);
int32_t ScaleX(HWND window, int32_t value);
int32_t ScaleY(HWND window, int32_t value);

// The screen's horizontal DPI / 96, set by the main window just before it is created and used
// only for its outer size (600 x UiScale by 404 x UiScale, truncated).
extern float UiScale;
float ScreenUiScale();
