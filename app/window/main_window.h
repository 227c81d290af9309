#pragma once
// The uninstaller's frameless main window: the feedback page, the turning progress ring while
// the uninstall runs, and the thank-you page, chosen by g_app.phase. It starts the uninstall
// worker and closes itself when the worker reports that it is done.
#include <windows.h>

#include "ui/geometry.h"

class SkinControl;

constexpr const wchar_t* MainWindowClassName = L"LUMORA_PDF_INSTALLER_FRAME";

// Commands the controls (and Enter / Esc through the dialog keys) send to the main window.
constexpr int CmdUninstall = 1;
constexpr int CmdClose = 2;

// The progress ring: timer id 1 on the main window, every 10 ms, 4 degrees a tick.
constexpr UINT_PTR RingTimer = 1;
constexpr UINT kRingPeriodMs = 10;
constexpr int kRingStepDegrees = 4;
// Draws the ring's frames ahead, one angle per tick, from the window's opening until every
// angle the ring will show is ready, so that the ring turns at its pace from its first tick.
constexpr UINT_PTR RingWarmUpTimer = 2;
constexpr UINT kRingWarmUpPeriodMs = 20;
// Once the window and its controls have painted (timers come after every pending paint), the
// window makes its drop shadow and loads the optional libraries whose functions are only looked
// up: neither delays the page's pixels.
constexpr UINT_PTR PaintedTimer = 3;

// The main window's controls, in creation order; each lives in a process-wide slot.
enum MainControlSlot : int {
    CompletedButton,
    KeepCacheBox,
    CloseButton,
    UseAgainButton,
    UninstallButton,
    ReasonBox1,  // ReasonBox1 + n - 1 is reason n (1 to 5)
    ReasonBox2,
    ReasonBox3,
    ReasonBox4,
    ReasonBox5,
    kMainControlCount
};
// The control of a slot; null before CreateMainWindow has filled it.
SkinControl* MainControl(int slot);

// Tab and Shift+Tab visit the controls a page shows in reading order: the close cross at the
// top, the reasons, the bottom row from left to right; on the thank-you page the cross, then
// "Uninstallation completed".
constexpr int kTabOrder[] = {CloseButton, ReasonBox1,     ReasonBox2,      ReasonBox3,     ReasonBox4,
                             ReasonBox5,  KeepCacheBox,   UseAgainButton,  UninstallButton, CompletedButton};

// The keyboard (app/window/main_window_keyboard.cpp). Puts the controls' windows in tab order.
void ArrangeTabOrder();
// Focus cues hidden until the keyboard is used, or shown from the start when the system says so.
void InitKeyboardCues(HWND window);
// Called by the message loop for each message: keys that move the focus show the focus cues.
void NoteKeyboardUse(const MSG& message);
// WM_UPDATEUISTATE of the main window, after the default handling: the controls learn the state.
void SpreadUiState(HWND window, WPARAM wParam);
// Before a page hides its controls: the focus goes to the window itself.
void TakeFocusFromControls();
// The thank-you page's button takes the focus (while the window is the active one).
void FocusCompletedButton();

// Registers the window class; false when the system refuses it.
bool RegisterMainWindowClass();
// Scale, language, the check that the reader is installed (a warning box when it is not), the
// window with its controls, centred and shown. False when no window was opened.
bool OpenMainWindow();
// Creates g_app.mainWindow and its ten controls (replacing any earlier ones). Called once by
// OpenMainWindow; g_app.mainWindow stays null when the window cannot be created.
void CreateMainWindow();
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the dirty rectangle of the current phase's page (app/window/main_page_painter.h) to paintDc.
void PaintMainWindow(HWND window, HDC paintDc, const RECT& dirty);
// On CmdUninstall in the feedback phase: takes the page's choices, hides the page, ends the
// running readers and starts the ring and the worker thread.
void StartUninstall();
// On each ring tick: turns the ring, or repaints the page once and stops when the worker is done.
void OnRingTimer();
// On each warm-up tick: draws the next missing ring frame, or stops when none is missing.
void OnRingWarmUp();
// Once after the first paint: the drop shadow (without desktop composition) and the optional
// libraries that nothing before needed.
void OnPagePainted();
// The ring's rectangle in the main window's client coordinates.
Rect RingRect();
// Closes the main window unless the uninstall is running.
void RequestClose();
