// IsRuntimeInstalled: asks the loader for the installed runtime's version text.
#include <objbase.h>

#include <cwchar>

#include "webhost/log.h"
#include "webhost/panorel.h"
#include "webhost/webview2_abi.h"

bool __cdecl IsRuntimeInstalled()
{
    try {
        LPWSTR version = nullptr;
        HRESULT hr = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
        if (FAILED(hr)) {
            LogLine(L"no WebView2 runtime: the version query failed with 0x%08lX", static_cast<unsigned long>(hr));
            return false;
        }
        // "0,0,0,0" is what the loader reports for a runtime that is registered but not usable.
        bool installed = version && version[0] != L'\0' && wcscmp(version, L"0,0,0,0") != 0;
        if (!installed) LogLine(L"no WebView2 runtime: version text \"%ls\"", version ? version : L"(null)");
        CoTaskMemFree(version);
        return installed;
    } catch (...) {
        return false;
    }
}
