#include "webhost/event_forwarding.h"

#include <objbase.h>

#include <map>
#include <memory>
#include <string>

#include "webhost/com_object.h"
#include "webhost/cotask_memory.h"
#include "webhost/instance_table.h"
#include "webhost/key_filter.h"
#include "webhost/log.h"
#include "webhost/panorel.h"

namespace {

// The host's callables, each shared with the dispatch that runs it: the host may replace the map
// from inside a callback, and taking a callable for a call runs none of the host's code (a copy
// of a std::function would, and on 32-bit x86 an exception from the host's code cannot be caught
// in the library; see panorel.h).
std::map<int32_t, std::shared_ptr<const EventCallback>> g_callbacks;

EventPayload TextPayload(const wchar_t* text) { return reinterpret_cast<EventPayload>(text); }

// Calls the host's callback for code with the record's window. No record, no callback or an empty
// one: false. The callable is a panorel.h guard built in the host, which catches what the host
// throws; the catch here stops what the library's own code throws.
bool DispatchEvent(const WebViewInstance* record, const wchar_t* frameId, EventPayload payload, WebViewEvent code)
{
    if (!record) return false;
    try {
        auto entry = g_callbacks.find(code);
        if (entry == g_callbacks.end()) return false;
        std::shared_ptr<const EventCallback> callback = entry->second;
        const HWND window = record->window;
        return (*callback)(window, frameId, payload);
    } catch (...) {
        LogLine(L"the host's callback for event %d failed with an exception", static_cast<int>(code));
        return false;
    }
}

// A FrameId: the text form of a new GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; empty when no
// GUID can be made.
std::wstring NewFrameId()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return std::wstring();
    wchar_t text[40];
    int length = StringFromGUID2(guid, text, 40);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length - 1)) : std::wstring();
}

// Registrations never end: handlers live as long as the runtime keeps the object that holds them.
// The token is received (the runtime writes it) and dropped. True when the handler is registered.
template <typename Interface, typename Fn, typename Register>
bool AddHandler(Register registerHandler, Fn fn, const wchar_t* what)
{
    ComPtr<Interface> handler = MakeHandler<Interface>(std::move(fn));
    if (!handler) return false;
    EventRegistrationToken token{};
    HRESULT hr = registerHandler(handler.Get(), &token);
    if (FAILED(hr)) LogLine(L"the %ls handler could not be registered (0x%08lX)", what, static_cast<unsigned long>(hr));
    return SUCCEEDED(hr);
}

HRESULT OnNavigationStarting(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args)
{
    CoTaskString uri;
    if (!args || FAILED(args->get_Uri(Receive(uri)))) return S_OK;  // unread, the navigation goes on
    bool allowed = DispatchEvent(g_instances.FindByWebView(sender), nullptr, TextPayload(uri.get()), NavigationStarting);
    if (!allowed) args->put_Cancel(TRUE);
    return S_OK;
}

HRESULT OnNavigationCompleted(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args)
{
    BOOL success = FALSE;
    if (!args || FAILED(args->get_IsSuccess(&success))) return S_OK;
    DispatchEvent(g_instances.FindByWebView(sender), nullptr, success ? 1 : 0, NavigationCompleted);
    return S_OK;
}

HRESULT OnNewWindowRequested(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args)
{
    if (!args) return S_OK;
    CoTaskString uri;
    if (SUCCEEDED(args->get_Uri(Receive(uri))))
        DispatchEvent(g_instances.FindByWebView(sender), nullptr, TextPayload(uri.get()), NewWindowRequested);
    // The view never opens windows of its own.
    args->put_Handled(TRUE);
    return S_OK;
}

HRESULT OnDocumentTitleChanged(ICoreWebView2* sender, IUnknown*)
{
    CoTaskString title;
    if (!sender || FAILED(sender->get_DocumentTitle(Receive(title)))) return S_OK;
    DispatchEvent(g_instances.FindByWebView(sender), nullptr, TextPayload(title.get()), DocumentTitleChanged);
    return S_OK;
}

HRESULT OnWebMessageReceived(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args)
{
    CoTaskString message;
    // A message posted as JSON rather than as a string is not passed on.
    if (!args || FAILED(args->TryGetWebMessageAsString(Receive(message)))) return S_OK;
    DispatchEvent(g_instances.FindByWebView(sender), nullptr, TextPayload(message.get()), WebMessageReceived);
    return S_OK;
}

HRESULT OnFaviconChanged(ICoreWebView2* sender, IUnknown*)
{
    if (!g_instances.FindByWebView(sender)) return S_FALSE;
    auto webView15 = QueryAs<ICoreWebView2_15>(sender);
    if (!webView15) return S_OK;
    // The completion keeps the web view's address only to find the record again; no reference.
    ICoreWebView2* webView = sender;
    auto handler = MakeHandler<ICoreWebView2GetFaviconCompletedHandler>([webView](HRESULT result, IStream* image) {
        if (SUCCEEDED(result))
            DispatchEvent(g_instances.FindByWebView(webView), nullptr, reinterpret_cast<EventPayload>(image), FaviconChanged);
        return S_OK;
    });
    if (handler) webView15->GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT_PNG, handler.Get());
    return S_OK;
}

HRESULT OnAcceleratorKeyPressed(ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args)
{
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    if (!args || FAILED(args->get_KeyEventKind(&kind))) return S_OK;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return S_OK;
    UINT key = 0;
    if (FAILED(args->get_VirtualKey(&key))) return S_OK;
    WebViewInstance* record = g_instances.FindByController(sender);
    if (!record) return S_OK;
    if (IsFilteredKey(key, record->acceleratorKeysEnabled, CurrentModifiers())) args->put_Handled(TRUE);
    // The host hears of every key press, kept from the browser or not.
    DispatchEvent(record, nullptr, static_cast<EventPayload>(key), AcceleratorKeyPressed);
    return S_OK;
}

// With the context menu switched off, only editable fields of the page keep the browser's menu.
HRESULT OnContextMenuRequested(ICoreWebView2* sender, ICoreWebView2ContextMenuRequestedEventArgs* args)
{
    WebViewInstance* record = g_instances.FindByWebView(sender);
    if (!record) return S_FALSE;
    ComPtr<ICoreWebView2ContextMenuTarget> target;
    if (!args || FAILED(args->get_ContextMenuTarget(target.GetAddressOf())) || !target || record->contextMenuEnabled)
        return S_OK;
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind;
    BOOL editable = FALSE;
    bool editableField = SUCCEEDED(target->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE &&
                         SUCCEEDED(target->get_IsEditable(&editable)) && editable;
    args->put_Handled(editableField ? FALSE : TRUE);
    return S_OK;
}

HRESULT OnFrameDestroyed(ICoreWebView2Frame* sender, IUnknown*)
{
    FrameLocation at = g_instances.FindFrame(sender);
    if (at.entry) at.record->frames.erase(at.record->frames.begin() + (at.entry - at.record->frames.data()));
    return S_OK;
}

HRESULT OnFrameWebMessageReceived(ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* args)
{
    CoTaskString message;
    HRESULT hr = args ? args->TryGetWebMessageAsString(Receive(message)) : E_POINTER;
    FrameLocation at = g_instances.FindFrame(sender);
    if (FAILED(hr) || !at.entry) return S_OK;
    // The id is handed over as a copy: the callback may remove the view that holds the entry.
    const std::wstring frameId = at.entry->id;
    DispatchEvent(at.record, frameId.c_str(), TextPayload(message.get()), WebMessageReceived);
    return S_OK;
}

HRESULT OnFrameCreated(ICoreWebView2* sender, ICoreWebView2FrameCreatedEventArgs* args)
{
    ComPtr<ICoreWebView2Frame> frame;
    if (!args || FAILED(args->get_Frame(frame.GetAddressOf())) || !frame) return S_OK;
    // The entry keeps the frame without a reference, so it is stored only once the frame can
    // report its end: an entry never outlives its frame. A frame that cannot is not tracked.
    bool watched = AddHandler<ICoreWebView2FrameDestroyedEventHandler>(
        [&](ICoreWebView2FrameDestroyedEventHandler* h, EventRegistrationToken* t) { return frame->add_Destroyed(h, t); },
        OnFrameDestroyed, L"frame destroyed");
    if (WebViewInstance* record = watched ? g_instances.FindByWebView(sender) : nullptr)
        record->frames.push_back(FrameEntry{NewFrameId(), frame.Get()});
    if (auto frame2 = QueryAs<ICoreWebView2Frame2>(frame.Get()))
        AddHandler<ICoreWebView2FrameWebMessageReceivedEventHandler>(
            [&](ICoreWebView2FrameWebMessageReceivedEventHandler* h, EventRegistrationToken* t) {
                return frame2->add_WebMessageReceived(h, t);
            },
            OnFrameWebMessageReceived, L"frame message");
    return S_OK;
}

}  // namespace

bool __cdecl SetEventCallbackFun(const EventCallbackMap& callbacks)
{
    try {
        // Copied whole before the old map goes: a failed copy leaves the callbacks as they were.
        // An empty callable counts as none, so it is not kept. The copy lives on the heap: after
        // the swap it holds the old callables, which go only once the table is settled, and GCC 12
        // (x86_64) wrongly calls the swap of a map on the stack with a global one a dangling pointer.
        auto copy = std::make_unique<decltype(g_callbacks)>();
        for (const auto& entry : callbacks)
            if (entry.second) copy->emplace(entry.first, std::make_shared<const EventCallback>(entry.second));
        g_callbacks.swap(*copy);
        return true;
    } catch (...) {
        LogLine(L"SetEventCallbackFun: out of memory; the callbacks stay as they were");
        return false;
    }
}

bool ReplaceEventCallback(int32_t code, EventCallback callback)
{
    try {
        // Declared first, destroyed last: whatever it holds goes once the table is settled.
        std::shared_ptr<const EventCallback> replaced;
        auto entry = g_callbacks.find(code);
        if (callback) {
            auto fresh = std::make_shared<const EventCallback>(std::move(callback));
            if (entry == g_callbacks.end()) {
                g_callbacks.emplace(code, std::move(fresh));
            } else {
                replaced = std::move(entry->second);
                entry->second = std::move(fresh);
            }
        } else if (entry != g_callbacks.end()) {
            replaced = std::move(entry->second);
            g_callbacks.erase(entry);
        }
        return true;
    } catch (...) {
        LogLine(L"the callback for event %d could not be registered: out of memory", static_cast<int>(code));
        return false;
    }
}

void RegisterEventHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webView)
{
    AddHandler<ICoreWebView2NavigationStartingEventHandler>(
        [&](ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) { return webView->add_NavigationStarting(h, t); },
        OnNavigationStarting, L"navigation starting");
    AddHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [&](ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) { return webView->add_NavigationCompleted(h, t); },
        OnNavigationCompleted, L"navigation completed");
    AddHandler<ICoreWebView2NewWindowRequestedEventHandler>(
        [&](ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) { return webView->add_NewWindowRequested(h, t); },
        OnNewWindowRequested, L"new window");
    AddHandler<ICoreWebView2DocumentTitleChangedEventHandler>(
        [&](ICoreWebView2DocumentTitleChangedEventHandler* h, EventRegistrationToken* t) { return webView->add_DocumentTitleChanged(h, t); },
        OnDocumentTitleChanged, L"title");
    AddHandler<ICoreWebView2WebMessageReceivedEventHandler>(
        [&](ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) { return webView->add_WebMessageReceived(h, t); },
        OnWebMessageReceived, L"web message");
    AddHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [&](ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken* t) {
            return controller->add_AcceleratorKeyPressed(h, t);
        },
        OnAcceleratorKeyPressed, L"key");
    if (auto webView4 = QueryAs<ICoreWebView2_4>(webView))
        AddHandler<ICoreWebView2FrameCreatedEventHandler>(
            [&](ICoreWebView2FrameCreatedEventHandler* h, EventRegistrationToken* t) { return webView4->add_FrameCreated(h, t); },
            OnFrameCreated, L"frame created");
    if (auto webView11 = QueryAs<ICoreWebView2_11>(webView))
        AddHandler<ICoreWebView2ContextMenuRequestedEventHandler>(
            [&](ICoreWebView2ContextMenuRequestedEventHandler* h, EventRegistrationToken* t) {
                return webView11->add_ContextMenuRequested(h, t);
            },
            OnContextMenuRequested, L"context menu");
    if (auto webView15 = QueryAs<ICoreWebView2_15>(webView))
        AddHandler<ICoreWebView2FaviconChangedEventHandler>(
            [&](ICoreWebView2FaviconChangedEventHandler* h, EventRegistrationToken* t) { return webView15->add_FaviconChanged(h, t); },
            OnFaviconChanged, L"favicon");
}
