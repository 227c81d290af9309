/*
 * Keeps one DPI record per top-level window in a list that only grows. Each window's DPI is
 * measured from its device context the first time it is asked for, and that DPI turns 96-DPI
 * layout numbers into pixels. The handle overloads of ScaleX and ScaleY search the list on every
 * call; the record overloads skip the search.
 */
#include "ui/dpi.h"

#include <cstdlib>

#include "base/win/handles.h"

float UiScale = 1.0f;

namespace {
WindowDpi* g_dpiList = nullptr;  // newest first; records are never freed

WindowDpi* FindRecord(HWND window)
{
    for (WindowDpi* record = g_dpiList; record; record = record->next) {
        if (record->window == window) return record;
    }
    return nullptr;
}
}  // namespace

int32_t RoundDpiUp(int32_t dpi)
{
    // Adding 3 and then clearing the low two bits rounds up: 101 becomes 104, and 98 becomes 101 &
    // ~3 = 100.
    return (dpi + 3) & ~3;
}

WindowDpi* GetWindowDpi(HWND window)
{
    if (WindowDpi* record = FindRecord(window)) return record;
    // A child shares its top-level window's record. GetParent climbs to the last ancestor (or
    // owner), and a new record is keyed by that handle even when a child asked for it.
    HWND topLevel = window;
    while (HWND parent = GetParent(topLevel)) topLevel = parent;
    if (topLevel != window) {
        if (WindowDpi* record = FindRecord(topLevel)) return record;
    }
    auto* record = static_cast<WindowDpi*>(calloc(1, sizeof(WindowDpi)));
    if (!record) {
        // Out of memory: a shared fallback keeps callers drawing at the standard density.
        static WindowDpi standard{nullptr, 96, 96, nullptr};
        // The fallback never goes on the list, so the next call tries to allocate again.
        return &standard;
    }
    record->window = topLevel;
    {
        WindowDc dc(topLevel);
        // Without a device context the standard 96 is assumed. The value is rounded up before it
        // is stored, so a measured 97 is kept as 100.
        record->dpiX = RoundDpiUp(dc.get() ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 96);
        record->dpiY = RoundDpiUp(dc.get() ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96);
    }
    // Prepending makes the newest record the first one FindRecord meets.
    record->next = g_dpiList;
    g_dpiList = record;
    return record;
}

int32_t ScaleX(const WindowDpi* dpi, int32_t value)
{
    // MulDiv rounds to the nearest pixel: 3 at 120 DPI is 3.75, which becomes 4, and 10 at 144 DPI
    // is 15.
    return MulDiv(value, dpi->dpiX, 96);
}

int32_t ScaleY(const WindowDpi* dpi, int32_t value)
{
    return MulDiv(value, dpi->dpiY, 96);
}

int32_t ScaleX(HWND window, int32_t value)
{
    return ScaleX(GetWindowDpi(window), value);
}

int32_t ScaleY(HWND window, int32_t value)
{
    return ScaleY(GetWindowDpi(window), value);
}

float ScreenUiScale()
{
    // The null handle has no parent, so this reads the record kept for the screen: 144 DPI gives
    // 1.5.
    return static_cast<float>(GetWindowDpi(nullptr)->dpiX) / 96.0f;
}
