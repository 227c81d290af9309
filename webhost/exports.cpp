// The exported functions that create, drive and remove views. Each one catches at its edge:
// no exception reaches the host.
#include <windows.h>

#include "webhost/event_forwarding.h"
#include "webhost/instance_table.h"
#include "webhost/log.h"
#include "webhost/panorel.h"
#include "webhost/view_setup.h"

bool __cdecl InitInstance(HWND window, const wchar_t* userDataFolder, const InstanceOptions& options)
{
    try {
        if (!window) {
            LogLine(L"InitInstance refused: no window");
            return false;
        }
        WebViewInstance record;
        record.window = window;
        record.url = options.url;
        record.muted = options.muted;
        record.contextMenuEnabled = options.contextMenuEnabled;
        record.acceleratorKeysEnabled = options.acceleratorKeysEnabled;
        record.statusBarEnabled = options.statusBarEnabled;
        record.zoomEnabled = options.zoomEnabled;
        // In the table before creation starts: the completion finds its record by window.
        g_instances.Append(std::move(record));
        return SUCCEEDED(StartBrowserCreation(window, userDataFolder));
    } catch (...) {
        LogLine(L"InitInstance failed: out of memory");
        return false;
    }
}

bool __cdecl RemoveInstance(HWND window)
{
    try {
        WebViewInstance record;
        if (!g_instances.Take(window, record)) return false;
        // Out of the table first, so that nothing the runtime does on release finds it.
        record.webView.Reset();
        record.controller.Reset();
        return true;
    } catch (...) {
        return false;
    }
}

bool __cdecl UpdateSize(HWND window)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!record || !record->controller) return false;
        FitToClientArea(window, record->controller.Get());  // true also when the window has no client area to read
        return true;
    } catch (...) {
        return false;
    }
}

bool __cdecl Navigate(HWND window, const wchar_t* url)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!url || !*url || !record || !record->webView) return false;
        // The runtime's answer is not looked at: NavigationStarting decides.
        record->webView->Navigate(url);
        return true;
    } catch (...) {
        return false;
    }
}

bool __cdecl SetVisible(HWND window, bool visible)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!record || !record->controller || !record->webView) return false;
        return SUCCEEDED(record->controller->put_IsVisible(visible ? TRUE : FALSE));
    } catch (...) {
        return false;
    }
}

bool __cdecl SetMuted(HWND window, bool muted)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!record || !record->webView) return false;
        auto webView8 = QueryAs<ICoreWebView2_8>(record->webView.Get());
        if (!webView8) return false;
        // The record's muted flag stays as InitInstance set it: it only acts at creation.
        return SUCCEEDED(webView8->put_IsMuted(muted ? TRUE : FALSE));
    } catch (...) {
        return false;
    }
}

bool __cdecl SetContextMenuShow(HWND window, bool show)
{
    try {
        WebViewInstance* record = g_instances.FindByWindow(window);
        if (!record) return false;
        record->contextMenuEnabled = show;
        return true;
    } catch (...) {
        return false;
    }
}
