#pragma once
// Shared pieces of the UI tests: a real parent window that records the commands it receives
// and paints itself in one colour, message pumping, and pixels read back from windows.
#include <windows.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/support/message_pump.h"
#include "ui/back_buffer.h"
#include "ui/geometry.h"

namespace uitest {

struct Command {
    WPARAM wParam;
    LPARAM lParam;
};

// A visible top-level popup window (no frame) that fills its client area with one colour and
// records every WM_COMMAND, calling onCommand (if set) as each arrives.
class TestParent {
public:
    explicit TestParent(int width = 400, int height = 300, COLORREF fill = RGB(40, 80, 160), int x = 100,
                        int y = 100, DWORD style = WS_POPUP | WS_VISIBLE);
    ~TestParent();
    TestParent(const TestParent&) = delete;
    TestParent& operator=(const TestParent&) = delete;

    HWND hwnd() const { return m_window; }
    std::vector<Command> commands;
    std::function<void(const Command&)> onCommand;
    COLORREF fill;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_window = nullptr;
};

using ::PumpMessages;  // tests/support/message_pump.h

// The window's current pixels as 0x00RRGGBB, row-major, top row first.
class Pixels {
public:
    Pixels() = default;
    explicit Pixels(HWND window) : Pixels(window, ClientRectOf(window)) {}
    Pixels(HWND window, const Rect& rect);
    // Pixels of a GDI bitmap (any format), e.g. one made by CaptureWindowPixels.
    static Pixels FromBitmap(HBITMAP bitmap);

    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;

    uint32_t At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
    // Number of pixels in the rectangle (clipped) equal to rgb.
    int Count(uint32_t rgb, const Rect& area) const;
    int Count(uint32_t rgb) const { return Count(rgb, Rect{0, 0, width, height}); }
    // Bounding box of the pixels that differ from background; all zero when none do.
    Rect BoundsNotEqual(uint32_t background, const Rect& area) const;
};

// 0x00RRGGBB from components.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 16 | g << 8 | b;
}
constexpr uint32_t kRed = Rgb(255, 0, 0);
constexpr uint32_t kGreen = Rgb(0, 255, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);
constexpr uint32_t kYellow = Rgb(255, 255, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
// The TestParent's default fill, RGB(40, 80, 160), as read back.
constexpr uint32_t kParentFill = Rgb(40, 80, 160);

// Sends a mouse message to a window with client coordinates packed as the system does.
inline LRESULT SendMouse(HWND window, UINT message, int x, int y, WPARAM keys = 0)
{
    return SendMessageW(window, message, keys,
                        MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y))));
}

// Moves the real pointer to a client point of the window.
inline void PointerTo(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
}

}  // namespace uitest
