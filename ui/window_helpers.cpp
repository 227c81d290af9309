/*
 * Small Win32 helpers shared by the windows: a per-process cache of system cursors indexed by a
 * fixed id table, an optional desktop composition query, the work area of a maximized window, and
 * window-class defaults whose cursor comes from the same cache.
 */
#include "ui/window_helpers.h"

#include "base/win/system_info.h"

namespace {
// The cursors the program uses, one slot each; slots fill on first use and are never released.
const LPCWSTR kCursorIds[] = {IDC_ARROW, IDC_IBEAM,  IDC_HAND, IDC_SIZEALL,  IDC_SIZEWE,
                              IDC_SIZENS, IDC_NO,    IDC_CROSS, IDC_SIZENESW, IDC_SIZENWSE};
// Indexed in step with kCursorIds; a null slot means the cursor is not loaded yet.
HCURSOR g_cursorSlots[sizeof(kCursorIds) / sizeof(kCursorIds[0])] = {};
}  // namespace

HCURSOR CachedCursor(LPCWSTR cursorId)
{
    for (size_t i = 0; i < sizeof(kCursorIds) / sizeof(kCursorIds[0]); ++i) {
        // Ids are compared as pointer values, which works because the IDC_ constants are
        // MAKEINTRESOURCE integers.
        if (kCursorIds[i] != cursorId) continue;
        if (!g_cursorSlots[i]) g_cursorSlots[i] = LoadCursorW(nullptr, cursorId);
        return g_cursorSlots[i];
    }
    // An id outside the table bypasses the cache and is loaded again on each call.
    return LoadCursorW(nullptr, cursorId);
}

bool IsCompositionEnabled()
{
    // Without a DwmIsCompositionEnabled pointer the answer is false, and no call is made.
    if (!g_optional.DwmIsCompositionEnabled) return false;
    BOOL enabled = FALSE;
    return g_optional.DwmIsCompositionEnabled(&enabled) == S_OK && enabled;
}

void GetMaximizedWorkArea(HWND window, RECT* rect)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement) || placement.showCmd != SW_SHOWMAXIMIZED) return;
    // MONITOR_DEFAULTTONULL yields null instead of the nearest monitor, so a window on no monitor
    // leaves rect unchanged.
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    if (!monitor) return;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) *rect = info.rcWork;
}

void InitWindowClass(WNDCLASSEXW* windowClass, const wchar_t* className, WNDPROC windowProc)
{
    *windowClass = WNDCLASSEXW{};
    windowClass->cbSize = sizeof(WNDCLASSEXW);
    windowClass->style = CS_HREDRAW | CS_VREDRAW;
    windowClass->lpfnWndProc = windowProc;
    windowClass->hInstance = GetModuleHandleW(nullptr);
    windowClass->hCursor = CachedCursor(IDC_ARROW);
    windowClass->lpszClassName = className;
}
