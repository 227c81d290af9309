// The keyboard side of a skinned control, following the system's dialog conventions: the
// control is a tab stop, IsDialogMessage of the message loop moves the focus between controls,
// and WM_GETDLGCODE tells it which keys the control keeps. Space presses a button or toggles a
// check box on its release, as the system's buttons do; Enter presses a focused button (a check
// box leaves Enter to the window's default command).
#include "ui/skin_control.h"

#include "ui/focus_cue.h"

namespace {
bool IsCheckKind(int32_t kind)
{
    return kind == KindCheckBox || kind == KindCheckBoxAfterText;
}
}  // namespace

void SkinControl::Click()
{
    if (!enabled || !window) return;
    if (IsCheckKind(kind)) SetChecked(!checked);
    NotifyParent(false);
}

LRESULT SkinControl::OnGetDlgCode(const MSG* message) const
{
    if (IsCheckKind(kind)) return DLGC_BUTTON;
    LRESULT code = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    // A focused button takes Enter itself instead of IsDialogMessage sending the window's default
    // command (IDOK), as a dialog's focused push button does.
    if (message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
    return code;
}

bool SkinControl::OnKeyDown(WPARAM key, LPARAM flags)
{
    if (key == VK_SPACE) {
        if (!(flags & (1 << 30))) spaceHeld = true;  // the first press, not the key's repeats
        return true;
    }
    if (key == VK_RETURN && !IsCheckKind(kind)) {
        Click();
        return true;
    }
    return false;
}

bool SkinControl::OnKeyUp(WPARAM key)
{
    if (key != VK_SPACE) return false;
    if (spaceHeld) {
        spaceHeld = false;
        Click();
    }
    return true;
}

void SkinControl::OnFocusChange(bool gained)
{
    focused = gained;
    if (!gained) spaceHeld = false;
    if (window) InvalidateRect(window, nullptr, FALSE);
}

void SkinControl::OnUiStateChange(WPARAM wParam)
{
    // Kept here as well as by the system: Wine keeps no UI state (WM_QUERYUISTATE answers 0).
    if (!(HIWORD(wParam) & UISF_HIDEFOCUS)) return;
    bool shown = focusCuesShown;
    switch (LOWORD(wParam)) {
    case UIS_SET: shown = false; break;
    case UIS_CLEAR: shown = true; break;
    case UIS_INITIALIZE: {
        BOOL always = FALSE;
        SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0);
        shown = always != FALSE;
        break;
    }
    default: break;
    }
    if (shown == focusCuesShown) return;
    focusCuesShown = shown;
    // Only the cue of the focused control changes with the UI state.
    if (focused && window) InvalidateRect(window, nullptr, FALSE);
}
