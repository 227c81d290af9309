// The main window inside this process: its class, its frame, the ten controls with their
// settings, the ring's rectangle and tick, and how each message behaves in each phase.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/run/app_state.h"
#include "app/steps/uninstall_worker.h"
#include "app/window/main_window.h"
#include "base/text/messages.h"
#include "base/win/system_info.h"
#include "tests/support/test_env.h"
#include "tests/ui/ui_fixture.h"
#include "ui/shadow_window.h"
#include "ui/skin_control.h"

namespace {

using uitest::PumpMessages;

// Dispatches what is queued; true (with its code) when a quit message came, which ends it.
bool PumpUntilQuit(int* code = nullptr)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (code) *code = static_cast<int>(msg.wParam);
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Once per process, as the program does.
        static const bool registered = RegisterMainWindowClass();
        ASSERT_TRUE(registered);
    }

    void SetUp() override
    {
        ASSERT_TRUE(WriteTextFile(m_install / L"Lumora.exe", "stand-in"));
        g_app.installDir = _wcsdup(m_install.path().c_str());
        g_app.phase = PhaseFeedback;
        g_app.ringAngle = 0;
    }

    void TearDown() override
    {
        if (g_app.mainWindow && IsWindow(g_app.mainWindow)) DestroyWindow(g_app.mainWindow);
        PumpUntilQuit();
        g_app.mainWindow = nullptr;
        g_app.completedButtonWindow = nullptr;
        g_app.closeButtonWindow = nullptr;
        free(g_app.installDir);
        g_app.installDir = nullptr;
        free(g_app.reasons);
        g_app.reasons = nullptr;
        g_app.phase = PhaseFeedback;
    }

    // The window with its controls, shown and painted once (the check boxes size themselves).
    HWND Create()
    {
        CreateMainWindow();
        EXPECT_TRUE(g_app.mainWindow);
        if (g_app.mainWindow) {
            ShowWindow(g_app.mainWindow, SW_SHOW);
            UpdateWindow(g_app.mainWindow);
            PumpMessages(200);
        }
        return g_app.mainWindow;
    }

    static Rect ControlRect(int slot) { return ChildRectInParent(MainControl(slot)->window); }

    ScratchDir m_install{L"mainwindow"};
};

TEST_F(MainWindowTest, ClassHasNoStyleNoBackgroundAndTheArrowCursor)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), MainWindowClassName, &windowClass));
    EXPECT_EQ(windowClass.style, 0u);
    EXPECT_EQ(windowClass.lpfnWndProc, MainWindowProc);
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    EXPECT_EQ(windowClass.hCursor, LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(MainWindowTest, FramelessPopupWithTitleAndTheProgramsOwnShadow)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION) << "no desktop composition here, so no caption style";
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Orvandis 2.12.71 Uninstaller");
    EXPECT_EQ(ClientRectOf(window), (Rect{0, 0, 600, 404})) << "the whole window is client area";
    EXPECT_TRUE(ShadowRegistry::Find(window)) << "without composition the program draws the shadow";
    EXPECT_EQ(g_app.completedButtonWindow, MainControl(CompletedButton)->window);
    EXPECT_EQ(g_app.closeButtonWindow, MainControl(CloseButton)->window);
}

TEST_F(MainWindowTest, OpenMainWindowCentresAndShowsTheWindowInTheUsersLanguage)
{
    ASSERT_TRUE(OpenMainWindow());
    ASSERT_TRUE(g_app.mainWindow);
    EXPECT_TRUE(IsWindowVisible(g_app.mainWindow));
    EXPECT_NE(UiLanguageCode(), nullptr);
    Rect r = WindowRectOf(g_app.mainWindow);
    Rect work = WorkAreaFor(r);
    EXPECT_LE(std::abs((r.x + r.width / 2) - (work.x + work.width / 2)), 1);
    EXPECT_LE(std::abs((r.y + r.height / 2) - (work.y + work.height / 2)), 1);
    EXPECT_EQ(r.width, 600);
    EXPECT_EQ(r.height, 404);
}

// Every control with the settings the page needs, in creation order.
TEST_F(MainWindowTest, TenControlsWithTheirSettings)
{
    ASSERT_TRUE(Create());
    constexpr Gdiplus::ARGB kBlue = 0xFF007BFF, kPale = 0xFFB8DDFF, kWhite = 0xFFFFFFFF, kGrey = 0xFF555555;
    struct Expected {
        int slot;
        int32_t kind;
        int32_t commandId;
        const wchar_t* caption;
        int stripId;
        std::vector<int32_t> states;
        Gdiplus::ARGB normal, hover, disabled, checkedText;
        int32_t fontSize;
        bool hoverRepaint;
        bool checked;
        bool visible;
        bool rounded;
    } expected[] = {
        {CompletedButton, KindButton, 2, L"Uninstallation completed", 105, {1, 2, 4}, kBlue, kBlue, 0xFF4499FF, 0, 15,
         true, false, false, true},
        {KeepCacheBox, KindCheckBox, -1, L"Keep cached files", 106, {1, 3, 4, 5}, kGrey, kGrey, kGrey, 0, 10, false,
         true, true, false},
        {CloseButton, KindCloseGlyph, 2, nullptr, 0, {}, kWhite, kPale, 0, 0, 10, true, false, true, false},
        {UseAgainButton, KindButton, 2, L"Use again", 109, {1, 3}, kWhite, kWhite, kWhite, 0, 9, true, false, true, true},
        {UninstallButton, KindButton, 1, L"Uninstall", 110, {1, 3}, kBlue, 0xFF323232, 0, 0, 9, true, false, true, true},
        {ReasonBox1, KindCheckBox, -1, L"Printing error", 107, {1, 3}, kPale, kPale, kPale, kWhite, 10, false, false,
         true, false},
        {ReasonBox2, KindCheckBox, -1, L"Can't copy, paste", 107, {1, 3}, kPale, kPale, kPale, kWhite, 10, false, false,
         true, false},
        {ReasonBox3, KindCheckBox, -1, L"Collapse, retreat", 107, {1, 3}, kPale, kPale, kPale, kWhite, 10, false, false,
         true, false},
        {ReasonBox4, KindCheckBox, -1, L"No function I need", 107, {1, 3}, kPale, kPale, kPale, kWhite, 10, false, false,
         true, false},
        {ReasonBox5, KindCheckBox, -1, L"Find other better readers", 107, {1, 3}, kPale, kPale, kPale, kWhite, 10, false,
         false, true, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "slot " << e.slot);
        SkinControl* c = MainControl(e.slot);
        ASSERT_TRUE(c && c->window);
        EXPECT_EQ(GetParent(c->window), g_app.mainWindow);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->commandId, e.commandId);
        if (e.caption) {
            ASSERT_TRUE(c->caption);
            EXPECT_STREQ(c->caption.get(), e.caption);
        } else {
            EXPECT_FALSE(c->caption);
        }
        EXPECT_EQ(c->imageId, e.stripId);
        EXPECT_EQ(c->stateList, e.states);
        EXPECT_EQ(c->colors.textNormal, e.normal);
        EXPECT_EQ(c->colors.textHover, e.hover);
        EXPECT_EQ(c->colors.textDisabled, e.disabled);
        EXPECT_EQ(c->colors.checkedText, e.checkedText);
        EXPECT_EQ(c->colors.backNormal | c->colors.backHover | c->colors.borderNormal, 0u) << "no fill, no border";
        EXPECT_EQ(c->fontSize, e.fontSize);
        EXPECT_TRUE(c->transparent);
        EXPECT_EQ(c->hoverRepaint, e.hoverRepaint);
        EXPECT_EQ(c->checked, e.checked);
        EXPECT_EQ(IsWindowVisible(c->window) != FALSE, e.visible);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetWindowRgn(c->window, region) != ERROR, e.rounded);
        DeleteObject(region);
    }
}

// Stand-ins for the desktop-composition functions, which Wine reports as off.
MARGINS g_extendedMargins{};
HWND g_extendedWindow = nullptr;
HRESULT WINAPI CompositionOn(BOOL* enabled)
{
    *enabled = TRUE;
    return S_OK;
}
HRESULT WINAPI RecordFrameExtension(HWND window, const void* margins)
{
    g_extendedWindow = window;
    g_extendedMargins = *static_cast<const MARGINS*>(margins);
    return S_OK;
}

// With desktop composition the system draws the frame's shadow: the window keeps a caption style
// for it, extends the frame by one pixel on each side, stays all client area and gets no shadow
// window of the program's own.
TEST_F(MainWindowTest, WithCompositionTheFrameIsExtendedAndNoShadowWindowIsMade)
{
    const OptionalFunctions saved = g_optional;
    g_optional.DwmIsCompositionEnabled = CompositionOn;
    g_optional.DwmExtendFrameIntoClientArea = RecordFrameExtension;
    g_extendedWindow = nullptr;
    HWND window = Create();
    g_optional = saved;
    ASSERT_TRUE(window);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(g_extendedWindow, window);
    EXPECT_EQ(g_extendedMargins.cxLeftWidth, 1);
    EXPECT_EQ(g_extendedMargins.cxRightWidth, 1);
    EXPECT_EQ(g_extendedMargins.cyTopHeight, 1);
    EXPECT_EQ(g_extendedMargins.cyBottomHeight, 1);
    EXPECT_EQ(ShadowRegistry::Find(window), nullptr);
    EXPECT_EQ(ClientRectOf(window), (Rect{0, 0, 600, 404})) << "the caption takes no room";
}

// The reason boxes start further left on Windows XP (run as a child under that version).
TEST(MainWindowOnXp, ReasonBoxesStartAtEighty)
{
    EXPECT_EQ(RunSelfUnderWindowsVersion(L"winxp", L"MainWindowChild.ReasonBoxColumn"), 0);
}

TEST_F(MainWindowTest, RingRectIsCentredBelowTheLogo)
{
    ASSERT_TRUE(Create());
    EXPECT_EQ(RingRect(), (Rect{205, 86, 190, 190}));
}

// Command 1 starts the uninstall only from the feedback page: in the other phases it changes
// nothing and starts no ring (and no worker).
TEST_F(MainWindowTest, UninstallCommandOutsideTheFeedbackPageIsRefused)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    for (int32_t phase : {PhaseUninstalling, PhaseFinished}) {
        SCOPED_TRACE(phase);
        g_app.phase = phase;
        SendMessageW(window, WM_COMMAND, CmdUninstall, 0);
        EXPECT_EQ(g_app.phase, phase);
        EXPECT_EQ(g_app.reasons, nullptr);
        EXPECT_FALSE(KillTimer(window, RingTimer)) << "no ring timer was started";
        EXPECT_TRUE(IsWindowVisible(MainControl(UninstallButton)->window)) << "the page was left as it was";
    }
}

// Which requests close the window in which phase: only the uninstall itself holds it open.
TEST_F(MainWindowTest, CloseRequestsCloseTheWindowExceptWhileUninstalling)
{
    struct Request {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } requests[] = {
        {"close command", WM_COMMAND, CmdClose, 0},
        {"completion message", UninstallDoneMessage, 0, 0},
        {"close request", WM_CLOSE, 0, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, 0x20000000},
    };
    for (const Request& r : requests) {
        for (int32_t phase : {PhaseFeedback, PhaseUninstalling, PhaseFinished}) {
            SCOPED_TRACE(testing::Message() << r.name << " in phase " << phase);
            g_app.phase = PhaseFeedback;
            HWND window = Create();
            ASSERT_TRUE(window);
            g_app.phase = phase;
            LRESULT result = SendMessageW(window, r.message, r.wParam, r.lParam);
            int code = -1;
            const bool quit = PumpUntilQuit(&code);  // Alt+F4 arrives as a posted system command
            if (phase == PhaseUninstalling) {
                EXPECT_TRUE(IsWindow(window));
                EXPECT_FALSE(quit);
                if (r.message == WM_SYSKEYDOWN) {
                    EXPECT_EQ(result, 1);
                }
                g_app.phase = PhaseFeedback;
                DestroyWindow(window);
                PumpUntilQuit();
            } else {
                EXPECT_FALSE(IsWindow(window));
                EXPECT_TRUE(quit);
                EXPECT_EQ(code, 0);
            }
        }
    }
}

// Each tick turns the ring 4 degrees and repaints only the ring; once the worker is done the
// next tick repaints the whole page and stops.
TEST_F(MainWindowTest, RingTickTurnsTheRingThenShowsTheFinishedPageOnce)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    PumpMessages(100);
    ValidateRect(window, nullptr);
    g_app.phase = PhaseUninstalling;
    g_app.ringAngle = 358;
    ASSERT_TRUE(SetTimer(window, RingTimer, kRingPeriodMs, nullptr));

    OnRingTimer();
    EXPECT_EQ(g_app.ringAngle, 2);
    RECT update{};
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(NormalizeRect(update), RingRect());

    ValidateRect(window, nullptr);
    g_app.phase = PhaseFinished;
    OnRingTimer();
    EXPECT_EQ(g_app.ringAngle, 2);
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(NormalizeRect(update), ClientRectOf(window));
    EXPECT_FALSE(KillTimer(window, RingTimer)) << "the tick stopped the timer";
}

TEST_F(MainWindowTest, WholeWindowIsClientAreaAndBackgroundIsNeverErased)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    RECT rects[3] = {{10, 20, 610, 424}};
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = rects[0];
    EXPECT_EQ(SendMessageW(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), 0);
    EXPECT_EQ(NormalizeRect(params.rgrc[0]), (Rect{10, 20, 600, 404}));
    HDC dc = GetDC(window);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(window, dc);
}

// Paint messages the thread's child windows (the controls) receive, sent or posted.
std::vector<HWND> g_paintedControls;
bool IsChildWindow(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0; }
LRESULT CALLBACK CountSentPaint(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_PAINT && IsChildWindow(sent->hwnd)) {
        g_paintedControls.push_back(sent->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
LRESULT CALLBACK CountPostedPaint(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* posted = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && posted->message == WM_PAINT && IsChildWindow(posted->hwnd)) {
        g_paintedControls.push_back(posted->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The page's first paint draws its controls too, as their own paints would: no control gets a
// paint message of its own, and letting each repaint itself afterwards changes no pixel (it then
// draws over the background it kept from that pass).
TEST_F(MainWindowTest, FirstPaintDrawsTheControlsAsTheirOwnPaintsWould)
{
    g_paintedControls.clear();
    HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, CountSentPaint, nullptr, GetCurrentThreadId());
    HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, CountPostedPaint, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(sent && posted);
    HWND window = Create();
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(posted);
    ASSERT_TRUE(window);
    EXPECT_TRUE(g_paintedControls.empty()) << g_paintedControls.size() << " controls painted themselves";
    int visible = 0;
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        const SkinControl* control = MainControl(slot);
        ASSERT_TRUE(control && control->window);
        EXPECT_EQ(control->painted, IsWindowVisible(control->window) != FALSE) << "control " << slot;
        if (IsWindowVisible(control->window)) ++visible;
    }
    EXPECT_EQ(visible, 9) << "all but the completed button";

    const uitest::Pixels page(window);
    ASSERT_FALSE(page.data.empty());
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        RedrawWindow(MainControl(slot)->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    const uitest::Pixels own(window);
    ASSERT_EQ(own.data.size(), page.data.size());
    int differing = 0;
    for (size_t i = 0; i < page.data.size(); ++i) differing += page.data[i] != own.data[i];
    EXPECT_EQ(differing, 0);
    // The page beneath a control was kept from that pass, for the control's own repaints.
    EXPECT_NE(MainControl(UninstallButton)->capturedBackground, nullptr);
}

// A press on the page is turned into a press on a caption, so the system drags the window.
TEST_F(MainWindowTest, PressOnThePageBecomesACaptionPress)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    const LPARAM at = MAKELPARAM(200, 300);
    EXPECT_EQ(SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(msg.lParam, at);
}

}  // namespace

// Runs only as a child under Windows XP.
TEST(MainWindowChild, ReasonBoxColumn)
{
    if (RequestedWindowsVersion().empty()) GTEST_SKIP() << "runs as a child under Windows XP";
    ASSERT_TRUE(IsWindowsXp());
    ScratchDir install(L"xp");
    g_app.installDir = _wcsdup(install.path().c_str());
    ASSERT_TRUE(RegisterMainWindowClass());
    CreateMainWindow();
    ASSERT_TRUE(g_app.mainWindow);
    for (int slot = ReasonBox1; slot <= ReasonBox5; ++slot)
        EXPECT_EQ(ChildRectInParent(MainControl(slot)->window).x, 80) << "reason " << slot - ReasonBox1 + 1;
    EXPECT_EQ(ChildRectInParent(MainControl(KeepCacheBox)->window).x, 15);
    DestroyWindow(g_app.mainWindow);
    g_app.mainWindow = nullptr;
}
