// The two loader functions the library imports from "WebView2Loader.dll".
#include "tests/webhost/standin/standin_browser.h"

namespace standin {
namespace {

// Reads one string option from the library's options object. A failing getter gives "failed "
// followed by Hex(hr); otherwise the text comes back, with a note when the library did not
// allocate it with CoTaskMemAlloc.
std::wstring ReadString(HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                        ICoreWebView2EnvironmentOptions* options)
{
    LPWSTR value = nullptr;
    HRESULT hr = CallLibrary(options, getter, L"the library's environment options", &value);
    if (FAILED(hr)) return L"failed " + Hex(hr);
    std::wstring text = Text(value);
    // The runtime frees what a getter hands out with CoTaskMemFree; say so when it is not ours to.
    if (value) {
        ComPtr<IMalloc> allocator;
        // DidAlloc answers 1 for its own block, 0 for a foreign one and -1 when it cannot tell, so
        // only a definite 0 adds the note.
        if (SUCCEEDED(CoGetMalloc(1, allocator.GetAddressOf())) && allocator->DidAlloc(value) == 0)
            text += L" (not from CoTaskMemAlloc)";
    }
    // The text is freed even when the note was added, and CoTaskMemFree ignores null.
    CoTaskMemFree(value);
    return text;
}

// Options interfaces are versioned, so the one holding the getter is queried first; when the
// library's object does not expose it, the result is "missing".
template <typename Interface>
std::wstring ReadBool(ICoreWebView2EnvironmentOptions* options, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BOOL*))
{
    ComPtr<Interface> typed;
    if (FAILED(options->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(typed.GetAddressOf()))))
        return L"missing";
    // Preset to 2, which is neither TRUE nor FALSE, so a getter that succeeds without writing
    // shows up as 2 in the record.
    BOOL value = 2;
    HRESULT hr = CallLibrary(typed.Get(), getter, L"the library's environment options", &value);
    return FAILED(hr) ? L"failed " + Hex(hr) : std::to_wstring(value);
}

// Every option the runtime would read, in one record line.
std::wstring DescribeOptions(ICoreWebView2EnvironmentOptions* options)
{
    std::wstring schemes = L"missing";
    ComPtr<ICoreWebView2EnvironmentOptions4> options4;
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, reinterpret_cast<void**>(options4.GetAddressOf())))) {
        // Both outputs are preset to values a getter that writes nothing would leave visible in
        // the record.
        UINT32 count = 99;
        ICoreWebView2CustomSchemeRegistration** list = reinterpret_cast<ICoreWebView2CustomSchemeRegistration**>(1);
        HRESULT hr = CallLibrary(options4.Get(), &ICoreWebView2EnvironmentOptions4::GetCustomSchemeRegistrations,
                                 L"the library's environment options", &count, &list);
        schemes = FAILED(hr) ? L"failed " + Hex(hr) : std::to_wstring(count) + (list ? L",array" : L",null");
        // On success the runtime owns what it got, so each registration is released and the array
        // is freed.
        for (UINT32 i = 0; SUCCEEDED(hr) && list && i < count; ++i) list[i]->Release();
        if (SUCCEEDED(hr)) CoTaskMemFree(list);
    }
    // The options come out in a fixed order, so one record line compares exactly across tests.
    return L"AdditionalBrowserArguments=" + ReadString(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, options) +
           L";Language=" + ReadString(&ICoreWebView2EnvironmentOptions::get_Language, options) +
           L";TargetCompatibleBrowserVersion=" +
           ReadString(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, options) +
           L";AllowSingleSignOnUsingOSPrimaryAccount=" +
           ReadBool(options, &ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount) +
           L";ExclusiveUserDataFolderAccess=" +
           ReadBool(options, &ICoreWebView2EnvironmentOptions2::get_ExclusiveUserDataFolderAccess) +
           L";IsCustomCrashReportingEnabled=" +
           ReadBool(options, &ICoreWebView2EnvironmentOptions3::get_IsCustomCrashReportingEnabled) +
           L";CustomSchemeRegistrations=" + schemes +
           L";EnableTrackingPrevention=" + ReadBool(options, &ICoreWebView2EnvironmentOptions5::get_EnableTrackingPrevention) +
           L";AreBrowserExtensionsEnabled=" +
           ReadBool(options, &ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled);
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler)
{
    // The call is recorded first, so it appears in the record even when it is made to fail.
    Record(L"Loader.CreateCoreWebView2EnvironmentWithOptions(" + Text(browserExecutableFolder) + L"," + Text(userDataFolder) +
           L"," + (environmentOptions ? L"options" : L"null") + L"," + (environmentCreatedHandler ? L"handler" : L"null") + L")");
    if (environmentOptions) {
        Record(L"Loader.options(" + DescribeOptions(environmentOptions) + L")");
        // Options are described and kept before the failure check, so StandIn_LastOptions sees
        // them even for a failed call.
        S().lastOptions = HoldForeign(environmentOptions, L"environment options");
    }
    HRESULT hr = FailNow(L"Loader", "CreateCoreWebView2EnvironmentWithOptions");
    if (FAILED(hr)) return hr;
    // The null handler is checked after FailNow, so a requested failure takes precedence over
    // E_POINTER.
    if (!environmentCreatedHandler) return E_POINTER;
    // The completion result is read now, so changing StandIn_FailCompletion after the call does
    // not affect this request.
    HRESULT later = FailLater(L"Loader", "CreateCoreWebView2EnvironmentWithOptions");
    // The handler is held before posting so that it stays alive until the task runs.
    ForeignPtr held = HoldForeign(environmentCreatedHandler, L"environment completion handler");
    Post([held, later] {
        ComPtr<Environment> environment;
        // The environment exists only when the completion succeeds; a failing completion passes hr
        // together with a null environment.
        if (SUCCEEDED(later)) environment = Adopt(new Environment());
        HRESULT result = InvokeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            held, L"CreateCoreWebView2EnvironmentCompleted", later, environment.Get());
        Record(L"EnvironmentCompleted.Invoke(" + Hex(later) + L"," + (environment ? environment->Name() : L"null") + L") -> " +
               Hex(result));
    });
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(
    PCWSTR browserExecutableFolder, LPWSTR* versionInfo)
{
    Record(L"Loader.GetAvailableCoreWebView2BrowserVersionString(" + Text(browserExecutableFolder) + L")");
    HRESULT hr = FailNow(L"Loader", "GetAvailableCoreWebView2BrowserVersionString");
    if (FAILED(hr)) return hr;
    if (!versionInfo) return E_POINTER;
    *versionInfo = S().versionNull ? nullptr : CoTaskCopy(S().version);
    return S_OK;
}
