// IsRuntimeInstalled: asks the loader for the installed runtime's version text.
#include <cwchar>

#include "webhost/cotask_memory.h"
#include "webhost/log.h"
#include "webhost/panorel.h"
#include "webhost/webview2_abi.h"

bool __cdecl IsRuntimeInstalled()
{
    try {
        LPWSTR raw = nullptr;
        HRESULT hr = GetAvailableCoreWebView2BrowserVersionString(nullptr, &raw);
        if (FAILED(hr)) {
            // A failed query leaves nothing to free.
            LogLine(L"no WebView2 runtime: the version query failed with 0x%08lX", static_cast<unsigned long>(hr));
            return false;
        }
        CoTaskString version(raw);
        // "0,0,0,0" is what the loader reports for a runtime that is registered but not usable.
        bool installed = version && version.get()[0] != L'\0' && wcscmp(version.get(), L"0,0,0,0") != 0;
        if (!installed) LogLine(L"no WebView2 runtime: version text \"%ls\"", version ? version.get() : L"(null)");
        return installed;
    } catch (...) {
        return false;
    }
}
