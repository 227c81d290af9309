/*
 * Keeps a window-compatible bitmap selected into a memory context so painters can compose once and
 * blit later. Create builds both from the window's context, selects the bitmap in and records the
 * size. Release undoes this in reverse. The copy methods blit a rectangle with SRCCOPY, in place
 * or from an offset source, and do nothing while either surface is empty.
 */
#include "ui/offscreen_surface.h"

#include "base/log/debug_log.h"

bool OffscreenSurface::Create(HWND window, int width, int height)
{
    // Any old surface goes first, so a failed Create, bad sizes included, leaves the object empty.
    Release();
    if (width <= 0 || height <= 0) return false;
    WindowDc windowDc(window);
    if (!windowDc.get()) return false;
    m_bitmap.reset(CreateCompatibleBitmap(windowDc.get(), width, height));
    m_dc.reset(CreateCompatibleDC(windowDc.get()));
    if (!m_bitmap || !m_dc) {
        DebugLog(L"OffscreenSurface: no %dx%d surface (error %lu)", width, height, GetLastError());
        Release();
        return false;
    }
    // The displaced bitmap is kept so that Release can reselect it before deleting.
    m_oldBitmap = SelectObject(m_dc.get(), m_bitmap.get());
    m_width = width;
    m_height = height;
    return true;
}

void OffscreenSurface::Release()
{
    // The bitmap leaves the context before either is deleted.
    if (m_dc && m_oldBitmap) SelectObject(m_dc.get(), m_oldBitmap);
    m_oldBitmap = nullptr;
    m_dc.reset();
    m_bitmap.reset();
    m_width = m_height = 0;
}

void OffscreenSurface::CopyFrom(const OffscreenSurface& source, const Rect& area)
{
    if (Empty() || source.Empty()) return;
    BitBlt(m_dc.get(), area.x, area.y, area.width, area.height, source.dc(), area.x, area.y, SRCCOPY);
}

void OffscreenSurface::CopyTo(HDC target, const Rect& area) const
{
    if (Empty()) return;
    BitBlt(target, area.x, area.y, area.width, area.height, m_dc.get(), area.x, area.y, SRCCOPY);
}

void OffscreenSurface::CopyTo(HDC target, const Rect& to, int fromX, int fromY) const
{
    if (Empty()) return;
    BitBlt(target, to.x, to.y, to.width, to.height, m_dc.get(), fromX, fromY, SRCCOPY);
}
