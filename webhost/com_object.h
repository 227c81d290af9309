#pragma once
// Small COM objects for the runtime's completion and event handlers: IUnknown plus one handler
// interface, an atomic reference count that starts at 1, and Invoke forwarding to a stored
// callable. No exception leaves Invoke; the runtime gets E_UNEXPECTED instead.
#include <atomic>
#include <new>
#include <utility>

#include "webhost/com_ptr.h"
#include "webhost/log.h"
#include "webhost/webview2_abi.h"

template <typename Interface, typename Fn, typename Invoke = decltype(&Interface::Invoke)>
class Handler;

template <typename Interface, typename Fn, typename A, typename B>
class Handler<Interface, Fn, HRESULT (STDMETHODCALLTYPE Interface::*)(A, B)> final : public Interface {
public:
    explicit Handler(Fn fn) : m_fn(std::move(fn)) {}
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(Interface))) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override
    {
        try {
            return m_fn(a, b);
        } catch (...) {
            LogLine(L"an event or completion handler failed with an exception");
            return E_UNEXPECTED;
        }
    }

private:
    ~Handler() = default;
    std::atomic<ULONG> m_refs{1};
    Fn m_fn;
};

// A new handler object holding fn; the returned pointer owns the object's first reference
// (null when memory is exhausted).
template <typename Interface, typename Fn>
ComPtr<Interface> MakeHandler(Fn fn)
{
    return Adopt<Interface>(new (std::nothrow) Handler<Interface, Fn>(std::move(fn)));
}
