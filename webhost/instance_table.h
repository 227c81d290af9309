#pragma once
// The process-wide table of views: one WebViewInstance per accepted InitInstance, in insertion
// order. Records move when the table changes, so callers look a record up afresh after anything
// that may have changed the table (a host callback, a release into the runtime) and keep no
// pointer across it.
#include <windows.h>

#include <string>
#include <vector>

#include "webhost/com_object.h"
#include "webhost/webview2_abi.h"

struct FrameEntry {
    std::wstring id;  // the frame's FrameId
    // Borrowed, no reference held: the entry is erased when the frame reports its destruction.
    ICoreWebView2Frame* frame = nullptr;
};

struct WebViewInstance;

// Where a tracked frame sits: its record and its entry (both null when it is not tracked).
struct FrameLocation {
    WebViewInstance* record = nullptr;
    FrameEntry* entry = nullptr;
};

struct WebViewInstance {
    HWND window = nullptr;
    std::wstring url;
    bool muted = false;
    bool contextMenuEnabled = true;
    bool acceleratorKeysEnabled = true;
    bool statusBarEnabled = true;
    bool zoomEnabled = true;
    ComPtr<ICoreWebView2Controller> controller;  // null while Pending
    ComPtr<ICoreWebView2> webView;               // set and cleared together with controller
    std::vector<FrameEntry> frames;
};

class InstanceTable {
public:
    InstanceTable() = default;
    // At unload the records are discarded without releasing their browser objects: calling into
    // the runtime from the loader's shutdown is not safe.
    ~InstanceTable();
    InstanceTable(const InstanceTable&) = delete;
    InstanceTable& operator=(const InstanceTable&) = delete;

    void Append(WebViewInstance record) { m_records.push_back(std::move(record)); }
    // First record in table order whose field equals the key; null when none.
    WebViewInstance* FindByWindow(HWND window);
    WebViewInstance* FindByWebView(ICoreWebView2* webView);
    WebViewInstance* FindByController(ICoreWebView2Controller* controller);
    // The first tracked frame, over the records in table order and each record's frames in list
    // order: by its pointer, or by its id (same length, same UTF-16 units).
    FrameLocation FindFrame(ICoreWebView2Frame* frame);
    FrameLocation FindFrame(const wchar_t* id);
    // Takes the first record of the window out of the table (records behind it keep their
    // order) and hands it to the caller; false when the window has none.
    bool Take(HWND window, WebViewInstance& record);
    std::vector<WebViewInstance>& Records() { return m_records; }

private:
    std::vector<WebViewInstance> m_records;
};

extern InstanceTable g_instances;
