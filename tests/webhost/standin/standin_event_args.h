/*
 * Event-argument COM objects that the raise functions hand to the library's handlers. ArgsObject
 * gives each object one interface entry of its own, which StandInObject answers besides IUnknown
 * while that interface's name is offered. HandledArgs adds a handled flag and UriArgs adds a URI,
 * and the concrete classes stack these as needed. Every getter and setter goes through Do, so it
 * is recorded as "Kind#n.method(...)" and can be made to fail with StandIn_FailCall, in which case
 * nothing is stored or handed out. The flags start at -1 and become 0 or 1 only when the library
 * writes, so a raise can tell "never set" from FALSE.
 */
#pragma once
// Event-argument objects of the stand-in runtime. Each keeps what the library wrote back
// (cancel, handled) for the outcome of the raise.
#include "tests/webhost/standin/standin_object.h"

namespace standin {

// put_Cancel / put_Handled as the runtime sees them: -1 until the library writes.
inline HRESULT StoreFlag(int& flag, BOOL value)
{
    // Any nonzero BOOL is stored as 1, so put_Cancel(5) leaves the flag at 1.
    flag = value ? 1 : 0;
    return S_OK;
}
inline HRESULT ReadFlag(int flag, BOOL* value)
{
    // A flag still at -1 reads as FALSE, the same as 0; only 1 reads TRUE.
    if (!value) return E_POINTER;
    *value = flag == 1;
    return S_OK;
}
// Event arguments and their parts each answer one interface of their own.
template <typename Stub>
class ArgsObject : public StandInObject<Stub> {
public:
    // The single entry keeps a pointer to iid, so the IID passed must outlive the object. The name
    // given here is what StandIn_OfferInterface matches when it hides the interface.
    ArgsObject(const wchar_t* kind, const IID& iid, const wchar_t* interfaceName)
        : StandInObject<Stub>(kind), m_interfaces{{&iid, interfaceName}}
    {
    }

private:
    // StandInObject's QueryInterface consults this list to decide what the object answers.
    const std::vector<InterfaceEntry>& Interfaces() const override { return m_interfaces; }
    std::vector<InterfaceEntry> m_interfaces;
};

// Arguments the library answers with put_Handled.
template <typename Stub>
class HandledArgs : public ArgsObject<Stub> {
public:
    using ArgsObject<Stub>::ArgsObject;
    // The argument is recorded in decimal, for example "AcceleratorKeyArgs#1.put_Handled(1)". When
    // the call is set to fail, handled_ stays at -1.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        return this->Do("put_Handled", std::to_wstring(handled), [&] { return StoreFlag(handled_, handled); });
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override
    {
        return this->Do("get_Handled", L"", [&] { return ReadFlag(handled_, handled); });
    }
    // Public so the raising code can read what the library wrote; -1 means it never called
    // put_Handled.
    int handled_ = -1;
};

// Arguments that carry the URI of a navigation or of a new window.
template <typename Base>
class UriArgs : public Base {
public:
    UriArgs(std::wstring uri, const wchar_t* kind, const IID& iid, const wchar_t* interfaceName)
        : Base(kind, iid, interfaceName), m_uri(std::move(uri))
    {
    }
    // Each call hands out a fresh CoTaskMemAlloc copy, which the caller frees.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return this->Do("get_Uri", L"", [&] { return HandOutText(m_uri, uri); }); }

private:
    std::wstring m_uri;
};

class NavigationStartingArgs final : public UriArgs<ArgsObject<ICoreWebView2NavigationStartingEventArgsStub>> {
public:
    explicit NavigationStartingArgs(std::wstring uri)
        : UriArgs(std::move(uri), L"NavigationStartingArgs", IID_ICoreWebView2NavigationStartingEventArgs,
                  L"ICoreWebView2NavigationStartingEventArgs")
    {
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return Do("get_Cancel", L"", [&] { return ReadFlag(cancel_, cancel); }); }
    // Recorded the same way as put_Handled, and cancel_ is left at -1 when the call is made to
    // fail.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override
    {
        return Do("put_Cancel", std::to_wstring(cancel), [&] { return StoreFlag(cancel_, cancel); });
    }
    int cancel_ = -1;
};

class NavigationCompletedArgs final : public ArgsObject<ICoreWebView2NavigationCompletedEventArgsStub> {
public:
    explicit NavigationCompletedArgs(BOOL success)
        : ArgsObject(L"NavigationCompletedArgs", IID_ICoreWebView2NavigationCompletedEventArgs,
                     L"ICoreWebView2NavigationCompletedEventArgs"),
          m_success(success)
    {
    }
    // The BOOL given at construction is copied out unchanged.
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override
    {
        return Do("get_IsSuccess", L"", [&] { return HandOut(m_success, success); });
    }

private:
    BOOL m_success;
};

// Carries both the new window's URI and the handled flag the library may set.
class NewWindowRequestedArgs final : public UriArgs<HandledArgs<ICoreWebView2NewWindowRequestedEventArgsStub>> {
public:
    explicit NewWindowRequestedArgs(std::wstring uri)
        : UriArgs(std::move(uri), L"NewWindowRequestedArgs", IID_ICoreWebView2NewWindowRequestedEventArgs,
                  L"ICoreWebView2NewWindowRequestedEventArgs")
    {
    }
};

// Also the arguments of a child frame's message.
class WebMessageArgs final : public ArgsObject<ICoreWebView2WebMessageReceivedEventArgsStub> {
public:
    WebMessageArgs(std::wstring message, bool asString)
        : ArgsObject(L"WebMessageArgs", IID_ICoreWebView2WebMessageReceivedEventArgs, L"ICoreWebView2WebMessageReceivedEventArgs"),
          m_message(std::move(message)),
          m_asString(asString)
    {
    }
    // *message is cleared before the check, so the caller sees null along with E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override
    {
        return Do("TryGetWebMessageAsString", L"", [&] {
            if (!message) return E_POINTER;
            *message = nullptr;
            // As the runtime does for a message that was posted as JSON, not as a string.
            return m_asString ? HandOutText(m_message, message) : E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override
    {
        // A string message is wrapped in quotes (hi becomes "hi"); a JSON message is handed out
        // unchanged.
        return Do("get_WebMessageAsJson", L"", [&] { return HandOutText(m_asString ? L"\"" + m_message + L"\"" : m_message, json); });
    }

private:
    std::wstring m_message;
    bool m_asString;
};

class AcceleratorKeyArgs final : public HandledArgs<ICoreWebView2AcceleratorKeyPressedEventArgsStub> {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key)
        : HandledArgs(L"AcceleratorKeyArgs", IID_ICoreWebView2AcceleratorKeyPressedEventArgs,
                      L"ICoreWebView2AcceleratorKeyPressedEventArgs"),
          m_kind(kind),
          m_key(key)
    {
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override
    {
        return Do("get_KeyEventKind", L"", [&] { return HandOut(m_kind, kind); });
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override { return Do("get_VirtualKey", L"", [&] { return HandOut(m_key, key); }); }

private:
    COREWEBVIEW2_KEY_EVENT_KIND m_kind;
    UINT m_key;
};

class FrameCreatedArgs final : public ArgsObject<ICoreWebView2FrameCreatedEventArgsStub> {
public:
    // m_frame takes its own reference to the frame for the lifetime of the args.
    explicit FrameCreatedArgs(ICoreWebView2Frame* frame)
        : ArgsObject(L"FrameCreatedArgs", IID_ICoreWebView2FrameCreatedEventArgs, L"ICoreWebView2FrameCreatedEventArgs"), m_frame(frame)
    {
    }
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override
    {
        // Every call adds a reference for the caller; a null frame yields null with S_OK.
        return Do("get_Frame", L"", [&] { return HandOutReference(m_frame.Get(), frame); });
    }
    // Drops the frame reference once the args' last reference goes, so the args stop holding the
    // frame.
    void OnFinalRelease() override { m_frame.Reset(); }

private:
    ComPtr<ICoreWebView2Frame> m_frame;
};

class ContextMenuTarget final : public ArgsObject<ICoreWebView2ContextMenuTargetStub> {
public:
    ContextMenuTarget(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, BOOL editable)
        : ArgsObject(L"ContextMenuTarget", IID_ICoreWebView2ContextMenuTarget, L"ICoreWebView2ContextMenuTarget"),
          m_kind(kind),
          m_editable(editable)
    {
    }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* kind) override
    {
        return Do("get_Kind", L"", [&] { return HandOut(m_kind, kind); });
    }
    HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* editable) override
    {
        return Do("get_IsEditable", L"", [&] { return HandOut(m_editable, editable); });
    }

private:
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND m_kind;
    BOOL m_editable;
};

class ContextMenuArgs final : public HandledArgs<ICoreWebView2ContextMenuRequestedEventArgsStub> {
public:
    explicit ContextMenuArgs(ContextMenuTarget* target)
        : HandledArgs(L"ContextMenuArgs", IID_ICoreWebView2ContextMenuRequestedEventArgs, L"ICoreWebView2ContextMenuRequestedEventArgs"),
          m_target(target)
    {
    }
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) override
    {
        return Do("get_ContextMenuTarget", L"", [&] {
            // A new reference to the same target object comes back on each call.
            return HandOutReference(m_target.Get(), target);
        });
    }
    // Releases the target together with the args, as OnFinalRelease does in FrameCreatedArgs.
    void OnFinalRelease() override { m_target.Reset(); }

private:
    ComPtr<ContextMenuTarget> m_target;
};

}  // namespace standin
