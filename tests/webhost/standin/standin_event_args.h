#pragma once
// Event-argument objects of the stand-in runtime. Each keeps what the library wrote back
// (cancel, handled) for the outcome of the raise.
#include "tests/webhost/standin/standin_object.h"

namespace standin {

// put_Cancel / put_Handled as the runtime sees them: -1 until the library writes.
inline HRESULT StoreFlag(int& flag, BOOL value)
{
    flag = value ? 1 : 0;
    return S_OK;
}
inline HRESULT ReadFlag(int flag, BOOL* value)
{
    if (!value) return E_POINTER;
    *value = flag == 1;
    return S_OK;
}
inline HRESULT HandOutText(const std::wstring& text, LPWSTR* value)
{
    if (!value) return E_POINTER;
    *value = CoTaskCopy(text);
    return *value ? S_OK : E_OUTOFMEMORY;
}

class NavigationStartingArgs final : public StandInObject<ICoreWebView2NavigationStartingEventArgsStub> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : StandInObject(L"NavigationStartingArgs"), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return Do("get_Uri", L"", [&] { return HandOutText(m_uri, uri); }); }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return Do("get_Cancel", L"", [&] { return ReadFlag(cancel_, cancel); }); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override
    {
        return Do("put_Cancel", std::to_wstring(cancel), [&] { return StoreFlag(cancel_, cancel); });
    }
    int cancel_ = -1;

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2NavigationStartingEventArgs, L"ICoreWebView2NavigationStartingEventArgs"}};
        return list;
    }
    std::wstring m_uri;
};

class NavigationCompletedArgs final : public StandInObject<ICoreWebView2NavigationCompletedEventArgsStub> {
public:
    explicit NavigationCompletedArgs(BOOL success) : StandInObject(L"NavigationCompletedArgs"), m_success(success) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override
    {
        HRESULT hr = Call("get_IsSuccess");
        if (FAILED(hr)) return hr;
        if (!success) return E_POINTER;
        *success = m_success;
        return S_OK;
    }

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2NavigationCompletedEventArgs, L"ICoreWebView2NavigationCompletedEventArgs"}};
        return list;
    }
    BOOL m_success;
};

class NewWindowRequestedArgs final : public StandInObject<ICoreWebView2NewWindowRequestedEventArgsStub> {
public:
    explicit NewWindowRequestedArgs(std::wstring uri) : StandInObject(L"NewWindowRequestedArgs"), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return Do("get_Uri", L"", [&] { return HandOutText(m_uri, uri); }); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        return Do("put_Handled", std::to_wstring(handled), [&] { return StoreFlag(handled_, handled); });
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override
    {
        return Do("get_Handled", L"", [&] { return ReadFlag(handled_, handled); });
    }
    int handled_ = -1;

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2NewWindowRequestedEventArgs, L"ICoreWebView2NewWindowRequestedEventArgs"}};
        return list;
    }
    std::wstring m_uri;
};

// Also the arguments of a child frame's message.
class WebMessageArgs final : public StandInObject<ICoreWebView2WebMessageReceivedEventArgsStub> {
public:
    WebMessageArgs(std::wstring message, bool asString)
        : StandInObject(L"WebMessageArgs"), m_message(std::move(message)), m_asString(asString)
    {
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override
    {
        HRESULT hr = Call("TryGetWebMessageAsString");
        if (FAILED(hr)) return hr;
        if (!message) return E_POINTER;
        *message = nullptr;
        // As the runtime does for a message that was posted as JSON, not as a string.
        if (!m_asString) return E_INVALIDARG;
        return HandOutText(m_message, message);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override
    {
        return Do("get_WebMessageAsJson", L"", [&] { return HandOutText(m_asString ? L"\"" + m_message + L"\"" : m_message, json); });
    }

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2WebMessageReceivedEventArgs, L"ICoreWebView2WebMessageReceivedEventArgs"}};
        return list;
    }
    std::wstring m_message;
    bool m_asString;
};

class AcceleratorKeyArgs final : public StandInObject<ICoreWebView2AcceleratorKeyPressedEventArgsStub> {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) : StandInObject(L"AcceleratorKeyArgs"), m_kind(kind), m_key(key) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override
    {
        HRESULT hr = Call("get_KeyEventKind");
        if (FAILED(hr)) return hr;
        if (!kind) return E_POINTER;
        *kind = m_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override
    {
        HRESULT hr = Call("get_VirtualKey");
        if (FAILED(hr)) return hr;
        if (!key) return E_POINTER;
        *key = m_key;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        return Do("put_Handled", std::to_wstring(handled), [&] { return StoreFlag(handled_, handled); });
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override
    {
        return Do("get_Handled", L"", [&] { return ReadFlag(handled_, handled); });
    }
    int handled_ = -1;

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2AcceleratorKeyPressedEventArgs, L"ICoreWebView2AcceleratorKeyPressedEventArgs"}};
        return list;
    }
    COREWEBVIEW2_KEY_EVENT_KIND m_kind;
    UINT m_key;
};

class FrameCreatedArgs final : public StandInObject<ICoreWebView2FrameCreatedEventArgsStub> {
public:
    explicit FrameCreatedArgs(ICoreWebView2Frame* frame) : StandInObject(L"FrameCreatedArgs"), m_frame(frame) {}
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override
    {
        HRESULT hr = Call("get_Frame");
        if (FAILED(hr)) return hr;
        if (!frame) return E_POINTER;
        *frame = m_frame.Get();
        if (*frame) (*frame)->AddRef();
        return S_OK;
    }
    void OnFinalRelease() override { m_frame.Reset(); }

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2FrameCreatedEventArgs, L"ICoreWebView2FrameCreatedEventArgs"}};
        return list;
    }
    ComPtr<ICoreWebView2Frame> m_frame;
};

class ContextMenuTarget final : public StandInObject<ICoreWebView2ContextMenuTargetStub> {
public:
    ContextMenuTarget(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, BOOL editable)
        : StandInObject(L"ContextMenuTarget"), m_kind(kind), m_editable(editable)
    {
    }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* kind) override
    {
        HRESULT hr = Call("get_Kind");
        if (FAILED(hr)) return hr;
        if (!kind) return E_POINTER;
        *kind = m_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* editable) override
    {
        HRESULT hr = Call("get_IsEditable");
        if (FAILED(hr)) return hr;
        if (!editable) return E_POINTER;
        *editable = m_editable;
        return S_OK;
    }

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2ContextMenuTarget, L"ICoreWebView2ContextMenuTarget"}};
        return list;
    }
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND m_kind;
    BOOL m_editable;
};

class ContextMenuArgs final : public StandInObject<ICoreWebView2ContextMenuRequestedEventArgsStub> {
public:
    explicit ContextMenuArgs(ContextMenuTarget* target) : StandInObject(L"ContextMenuArgs"), m_target(target) {}
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) override
    {
        HRESULT hr = Call("get_ContextMenuTarget");
        if (FAILED(hr)) return hr;
        if (!target) return E_POINTER;
        *target = m_target.Get();
        if (*target) (*target)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        return Do("put_Handled", std::to_wstring(handled), [&] { return StoreFlag(handled_, handled); });
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override
    {
        return Do("get_Handled", L"", [&] { return ReadFlag(handled_, handled); });
    }
    void OnFinalRelease() override { m_target.Reset(); }
    int handled_ = -1;

private:
    const std::vector<InterfaceEntry>& Interfaces() const override
    {
        static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2ContextMenuRequestedEventArgs, L"ICoreWebView2ContextMenuRequestedEventArgs"}};
        return list;
    }
    ComPtr<ContextMenuTarget> m_target;
};

}  // namespace standin
