/*
 * Answers screen readers' questions about the main window's client area through one accessible
 * object, built on first request. A fixed table maps each child id, in reading order, to either a
 * control slot or a page text. Text children are answered here from the page text table. Control
 * children are forwarded to the control window's own accessible object. Text visibility follows
 * g_app.phase, read at each question, so one object serves all three pages, and AnnouncePage sends
 * the events that tell readers the page changed.
 */
#include "app/window/main_window_accessible.h"

#include <string>

#include "app/run/app_state.h"
#include "app/window/main_window.h"
#include "app/window/page_texts.h"
#include "ui/accessible_object.h"
#include "ui/skin_control.h"

namespace {
// What each child id stands for: a control slot, or a page text.
struct ChildEntry {
    // A child is a control when slot is set and text is -1, and a text when it is the other way
    // round; Role, State and Location test text first, while the action methods test slot.
    int slot;  // MainControlSlot, or -1
    int text;  // PageTextId, or -1
};
// The index is the child id minus one, so this order must match MainWindowChild: ChildProgress, id
// 14, is entry 13, which is TextRingLabel.
constexpr ChildEntry kChildren[kMainWindowChildCount] = {
    {CloseButton, -1},     {-1, TextHeadline},  {ReasonBox1, -1},    {ReasonBox2, -1},   {ReasonBox3, -1},
    {ReasonBox4, -1},      {ReasonBox5, -1},    {-1, TextApology},   {-1, TextGroupLine}, {-1, TextVersion},
    {KeepCacheBox, -1},    {UseAgainButton, -1}, {UninstallButton, -1}, {-1, TextRingLabel}, {-1, TextThankYou},
    {CompletedButton, -1},
};

const ChildEntry& EntryOf(long child)
{
    // Expects an id from 1 to kMainWindowChildCount; CHILDID_SELF (0) has no entry, and the
    // methods here handle it before calling.
    return kChildren[child - 1];
}

HWND ControlWindowOf(int slot)
{
    SkinControl* control = MainControl(slot);
    // Null when the slot is not filled yet or its control has no window; callers treat that as a
    // child without an object.
    return control ? control->window : nullptr;
}

Rect ToScreen(HWND window, Rect r)
{
    // Only the top-left corner moves from client to screen coordinates; width and height stay the
    // same.
    POINT origin{r.x, r.y};
    ClientToScreen(window, &origin);
    r.x = origin.x;
    r.y = origin.y;
    return r;
}

// The window's client as MSAA reads it. The phase is read at each call: the worker may change it.
struct MainWindowModel {
    HWND window;

    HWND Window() const { return window; }
    long ChildCount() const { return kMainWindowChildCount; }
    bool ChildObject(long child, IDispatch** out) const
    {
        const ChildEntry& entry = EntryOf(child);
        if (entry.slot < 0) return false;
        HWND control = ControlWindowOf(entry.slot);
        // True only when the control window yields an object; out then holds a reference that the
        // caller releases, as Forwarded does.
        return control && SUCCEEDED(AccessibleObjectOfWindow(control, OBJID_CLIENT, out)) && *out;
    }

    std::wstring Name(long child) const
    {
        if (child == CHILDID_SELF) {
            wchar_t title[256] = {};
            // The window title serves as the client's own name; a longer title is cut to 255
            // characters.
            GetWindowTextW(window, title, 256);
            return title;
        }
        const ChildEntry& entry = EntryOf(child);
        if (entry.text >= 0) return PageTextString(entry.text);
        SkinControl* control = MainControl(entry.slot);
        return control ? AccessibleName(*control) : std::wstring();
    }
    long Role(long child) const
    {
        if (child == CHILDID_SELF) return ROLE_SYSTEM_CLIENT;
        const ChildEntry& entry = EntryOf(child);
        // The ring's label is reported as an animation, not as static text, because this child
        // stands for the turning ring.
        if (entry.text == TextRingLabel) return ROLE_SYSTEM_ANIMATION;
        if (entry.text >= 0) return ROLE_SYSTEM_STATICTEXT;
        return Forwarded<long>(child, [](IAccessible* a, VARIANT self, long* v) {
            VARIANT role;
            VariantInit(&role);
            HRESULT hr = a->get_accRole(self, &role);
            *v = role.vt == VT_I4 ? role.lVal : 0;
            return hr;
        });
    }
    long State(long child) const
    {
        const int32_t phase = g_app.phase;
        const bool focusHere = GetFocus() == window;
        if (child == CHILDID_SELF) {
            // While the ring turns the focus sits on it; otherwise on the window itself.
            long state = STATE_SYSTEM_FOCUSABLE;
            // During the uninstall the focus is reported on the ring child, so the client itself
            // is not marked focused.
            if (focusHere && phase != PhaseUninstalling) state |= STATE_SYSTEM_FOCUSED;
            return state;
        }
        const ChildEntry& entry = EntryOf(child);
        if (entry.text < 0) {
            // A control whose object cannot be reached, or whose state is not an integer, reads as
            // invisible.
            return Forwarded<long>(child, [](IAccessible* a, VARIANT self, long* v) {
                VARIANT state;
                VariantInit(&state);
                HRESULT hr = a->get_accState(self, &state);
                *v = state.vt == VT_I4 ? state.lVal : STATE_SYSTEM_INVISIBLE;
                return hr;
            }, STATE_SYSTEM_INVISIBLE);
        }
        long state = STATE_SYSTEM_READONLY;
        // Each text belongs to one phase; on any other page it reads as invisible but still
        // read-only, for example the thank-you line during the feedback phase.
        if (PageTextOf(entry.text).phase != phase) return state | STATE_SYSTEM_INVISIBLE;
        if (entry.text == TextRingLabel) {
            // The ring label is busy and animated, and it is focusable while shown; it reads as
            // focused whenever the window itself holds the focus.
            state |= STATE_SYSTEM_BUSY | STATE_SYSTEM_ANIMATED | STATE_SYSTEM_FOCUSABLE;
            if (focusHere) state |= STATE_SYSTEM_FOCUSED;
        }
        return state;
    }
    std::wstring DefaultAction(long child) const
    {
        // Texts and the client have no action; for a control, the action string is copied out of
        // the BSTR, which is then freed.
        if (child == CHILDID_SELF || EntryOf(child).slot < 0) return std::wstring();
        std::wstring action;
        Forwarded<int>(child, [&](IAccessible* a, VARIANT self, int*) {
            BSTR text = nullptr;
            HRESULT hr = a->get_accDefaultAction(self, &text);
            if (text) {
                action.assign(text, SysStringLen(text));
                SysFreeString(text);
            }
            return hr;
        });
        return action;
    }
    bool DoDefaultAction(long child)
    {
        if (child == CHILDID_SELF || EntryOf(child).slot < 0) return false;
        return Forwarded<bool>(child, [](IAccessible* a, VARIANT self, bool* v) {
            HRESULT hr = a->accDoDefaultAction(self);
            *v = hr == S_OK;
            return hr;
        });
    }
    bool TakeFocus(long child)
    {
        // The ring child can take the focus only while the uninstall runs; the focus then goes to
        // the main window itself, which State reports as the ring being focused.
        if (child == CHILDID_SELF || child == ChildProgress) {
            if (child == ChildProgress && g_app.phase != PhaseUninstalling) return false;
            SetFocus(window);
            return true;
        }
        if (EntryOf(child).slot < 0) return false;
        return Forwarded<bool>(child, [](IAccessible* a, VARIANT self, bool* v) {
            HRESULT hr = a->accSelect(SELFLAG_TAKEFOCUS, self);
            *v = hr == S_OK;
            return hr;
        });
    }
    bool Location(long child, RECT* screen) const
    {
        Rect r;
        if (child == CHILDID_SELF) {
            r = ClientRectOf(window);
        } else if (EntryOf(child).text >= 0) {
            r = PageTextBounds(window, EntryOf(child).text);
        } else {
            HWND control = ControlWindowOf(EntryOf(child).slot);
            // A control window's rectangle is already in screen coordinates; a missing control
            // gives false.
            return control && GetWindowRect(control, screen);
        }
        *screen = ToScreen(window, r).ToRECT();
        return true;
    }

    // A question about a control child, put to the control's own object.
    template <typename Value, typename Ask>
    Value Forwarded(long child, Ask ask, Value fallback = Value()) const
    {
        IDispatch* dispatch = nullptr;
        // Every failure gives fallback: no child object, no IAccessible, or a failing call; any
        // value the lambda wrote before failing is discarded.
        if (!ChildObject(child, &dispatch)) return fallback;
        IAccessible* accessible = nullptr;
        Value value = fallback;
        if (SUCCEEDED(dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&accessible)))) {
            VARIANT self;
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            if (FAILED(ask(accessible, self, &value))) value = fallback;
            accessible->Release();
        }
        dispatch->Release();
        return value;
    }
};

// Created at the first WM_GETOBJECT for the client and kept until ReleaseMainWindowObject, so
// every question goes to one object bound to the window that first asked.
AccessibleRef g_object;

void Notify(HWND window, DWORD event, long child)
{
    NotifyWinEvent(event, window, OBJID_CLIENT, child);
}
}  // namespace

LRESULT AnswerMainWindowObject(HWND window, WPARAM wParam, LPARAM lParam)
{
    // The object id arrives as a 32-bit value in lParam, so both sides are compared as DWORD; only
    // the client object is answered here.
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    if (!g_object) g_object.Reset(new AccessibleObject<MainWindowModel>(MainWindowModel{window}));
    return AccessibleResult(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(g_object.get()));
}

void ReleaseMainWindowObject()
{
    g_object.Reset();
}

void AnnouncePage(HWND window, int32_t phase)
{
    // The texts of the page that left, then those of the page that came; the children changed.
    for (long child = 1; child <= kMainWindowChildCount; ++child) {
        const ChildEntry& entry = EntryOf(child);
        if (entry.text < 0) continue;
        if (PageTextOf(entry.text).phase != phase) Notify(window, EVENT_OBJECT_HIDE, child);
    }
    // On leaving the uninstall phase the ring child stops being busy, so readers are told to read
    // its state again.
    if (phase != PhaseUninstalling) Notify(window, EVENT_OBJECT_STATECHANGE, ChildProgress);  // no longer busy
    for (long child = 1; child <= kMainWindowChildCount; ++child) {
        const ChildEntry& entry = EntryOf(child);
        if (entry.text >= 0 && PageTextOf(entry.text).phase == phase) Notify(window, EVENT_OBJECT_SHOW, child);
    }
    // One reorder on the client follows the hides and shows, because the set of visible children
    // changed.
    Notify(window, EVENT_OBJECT_REORDER, CHILDID_SELF);
    // While the ring turns the focus sits on it: a reader announces "Uninstalling", busy.
    if (phase == PhaseUninstalling && GetFocus() == window) Notify(window, EVENT_OBJECT_FOCUS, ChildProgress);
}
