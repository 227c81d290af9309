#pragma once
// Reading a window as a screen reader does, from another process: its client object's children
// through MSAA (AccessibleObjectFromWindow, AccessibleChildren), the focus from the window's GUI
// thread, and the WinEvents the program announces, received by an out-of-context hook.
//
// Header-only; needs oleacc (the test programs link it) and COM initialised on the thread.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "tests/support/message_pump.h"

namespace accessible_reader {

// One element as a screen reader reads it.
struct Element {
    std::wstring name;
    long role = 0;
    long state = 0;
    std::wstring action;    // default action
    RECT location{};        // screen coordinates
    HWND window = nullptr;  // an object of its own: its window; a simple element: null
    long childId = 0;       // a simple element: its child id in its parent

    bool Visible() const { return !(state & STATE_SYSTEM_INVISIBLE); }
};

// An IAccessible reference with the child id to ask about.
struct Object {
    IAccessible* accessible = nullptr;
    long child = CHILDID_SELF;
};

inline VARIANT ChildVariant(long child)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
    return v;
}

inline std::wstring TakeBstr(BSTR text)
{
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    if (text) SysFreeString(text);
    return s;
}

inline Element Read(IAccessible* accessible, long child)
{
    Element e;
    e.childId = child;
    VARIANT id = ChildVariant(child);
    BSTR text = nullptr;
    if (accessible->get_accName(id, &text) == S_OK) e.name = TakeBstr(text);
    text = nullptr;
    if (accessible->get_accDefaultAction(id, &text) == S_OK) e.action = TakeBstr(text);
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(accessible->get_accRole(id, &v)) && v.vt == VT_I4) e.role = v.lVal;
    VariantClear(&v);
    if (SUCCEEDED(accessible->get_accState(id, &v)) && v.vt == VT_I4) e.state = v.lVal;
    VariantClear(&v);
    long x = 0, y = 0, w = 0, h = 0;
    if (accessible->accLocation(&x, &y, &w, &h, id) == S_OK) e.location = RECT{x, y, x + w, y + h};
    if (child == CHILDID_SELF) WindowFromAccessibleObject(accessible, &e.window);
    return e;
}

// The client object of a window (OBJID_CLIENT); null when it cannot be had. The caller releases.
inline IAccessible* ClientObject(HWND window)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        return nullptr;
    return accessible;
}

// The window's client object itself.
inline Element ReadWindow(HWND window)
{
    Element e;
    if (IAccessible* accessible = ClientObject(window)) {
        e = Read(accessible, CHILDID_SELF);
        accessible->Release();
    }
    return e;
}

// The children of the window's client object in their order: simple elements read through the
// parent, objects of their own read themselves.
inline std::vector<Element> ReadChildren(HWND window)
{
    std::vector<Element> children;
    IAccessible* parent = ClientObject(window);
    if (!parent) return children;
    long count = 0;
    parent->get_accChildCount(&count);
    std::vector<VARIANT> found(count > 0 ? count : 0);
    long obtained = 0;
    if (count > 0 && SUCCEEDED(AccessibleChildren(parent, 0, count, found.data(), &obtained))) {
        for (long i = 0; i < obtained; ++i) {
            VARIANT& v = found[i];
            if (v.vt == VT_I4) {
                children.push_back(Read(parent, v.lVal));
            } else if (v.vt == VT_DISPATCH && v.pdispVal) {
                IAccessible* child = nullptr;
                if (SUCCEEDED(v.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child)))) {
                    children.push_back(Read(child, CHILDID_SELF));
                    child->Release();
                }
            }
            VariantClear(&v);
        }
    }
    parent->Release();
    return children;
}

inline std::vector<Element> Visible(const std::vector<Element>& all)
{
    std::vector<Element> shown;
    for (const Element& e : all)
        if (e.Visible()) shown.push_back(e);
    return shown;
}

// The window that has the keyboard focus in the thread of window.
inline HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// Pumps until the test holds or the time is up.
template <typename Test>
bool PumpUntil(Test test, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (test()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        PumpMessages(30);  // out-of-context WinEvents arrive through this thread's messages
    }
}

// WinEvents of one process, received out of context while this thread pumps (one recorder at a
// time per thread).
struct Event {
    DWORD event;
    HWND window;
    LONG objectId;
    LONG childId;
};

class EventRecorder {
public:
    explicit EventRecorder(DWORD processId)
    {
        Current() = this;
        m_hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_END, nullptr, Callback, processId, 0,
                                 WINEVENT_OUTOFCONTEXT);
    }
    ~EventRecorder()
    {
        if (m_hook) UnhookWinEvent(m_hook);
        Current() = nullptr;
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    bool Hooked() const { return m_hook != nullptr; }
    const std::vector<Event>& events() const { return m_events; }
    void Clear() { m_events.clear(); }
    // Index of the first event from index from on that matches (window null: any), else -1.
    int Find(DWORD event, HWND window, LONG objectId, LONG childId, size_t from = 0) const
    {
        for (size_t i = from; i < m_events.size(); ++i) {
            const Event& e = m_events[i];
            if (e.event == event && (!window || e.window == window) && e.objectId == objectId && e.childId == childId)
                return static_cast<int>(i);
        }
        return -1;
    }
    bool WaitFor(DWORD event, HWND window, LONG objectId, LONG childId, DWORD timeoutMs)
    {
        return PumpUntil([&] { return Find(event, window, objectId, childId) >= 0; }, timeoutMs);
    }

private:
    static EventRecorder*& Current()
    {
        static thread_local EventRecorder* current = nullptr;
        return current;
    }
    static void CALLBACK Callback(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
    {
        if (EventRecorder* self = Current()) self->m_events.push_back({event, window, objectId, childId});
    }

    HWINEVENTHOOK m_hook = nullptr;
    std::vector<Event> m_events;
};

}  // namespace accessible_reader
