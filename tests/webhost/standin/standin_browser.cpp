#include "tests/webhost/standin/standin_browser.h"

#include "tests/webhost/standin/standin_event_args.h"

namespace standin {

// A 1x1 PNG: what GetFavicon hands out.
const unsigned char kFavicon[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
    0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

namespace {

// Posts a script run's completion: the result JSON, or the failure asked for.
void CompleteScript(const wchar_t* kind, const ForeignPtr& handler)
{
    // The outcome and the result text are both taken at call time, so a failure or scriptResult
    // set afterwards does not change a run already started. On failure the handler gets null for
    // the result, and the record shows null.
    HRESULT later = FailLater(kind, "ExecuteScript");
    std::wstring result = S().scriptResult;
    Post([handler, later, result] {
        HRESULT hr = InvokeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(handler, L"ExecuteScriptCompleted", later,
                                                                               SUCCEEDED(later) ? result.c_str() : nullptr);
        Record(L"ExecuteScriptCompleted.Invoke(" + Hex(later) + L"," + (SUCCEEDED(later) ? result : L"null") + L") -> " + Hex(hr));
    });
}

}  // namespace

// ---- Environment ----

const std::vector<InterfaceEntry>& Environment::Interfaces() const
{
    static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2Environment, L"ICoreWebView2Environment"}};
    return list;
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parentWindow,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    // Checks come in order: a failed Call first, then a null handler (E_POINTER), then a parent
    // that is not a window (E_INVALIDARG). After them S_OK comes back at once, and the handler
    // runs in a later Pump.
    HRESULT hr = Call("CreateCoreWebView2Controller", Handle(parentWindow) + (handler ? L",handler" : L",null"));
    if (FAILED(hr)) return hr;
    if (!handler) return E_POINTER;
    if (!IsWindow(parentWindow)) return E_INVALIDARG;
    HRESULT later = FailLater(Kind(), "CreateCoreWebView2Controller");
    // self and held keep the environment and the library's handler referenced until the posted
    // task has run.
    ComPtr<Environment> self(this);
    ForeignPtr held = HoldForeign(handler, L"controller completion handler");
    Post([self, held, parentWindow, later] {
        ComPtr<Controller> controller;
        // A controller is made only when the delayed outcome succeeds; otherwise the handler
        // receives that failure code and null.
        if (SUCCEEDED(later)) controller = Adopt(new Controller(self.Get(), parentWindow));
        HRESULT result = InvokeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            held, L"CreateCoreWebView2ControllerCompleted", later, controller.Get());
        Record(L"ControllerCompleted.Invoke(" + Hex(later) + L"," + (controller ? controller->Name() : L"null") + L") -> " +
               Hex(result));
    });
    return S_OK;
}

// ---- Settings ----

const std::vector<InterfaceEntry>& Settings::Interfaces() const
{
    static const std::vector<InterfaceEntry> list = {
        {&IID_ICoreWebView2Settings, L"ICoreWebView2Settings"},   {&IID_ICoreWebView2Settings2, L"ICoreWebView2Settings2"},
        {&IID_ICoreWebView2Settings3, L"ICoreWebView2Settings3"}, {&IID_ICoreWebView2Settings4, L"ICoreWebView2Settings4"},
        {&IID_ICoreWebView2Settings5, L"ICoreWebView2Settings5"}};
    return list;
}

HRESULT Settings::Get(const char* method, BOOL stored, BOOL* value)
{
    // stored arrives by value, so the value handed out is the member's value when the getter was
    // called.
    return Do(method, L"", [&] { return HandOut(stored, value); });
}

HRESULT Settings::Put(const char* method, BOOL& stored, BOOL value)
{
    // The argument text is the BOOL in decimal, so put_IsPinchZoomEnabled(TRUE) records 1. The
    // member is written only inside the lambda Do is given.
    return Do(method, std::to_wstring(value), [&] {
        stored = value;
        return S_OK;
    });
}

// ---- Frame ----

const std::vector<InterfaceEntry>& Frame::Interfaces() const
{
    static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2Frame, L"ICoreWebView2Frame"},
                                                     {&IID_ICoreWebView2Frame2, L"ICoreWebView2Frame2"}};
    return list;
}

HRESULT Frame::get_Name(LPWSTR* name)
{
    return Do("get_Name", L"", [&] { return HandOutText(m_name, name); });
}

HRESULT Frame::IsDestroyed(BOOL* destroyed)
{
    return Do("IsDestroyed", L"", [&] { return HandOut(m_destroyed, destroyed); });
}

HRESULT Frame::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    HRESULT hr = Call("ExecuteScript", Text(script) + (handler ? L",handler" : L",null"));
    if (FAILED(hr)) return hr;
    // With no handler the script is recorded and nothing is posted.
    if (handler) CompleteScript(Kind(), HoldForeign(handler, Name() + L" script completion handler"));
    return S_OK;
}

StandInOutcome Frame::RaiseDestroyed()
{
    // self keeps the frame alive while handlers run, in case one drops the last reference.
    // m_destroyed is set first, so a handler calling IsDestroyed already sees TRUE.
    ComPtr<Frame> self(this);
    m_destroyed = true;
    return RaiseEvent<ICoreWebView2FrameDestroyedEventHandler>("Destroyed", this, nullptr);
}

StandInOutcome Frame::RaiseWebMessage(const std::wstring& message, bool asString)
{
    ComPtr<Frame> self(this);
    auto args = Make<WebMessageArgs>(message, asString);
    return RaiseEvent<ICoreWebView2FrameWebMessageReceivedEventHandler>("WebMessageReceived", this, args.Get());
}

// ---- WebView ----

WebView::WebView(Controller* controller) : StandInObject(L"WebView"), m_controller(controller)
{
    // Each web view gets its own Settings, released in OnFinalRelease.
    m_settings = Adopt(new Settings());
}

const std::vector<InterfaceEntry>& WebView::Interfaces() const
{
    static const std::vector<InterfaceEntry> list = {
        {&IID_ICoreWebView2, L"ICoreWebView2"},       {&IID_ICoreWebView2_2, L"ICoreWebView2_2"},
        {&IID_ICoreWebView2_3, L"ICoreWebView2_3"},   {&IID_ICoreWebView2_4, L"ICoreWebView2_4"},
        {&IID_ICoreWebView2_5, L"ICoreWebView2_5"},   {&IID_ICoreWebView2_6, L"ICoreWebView2_6"},
        {&IID_ICoreWebView2_7, L"ICoreWebView2_7"},   {&IID_ICoreWebView2_8, L"ICoreWebView2_8"},
        {&IID_ICoreWebView2_9, L"ICoreWebView2_9"},   {&IID_ICoreWebView2_10, L"ICoreWebView2_10"},
        {&IID_ICoreWebView2_11, L"ICoreWebView2_11"}, {&IID_ICoreWebView2_12, L"ICoreWebView2_12"},
        {&IID_ICoreWebView2_13, L"ICoreWebView2_13"}, {&IID_ICoreWebView2_14, L"ICoreWebView2_14"},
        {&IID_ICoreWebView2_15, L"ICoreWebView2_15"}};
    return list;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings)
{
    return Do("get_Settings", L"", [&] { return HandOutReference(m_settings.Get(), settings); });
}

HRESULT WebView::get_Source(LPWSTR* uri)
{
    return Do("get_Source", L"", [&] { return HandOutText(m_source, uri); });
}

HRESULT WebView::Navigate(LPCWSTR uri)
{
    HRESULT hr = Call("Navigate", Text(uri));
    if (FAILED(hr)) return hr;
    // A null uri still passes through Call before it is refused.
    if (!uri) return E_INVALIDARG;
    // Without autoNavigate no events follow the call.
    if (S().autoNavigate) {
        ComPtr<WebView> self(this);
        std::wstring target = uri;
        // The posted navigation raises NavigationStarting and stops there, with m_source
        // unchanged, if a handler set cancel to 1. Otherwise the source becomes the URI, the title
        // is set to the URI itself, and NavigationCompleted follows with success TRUE.
        Post([self, target] {
            StandInOutcome starting = self->RaiseNavigationStarting(target);
            if (starting.cancel == 1) return;
            self->m_source = target;
            self->RaiseDocumentTitleChanged(target);
            self->RaiseNavigationCompleted(TRUE);
        });
    }
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    HRESULT hr = Call("ExecuteScript", Text(script) + (handler ? L",handler" : L",null"));
    if (FAILED(hr)) return hr;
    if (handler) CompleteScript(Kind(), HoldForeign(handler, Name() + L" script completion handler"));
    return S_OK;
}

HRESULT WebView::get_DocumentTitle(LPWSTR* title)
{
    return Do("get_DocumentTitle", L"", [&] { return HandOutText(m_title, title); });
}

HRESULT WebView::get_IsMuted(BOOL* muted)
{
    return Do("get_IsMuted", L"", [&] { return HandOut(m_muted, muted); });
}

HRESULT WebView::put_IsMuted(BOOL muted)
{
    return Do("put_IsMuted", std::to_wstring(muted), [&] {
        m_muted = muted;
        return S_OK;
    });
}

HRESULT WebView::GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, ICoreWebView2GetFaviconCompletedHandler* handler)
{
    HRESULT hr = Call("GetFavicon", std::to_wstring(static_cast<int>(format)) + (handler ? L",handler" : L",null"));
    if (FAILED(hr)) return hr;
    // A null handler is refused after the call has passed through Call.
    if (!handler) return E_POINTER;
    HRESULT later = FailLater(Kind(), "GetFavicon");
    ForeignPtr held = HoldForeign(handler, Name() + L" favicon completion handler");
    Post([held, later] {
        ComPtr<IStream> stream;
        // The stream is filled only when the delayed outcome succeeds and the stream can be made;
        // otherwise the handler gets null.
        if (SUCCEEDED(later) && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()))) {
            stream->Write(kFavicon, sizeof kFavicon, nullptr);
            LARGE_INTEGER start{};
            // Rewound so the reader starts from the first byte rather than the end of the write.
            stream->Seek(start, STREAM_SEEK_SET, nullptr);
        }
        HRESULT result = InvokeHandler<ICoreWebView2GetFaviconCompletedHandler>(held, L"GetFaviconCompleted", later, stream.Get());
        Record(L"GetFaviconCompleted.Invoke(" + Hex(later) + (stream ? L",stream" : L",null") + L") -> " + Hex(result));
    });
    return S_OK;
}

void WebView::OnFinalRelease()
{
    // Frames and settings are released together with the web view's last reference.
    m_frames.clear();
    m_settings.Reset();
}

StandInOutcome WebView::RaiseNavigationStarting(const std::wstring& uri)
{
    ComPtr<WebView> self(this);
    auto args = Make<NavigationStartingArgs>(uri);
    StandInOutcome outcome = RaiseEvent<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", this, args.Get());
    // Handlers set cancel on the args, and it is copied out once RaiseEvent has returned.
    outcome.cancel = args->cancel_;
    return outcome;
}

StandInOutcome WebView::RaiseNavigationCompleted(BOOL success)
{
    ComPtr<WebView> self(this);
    auto args = Make<NavigationCompletedArgs>(success);
    return RaiseEvent<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", this, args.Get());
}

StandInOutcome WebView::RaiseNewWindowRequested(const std::wstring& uri)
{
    ComPtr<WebView> self(this);
    auto args = Make<NewWindowRequestedArgs>(uri);
    StandInOutcome outcome = RaiseEvent<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", this, args.Get());
    // handled is likewise read back from the args after the handlers ran.
    outcome.handled = args->handled_;
    return outcome;
}

StandInOutcome WebView::RaiseDocumentTitleChanged(const std::wstring& title)
{
    ComPtr<WebView> self(this);
    // The title is stored before the event, so a handler reading get_DocumentTitle sees the new
    // one.
    m_title = title;
    return RaiseEvent<ICoreWebView2DocumentTitleChangedEventHandler>("DocumentTitleChanged", this, nullptr);
}

StandInOutcome WebView::RaiseWebMessage(const std::wstring& message, bool asString)
{
    ComPtr<WebView> self(this);
    auto args = Make<WebMessageArgs>(message, asString);
    return RaiseEvent<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", this, args.Get());
}

StandInOutcome WebView::RaiseFaviconChanged()
{
    ComPtr<WebView> self(this);
    return RaiseEvent<ICoreWebView2FaviconChangedEventHandler>("FaviconChanged", this, nullptr);
}

StandInOutcome WebView::RaiseContextMenu(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, BOOL editable)
{
    ComPtr<WebView> self(this);
    auto target = Make<ContextMenuTarget>(kind, editable);
    auto args = Make<ContextMenuArgs>(target.Get());
    StandInOutcome outcome = RaiseEvent<ICoreWebView2ContextMenuRequestedEventHandler>("ContextMenuRequested", this, args.Get());
    outcome.handled = args->handled_;
    return outcome;
}

Frame* WebView::RaiseFrameCreated(const std::wstring& name, StandInOutcome* outcome)
{
    ComPtr<WebView> self(this);
    auto frame = Make<Frame>(name);
    // The web view holds the frame before any handler sees it, so the returned pointer stays valid
    // until DestroyFrame or the web view's final release. outcome may be null when the caller has
    // no use for it.
    m_frames.push_back(frame);
    auto args = Make<FrameCreatedArgs>(frame.Get());
    StandInOutcome result = RaiseEvent<ICoreWebView2FrameCreatedEventHandler>("FrameCreated", this, args.Get());
    if (outcome) *outcome = result;
    return frame.Get();
}

bool WebView::HoldsFrame(Frame* frame) const
{
    for (const ComPtr<Frame>& held : m_frames)
        if (held.Get() == frame) return true;
    return false;
}

StandInOutcome WebView::DestroyFrame(Frame* frame)
{
    // keep holds the frame through the event and the erase, so removing it from m_frames cannot
    // free it before this method ends. Destroyed is raised before removal, and only the first
    // matching entry is erased. A frame the web view does not hold still gets its event.
    ComPtr<Frame> keep(frame);
    StandInOutcome outcome = frame->RaiseDestroyed();
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
        if (it->Get() == frame) {
            m_frames.erase(it);
            break;
        }
    return outcome;
}

// ---- Controller ----

Controller::Controller(Environment* environment, HWND parent)
    : StandInObject(L"Controller"), m_environment(environment), m_parent(parent)
{
    // The web view gets a plain pointer back to this controller, while the controller owns the web
    // view through m_webView.
    m_webView = Adopt(new WebView(this));
}

const std::vector<InterfaceEntry>& Controller::Interfaces() const
{
    static const std::vector<InterfaceEntry> list = {{&IID_ICoreWebView2Controller, L"ICoreWebView2Controller"}};
    return list;
}

HRESULT Controller::get_IsVisible(BOOL* visible)
{
    return Do("get_IsVisible", L"", [&] { return HandOut(m_visible, visible); });
}

HRESULT Controller::put_IsVisible(BOOL visible)
{
    return Do("put_IsVisible", std::to_wstring(visible), [&] {
        m_visible = visible;
        return S_OK;
    });
}

HRESULT Controller::get_Bounds(RECT* bounds)
{
    return Do("get_Bounds", L"", [&] { return HandOut(m_bounds, bounds); });
}

HRESULT Controller::put_Bounds(RECT bounds)
{
    // Bounds are recorded as left,top,right,bottom, so {0,0,640,480} records 0,0,640,480.
    std::wstring text = std::to_wstring(bounds.left) + L"," + std::to_wstring(bounds.top) + L"," +
                        std::to_wstring(bounds.right) + L"," + std::to_wstring(bounds.bottom);
    return Do("put_Bounds", text, [&] {
        m_bounds = bounds;
        return S_OK;
    });
}

HRESULT Controller::get_ParentWindow(HWND* parent)
{
    // With overrideParent set, the handed-out parent is parentValue, not the window the controller
    // was made for.
    return Do("get_ParentWindow", L"", [&] { return HandOut(S().overrideParent ? S().parentValue : m_parent, parent); });
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webView)
{
    return Do("get_CoreWebView2", L"", [&] { return HandOutReference(m_webView.Get(), webView); });
}

void Controller::OnFinalRelease()
{
    // The web view is detached first, so if the library still holds it, it no longer points at
    // this controller; then both references are dropped.
    if (m_webView) m_webView->DetachController();
    m_webView.Reset();
    m_environment.Reset();
}

StandInOutcome Controller::RaiseAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key)
{
    ComPtr<Controller> self(this);
    auto args = Make<AcceleratorKeyArgs>(kind, key);
    StandInOutcome outcome = RaiseEvent<ICoreWebView2AcceleratorKeyPressedEventHandler>("AcceleratorKeyPressed", this, args.Get());
    // handled is copied from the args after the handlers ran.
    outcome.handled = args->handled_;
    return outcome;
}

}  // namespace standin

STANDIN_API const char* StandIn_FaviconBytes(size_t* size)
{
    if (size) *size = sizeof standin::kFavicon;
    return reinterpret_cast<const char*>(standin::kFavicon);
}
