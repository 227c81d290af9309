// The accessible object of a skinned control: its caption, role, state and default action as a
// screen reader reads them, taken from the control at each call.
#include <string>

#include "base/text/messages.h"
#include "base/text/strings.h"
#include "ui/accessible_object.h"
#include "ui/control_painters.h"
#include "ui/skin_control.h"

namespace {
bool IsCheckKind(int32_t kind)
{
    return kind == KindCheckBox || kind == KindCheckBoxAfterText;
}

// The control described for MSAA; a raw pointer, since the control cuts the object loose before
// it goes.
struct SkinControlModel {
    SkinControl* control;

    HWND Window() const { return control->window; }
    long ChildCount() const { return 0; }
    bool ChildObject(long, IDispatch**) const { return false; }
    std::wstring Name(long) const { return AccessibleName(*control); }
    long Role(long) const
    {
        if (IsCheckKind(control->kind)) return ROLE_SYSTEM_CHECKBUTTON;
        if (control->kind == KindLink) return ROLE_SYSTEM_LINK;
        if (control->kind == KindSplitButton) return ROLE_SYSTEM_SPLITBUTTON;
        return ROLE_SYSTEM_PUSHBUTTON;
    }
    long State(long) const
    {
        HWND window = control->window;
        long state = 0;
        const bool visible = window && IsWindowVisible(window);
        if (!visible) state |= STATE_SYSTEM_INVISIBLE;
        if (!control->enabled) state |= STATE_SYSTEM_UNAVAILABLE;
        if (visible && control->enabled) state |= STATE_SYSTEM_FOCUSABLE;
        if (window && GetFocus() == window) state |= STATE_SYSTEM_FOCUSED;
        if (IsCheckKind(control->kind) && control->checked) state |= STATE_SYSTEM_CHECKED;
        if (control->hovered) state |= STATE_SYSTEM_HOTTRACKED;
        return state;
    }
    std::wstring DefaultAction(long) const
    {
        if (IsCheckKind(control->kind)) return Translate(control->checked ? L"Uncheck" : L"Check");
        return Translate(L"Press");
    }
    bool DoDefaultAction(long)
    {
        if (!Usable()) return false;
        // Posted, as a click arrives: the action may close the window, which must not happen
        // inside the screen reader's call.
        return PostMessageW(control->window, BM_CLICK, 0, 0) != FALSE;
    }
    bool TakeFocus(long)
    {
        if (!Usable()) return false;
        SetFocus(control->window);
        return true;
    }
    bool Location(long, RECT* screen) const { return GetWindowRect(control->window, screen) != FALSE; }

    bool Usable() const { return control->window && IsWindowVisible(control->window) && control->enabled; }
};
}  // namespace

std::wstring AccessibleName(const SkinControl& control)
{
    if (control.caption) {
        if (control.kind == KindCheckBox) {
            // What the box shows: the caption cut and stripped as it is drawn.
            ControlPaint drawn;
            drawn.kind = control.kind;
            drawn.caption = control.caption.get();
            drawn.cutChar = control.cutChar.get();
            drawn.stripChars = control.stripChars.Text();
            drawn.stripCharsLength = control.stripChars.Length();
            UniqueWStr shown(CheckBoxText(drawn));
            return shown ? std::wstring(shown.get()) : std::wstring();
        }
        return Translate(control.caption.get());
    }
    // A glyph has no caption: it is named after what it does.
    if (control.kind == KindCloseGlyph) return Translate(L"Close");
    if (control.kind == KindMinimizeGlyph) return Translate(L"Minimize");
    return std::wstring();
}

LRESULT SkinControl::OnGetObject(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !window) return 0;
    if (!accessible) accessible.Reset(new AccessibleObject<SkinControlModel>(SkinControlModel{this}));
    return AccessibleResult(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(accessible.get()));
}
