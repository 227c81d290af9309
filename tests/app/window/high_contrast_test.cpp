// The main window in this process with the system's high-contrast setting on. Wine always
// answers "off" and refuses to change it, so the window is given the setting's answer through
// the in-process seam of ui/high_contrast.h, and told of the change as the system tells it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "app/run/app_state.h"
#include "app/window/main_window.h"
#include "base/text/messages.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_env.h"
#include "tests/app/window/main_window_suite.h"
#include "tests/support/window_driver.h"
#include "ui/dpi.h"
#include "ui/gdiplus_include.h"
#include "ui/high_contrast.h"
#include "ui/skin_control.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;

uint32_t Rgb(COLORREF c)
{
    return window_driver::Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The window's client pixels as the screen shows them, counted by exact colour.
struct Pixels {
    explicit Pixels(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        shot = window_driver::CaptureScreen(r);
        width = shot.width;
    }
    uint32_t At(int x, int y) const { return shot.At(x, y); }
    int Count(uint32_t rgb, const Rect& r) const { return shot.Count(r.ToRECT(), rgb); }
    window_driver::Screenshot shot;
    int width = 0;
};
bool On()
{
    return true;
}

class HighContrastTest : public MainWindowSuite {
protected:
    void SetUp() override
    {
        SetProcessDPIAware();
        UiScale = ScreenUiScale();
        ASSERT_TRUE(WriteTextFile(m_install / L"Lumora.exe", "stand-in"));
        g_app.installDir = _wcsdup(m_install.path().c_str());
        g_app.phase = PhaseFeedback;
        g_app.ringAngle = 0;
        SetUiLanguage("en");
    }
    void TearDown() override
    {
        SetHighContrastQuery(nullptr);
        if (g_app.mainWindow && IsWindow(g_app.mainWindow)) DestroyWindow(g_app.mainWindow);
        PumpMessages(50);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        g_app.mainWindow = nullptr;
        g_app.completedButtonWindow = nullptr;
        g_app.closeButtonWindow = nullptr;
        free(g_app.installDir);
        g_app.installDir = nullptr;
        g_app.phase = PhaseFeedback;
    }
    HWND Create()
    {
        CreateMainWindow();
        if (g_app.mainWindow) {
            CenterMainWindow(g_app.mainWindow);
            ShowWindow(g_app.mainWindow, SW_SHOW);
            UpdateWindow(g_app.mainWindow);
            PumpMessages(300);
        }
        return g_app.mainWindow;
    }
    static Rect ControlRect(int slot) { return ChildRectInParent(MainControl(slot)->window); }

    ScratchDir m_install{L"highcontrast"};
};

TEST_F(HighContrastTest, PageAndControlsTakeTheSystemsColours)
{
    SetHighContrastQuery(On);
    HWND window = Create();
    ASSERT_TRUE(window);
    const uint32_t background = Rgb(GetSysColor(COLOR_WINDOW));
    const uint32_t text = Rgb(GetSysColor(COLOR_WINDOWTEXT));
    const uint32_t highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
    ASSERT_NE(background, text);
    Pixels page(window);
    ASSERT_EQ(page.width, 600);

    // The sky is gone: plain window colour where it was, the band's place included.
    for (auto p : {POINT{300, 8}, POINT{30, 300}, POINT{570, 300}, POINT{300, 390}})
        EXPECT_EQ(page.At(p.x, p.y), background) << p.x << "," << p.y;
    // Every text of the page and every caption in the window text colour.
    struct Area {
        const char* name;
        Rect rect;
    } const inked[] = {
        {"headline", {0, 80, 600, 24}},
        {"apology", {304, 140, 280, 60}},
        {"group line", {304, 210, 280, 20}},
        {"version", {320, 330, 270, 30}},
        {"reason 1", ControlRect(ReasonBox1)},
        {"keep cached files", ControlRect(KeepCacheBox)},
        {"use again", ControlRect(UseAgainButton)},
        {"uninstall", ControlRect(UninstallButton)},
        {"close cross", ControlRect(CloseButton)},
    };
    for (const Area& a : inked) EXPECT_GT(page.Count(text, a.rect), 8) << a.name;
    // The check box's box drawn in the system's colours, ticked for "Keep cached files".
    const Rect keep = ControlRect(KeepCacheBox);
    const Rect reason = ControlRect(ReasonBox1);
    const int keepBox = page.Count(text, Rect{keep.x, keep.y + 2, 14, 14});
    const int reasonBox = page.Count(text, Rect{reason.x, reason.y + 2, 14, 14});
    EXPECT_GT(reasonBox, 30) << "box outline";
    EXPECT_GT(keepBox, reasonBox + 5) << "the tick of the checked box";

    // The focus cue in the highlight colour, once the keyboard is used.
    SkinControl* uninstall = MainControl(UninstallButton);
    SetFocus(uninstall->window);
    SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);  // the keyboard was used
    PumpMessages(100);
    EXPECT_EQ(page.Count(highlight, ControlRect(UninstallButton)), 0);
    EXPECT_GT(Pixels(window).Count(highlight, ControlRect(UninstallButton)), 20);

    // The ring's page: the ring and its label in the window text colour on the window colour.
    g_app.phase = PhaseUninstalling;
    InvalidateRect(window, nullptr, FALSE);
    for (int slot = 0; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_HIDE);
    PumpMessages(100);
    Pixels ring(window);
    EXPECT_GT(ring.Count(text, Rect{205, 86, 190, 190}), 400);
    EXPECT_EQ(ring.At(300, 8), background);
}

// Switching the setting off repaints the skin: sky, white band and the controls' own strips.
TEST_F(HighContrastTest, SwitchingOffBringsTheSkinBack)
{
    SetHighContrastQuery(On);
    HWND window = Create();
    ASSERT_TRUE(window);
    const uint32_t background = Rgb(GetSysColor(COLOR_WINDOW));
    ASSERT_EQ(Pixels(window).At(30, 300), background);

    SetHighContrastQuery(nullptr);
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    PumpMessages(300);
    Pixels page(window);
    const uint32_t sky = page.At(30, 300);
    EXPECT_GT((sky & 0xFF), ((sky >> 16) & 0xFF) + 40) << "blue sky again, not " << std::hex << sky;
    EXPECT_EQ(page.At(300, 385), kWhite) << "the white band again";
    for (int slot = 0; slot < kMainControlCount; ++slot) EXPECT_FALSE(MainControl(slot)->highContrast) << slot;
    // The reason box shows the page's sky behind it again (captured anew, not the plain colour).
    const Rect reason = ControlRect(ReasonBox1);
    EXPECT_EQ(page.Count(background, Rect{reason.x + reason.width - 4, reason.y, 4, reason.height}), 0);
}

}  // namespace
