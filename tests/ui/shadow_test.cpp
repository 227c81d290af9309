/*
 * Tests the program's drop shadow in two layers. RenderShadow and PremultiplyColor are checked on
 * their own, drawing into a ShadowImage buffer with no window involved. CreateShadow is then
 * checked on live windows: it attaches an owned layered window, replaces the target's window
 * procedure and records the pair in ShadowRegistry. The shadow then follows the window's showing,
 * hiding, moving, resizing and composition changes, and is removed when the window is destroyed.
 * ShadowWindowTest routes g_optional.UpdateLayeredWindow through LayeredUpdates for each test,
 * counting every call and the size it receives, then restores the system function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/win/system_info.h"
#include "tests/ui/ui_fixture.h"
#include "ui/shadow_window.h"

namespace {
using uitest::PumpMessages;

// A rendered shadow bitmap: bottom-up rows as the layered window takes them, read top-down.
struct ShadowImage {
    // The buffer holds the window plus size pixels on each side: a 100x60 window with size 6 gives
    // 112x72.
    ShadowImage(int w, int h, int size) : width(w + 2 * size), height(h + 2 * size),
                                          pixels(static_cast<size_t>(width) * height, 0) {}
    // Rows are stored bottom-up, so y counts from the top and maps to row height-1-y: with height
    // 72, y 0 reads row 71.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
    uint32_t Alpha(int x, int y) const { return At(x, y) >> 24; }
    int width, height;
    std::vector<uint32_t> pixels;
};

// The window rectangle is placed at (500, 300) on the screen. With a window passed as hooked, the
// region tests below show that its window region shapes the shadow; with nullptr the shape is the
// plain rectangle.
ShadowImage Render(const ShadowWindow& shadow, int w, int h, HWND hooked = nullptr)
{
    ShadowImage image(w, h, shadow.shadowSize);
    RECT r{500, 300, 500 + w, 300 + h};
    shadow.RenderShadow(image.pixels.data(), hooked, r);
    return image;
}

// Each channel is multiplied by alpha/255, rounding down, and the result is laid out as
// 0x00RRGGBB. For RGB(255,128,0) at 90, red gives 255*90/255 = 90 and green gives 128*90/255 = 45.
// For RGB(10,20,30) at 128, the three channels give 5, 10 and 15.
TEST(PremultiplyColor, ScalesEachChannelByTheAlpha)
{
    struct Case {
        COLORREF color;
        uint32_t alpha, expected;
    } cases[] = {
        {RGB(0, 0, 0), 90, 0},
        {RGB(255, 255, 255), 255, 0xFFFFFF},
        {RGB(255, 255, 255), 0, 0},
        {RGB(255, 128, 0), 90, 90u << 16 | 45u << 8},  // red is the low byte of the colour
        {RGB(10, 20, 30), 128, 5u << 16 | 10u << 8 | 15u},
    };
    for (const Case& c : cases) EXPECT_EQ(PremultiplyColor(c.color, c.alpha), c.expected) << std::hex << c.color;
}

TEST(RenderShadow, RectangularWindowGetsAFadingBandAndNothingUnderneath)
{
    ShadowWindow shadow;  // darkness 90, sharpness 10, size 6, black
    const int w = 100, h = 60, S = 6;
    ShadowImage image = Render(shadow, w, h);
    ASSERT_EQ(image.width, 112);
    ASSERT_EQ(image.height, 72);

    // Every pixel under the window is 0.
    int underWindow = 0;
    // Window pixels span columns and rows S to S+w-1 and S to S+h-1.
    for (int y = S; y < S + h; ++y) {
        for (int x = S; x < S + w; ++x) underWindow += image.At(x, y) != 0;
    }
    EXPECT_EQ(underWindow, 0);

    // From the window edge outwards: 57 at the edge itself (cut out here), then 49 ... 8 at
    // six pixels out, on all four sides; black, so the colour bytes stay 0.
    const uint32_t fade[] = {49, 40, 32, 24, 16, 8};
    // Row 36 (S+h/2) and column 56 (S+w/2) cross the middle of each side, well away from the
    // rounded corners.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.At(S - 1 - i, 36), fade[i] << 24);          // left
        EXPECT_EQ(image.At(S + w + i, 36), fade[i] << 24);          // right
        EXPECT_EQ(image.At(56, S - 1 - i), fade[i] << 24);          // top
        EXPECT_EQ(image.At(56, S + h + i), fade[i] << 24);          // bottom
    }
    // Rounded corners: the image's corner lies beyond the kernel's reach.
    EXPECT_EQ(image.At(0, 0), 0u);
    EXPECT_EQ(image.At(image.width - 1, image.height - 1), 0u);
    EXPECT_GT(image.Alpha(S - 1, S - 1), 0u);

    // Displaced by one pixel, the cut-out uncovers the window's right edge: alpha 57 there.
    shadow.offsetX = 1;
    ShadowImage moved = Render(shadow, w, h);
    EXPECT_EQ(moved.Alpha(S + w - 1, 36), 57u);
    EXPECT_EQ(moved.At(S + w - 2, 36), 0u);
    EXPECT_EQ(moved.At(S - 1, 36), 0u) << "the window now covers the first shadow column";
}

TEST(RenderShadow, ColourIsPremultiplied)
{
    ShadowWindow shadow;
    shadow.color = RGB(255, 0, 100);
    ShadowImage image = Render(shadow, 40, 30);
    // The image here is 52x42 with the window at columns 6 to 45. Column 5 is the first shadow
    // column, and row 21 is the middle row.
    uint32_t pixel = image.At(5, 21);  // one pixel left of the window: alpha 49
    // Premultiplied at alpha 49: red 255*49/255 = 49 goes into bits 16 to 23, and blue 100*49/255
    // = 19 goes into the low byte.
    EXPECT_EQ(pixel, 49u << 24 | (255u * 49 / 255) << 16 | (100u * 49 / 255));
}

TEST(RenderShadow, ShadowWiderThanItsBlurKeepsAFullDarknessCore)
{
    ShadowWindow shadow;
    shadow.shadowSize = 8;
    shadow.sharpness = 4;  // radius 8, full darkness within 4 of the shape, no erosion
    ShadowImage image = Render(shadow, 50, 40);
    // Alpha holds at 90 up to distance 4, then drops by 18 per pixel: 90*(9-d)/5 gives 72 at d 5
    // and 18 at d 8. The image is 66x56, so column 7-i is i+1 pixels left of the window, and row
    // 28 is its middle.
    const uint32_t expected[] = {90, 90, 90, 90, 72, 54, 36, 18};  // distances 1 to 8
    for (int i = 0; i < 8; ++i) EXPECT_EQ(image.Alpha(7 - i, 28), expected[i]) << i;
}

TEST(RenderShadow, NonRectangularWindowGetsAShadowFollowingItsRegion)
{
    const int w = 120, h = 80, S = 6;
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 500, 300, w, h, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HRGN ellipse = CreateEllipticRgn(0, 0, w, h);
    // Once SetWindowRgn succeeds the system owns the ellipse, so a second, identical region is
    // made for the PtInRegion checks.
    ASSERT_TRUE(SetWindowRgn(window, ellipse, FALSE));
    HRGN inside = CreateEllipticRgn(0, 0, w, h);

    ShadowWindow shadow;
    ShadowImage image = Render(shadow, w, h, window);
    int underWindow = 0, outsideLit = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (PtInRegion(inside, x, y)) {
                underWindow += image.At(x + S, y + S) != 0;
            } else if (image.Alpha(x + S, y + S) > 0) {
                ++outsideLit;
            }
        }
    }
    EXPECT_EQ(underWindow, 0);
    EXPECT_GT(outsideLit, 100) << "the window's cut-off corners are in shadow";
    // Near the ellipse's sides the band fades as around a rectangle; far out in the
    // rectangle's corner nothing remains.
    EXPECT_EQ(image.Alpha(S - 1, S + h / 2), 49u);
    EXPECT_EQ(image.Alpha(S + w / 2, S - 1), 49u);
    // This point lies inside the window's rectangle but well outside the ellipse, and beyond the
    // band's reach.
    EXPECT_EQ(image.At(S + 4, S + 4), 0u);

    // Just outside the ellipse on its diagonal, inside the window's rectangle: in shadow with
    // the region, cut out (under the window) without it.
    int corner = 0;
    while (!PtInRegion(inside, corner * 3 / 2, corner)) ++corner;
    int cx = corner * 3 / 2 - 3, cy = corner - 2;
    EXPECT_GT(image.Alpha(cx + S, cy + S), 0u);
    // Without a region the whole rectangle is cut out, and that cut-out covers the same point.
    SetWindowRgn(window, nullptr, FALSE);
    ShadowImage rectangular = Render(shadow, w, h, window);
    EXPECT_EQ(rectangular.At(cx + S, cy + S), 0u);
    DeleteObject(inside);
    DestroyWindow(window);
}

// Records what reaches the layered window, forwarding to the system's UpdateLayeredWindow.
struct LayeredUpdates {
    // These static fields are shared across all tests and reset in ShadowWindowTest::SetUp. Only
    // the last size and position are kept.
    static inline int calls = 0;
    static inline SIZE size{};
    static inline POINT position{};
    static inline decltype(OptionalFunctions::UpdateLayeredWindow) real = nullptr;
    static BOOL WINAPI Record(HWND window, HDC dst, POINT* pos, SIZE* sz, HDC src, POINT* srcPos, COLORREF key,
                              BLENDFUNCTION* blend, DWORD flags)
    {
        ++calls;
        if (sz) size = *sz;
        if (pos) position = *pos;
        // Forwarding keeps the shadow window really updated, so its visibility and rectangle can
        // still be checked.
        return real(window, dst, pos, sz, src, srcPos, key, blend, flags);
    }
};

// A top-level window with a procedure of its own that counts what reaches it.
class HookedWindow {
public:
    // The class is registered once per process. The show counter is reset for each new window,
    // because tests compare it with an exact count.
    HookedWindow(int x, int y, int w, int h)
    {
        static ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LumoraShadowTestMain";
            return RegisterClassExW(&wc);
        }();
        (void)atom;
        window = CreateWindowExW(0, L"LumoraShadowTestMain", L"", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        s_showMessages = 0;
    }
    ~HookedWindow()
    {
        if (IsWindow(window)) DestroyWindow(window);
        PumpMessages();
    }
    HWND window;
    static inline int s_showMessages = 0;

private:
    // Counts WM_SHOWWINDOW messages. This lets a test confirm that messages still reach this
    // procedure after CreateShadow has replaced it.
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SHOWWINDOW) ++s_showMessages;
        return DefWindowProcW(w, message, wParam, lParam);
    }
};

class ShadowWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real pointer is saved before Record takes its place, so TearDown can put it back.
        // TearDown also undoes a test that set the pointer to null.
        ASSERT_NE(g_optional.UpdateLayeredWindow, nullptr);
        LayeredUpdates::real = g_optional.UpdateLayeredWindow;
        LayeredUpdates::calls = 0;
        g_optional.UpdateLayeredWindow = LayeredUpdates::Record;
    }
    void TearDown() override { g_optional.UpdateLayeredWindow = LayeredUpdates::real; }

    static void Show(HWND window, int command = SW_SHOWNOACTIVATE)
    {
        ShowWindow(window, command);
        UpdateWindow(window);
        PumpMessages();
    }
    // The rectangle the shadow window is expected to cover: a 200x100 window at (300, 200) gives
    // {294, 194, 212, 112}.
    static Rect Around(HWND window, int size = 6)
    {
        Rect r = WindowRectOf(window);
        return Rect{r.x - size, r.y - size, r.width + 2 * size, r.height + 2 * size};
    }
};

TEST_F(ShadowWindowTest, WithoutLayeredWindowsNothingIsCreatedOrHooked)
{
    HookedWindow main(300, 200, 200, 100);
    g_optional.UpdateLayeredWindow = nullptr;
    LONG_PTR before = GetWindowLongPtrW(main.window, GWLP_WNDPROC);
    // Without UpdateLayeredWindow no shadow is made, the window procedure stays as it was, and
    // nothing is registered.
    EXPECT_EQ(CreateShadow(main.window), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(main.window, GWLP_WNDPROC), before);
    EXPECT_EQ(ShadowRegistry::Find(main.window), nullptr);
}

TEST_F(ShadowWindowTest, HiddenUntilTheWindowShowsThenFollowsIt)
{
    HookedWindow main(300, 200, 200, 100);
    size_t entries = ShadowRegistry::Count();
    ShadowWindow* shadow = CreateShadow(main.window);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(ShadowRegistry::Find(main.window), shadow);
    EXPECT_EQ(ShadowRegistry::Count(), entries + 1);
    // A second call for the same window returns the existing shadow rather than adding an entry.
    EXPECT_EQ(CreateShadow(main.window), shadow) << "one shadow per window";
    EXPECT_EQ(GetWindowLongPtrW(main.window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ShadowParentProc));

    wchar_t className[64];
    GetClassNameW(shadow->window, className, 64);
    EXPECT_STREQ(className, L"LumoraWndShadow");
    LONG_PTR ex = GetWindowLongPtrW(shadow->window, GWL_EXSTYLE);
    // WS_EX_TRANSPARENT is what lets clicks pass through the shadow to the window beneath, as a
    // later test checks.
    EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TRANSPARENT), WS_EX_LAYERED | WS_EX_TRANSPARENT);
    EXPECT_EQ(GetWindow(shadow->window, GW_OWNER), main.window);
    EXPECT_FALSE(IsWindowVisible(shadow->window));
    EXPECT_EQ(shadow->flags, ShadowEnabled);

    Show(main.window);
    EXPECT_TRUE(IsWindowVisible(shadow->window));
    EXPECT_EQ(shadow->flags, ShadowEnabled | ShadowShown | ShadowParentVisible);
    EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
    EXPECT_GT(LayeredUpdates::calls, 0);
    EXPECT_EQ(LayeredUpdates::size.cx, 212);
    // 200+2*6 by 100+2*6.
    EXPECT_EQ(LayeredUpdates::size.cy, 112);
    EXPECT_EQ(HookedWindow::s_showMessages, 1) << "the window's own procedure hears of it once";

    // Moving moves the shadow without rendering it again.
    int rendered = LayeredUpdates::calls;
    // A move changes only the position, so the bitmap is not rendered again.
    SetWindowPos(main.window, nullptr, 350, 260, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
    EXPECT_EQ(LayeredUpdates::calls, rendered);

    // Hiding the window hides the shadow.
    ShowWindow(main.window, SW_HIDE);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(shadow->window));
    EXPECT_EQ(shadow->flags, ShadowEnabled);
}

TEST_F(ShadowWindowTest, ShrinkingRedrawsAtOnceAndGrowingAtTheNextPaint)
{
    HookedWindow main(300, 200, 200, 100);
    ShadowWindow* shadow = CreateShadow(main.window);
    ASSERT_NE(shadow, nullptr);
    Show(main.window);
    int rendered = LayeredUpdates::calls;

    // Growing to 260x120 only sets updatePending. The render happens when UpdateWindow delivers
    // the window's paint, at 260+12 = 272 wide.
    SetWindowPos(main.window, nullptr, 0, 0, 260, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(LayeredUpdates::calls, rendered) << "not before the window has painted at its new size";
    EXPECT_TRUE(shadow->updatePending);
    UpdateWindow(main.window);
    EXPECT_EQ(LayeredUpdates::calls, rendered + 1);
    EXPECT_FALSE(shadow->updatePending);
    EXPECT_EQ(LayeredUpdates::size.cx, 272);
    EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
    EXPECT_EQ(shadow->lastWidth, 260);
    EXPECT_EQ(shadow->lastHeight, 120);

    rendered = LayeredUpdates::calls;
    // Shrinking to 150x80 renders at once, at 162x92, and leaves nothing pending.
    SetWindowPos(main.window, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(LayeredUpdates::calls, rendered + 1);
    EXPECT_EQ(LayeredUpdates::size.cx, 162);
    EXPECT_EQ(LayeredUpdates::size.cy, 92);
    EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
    EXPECT_FALSE(shadow->updatePending);
}

TEST_F(ShadowWindowTest, MinimisedOrMaximisedWindowHasNoShadowUntilRestored)
{
    HookedWindow main(300, 200, 200, 100);
    ShadowWindow* shadow = CreateShadow(main.window);
    ASSERT_NE(shadow, nullptr);
    Show(main.window);
    ASSERT_TRUE(IsWindowVisible(shadow->window));

    // Both commands hide the shadow and clear ShadowShown. Restoring, followed by a paint, shows
    // it again around the window.
    for (int command : {SW_MINIMIZE, SW_MAXIMIZE}) {
        SCOPED_TRACE(command);
        ShowWindow(main.window, command);
        PumpMessages();
        EXPECT_FALSE(IsWindowVisible(shadow->window));
        EXPECT_FALSE(shadow->flags & ShadowShown);
        ShowWindow(main.window, SW_RESTORE);
        UpdateWindow(main.window);
        PumpMessages();
        EXPECT_TRUE(IsWindowVisible(shadow->window));
        EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
    }
}

HRESULT WINAPI CompositionOn(BOOL* enabled)
{
    *enabled = TRUE;
    return S_OK;
}

TEST_F(ShadowWindowTest, CompositionTurningOnHidesTheShadowAndOffShowsItAgain)
{
    HookedWindow main(300, 200, 200, 100);
    ShadowWindow* shadow = CreateShadow(main.window);
    ASSERT_NE(shadow, nullptr);
    Show(main.window);
    auto saved = g_optional.DwmIsCompositionEnabled;
    g_optional.DwmIsCompositionEnabled = CompositionOn;
    // The shadow handles this message on the window's replaced procedure, and reads the state
    // through g_optional.DwmIsCompositionEnabled.
    SendMessageW(main.window, WM_DWMCOMPOSITIONCHANGED, 0, 0);
    EXPECT_TRUE(shadow->flags & ShadowComposition);
    EXPECT_FALSE(IsWindowVisible(shadow->window));
    // While composition is on, size changes leave the hidden shadow alone.
    SetWindowPos(main.window, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(shadow->window));

    // Restoring the saved function makes composition report off again. The next message then shows
    // the shadow and places it around the window's current size.
    g_optional.DwmIsCompositionEnabled = saved;  // Wine: composition off
    SendMessageW(main.window, WM_DWMCOMPOSITIONCHANGED, 0, 0);
    EXPECT_FALSE(shadow->flags & ShadowComposition);
    EXPECT_TRUE(IsWindowVisible(shadow->window));
    EXPECT_EQ(WindowRectOf(shadow->window), Around(main.window));
}

TEST_F(ShadowWindowTest, ClicksOnTheShadowReachTheWindowBeneath)
{
    // This window covers the main window's rectangle with room to spare, so any point in the
    // shadow band lies over it.
    uitest::TestParent beneath(600, 400, RGB(0, 0, 0), 200, 100);
    HookedWindow main(300, 200, 200, 100);
    ShadowWindow* shadow = CreateShadow(main.window);
    ASSERT_NE(shadow, nullptr);
    Show(main.window);
    ASSERT_TRUE(IsWindowVisible(shadow->window));
    Rect r = WindowRectOf(main.window);
    // Three pixels outside the left edge lies inside the 6-pixel band.
    EXPECT_EQ(WindowFromPoint(POINT{r.x - 3, r.y + 50}), beneath.hwnd());
    EXPECT_EQ(WindowFromPoint(POINT{r.x + r.width + 2, r.y + 50}), beneath.hwnd());
    EXPECT_EQ(WindowFromPoint(POINT{r.x + 100, r.y + 50}), main.window);
}

TEST_F(ShadowWindowTest, DestroyingTheWindowTakesItsShadowAndEntry)
{
    size_t entries = ShadowRegistry::Count();
    HWND shadowWindow;
    {
        HookedWindow main(300, 200, 200, 100);
        ShadowWindow* shadow = CreateShadow(main.window);
        ASSERT_NE(shadow, nullptr);
        Show(main.window);
        shadowWindow = shadow->window;
        EXPECT_EQ(ShadowRegistry::Count(), entries + 1);
    }
    EXPECT_FALSE(IsWindow(shadowWindow));
    EXPECT_EQ(ShadowRegistry::Count(), entries);
}

TEST_F(ShadowWindowTest, ChildWindowGetsASiblingShadowInItsParentsCoordinates)
{
    uitest::TestParent parent(400, 300, RGB(0, 0, 0), 100, 100);
    HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 40, 50, 100, 60, parent.hwnd(), nullptr,
                                 nullptr, nullptr);
    ShadowWindow* shadow = CreateShadow(child);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(GetParent(shadow->window), parent.hwnd());
    EXPECT_TRUE(GetWindowLongPtrW(shadow->window, GWL_STYLE) & WS_CHILD);
    // For a child window the anchor is given in the parent's client coordinates: a child at (40,
    // 50) sized 100x60 gives {40, 50, 140, 110}.
    RECT anchor = ShadowAnchorRect(child);
    EXPECT_EQ(anchor.left, 40);
    EXPECT_EQ(anchor.top, 50);
    EXPECT_EQ(anchor.right, 140);
    EXPECT_EQ(anchor.bottom, 110);
    DestroyWindow(child);
    // Destroying the child removes its registry entry.
    EXPECT_EQ(ShadowRegistry::Find(child), nullptr);
}

}  // namespace
