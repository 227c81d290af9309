#include "ui/back_buffer.h"

#include "base/win/handles.h"

BackBuffer::BackBuffer(HWND window, const Rect& rect) : m_window(window), m_rect(rect)
{
    m_windowDc = GetDC(window);
    if (!m_windowDc || rect.width == 0 || rect.height == 0) return;
    m_bitmap = CreateCompatibleBitmap(m_windowDc, rect.width, rect.height);
    if (!m_bitmap) return;
    m_memoryDc = CreateCompatibleDC(m_windowDc);
    if (!m_memoryDc) {
        DeleteObject(m_bitmap);
        m_bitmap = nullptr;
        return;
    }
    m_oldBitmap = SelectObject(m_memoryDc, m_bitmap);
    if (rect.x != 0 || rect.y != 0) {
        // Callers draw in window coordinates: the buffer's origin is the rectangle's corner.
        SetGraphicsMode(m_memoryDc, GM_ADVANCED);
        XFORM shift{1.0f, 0.0f, 0.0f, 1.0f, static_cast<FLOAT>(-rect.x), static_cast<FLOAT>(-rect.y)};
        SetWorldTransform(m_memoryDc, &shift);
    }
}

BackBuffer::~BackBuffer()
{
    if (m_memoryDc) {
        SelectObject(m_memoryDc, m_oldBitmap);
        DeleteDC(m_memoryDc);
    }
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_windowDc) ReleaseDC(m_window, m_windowDc);
}

void BackBuffer::Blit(HDC target) const
{
    if (!m_memoryDc) return;
    // The source point is logical, like everything drawn: the buffer's first pixel is at the
    // rectangle's corner once the origin has been shifted (and at (0, 0) when it is (0, 0)).
    BitBlt(target, m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_memoryDc, m_rect.x, m_rect.y, SRCCOPY);
}

HBITMAP CapturePixels(HDC source, int x, int y, int width, int height)
{
    if (!source) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    if (!bitmap) return nullptr;
    UniqueMemoryDc memory(CreateCompatibleDC(source));
    if (!memory) {
        DeleteObject(bitmap);
        return nullptr;
    }
    SelectScope select(memory.get(), bitmap);
    BitBlt(memory.get(), 0, 0, width, height, source, x, y, SRCCOPY);
    return bitmap;
}

HBITMAP CaptureWindowPixels(HWND window, int x, int y, int width, int height)
{
    if (!window) return nullptr;
    WindowDc dc(window);
    return CapturePixels(dc.get(), x, y, width, height);
}
