// The main window on the keyboard. The controls are tab stops and IsDialogMessage, in the message
// loop, moves the focus between them and turns Enter and Esc into the window's commands 1 and 2
// (IDOK and IDCANCEL); this file only puts the controls in reading order, sets the focus cues
// the system's way, and keeps the focus off controls a page hides.
#include "app/run/app_state.h"
#include "app/window/main_window.h"
#include "ui/skin_control.h"

namespace {
HWND SlotWindow(int slot)
{
    SkinControl* control = MainControl(slot);
    return control ? control->window : nullptr;
}
}  // namespace

void ArrangeTabOrder()
{
    // Tab follows the z-order of the children: each control in turn goes to the bottom.
    for (int slot : kTabOrder) {
        if (HWND window = SlotWindow(slot)) {
            SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
        }
    }
}

void InitKeyboardCues(HWND window)
{
    // Hidden until the keyboard is used, unless the user asked the system to show them always.
    BOOL always = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0);
    SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(always ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
}

void NoteKeyboardUse(const MSG& message)
{
    // As IsDialogMessage does in a dialog: the keys that move the focus show the focus cues.
    if (!g_app.mainWindow) return;
    const bool navigation = message.message == WM_KEYDOWN &&
                            (message.wParam == VK_TAB || (message.wParam >= VK_LEFT && message.wParam <= VK_DOWN));
    const bool alt = message.message == WM_SYSKEYDOWN && message.wParam == VK_MENU;
    if (!navigation && !alt) return;
    if (message.hwnd != g_app.mainWindow && !IsChild(g_app.mainWindow, message.hwnd)) return;
    SendMessageW(g_app.mainWindow, WM_UPDATEUISTATE,
                 MAKEWPARAM(UIS_CLEAR, alt ? UISF_HIDEFOCUS | UISF_HIDEACCEL : UISF_HIDEFOCUS), 0);
}

void SpreadUiState(HWND window, WPARAM wParam)
{
    // The default handling passes the new state on to the children; Wine's keeps no UI state and
    // passes nothing on, so the controls are told here too (twice on Windows: the same news).
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        SkinControl* control = MainControl(slot);
        if (control && control->window && GetParent(control->window) == window)
            SendMessageW(control->window, WM_UPDATEUISTATE, wParam, 0);
    }
}

void TakeFocusFromControls()
{
    // Hiding the focused control would leave the focus on a window nobody sees.
    HWND focus = GetFocus();
    if (focus && IsChild(g_app.mainWindow, focus)) SetFocus(g_app.mainWindow);
}

void FocusCompletedButton()
{
    HWND button = SlotWindow(CompletedButton);
    if (!button) return;
    // The worker shows the button from its own thread, and that call may still be waiting for
    // this thread to take its messages: show it here first, so that the focus does not depend on
    // which thread got there first (ShowWindow of a shown window changes nothing).
    ShowWindow(button, SW_SHOW);
    if (GetActiveWindow() == g_app.mainWindow) SetFocus(button);
}
