#pragma once
// An off-screen picture kept across paints: a bitmap compatible with a window's display, held
// in a memory context. Painters compose into it once and copy parts of it on later paints.
#include <windows.h>

#include "base/win/handles.h"
#include "ui/geometry.h"

class OffscreenSurface {
public:
    OffscreenSurface() = default;
    ~OffscreenSurface() { Release(); }
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    // A fresh surface of width x height pixels compatible with the window's context (its
    // pixels start black, as a back buffer's do). False (logged, surface empty) when the
    // bitmap or the memory context cannot be made.
    bool Create(HWND window, int width, int height);
    void Release();
    bool Empty() const { return !m_dc; }
    HDC dc() const { return m_dc.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Copies the rectangle of source to the same place of this surface (SRCCOPY).
    void CopyFrom(const OffscreenSurface& source, const Rect& area);
    // Copies the rectangle of this surface to the same place of target.
    void CopyTo(HDC target, const Rect& area) const;
    // Copies the rectangle `to` of target from this surface's pixels starting at (fromX, fromY).
    void CopyTo(HDC target, const Rect& to, int fromX, int fromY) const;

private:
    UniqueMemoryDc m_dc;
    UniqueGdiObject m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
};
