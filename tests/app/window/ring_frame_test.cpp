// The main window painted inside this process, page by page, through the layers it keeps
// (the sky composed once, each page composed once, each ring angle drawn once) against the
// one-pass paint of the whole page: every pixel the same, at 96 DPI and, in a second run of
// this program with the system set to 144 DPI, at 144.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/run/app_state.h"
#include "tests/support/test_env.h"
#include "tests/app/window/main_window_suite.h"
#include "tests/app/window/system_dpi_scope.h"
#include "ui/dpi.h"
#include "ui/gdiplus_include.h"
#include "app/window/main_page_painter.h"
#include "app/window/main_window.h"
#include "ui/offscreen_surface.h"
#include "ui/skin_control.h"

namespace {

// The DPI a run expects: 144 in the child run, 96 otherwise.
int ExpectedDpi()
{
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"LUMORA_TEST_DPI", value, 8) ? _wtoi(value) : 96;
}

// The rectangle of a device context as 0xRRGGBB values, top row first.
std::vector<uint32_t> Capture(HDC dc, const Rect& r)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = r.width;
    info.bmiHeader.biHeight = -r.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (!bitmap) return pixels;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, r.width, r.height, dc, r.x, r.y, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + size_t(r.width) * r.height);
    for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return pixels;
}

// Where two captures differ: the count and the first place, for the failure message.
std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width)
{
    if (a.size() != b.size()) return "sizes differ: " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && count++ == 0) first = i;
    }
    if (!count) return "";
    char text[160];
    snprintf(text, sizeof text, "%zu pixels differ; first at (%zu, %zu): %06x shown, %06x in one pass", count,
             first % width, first / width, a[first], b[first]);
    return text;
}

class RingFrameTest : public MainWindowSuite {
protected:
    void SetUp() override
    {
        SetProcessDPIAware();
        UiScale = ScreenUiScale();
        g_app.phase = PhaseFeedback;
        g_app.ringAngle = 0;
        CreateMainWindow();
        ASSERT_TRUE(g_app.mainWindow);
        // The page alone: the controls are child windows painted on their own.
        for (int slot = 0; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_HIDE);
        ShowWindow(g_app.mainWindow, SW_SHOW);
        UpdateWindow(g_app.mainWindow);
    }

    void TearDown() override
    {
        if (g_app.mainWindow) DestroyWindow(g_app.mainWindow);  // releases the kept layers
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_app.mainWindow = nullptr;
        g_app.completedButtonWindow = nullptr;
        g_app.closeButtonWindow = nullptr;
        g_app.phase = PhaseFeedback;
        g_app.ringAngle = 0;
    }

    // What the window shows in r after painting the rectangle `dirty` through the layers.
    std::vector<uint32_t> Shown(const Rect& dirty, const Rect& r)
    {
        RECT invalid = dirty.ToRECT();
        InvalidateRect(g_app.mainWindow, &invalid, FALSE);
        UpdateWindow(g_app.mainWindow);
        HDC dc = GetDC(g_app.mainWindow);
        std::vector<uint32_t> pixels = Capture(dc, r);
        ReleaseDC(g_app.mainWindow, dc);
        return pixels;
    }

    // What the one-pass paint of the whole page draws in r for the current phase and angle.
    std::vector<uint32_t> OnePass(const Rect& r)
    {
        const Rect cr = ClientRectOf(g_app.mainWindow);
        OffscreenSurface surface;
        if (!surface.Create(g_app.mainWindow, cr.width, cr.height)) return {};
        PaintWholePage(g_app.mainWindow, surface.dc(), PageView{g_app.phase, g_app.ringAngle});
        return Capture(surface.dc(), r);
    }

};

TEST_F(RingFrameTest, LayeredPaintEqualsTheOnePassPaint)
{
    const int dpi = ExpectedDpi();
    ASSERT_EQ(GetWindowDpi(g_app.mainWindow)->dpiX, dpi) << "the run's display density";
    const Rect cr = ClientRectOf(g_app.mainWindow);
    ASSERT_EQ(cr, (Rect{0, 0, 600 * dpi / 96, 404 * dpi / 96}));
    const Rect ring = RingRect();

    // Each page whole, as a paint after the window was covered shows it.
    for (int32_t phase : {PhaseFeedback, PhaseFinished, PhaseUninstalling}) {
        SCOPED_TRACE(testing::Message() << "page of phase " << phase);
        g_app.phase = phase;
        EXPECT_EQ(Differences(Shown(cr, cr), OnePass(cr), cr.width), "");
    }

    // Ring ticks: the ring's rectangle alone, at angles drawn for the first time and again from
    // the kept frame; 2 is an angle the ticks reach only from an odd start.
    std::vector<uint32_t> previous;
    for (int32_t angle : {4, 8, 180, 356, 4, 2}) {
        SCOPED_TRACE(testing::Message() << "ring at " << angle << " degrees");
        g_app.ringAngle = angle;
        const std::vector<uint32_t> reference = OnePass(ring);
        EXPECT_EQ(Differences(Shown(ring, ring), reference, ring.width), "");
        EXPECT_NE(reference, previous) << "the ring turns between these angles";
        previous = reference;
    }

    // A paint reaching partly into the ring: the page and the kept frame put together.
    const Rect across{ring.x - 30, ring.y + 40, ring.width / 2, 60};
    g_app.ringAngle = 180;
    EXPECT_EQ(Differences(Shown(across, across), OnePass(across), across.width), "");
}

// The feedback page composed on another thread while the window is made, for the size and DPI
// the window will have, is what the window's first paint shows: the same pixels as one pass.
// Composed for another size, it is not taken, and the paint composes its own.
TEST_F(RingFrameTest, LayeredPaintEqualsTheOnePassPaintAlsoWhenComposedAhead)
{
    const Rect cr = ClientRectOf(g_app.mainWindow);
    const WindowDpi* dpi = GetWindowDpi(g_app.mainWindow);
    g_app.phase = PhaseFeedback;
    const std::vector<uint32_t> reference = OnePass(cr);
    for (int extra : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "composed ahead " << extra << " pixel wider than the window");
        ReleasePageArt();
        ArtAhead ahead;
        ahead.width = cr.width + extra;
        ahead.height = cr.height;
        ahead.dpiX = dpi->dpiX;
        ahead.dpiY = dpi->dpiY;
        PreparePageArt(ahead);
        EXPECT_EQ(Differences(Shown(cr, cr), reference, cr.width), "");
    }
}

TEST_F(RingFrameTest, LayeredPaintEqualsTheOnePassPaintAt144Dpi)
{
    if (ExpectedDpi() != 96) GTEST_SKIP() << "the child run itself";
    SystemDpiScope systemDpi(144);
    SetEnvironmentVariableW(L"LUMORA_TEST_DPI", L"144");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ProcessResult child = RunCommand(L"\"" + std::wstring(self) +
                                         L"\" --gtest_filter=RingFrameTest.LayeredPaintEqualsTheOnePassPaint:"
                                         L"RingFrameTest.LayeredPaintEqualsTheOnePassPaintAlsoWhenComposedAhead",
                                     120000);
    SetEnvironmentVariableW(L"LUMORA_TEST_DPI", nullptr);
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0u) << "the run at 144 DPI failed (its output is above)";
}

}  // namespace
