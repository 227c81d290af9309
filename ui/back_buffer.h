#pragma once
// Off-screen drawing for one paint, and copies of a window's current pixels.
#include <windows.h>

#include "ui/geometry.h"

// Begun over a rectangle of a window: drawing goes to a memory context holding a compatible
// bitmap of the rectangle's size (callers draw in window coordinates), and Blit copies it to
// the paint context. A zero-sized rectangle, or a failure to make the memory context, leaves
// the window's own context as the drawing context and makes Blit do nothing.
class BackBuffer {
public:
    BackBuffer(HWND window, const Rect& rect);
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    HDC dc() const { return m_memoryDc ? m_memoryDc : m_windowDc; }
    bool HasMemoryDc() const { return m_memoryDc != nullptr; }
    const Rect& rect() const { return m_rect; }
    void Blit(HDC target) const;

private:
    HWND m_window;
    HDC m_windowDc = nullptr;
    HDC m_memoryDc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    Rect m_rect;
};

// A new compatible bitmap holding the window's current pixels from (x, y) of its device
// context; the caller deletes it. Null for a null window or when the copy cannot be made.
HBITMAP CaptureWindowPixels(HWND window, int x, int y, int width, int height);
// The same from a device context: a new compatible bitmap of its pixels from (x, y).
HBITMAP CapturePixels(HDC source, int x, int y, int width, int height);
