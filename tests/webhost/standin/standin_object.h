#pragma once
// The COM side every stand-in object shares: IUnknown over ObjectBase's bookkeeping, the record
// of each call, failures on request, and the registration and raising of event handlers.
#include <utility>
#include <vector>

#include "tests/webhost/standin/standin_control.h"
#include "tests/webhost/standin/standin_state.h"
#include "tests/webhost/standin/webview2_stubs.h"

namespace standin {

// What a getter hands out: a copy of a value, a CoTaskMemAlloc copy of a text (the runtime's
// way), or a held COM object with a reference for the caller (null stays null).
template <typename T, typename Value>
HRESULT HandOut(const Value& value, T* out)
{
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}
inline HRESULT HandOutText(const std::wstring& text, LPWSTR* value)
{
    if (!value) return E_POINTER;
    *value = CoTaskCopy(text);
    return *value ? S_OK : E_OUTOFMEMORY;
}
template <typename T, typename Object>
HRESULT HandOutReference(Object* object, T** out)
{
    if (!out) return E_POINTER;
    *out = object;
    if (object) object->AddRef();
    return S_OK;
}

// A new stand-in object; the returned pointer holds its first reference.
template <typename T, typename... Params>
ComPtr<T> Make(Params&&... params)
{
    ComPtr<T> object;
    object = Adopt(new T(std::forward<Params>(params)...));
    return object;
}

struct InterfaceEntry {
    const IID* iid;
    const wchar_t* name;
};

template <typename Stub>
class StandInObject : public Stub, public ObjectBase {
public:
    explicit StandInObject(const wchar_t* kind) : ObjectBase(kind) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!Alive()) return E_UNEXPECTED;
        if (!IsEqualIID(riid, IID_IUnknown)) Record(Name() + L".QueryInterface(" + InterfaceName(riid) + L")");
        if (!Answers(riid)) return E_NOINTERFACE;
        // Every interface of the chain starts at the same vtable pointer.
        *object = static_cast<Stub*>(this);
        AddRefImpl();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

protected:
    // The interfaces of the object's chain, each answered while it is offered.
    virtual const std::vector<InterfaceEntry>& Interfaces() const = 0;

    // Records "Kind#n.method(arguments)" and answers the failure asked for (S_OK otherwise).
    HRESULT Call(const char* method, const std::wstring& arguments = L"")
    {
        if (!Alive()) return E_UNEXPECTED;
        Record(Name() + L"." + Widen(method) + L"(" + arguments + L")");
        return FailNow(Kind(), method);
    }

    // Call, then action() unless the call is to fail.
    template <typename Action>
    HRESULT Do(const char* method, const std::wstring& arguments, Action action)
    {
        HRESULT hr = Call(method, arguments);
        return FAILED(hr) ? hr : action();
    }

    HRESULT Unimplemented(const char* method) override
    {
        if (!Alive()) return E_UNEXPECTED;
        Record(Name() + L"." + Widen(method) + L" (not modelled)");
        return E_NOTIMPL;
    }

    // An add_ method: keeps a reference to the library's handler, under the event's name, until
    // the final release or the remove_ with the token written here.
    HRESULT Register(const char* method, IUnknown* handler, EventRegistrationToken* token)
    {
        HRESULT hr = Call(method, std::wstring(handler ? L"handler" : L"null") + L"," + (token ? L"token" : L"null"));
        if (FAILED(hr)) return hr;
        // A strict runtime: the token is an out-parameter.
        if (!handler || !token) return E_POINTER;
        const std::string event = method + 4;
        m_registrations[event].push_back({NextToken(), HoldForeign(handler, Name() + L" " + Widen(event.c_str()) + L" handler")});
        token->value = m_registrations[event].back().token;
        return S_OK;
    }

    // A remove_ method: drops the registration with that token (none: nothing happens).
    HRESULT Unregister(const char* method, EventRegistrationToken token)
    {
        HRESULT hr = Call(method, TokenText(token.value));
        if (FAILED(hr)) return hr;
        std::vector<Registration>& list = m_registrations[method + 7];
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->token == token.value) {
                ForeignPtr handler = it->handler;  // released after the list is consistent again
                list.erase(it);
                break;
            }
        return S_OK;
    }

    // Invokes every handler registered for event with (sender, args), in registration order.
    template <typename HandlerInterface, typename Sender, typename Args>
    StandInOutcome RaiseEvent(const char* event, Sender sender, Args args)
    {
        StandInOutcome outcome;
        std::vector<Registration> snapshot = m_registrations[event];  // a handler may change the registrations
        for (const Registration& registration : snapshot) {
            HRESULT hr = InvokeHandler<HandlerInterface>(registration.handler, Widen(event), sender, args);
            ++outcome.handlers;
            outcome.handlerResult = hr;
            Record(Widen(event) + L"Handler.Invoke -> " + Hex(hr));
        }
        return outcome;
    }

private:
    bool Answers(REFIID riid) const
    {
        if (IsEqualIID(riid, IID_IUnknown)) return true;
        for (const InterfaceEntry& entry : Interfaces())
            if (IsEqualIID(riid, *entry.iid)) return Offered(entry.name);
        return false;
    }
};

// An event of the runtime, add_ and remove_, for the declarations of a stand-in object. The two
// methods only route to Register and Unregister: the event's name is the key of its handlers.
#define STANDIN_EVENT(Event, HandlerInterface)                                                         \
    HRESULT STDMETHODCALLTYPE add_##Event(HandlerInterface* handler, EventRegistrationToken* token) override \
    {                                                                                                  \
        return Register("add_" #Event, handler, token);                                               \
    }                                                                                                  \
    HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override                    \
    {                                                                                                  \
        return Unregister("remove_" #Event, token);                                                   \
    }

}  // namespace standin
