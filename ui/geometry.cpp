/*
 * Converts Win32 rectangles to Rect, maps them between screen and client coordinates, and keeps
 * windows on a monitor's work area. The query helpers return an all-zero Rect when the system call
 * fails. Each RECT read back goes through NormalizeRect, so its width and height are not negative.
 */
#include "ui/geometry.h"

#include <algorithm>

Rect NormalizeRect(const RECT& rect)
{
    Rect r;
    // Corners in either order give the same result: left 10 with right 4 gives x 4 and width 6.
    r.x = std::min(rect.left, rect.right);
    r.y = std::min(rect.top, rect.bottom);
    r.width = std::max(rect.left, rect.right) - r.x;
    r.height = std::max(rect.top, rect.bottom) - r.y;
    return r;
}

Rect ClientRectOf(HWND window)
{
    RECT rect;
    if (!GetClientRect(window, &rect)) return Rect{};
    return NormalizeRect(rect);
}

Rect WindowRectOf(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect)) return Rect{};
    return NormalizeRect(rect);
}

Rect ScreenRectToClient(HWND window, const Rect& screenRect)
{
    RECT rect = screenRect.ToRECT();
    // The RECT is passed as its two corner POINTs, so both corners are mapped before normalising.
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
    return NormalizeRect(rect);
}

Rect ChildRectInParent(HWND window)
{
    return ScreenRectToClient(GetParent(window), WindowRectOf(window));
}

Rect WorkAreaFor(const Rect& rect)
{
    RECT r = rect.ToRECT();
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    // Without monitor information the SPI_GETWORKAREA work area is used. If that call fails too,
    // the result stays all zero.
    if (monitor && GetMonitorInfoW(monitor, &info)) return NormalizeRect(info.rcWork);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return NormalizeRect(work);
}

namespace {
// One axis of FitIntoArea: start/extent of the window against start/extent of the area.
void FitAxis(int32_t& start, int32_t extent, int32_t areaStart, int32_t areaExtent)
{
    // Example on an area at 0 that is 1000 wide: a window at 900 that is 300 wide ends at 1200 and
    // moves to 700, and one at -50 moves to 0.
    if (start + extent <= areaStart || start < areaStart) {
        start = areaStart;
    } else if (start >= areaStart + areaExtent || start + extent > areaStart + areaExtent) {
        start = areaStart + areaExtent - extent;
    }
}
}  // namespace

Rect FitIntoArea(Rect rect, const Rect& workArea)
{
    FitAxis(rect.y, rect.height, workArea.y, workArea.height);
    FitAxis(rect.x, rect.width, workArea.x, workArea.width);
    return rect;
}

Rect FitIntoWorkArea(const Rect& rect)
{
    return FitIntoArea(rect, WorkAreaFor(rect));
}

void CenterMainWindow(HWND window)
{
    Rect r = WindowRectOf(window);
    HWND reference = GetParent(window);
    if (!reference) reference = GetDesktopWindow();
    Rect p = WindowRectOf(reference);
    // Integer halving: a 600 x 404 window on a 1920 x 1080 desktop starts at (660, 338) before it
    // is fitted.
    r.x = p.x + (p.width - r.width) / 2;
    r.y = p.y + (p.height - r.height) / 2;
    r = FitIntoWorkArea(r);
    SetWindowPos(window, nullptr, r.x, r.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

bool PointInRect(const Rect& rect, int32_t x, int32_t y)
{
    // For x 0 and width 10, x = 10 still counts as inside.
    return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}
