/*
 * Creates a view in three steps on the UI thread. StartBrowserCreation asks the runtime for an
 * environment, OnEnvironmentCreated then asks it for a controller for the same window, and
 * OnControllerCreated attaches the result to that window's record in g_instances. Once attached,
 * the view gets its settings, mute state, event handlers, size and first page, in that order.
 * After each outside call the record is looked up again by window rather than kept across the
 * call.
 */
#include "webhost/view_setup.h"

#include "webhost/com_object.h"
#include "webhost/environment_options.h"
#include "webhost/event_forwarding.h"
#include "webhost/instance_table.h"
#include "webhost/log.h"
#include "webhost/webview2_abi.h"

namespace {

// Switches off what the record's flags ask for; every other setting keeps the runtime's default.
// The results of the individual calls are not looked at: a setting the runtime refuses stays on.
void ApplySettings(ICoreWebView2Settings* settings, bool statusBarEnabled, bool zoomEnabled, bool acceleratorKeysEnabled)
{
    // Developer tools are switched off for every view, whatever the record's flags say.
    settings->put_AreDevToolsEnabled(FALSE);
    if (!statusBarEnabled) settings->put_IsStatusBarEnabled(FALSE);
    if (!zoomEnabled) {
        settings->put_IsZoomControlEnabled(FALSE);
        // Pinch zoom can only be switched off on runtimes that expose ICoreWebView2Settings5; on
        // older ones it stays on.
        if (auto settings5 = QueryAs<ICoreWebView2Settings5>(settings)) settings5->put_IsPinchZoomEnabled(FALSE);
    }
    if (!acceleratorKeysEnabled) {
        if (auto settings3 = QueryAs<ICoreWebView2Settings3>(settings)) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
}

// The window is read from the controller's parent rather than captured. A result is dropped with
// S_FALSE when the window has no record or its record already holds a view.
HRESULT OnControllerCreated(HRESULT result, ICoreWebView2Controller* controllerArg)
{
    if (FAILED(result) || !controllerArg) {
        LogLine(L"view creation failed: the controller came with 0x%08lX", static_cast<unsigned long>(result));
        return E_POINTER;
    }
    ComPtr<ICoreWebView2Controller> controller(controllerArg);
    ComPtr<ICoreWebView2> webView;
    HRESULT hr = controller->get_CoreWebView2(webView.GetAddressOf());
    if (FAILED(hr) || !webView) {
        LogLine(L"view creation failed: no web view from the controller (0x%08lX)", static_cast<unsigned long>(hr));
        return FAILED(hr) ? hr : E_POINTER;
    }
    HWND window = nullptr;
    hr = controller->get_ParentWindow(&window);
    if (FAILED(hr)) {
        LogLine(L"view creation failed: no parent window from the controller (0x%08lX)", static_cast<unsigned long>(hr));
        return hr;
    }
    // Without a parent window there is no record to attach to, so the controller is released when
    // this returns.
    if (!window) return S_OK;

    WebViewInstance* record = g_instances.FindByWindow(window);
    if (!record) {
        LogLine(L"view for window %p dropped: the window has no record any more", static_cast<void*>(window));
        return S_FALSE;
    }
    if (record->controller || record->webView) {
        // A second InitInstance for a window whose first record is already Ready: storing would
        // drop the first view's references without releasing them. The late view goes instead.
        LogLine(L"view for window %p dropped: the window's record already holds a view", static_cast<void*>(window));
        return S_FALSE;
    }
    record->controller = controller;
    record->webView = webView;
    // The flags are copied now because the calls below run outside code, after which the record is
    // looked up again.
    const bool statusBarEnabled = record->statusBarEnabled;
    const bool zoomEnabled = record->zoomEnabled;
    const bool acceleratorKeysEnabled = record->acceleratorKeysEnabled;
    const bool muted = record->muted;

    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webView->get_Settings(settings.GetAddressOf())) && settings)
        ApplySettings(settings.Get(), statusBarEnabled, zoomEnabled, acceleratorKeysEnabled);
    settings.Reset();

    if (muted) {
        record = g_instances.FindByWindow(window);
        auto webView8 = record && record->webView ? QueryAs<ICoreWebView2_8>(record->webView.Get()) : ComPtr<ICoreWebView2_8>();
        if (webView8) webView8->put_IsMuted(TRUE);
    }

    // Handlers are registered before the first Navigate. Otherwise the first NavigationStarting
    // would reach no callback, and per panorel_c.h an unanswered navigation is cancelled.
    RegisterEventHandlers(controller.Get(), webView.Get());

    record = g_instances.FindByWindow(window);
    if (record && record->controller) FitToClientArea(window, record->controller.Get());

    record = g_instances.FindByWindow(window);
    // An empty url leaves the view on no page.
    if (record && record->webView && !record->url.empty()) {
        std::wstring url = record->url;  // the call may reach back into the table
        record->webView->Navigate(url.c_str());
    }
    return S_OK;
}

// The window was captured by StartBrowserCreation; the runtime's completion does not carry it.
HRESULT OnEnvironmentCreated(HWND window, HRESULT result, ICoreWebView2Environment* environment)
{
    if (FAILED(result) || !environment) {
        LogLine(L"view creation for window %p failed: the environment came with 0x%08lX", static_cast<void*>(window),
                static_cast<unsigned long>(result));
        return FAILED(result) ? result : E_POINTER;
    }
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [](HRESULT hr, ICoreWebView2Controller* controller) { return OnControllerCreated(hr, controller); });
    if (!handler) return E_OUTOFMEMORY;
    HRESULT hr = environment->CreateCoreWebView2Controller(window, handler.Get());
    if (FAILED(hr))
        LogLine(L"view creation for window %p failed: controller request refused with 0x%08lX", static_cast<void*>(window),
                static_cast<unsigned long>(hr));
    return hr;
}

}  // namespace

bool FitToClientArea(HWND window, ICoreWebView2Controller* controller)
{
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    // GetClientRect gives left and top as 0, so a client rect of {0,0,800,600} becomes bounds of
    // 800 by 600 at the origin.
    controller->put_Bounds(RECT{0, 0, client.right - client.left, client.bottom - client.top});
    return true;
}

HRESULT StartBrowserCreation(HWND window, const wchar_t* userDataFolder)
{
    ComPtr<ICoreWebView2EnvironmentOptions> options = CreateEnvironmentOptions();
    if (!options) return E_OUTOFMEMORY;
    // The argument applies to every view of this environment. Its result is not checked, so a
    // refusal still creates the environment without it.
    options->put_AdditionalBrowserArguments(L"--allow-file-access-from-files");
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [window](HRESULT hr, ICoreWebView2Environment* environment) { return OnEnvironmentCreated(window, hr, environment); });
    if (!handler) return E_OUTOFMEMORY;
    // The null first argument lets the loader pick the installed runtime. The result here only
    // says whether the request started; the environment itself arrives later in
    // OnEnvironmentCreated.
    HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(nullptr, userDataFolder, options.Get(), handler.Get());
    if (FAILED(hr))
        LogLine(L"view creation for window %p refused: the environment request gave 0x%08lX", static_cast<void*>(window),
                static_cast<unsigned long>(hr));
    return hr;
}
