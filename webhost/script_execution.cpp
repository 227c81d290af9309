// ExecuteScript: script in a view's main document or in any tracked child frame.
#include <windows.h>

#include <utility>

#include "webhost/com_object.h"
#include "webhost/instance_table.h"
#include "webhost/log.h"
#include "webhost/panorel.h"

bool __cdecl ExecuteScript(HWND window, const wchar_t* frameId, const wchar_t* script, ScriptCallback callback)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!script || !*script || !record || !record->webView) return false;
        const bool reportResult = static_cast<bool>(callback);
        // The handler owns its copy of the callback; it lives until the runtime releases it,
        // independently of the record, so a result that comes after RemoveInstance still arrives.
        // Moved, not copied: a copy would run the host's code here (see panorel.h on exceptions).
        auto handler = MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
            [callback = std::move(callback)](HRESULT result, LPCWSTR resultJson) {
                if (callback) callback(result, resultJson);
                return S_OK;
            });
        if (!handler) return false;
        ICoreWebView2ExecuteScriptCompletedHandler* completion = reportResult ? handler.Get() : nullptr;
        if (!frameId) {
            record->webView->ExecuteScript(script, completion);
            return true;
        }
        // Searched over every record: a frame id taken from one window's events works with any
        // window's handle.
        FrameLocation location = g_instances.FindFrame(frameId);
        auto frame2 = location.entry ? QueryAs<ICoreWebView2Frame2>(location.entry->frame) : ComPtr<ICoreWebView2Frame2>();
        if (frame2)
            frame2->ExecuteScript(script, completion);
        else
            LogLine(L"ExecuteScript: no tracked frame %ls; nothing run", frameId);
        return true;
    } catch (...) {
        LogLine(L"ExecuteScript failed: out of memory");
        return false;
    }
}
