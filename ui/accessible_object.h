#pragma once
// The accessible objects (MSAA IAccessible) of drawn controls and pages: one small COM template.
//
// AccessibleObject<Model> answers every IAccessible call by reading the model's live state at the
// call (no copy to keep in step). Model is a small value that points at what it describes and
// offers, for child 0 (the object itself) and its children 1 to ChildCount():
//   HWND Window() const;                      the window the object is the client of
//   long ChildCount() const;
//   bool ChildObject(long child, IDispatch** out) const;   true: the child is an object of its own
//   std::wstring Name(long child) const;      empty: none
//   long Role(long child) const;              ROLE_SYSTEM_...
//   long State(long child) const;             STATE_SYSTEM_...
//   std::wstring DefaultAction(long child) const;
//   bool DoDefaultAction(long child);         false: the child has no action
//   bool TakeFocus(long child);               false: the child cannot take the focus
//   bool Location(long child, RECT* screen) const;
// The object holds the model until its owner cuts it loose (AccessibleRef::Reset): from then on
// every method answers CO_E_OBJNOTCONNECTED, since a screen reader may keep its reference longer
// than the window lives. Calls arrive on the window's thread (the object is handed out through
// LresultFromObject in the window's single-threaded apartment).
#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <string>
#include <utility>

#include "ui/accessible_system.h"

// IUnknown, the empty IDispatch, IOleWindow and the cut, shared by every model.
class AccessibleObjectBase : public IAccessible, public IOleWindow {
public:
    AccessibleObjectBase() = default;
    AccessibleObjectBase(const AccessibleObjectBase&) = delete;
    AccessibleObjectBase& operator=(const AccessibleObjectBase&) = delete;

    // Cuts the object loose from what it describes; its owner calls this when the window goes.
    void Disconnect() { m_connected = false; }
    bool Connected() const { return m_connected; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (riid == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

    // No type information: clients call the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

protected:
    virtual ~AccessibleObjectBase() = default;

private:
    std::atomic<ULONG> m_references{1};
    bool m_connected = true;
};

// Our one reference to a window's accessible object, held for the window's life. Reset (also on
// destruction) cuts the object loose and releases it.
class AccessibleRef {
public:
    AccessibleRef() = default;
    ~AccessibleRef() { Reset(); }
    AccessibleRef(const AccessibleRef&) = delete;
    AccessibleRef& operator=(const AccessibleRef&) = delete;

    AccessibleObjectBase* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void Reset(AccessibleObjectBase* object = nullptr)
    {
        AccessibleObjectBase* old = std::exchange(m_object, object);
        if (old) {
            old->Disconnect();
            old->Release();
        }
    }

private:
    AccessibleObjectBase* m_object = nullptr;
};

template <typename Model>
class AccessibleObject final : public AccessibleObjectBase {
public:
    explicit AccessibleObject(Model model) : m_model(std::move(model)) {}

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        return Call([&] {
            if (!window) return E_POINTER;
            *window = m_model.Window();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return Call([&] {
            if (!parent) return E_POINTER;
            *parent = nullptr;
            // As the system's client objects do: the parent is the window's own window object.
            return AccessibleObjectOfWindow(m_model.Window(), OBJID_WINDOW, parent);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        return Call([&] {
            if (!count) return E_POINTER;
            *count = m_model.ChildCount();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return ForChild(child, out, [&](long id) {
            *out = nullptr;
            if (id == CHILDID_SELF) return E_INVALIDARG;
            return m_model.ChildObject(id, out) ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return ForChild(child, name, [&](long id) { return Text(m_model.Name(id), name); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return ForChild(child, value, [&](long) { return Text(std::wstring(), value); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return ForChild(child, text, [&](long) { return Text(std::wstring(), text); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return ForChild(child, role, [&](long id) {
            role->vt = VT_I4;
            role->lVal = m_model.Role(id);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return ForChild(child, state, [&](long id) {
            state->vt = VT_I4;
            state->lVal = m_model.State(id);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return ForChild(child, help, [&](long) { return Text(std::wstring(), help); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        return Call([&] {
            if (file) *file = nullptr;
            if (topic) *topic = -1;
            return DISP_E_MEMBERNOTFOUND;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override
    {
        return ForChild(child, keys, [&](long) { return Text(std::wstring(), keys); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        return Call([&] {
            if (!focus) return E_POINTER;
            VariantInit(focus);
            for (long id = 0; id <= m_model.ChildCount(); ++id) {
                if (m_model.State(id) & STATE_SYSTEM_FOCUSED) return ChildVariant(id, focus);
            }
            return S_FALSE;  // the focus is elsewhere
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return Call([&] {
            if (!selection) return E_POINTER;
            VariantInit(selection);
            return S_FALSE;  // nothing here is selectable
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return ForChild(child, action, [&](long id) { return Text(m_model.DefaultAction(id), action); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return ForChild(child, &flags, [&](long id) {
            // Only the focus can be moved: there is no selection.
            if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
            return m_model.TakeFocus(id) ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return ForChild(child, left, [&](long id) {
            if (!top || !width || !height) return E_POINTER;
            RECT r{};
            if (!m_model.Location(id, &r)) return S_FALSE;
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return ForChild(start, end, [&](long id) {
            VariantInit(end);
            const long count = m_model.ChildCount();
            long next = -1;
            if (id == CHILDID_SELF && direction == NAVDIR_FIRSTCHILD) next = 1;
            if (id == CHILDID_SELF && direction == NAVDIR_LASTCHILD) next = count;
            if (id != CHILDID_SELF && direction == NAVDIR_NEXT) next = id + 1;
            if (id != CHILDID_SELF && direction == NAVDIR_PREVIOUS) next = id - 1;
            if (next < 1 || next > count) return S_FALSE;
            return ChildVariant(next, end);
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* found) override
    {
        return Call([&] {
            if (!found) return E_POINTER;
            VariantInit(found);
            const POINT point{x, y};
            RECT r{};
            if (!m_model.Location(CHILDID_SELF, &r) || !PtInRect(&r, point)) return S_FALSE;
            for (long id = 1; id <= m_model.ChildCount(); ++id) {
                if (m_model.State(id) & STATE_SYSTEM_INVISIBLE) continue;
                if (m_model.Location(id, &r) && PtInRect(&r, point)) return ChildVariant(id, found);
            }
            return ChildVariant(CHILDID_SELF, found);
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        long unused = 0;
        return ForChild(child, &unused,
                        [&](long id) { return m_model.DoDefaultAction(id) ? S_OK : DISP_E_MEMBERNOTFOUND; });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Nothing may unwind into the caller, which is COM's dispatcher.
    template <typename Body>
    HRESULT Call(Body body)
    {
        if (!Connected()) return CO_E_OBJNOTCONNECTED;
        try {
            return body();
        } catch (...) {
            return E_FAIL;
        }
    }
    // The child id of a VARIANT (VT_I4 from 0 to the child count) handed to body.
    template <typename Out, typename Body>
    HRESULT ForChild(const VARIANT& child, Out* out, Body body)
    {
        return Call([&] {
            if (!out) return E_POINTER;
            if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > m_model.ChildCount()) return E_INVALIDARG;
            return body(child.lVal);
        });
    }
    static HRESULT Text(const std::wstring& text, BSTR* out)
    {
        *out = nullptr;
        if (text.empty()) return S_FALSE;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // A child as MSAA hands it out: its own object where it has one, else its id.
    HRESULT ChildVariant(long id, VARIANT* out)
    {
        IDispatch* object = nullptr;
        if (id != CHILDID_SELF && m_model.ChildObject(id, &object) && object) {
            out->vt = VT_DISPATCH;
            out->pdispVal = object;
            return S_OK;
        }
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
    }

    Model m_model;
};
