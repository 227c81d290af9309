// Process-wide set-up of the UI tests, as the program's start-up does it: the optional system
// functions, the common controls and GDI+ (started before any window, shut down at the end).
// Also the shared fixture pieces declared in ui_fixture.h.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "base/win/system_info.h"
#include "tests/ui/ui_fixture.h"
#include "ui/gdiplus_include.h"

namespace {
// Registered below as a gtest global environment, so SetUp runs once before the first test and
// TearDown once after the last. m_token carries the GDI+ session from one to the other.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        LoadOptionalFunctions();
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        Gdiplus::GdiplusStartupInput input;
        // If the start fails, the assertion reports a failure and returns from SetUp early.
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

// This object is built during static initialisation, before the tests run. gtest takes ownership
// of the environment.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);
}  // namespace

namespace uitest {

// The window is always created hidden, then shown without activation only if the style asked for
// WS_VISIBLE. The this pointer is passed as the creation parameter so that Proc can find the
// object.
TestParent::TestParent(int width, int height, COLORREF color, int x, int y, DWORD style) : fill(color)
{
    // The static local registers the class once per process, on the first construction.
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"LumoraUiTestParent";
        return RegisterClassExW(&wc);
    }();
    (void)atom;
    // Shown without activation: Wine then leaves the window unmanaged, and destroying it does
    // not wait for a window manager that Xvfb does not have.
    m_window = CreateWindowExW(0, L"LumoraUiTestParent", L"ui test", style & ~WS_VISIBLE, x, y, width, height,
                               nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (style & WS_VISIBLE) ShowWindow(m_window, SW_SHOWNOACTIVATE);
    UpdateWindow(m_window);
    // The show and first paint are handled before the constructor returns, so a test can read
    // pixels at once.
    PumpMessages();
}

// m_window is already null if the window was destroyed elsewhere, because Proc clears it on
// WM_NCDESTROY.
TestParent::~TestParent()
{
    if (m_window) DestroyWindow(m_window);
    PumpMessages();
}

LRESULT CALLBACK TestParent::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_NCCREATE find no stored pointer, hence the null checks on
    // self below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (self) {
            Command command{wParam, lParam};
            self->commands.push_back(command);
            if (self->onCommand) self->onCommand(command);
        }
        return 0;
    // Reports the background as erased. WM_PAINT fills the whole client area, so a capture sees
    // only the fill colour.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(self ? self->fill : RGB(0, 0, 0));
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        if (self) self->m_window = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Copies the bitmap as a 32-bit top-down DIB into width*height values: a 300x200 bitmap gives
// 60000 entries. If GetObjectW fails, the result has no data.
Pixels Pixels::FromBitmap(HBITMAP bitmap)
{
    Pixels result;
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof(info), &info)) return result;
    result.width = info.bmWidth;
    result.height = info.bmHeight;
    // The buffer is zero-filled first, so any pixel GetDIBits does not copy stays 0.
    result.data.assign(static_cast<size_t>(result.width) * result.height, 0);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = result.width;
    header.bmiHeader.biHeight = -result.height;  // top row first
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(result.height), result.data.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Keeps only the three colour bytes, so comparisons ignore the top byte.
    for (uint32_t& pixel : result.data) pixel &= 0x00FFFFFF;
    return result;
}

Pixels::Pixels(HWND window, const Rect& rect)
{
    // If the capture fails, this object stays default-built. The bitmap belongs to this
    // constructor and is deleted once copied.
    HBITMAP bitmap = CaptureWindowPixels(window, rect.x, rect.y, rect.width, rect.height);
    if (!bitmap) return;
    *this = FromBitmap(bitmap);
    DeleteObject(bitmap);
}

// The area is clipped to the image before scanning: {-5, -5, 10, 10} scans x and y from 0 to 4, 25
// pixels on an image of at least 5x5.
int Pixels::Count(uint32_t rgb, const Rect& area) const
{
    int count = 0;
    for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); ++x) {
            if (At(x, y) == rgb) ++count;
        }
    }
    return count;
}

// Returns the smallest rectangle holding every non-background pixel inside the clipped area. If
// only (3,4) and (7,9) differ, the result is {3, 4, 5, 6}.
Rect Pixels::BoundsNotEqual(uint32_t background, const Rect& area) const
{
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); ++x) {
            if (At(x, y) == background) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    // right stays -1 only when no pixel differed, which gives the empty Rect{}.
    if (right < 0) return Rect{};
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace uitest
