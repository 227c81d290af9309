/*
 * The process-wide table of view records and its lookups. Each search walks the vector in
 * insertion order and returns a pointer into it, which stays valid only until the table next
 * changes. Frame searches also walk each record's frame list. Take moves a record out before
 * erasing it.
 */
#include "webhost/instance_table.h"

#include <algorithm>
#include <cwchar>

InstanceTable g_instances;

InstanceTable::~InstanceTable()
{
    for (WebViewInstance& record : m_records) {
        // Detach lets go of the pointer without calling Release, so when the vector is destroyed
        // after this body, nothing calls into the runtime.
        record.webView.Detach();
        record.controller.Detach();
    }
}

WebViewInstance* InstanceTable::FindByWindow(HWND window)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [window](const WebViewInstance& r) { return r.window == window; });
    return it == m_records.end() ? nullptr : &*it;
}

WebViewInstance* InstanceTable::FindByWebView(ICoreWebView2* webView)
{
    // Without this check, a null key would match a Pending record, whose webView is still null;
    // the controller search below guards the same way.
    if (!webView) return nullptr;
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [webView](const WebViewInstance& r) { return r.webView.Get() == webView; });
    return it == m_records.end() ? nullptr : &*it;
}

WebViewInstance* InstanceTable::FindByController(ICoreWebView2Controller* controller)
{
    if (!controller) return nullptr;
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [controller](const WebViewInstance& r) { return r.controller.Get() == controller; });
    return it == m_records.end() ? nullptr : &*it;
}

FrameLocation InstanceTable::FindFrame(ICoreWebView2Frame* frame)
{
    for (WebViewInstance& record : m_records)
        for (FrameEntry& entry : record.frames)
            if (entry.frame == frame) return {&record, &entry};
    return {};
}

FrameLocation InstanceTable::FindFrame(const wchar_t* id)
{
    // The id must not be null. Its length, 38 units for a FrameId, is compared first, so wmemcmp
    // never reads past the end of a shorter entry.
    const size_t length = wcslen(id);
    for (WebViewInstance& record : m_records)
        for (FrameEntry& entry : record.frames)
            if (entry.id.size() == length && wmemcmp(entry.id.data(), id, length) == 0) return {&record, &entry};
    return {};
}

bool InstanceTable::Take(HWND window, WebViewInstance& record)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [window](const WebViewInstance& r) { return r.window == window; });
    if (it == m_records.end()) return false;
    // The record is moved out before erase, because erase shifts the later records down and
    // destroys the slot.
    record = std::move(*it);
    m_records.erase(it);
    return true;
}
