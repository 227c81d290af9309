// The C interface of panorel_c.h: each function converts its C arguments and calls the C++
// export's code, so both interfaces share one table of views, one table of callbacks and one
// behaviour. C callbacks become the library's EventCallback and ScriptCallback through small
// adapters that own the host's context. No exception reaches the host.
#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "webhost/event_forwarding.h"
#include "webhost/host_context.h"
#include "webhost/log.h"
#include "webhost/panorel.h"
#include "webhost/panorel_c.h"

// The two interfaces name the same events with the same codes.
constexpr bool SameCode(PanorelEventCode c, WebViewEvent cpp) { return static_cast<int32_t>(c) == static_cast<int32_t>(cpp); }
static_assert(SameCode(PANOREL_EVENT_NAVIGATION_STARTING, NavigationStarting) &&
                  SameCode(PANOREL_EVENT_NAVIGATION_COMPLETED, NavigationCompleted) &&
                  SameCode(PANOREL_EVENT_NEW_WINDOW_REQUESTED, NewWindowRequested) &&
                  SameCode(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, DocumentTitleChanged) &&
                  SameCode(PANOREL_EVENT_FAVICON_CHANGED, FaviconChanged) &&
                  SameCode(PANOREL_EVENT_WEB_MESSAGE_RECEIVED, WebMessageReceived) &&
                  SameCode(PANOREL_EVENT_ACCELERATOR_KEY_PRESSED, AcceleratorKeyPressed) &&
                  PANOREL_EVENT_COUNT == static_cast<int>(AcceleratorKeyPressed) + 1,
              "event codes");
// The typedefs for GetProcAddress are the functions' own types.
static_assert(std::is_same<decltype(&Panorel_InitInstance), PanorelInitInstanceFn>::value &&
                  std::is_same<decltype(&Panorel_RemoveInstance), PanorelRemoveInstanceFn>::value &&
                  std::is_same<decltype(&Panorel_UpdateSize), PanorelUpdateSizeFn>::value &&
                  std::is_same<decltype(&Panorel_Navigate), PanorelNavigateFn>::value &&
                  std::is_same<decltype(&Panorel_ExecuteScript), PanorelExecuteScriptFn>::value &&
                  std::is_same<decltype(&Panorel_SetContextMenuShow), PanorelSetContextMenuShowFn>::value &&
                  std::is_same<decltype(&Panorel_SetMuted), PanorelSetMutedFn>::value &&
                  std::is_same<decltype(&Panorel_SetVisible), PanorelSetVisibleFn>::value &&
                  std::is_same<decltype(&Panorel_SetEventCallback), PanorelSetEventCallbackFn>::value &&
                  std::is_same<decltype(&Panorel_IsRuntimeInstalled), PanorelIsRuntimeInstalledFn>::value,
              "function types");

namespace {

// The first PanorelViewOptions: a host's size must cover at least these fields.
constexpr uint32_t kViewOptionsFirstSize = offsetof(PanorelViewOptions, zoomEnabled) + sizeof(int);
// A favicon larger than this is not a favicon; the event then carries no bytes.
constexpr size_t kFaviconLimit = 16 * 1024 * 1024;

// The PNG image from the stream's current position to its end; false when it cannot be read.
bool ReadImage(IStream* stream, std::vector<uint8_t>& bytes)
{
    if (!stream) return false;
    uint8_t chunk[4096];
    for (;;) {
        ULONG read = 0;
        HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
        if (FAILED(hr)) return false;
        if (bytes.size() + read > kFaviconLimit) return false;
        bytes.insert(bytes.end(), chunk, chunk + read);
        if (hr != S_OK || read == 0) return true;  // S_FALSE: the end came before the chunk was full
    }
}

// A C event callback as the library's EventCallback: the payload spread into PanorelEvent.
struct EventAdapter {
    int32_t code;
    PanorelEventCallback callback;
    std::shared_ptr<HostContext> context;

    bool operator()(HWND window, const wchar_t* frameId, EventPayload payload) const
    {
        PanorelEvent event{};
        event.size = sizeof event;
        event.code = code;
        event.window = window;
        event.frameId = frameId;
        std::vector<uint8_t> image;
        switch (code) {
        case PANOREL_EVENT_NAVIGATION_COMPLETED:
        case PANOREL_EVENT_ACCELERATOR_KEY_PRESSED:
            event.value = static_cast<int32_t>(payload);
            break;
        case PANOREL_EVENT_FAVICON_CHANGED:
            try {
                if (ReadImage(reinterpret_cast<IStream*>(payload), image)) {
                    event.bytes = image.data();
                    event.byteCount = image.size();
                } else {
                    LogLine(L"the favicon's image could not be read; the event carries no bytes");
                }
            } catch (const std::bad_alloc&) {
                LogLine(L"the favicon's image could not be read: out of memory; the event carries no bytes");
            }
            break;
        default:
            event.text = reinterpret_cast<const wchar_t*>(payload);
            break;
        }
        return callback(context->Get(), &event) != 0;
    }
};

// A C script callback as the library's ScriptCallback: the context goes right after the one call.
struct ScriptAdapter {
    PanorelScriptCallback callback;
    std::shared_ptr<HostContext> context;

    void operator()(HRESULT result, const wchar_t* resultJson) const
    {
        if (context->Released()) return;  // a completion is reported once
        callback(context->Get(), result, resultJson);
        context->Release();
    }
};

}  // namespace

int PANOREL_CALL Panorel_IsRuntimeInstalled(void) { return IsRuntimeInstalled() ? 1 : 0; }

int PANOREL_CALL Panorel_SetEventCallback(int32_t code, PanorelEventCallback callback, void* context,
                                          PanorelReleaseCallback release)
{
    // Ours from here on: released exactly once, by whoever holds it last.
    std::shared_ptr<HostContext> held = HoldHostContext(context, release);
    const bool known = code >= 0 && code < PANOREL_EVENT_COUNT;
    // Without memory to keep a context a removal still works: it keeps nothing.
    if (!held) return known && !callback && ReplaceEventCallback(code, EventCallback()) ? 1 : 0;
    if (!known) {
        LogLine(L"Panorel_SetEventCallback refused: %d is no event code", static_cast<int>(code));
        return 0;
    }
    try {
        EventCallback adapted;
        if (callback) adapted = EventAdapter{code, callback, held};
        held.reset();  // the adapter holds it now, or nobody (a removal)
        return ReplaceEventCallback(code, std::move(adapted)) ? 1 : 0;
    } catch (...) {
        LogLine(L"Panorel_SetEventCallback failed: out of memory");
        return 0;
    }
}

int PANOREL_CALL Panorel_InitInstance(HWND window, const wchar_t* userDataFolder, const PanorelViewOptions* options)
{
    try {
        InstanceOptions converted;  // a null options pointer keeps its defaults
        if (options) {
            if (options->size < kViewOptionsFirstSize) {
                LogLine(L"Panorel_InitInstance refused: the options' size %lu is below the %lu bytes of PanorelViewOptions",
                        static_cast<unsigned long>(options->size), static_cast<unsigned long>(kViewOptionsFirstSize));
                return 0;
            }
            if (options->url) converted.url = options->url;
            converted.muted = options->muted != 0;
            converted.contextMenuEnabled = options->contextMenuEnabled != 0;
            converted.acceleratorKeysEnabled = options->acceleratorKeysEnabled != 0;
            converted.statusBarEnabled = options->statusBarEnabled != 0;
            converted.zoomEnabled = options->zoomEnabled != 0;
        }
        return InitInstance(window, userDataFolder, converted) ? 1 : 0;
    } catch (...) {
        LogLine(L"Panorel_InitInstance failed: out of memory");
        return 0;
    }
}

int PANOREL_CALL Panorel_RemoveInstance(HWND window) { return RemoveInstance(window) ? 1 : 0; }

int PANOREL_CALL Panorel_UpdateSize(HWND window) { return UpdateSize(window) ? 1 : 0; }

int PANOREL_CALL Panorel_Navigate(HWND window, const wchar_t* url) { return Navigate(window, url) ? 1 : 0; }

int PANOREL_CALL Panorel_ExecuteScript(HWND window, const wchar_t* frameId, const wchar_t* script,
                                       PanorelScriptCallback callback, void* context, PanorelReleaseCallback release)
{
    std::shared_ptr<HostContext> held = HoldHostContext(context, release);
    if (!held) return 0;
    try {
        ScriptCallback adapted;
        if (callback) adapted = ScriptAdapter{callback, held};
        held.reset();  // the completion holds it now; without a callback it goes here
        return ExecuteScript(window, frameId, script, std::move(adapted)) ? 1 : 0;
    } catch (...) {
        LogLine(L"Panorel_ExecuteScript failed: out of memory");
        return 0;
    }
}

int PANOREL_CALL Panorel_SetContextMenuShow(HWND window, int show) { return SetContextMenuShow(window, show != 0) ? 1 : 0; }

int PANOREL_CALL Panorel_SetMuted(HWND window, int muted) { return SetMuted(window, muted != 0) ? 1 : 0; }

int PANOREL_CALL Panorel_SetVisible(HWND window, int visible) { return SetVisible(window, visible != 0) ? 1 : 0; }
