#pragma once
// The integer rectangle of the user interface and the window geometry helpers.
#include <cstdint>

#include "ui/gdiplus_include.h"

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    RECT ToRECT() const { return RECT{x, y, x + width, y + height}; }
    Gdiplus::RectF ToRectF() const
    {
        return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                              static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
    }
    bool operator==(const Rect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// x = min(left, right), width = max(left, right) - x, and the same vertically.
Rect NormalizeRect(const RECT& rect);
// Client rectangle (x = y = 0); all zero when the window cannot be queried.
Rect ClientRectOf(HWND window);
// Screen rectangle of the window; all zero when it cannot be queried.
Rect WindowRectOf(HWND window);
// A screen rectangle in the window's client coordinates.
Rect ScreenRectToClient(HWND window, const Rect& screenRect);
// The window's rectangle in the client coordinates of its parent (or owner).
Rect ChildRectInParent(HWND window);
// Work area of the monitor nearest to the rectangle (the system work area as a fallback).
Rect WorkAreaFor(const Rect& rect);
// The same size moved into the work area of the nearest monitor.
Rect FitIntoWorkArea(const Rect& rect);
// The rule FitIntoWorkArea applies, against a given work area: each axis is pulled to the
// near edge when it starts before it, else pushed back from the far edge when it ends past it.
Rect FitIntoArea(Rect rect, const Rect& workArea);
// Centres the window on its parent (or the desktop), keeps it inside the work area and moves
// it there; z-order and size unchanged.
void CenterMainWindow(HWND window);
// Right and bottom edges count as inside.
bool PointInRect(const Rect& rect, int32_t x, int32_t y);
