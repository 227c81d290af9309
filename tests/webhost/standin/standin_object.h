#pragma once
// The COM side every stand-in object shares: IUnknown over ObjectBase's bookkeeping, the record
// of each call, failures on request, and the registration and raising of event handlers.
#include <utility>
#include <vector>

#include "tests/webhost/standin/standin_control.h"
#include "tests/webhost/standin/standin_state.h"
#include "tests/webhost/standin/webview2_stubs.h"

namespace standin {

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

    // An add_ method: keeps a reference to the library's handler for as long as this object lives.
    HRESULT Register(const char* method, std::vector<ForeignPtr>& handlers, IUnknown* handler,
                     EventRegistrationToken* token)
    {
        HRESULT hr = Call(method, std::wstring(handler ? L"handler" : L"null") + L"," + (token ? L"token" : L"null"));
        if (FAILED(hr)) return hr;
        // A strict runtime: the token is an out-parameter.
        if (!handler || !token) return E_POINTER;
        handlers.push_back(HoldForeign(handler, Name() + L" " + Widen(method + 4) + L" handler"));
        static __int64 nextToken = 0;
        token->value = ++nextToken;
        return S_OK;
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

// Invokes every registered handler of an event with (sender, args), in registration order.
template <typename HandlerInterface, typename Sender, typename Args>
StandInOutcome Raise(const std::vector<ForeignPtr>& handlers, Sender* sender, Args* args, const wchar_t* event)
{
    StandInOutcome outcome;
    std::vector<ForeignPtr> snapshot = handlers;  // a handler may change the registrations
    for (const ForeignPtr& handler : snapshot) {
        HRESULT hr = handler->As<HandlerInterface>()->Invoke(sender, args);
        ++outcome.handlers;
        outcome.handlerResult = hr;
        Record(std::wstring(event) + L"Handler.Invoke -> " + Hex(hr));
    }
    return outcome;
}

}  // namespace standin
