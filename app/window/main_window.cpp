#include "app/window/main_window.h"

#include <uxtheme.h>

#include <cstdlib>
#include <vector>

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "app/steps/instances.h"
#include "app/steps/uninstall_worker.h"
#include "app/window/high_contrast_page.h"
#include "app/window/main_page_painter.h"
#include "app/window/main_window_accessible.h"
#include "base/files/files.h"
#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/text/str_list.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "ui/dpi.h"
#include "ui/geometry.h"
#include "ui/shadow_window.h"
#include "ui/skin_control.h"
#include "ui/window_helpers.h"

namespace {
// The window's size in 96-DPI units.
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 404;
constexpr int kIconResourceId = 1;

// The controls live until the process ends: they are deleted only when CreateMainWindow
// replaces them, never at exit, where their images would outlive GDI+.
SkinControl* g_controls[kMainControlCount] = {};
// Read by WM_NCCALCSIZE, which arrives while CreateWindowExW is still running.
bool g_composition = false;

// One row of the control table: rectangle in 96-DPI units and every setting the row names.
struct ControlRow {
    int slot;
    int32_t kind;
    int32_t commandId;
    int x, y, width, height;
    const wchar_t* caption;  // English message key
    int stripId;             // 0: no strip
    std::vector<int32_t> states;
    Gdiplus::ARGB textNormal, textHover, textDisabled;
    Gdiplus::ARGB checkedText;
    int32_t fontSize;
    bool roundRegion;
    bool hoverRepaint;
    bool checkBox;
    bool initiallyChecked;
};

std::vector<ControlRow> ControlTable()
{
    constexpr Gdiplus::ARGB kBlue = 0xFF007BFF, kPaleBlue = 0xFFB8DDFF, kWhite = 0xFFFFFFFF, kGrey = 0xFF555555;
    // Windows XP draws the reasons further left.
    const int reasonX = IsWindowsXp() ? 80 : 95;
    std::vector<ControlRow> rows = {
        {CompletedButton, KindButton, CmdClose, 185, 230, 230, 48, L"Uninstallation completed", 105, {1, 2, 4},
         kBlue, kBlue, 0xFF4499FF, 0, 15, true, true, false, false},
        {KeepCacheBox, KindCheckBox, -1, 15, 372, 250, 20, L"Keep cached files", 106, {1, 3, 4, 5},
         kGrey, kGrey, kGrey, 0, 10, false, false, true, true},
        {CloseButton, KindCloseGlyph, CmdClose, 565, 22, 12, 12, nullptr, 0, {},
         kWhite, kPaleBlue, 0, 0, 10, false, true, false, false},
        {UseAgainButton, KindButton, CmdClose, 419, 370, 78, 24, L"Use again", 109, {1, 3},
         kWhite, kWhite, kWhite, 0, 9, true, true, false, false},
        {UninstallButton, KindButton, CmdUninstall, 507, 370, 78, 24, L"Uninstall", 110, {1, 3},
         kBlue, 0xFF323232, 0, 0, 9, true, true, false, false},
    };
    const wchar_t* const reasons[] = {L"Printing error", L"Can't copy, paste", L"Collapse, retreat",
                                      L"No function I need", L"Find other better readers"};
    for (int i = 0; i < 5; ++i) {
        rows.push_back({ReasonBox1 + i, KindCheckBox, -1, reasonX, 135 + 25 * i, 300, 20, reasons[i], 107, {1, 3},
                        kPaleBlue, kPaleBlue, kPaleBlue, kWhite, 10, false, false, true, false});
    }
    return rows;
}

void CreateControl(const ControlRow& row)
{
    delete g_controls[row.slot];
    auto* control = new SkinControl();
    g_controls[row.slot] = control;
    HWND parent = g_app.mainWindow;
    const WindowDpi* dpi = GetWindowDpi(parent);
    control->CreateSkinControl(parent, row.commandId, ScaleX(dpi, row.x), ScaleY(dpi, row.y), ScaleX(dpi, row.width),
                               ScaleY(dpi, row.height), row.caption, row.kind);
    control->transparent = true;
    if (row.stripId) control->SetStripImage(row.stripId, row.states);
    control->colors.textNormal = row.textNormal;
    control->colors.textHover = row.textHover;
    control->colors.textDisabled = row.textDisabled;
    control->colors.checkedText = row.checkedText;
    control->fontSize = row.fontSize;
    if (row.roundRegion) control->ApplyRoundRegion();
    control->hoverRepaint = row.hoverRepaint;
    if (row.checkBox) control->SetChecked(row.initiallyChecked);
    control->FitToCaption();
    if (row.slot == CompletedButton && control->window) ShowWindow(control->window, SW_HIDE);
}

struct Size {
    int width, height;
};
// The window's size in pixels, all of it client area.
Size MainWindowSize()
{
    return {static_cast<int>(kWindowWidth * UiScale), static_cast<int>(kWindowHeight * UiScale)};
}

HWND ControlWindow(int slot)
{
    return g_controls[slot] ? g_controls[slot]->window : nullptr;
}

// The controls of the feedback page, hidden while the uninstall runs.
constexpr int kFeedbackControls[] = {UseAgainButton, UninstallButton, KeepCacheBox, CloseButton, ReasonBox1,
                                     ReasonBox2,     ReasonBox3,      ReasonBox4,   ReasonBox5};

void ShowFeedbackControls(int command)
{
    for (int slot : kFeedbackControls) {
        if (HWND window = ControlWindow(slot)) ShowWindow(window, command);
    }
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        ReleasePageArt();  // the kept images and layers go with the window, while GDI+ still runs
        ReleaseHighContrastArt();
        ReleaseMainWindowObject();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PaintScope paint(window);
        PaintMainWindow(window, paint.dc(), paint.info().rcPaint);
        // The controls' first looks join the page's pass (the feedback page reaches the screen
        // whole, rather than control by control).
        for (SkinControl* control : g_controls) {
            if (control) PaintSkinControlWithParent(*control, paint.dc(), paint.info().rcPaint);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // every paint covers the whole client area
    case WM_NCCALCSIZE:
        // No default processing: the whole window is client area, also with the caption style
        // that composition needs for its frame.
        if (g_composition && wParam) {
            auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            GetMaximizedWorkArea(window, &params->rgrc[0]);
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && g_app.phase == PhaseUninstalling) return 1;  // Alt+F4 swallowed
        break;
    case WM_CLOSE:
        // A close request from outside (the taskbar, another program) would end the process and
        // with it the worker half-way through the removal.
        if (g_app.phase == PhaseUninstalling) {
            DebugLog(L"MainWindowProc: close request ignored while the uninstall runs");
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CmdUninstall:
            StartUninstall();
            return 0;
        case CmdClose:
            RequestClose();
            return 0;
        default:
            break;  // the check boxes' 0xFFFF and the "Button" class's own 0
        }
        break;
    case WM_TIMER:
        if (wParam == RingTimer) OnRingTimer();
        if (wParam == RingWarmUpTimer) OnRingWarmUp();
        if (wParam == PaintedTimer) OnPagePainted();
        return 0;
    case WM_LBUTTONDOWN:
        // A press on the page itself drags the window, as a press on a caption would.
        PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        return 0;
    case UninstallDoneMessage:
        RequestClose();
        return 0;
    case WM_UPDATEUISTATE:
        DefWindowProcW(window, message, wParam, lParam);
        SpreadUiState(window, wParam);
        return 0;
    case WM_GETOBJECT:
        if (LRESULT object = AnswerMainWindowObject(window, wParam, lParam)) return object;
        break;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        ApplyHighContrast(window);  // also when the user switches high contrast on or off
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

SkinControl* MainControl(int slot)
{
    return slot >= 0 && slot < kMainControlCount ? g_controls[slot] : nullptr;
}

bool RegisterMainWindowClass()
{
    WNDCLASSEXW windowClass;
    InitWindowClass(&windowClass, MainWindowClassName, MainWindowProc);
    windowClass.style = 0;
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResourceId));
    if (!RegisterClassExW(&windowClass)) {
        DebugLog(L"RegisterMainWindowClass: the window class cannot be registered (error %lu)", GetLastError());
        return false;
    }
    return true;
}

bool OpenMainWindow()
{
    UiScale = ScreenUiScale();
    SetUiLanguage(ChooseUiLanguage());

    UniqueWStr reader(ReaderExePath());
    if (!FileExists(reader.get())) {
        DebugLog(L"OpenMainWindow: the reader %s is not installed; nothing is removed", reader.get());
        MessageBoxW(nullptr, Translate(L"Lumora installation not found."), Translate(L"Uninstallation failed"),
                    MB_ICONWARNING);
        PostQuitMessage(0);
        return false;
    }

    // Decoded while the window and its controls are made: the controls' strips first, then the
    // page's images, composed into the feedback page as the window will have it.
    ArtAhead ahead;
    for (const ControlRow& row : ControlTable()) {
        if (row.stripId) ahead.controlStrips.push_back(row.stripId);
    }
    const Size client = MainWindowSize();
    ahead.width = client.width;
    ahead.height = client.height;
    const WindowDpi* screen = GetWindowDpi(nullptr);
    ahead.dpiX = screen->dpiX;
    ahead.dpiY = screen->dpiY;
    PreparePageArt(ahead);
    CreateMainWindow();
    if (!g_app.mainWindow) return false;
    CenterMainWindow(g_app.mainWindow);
    ShowWindow(g_app.mainWindow, SW_SHOW);
    return true;
}

void CreateMainWindow()
{
    g_composition = IsCompositionEnabled();
    DWORD style = WS_POPUP;
    if (g_composition) style |= WS_CAPTION;
    UniqueWStr title(FormatWStr(Translate(L"Orvandis %s Uninstaller"), ProductVersion));

    const Size size = MainWindowSize();
    g_app.mainWindow = CreateWindowExW(0, MainWindowClassName, title.get(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                       size.width, size.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!g_app.mainWindow) {
        DebugLog(L"CreateMainWindow: the main window cannot be created (error %lu)", GetLastError());
        return;
    }

    if (g_composition && g_optional.DwmExtendFrameIntoClientArea) {
        // A one-pixel frame extension keeps the system's shadow around the frameless window.
        const MARGINS margins{1, 1, 1, 1};
        g_optional.DwmExtendFrameIntoClientArea(g_app.mainWindow, &margins);
        SetWindowPos(g_app.mainWindow, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
    }
    SetTimer(g_app.mainWindow, PaintedTimer, USER_TIMER_MINIMUM, nullptr);

    for (const ControlRow& row : ControlTable()) CreateControl(row);

    ArrangeTabOrder();
    InitKeyboardCues(g_app.mainWindow);
    ApplyHighContrast(g_app.mainWindow);

    g_app.completedButtonWindow = ControlWindow(CompletedButton);
    g_app.closeButtonWindow = ControlWindow(CloseButton);
    SetTimer(g_app.mainWindow, RingWarmUpTimer, kRingWarmUpPeriodMs, nullptr);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the system's dispatcher.
        DebugLog(L"MainWindowProc: message 0x%04x failed", message);
        return 0;
    }
}

void StartUninstall()
{
    // Enter reaches the window as this command in every phase: only the feedback page starts
    // the one and only worker.
    if (g_app.phase != PhaseFeedback) return;

    g_app.phase = PhaseUninstalling;
    SetTimer(g_app.mainWindow, RingTimer, kRingPeriodMs, nullptr);

    SkinControl* keepCache = g_controls[KeepCacheBox];
    g_app.keepCache = keepCache && keepCache->checked;
    WStrBuilder reasons;
    for (int n = 1; n <= 5; ++n) {
        SkinControl* box = g_controls[ReasonBox1 + n - 1];
        if (box && box->checked) reasons.AppendFormat(L"%d,", n);
    }
    free(g_app.reasons);
    g_app.reasons = reasons.Detach();

    TakeFocusFromControls();
    ShowFeedbackControls(SW_HIDE);
    AnnouncePage(g_app.mainWindow, PhaseUninstalling);

    UniqueWStr reader(ReaderExePath());
    TerminateInstancesOfInstallation(reader.get());

    InvalidateRect(g_app.mainWindow, nullptr, FALSE);

    HANDLE thread = CreateThread(nullptr, 0, UninstallWorker, nullptr, 0, nullptr);
    if (thread) {
        CloseHandle(thread);  // never joined: the worker ends the run with its completion message
        return;
    }
    // Without a worker nothing would ever end this phase, and the window could not be closed:
    // give the page back so that the user can try again or leave.
    DebugLog(L"StartUninstall: the uninstall thread cannot be started (error %lu)", GetLastError());
    KillTimer(g_app.mainWindow, RingTimer);
    g_app.phase = PhaseFeedback;
    ShowFeedbackControls(SW_SHOW);
    InvalidateRect(g_app.mainWindow, nullptr, FALSE);
    AnnouncePage(g_app.mainWindow, PhaseFeedback);
}

void OnRingTimer()
{
    if (g_app.phase == PhaseUninstalling) {
        g_app.ringAngle = (g_app.ringAngle + kRingStepDegrees) % 360;
        RECT ring = RingRect().ToRECT();
        InvalidateRect(g_app.mainWindow, &ring, FALSE);
        return;
    }
    // The worker is done: one repaint shows the finished page, and the animation stops.
    InvalidateRect(g_app.mainWindow, nullptr, FALSE);
    KillTimer(g_app.mainWindow, RingTimer);
    FocusCompletedButton();
    AnnouncePage(g_app.mainWindow, PhaseFinished);
}

void PaintMainWindow(HWND window, HDC paintDc, const RECT& dirty)
{
    // One read of each: the worker may change the phase meanwhile.
    const PageView view{g_app.phase, g_app.ringAngle};
    if (PageInHighContrast()) {
        PaintHighContrastPage(window, paintDc, view);
        return;
    }
    PaintPage(window, paintDc, dirty, view);
}

Rect RingRect()
{
    return RingRectOf(g_app.mainWindow);
}

void OnRingWarmUp()
{
    if (g_app.phase != PhaseFinished) {
        // The angles the ticks will show, from the current one on.
        for (int step = 0; step < 360 / kRingStepDegrees; ++step) {
            if (PrepareRingFrame(g_app.mainWindow, g_app.ringAngle + step * kRingStepDegrees)) return;
        }
    }
    KillTimer(g_app.mainWindow, RingWarmUpTimer);
}

void OnPagePainted()
{
    KillTimer(g_app.mainWindow, PaintedTimer);
    if (!g_composition) CreateShadow(g_app.mainWindow);
    LoadOptionalFunctions(OptionalLibraries::LookupOnly);
}

void RequestClose()
{
    if (g_app.phase == PhaseUninstalling) return;
    SendMessageW(g_app.mainWindow, WM_CLOSE, 0, 0);
}
