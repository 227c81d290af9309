// The control exports the tests drive the stand-in runtime with.
#include "tests/webhost/standin/standin_control.h"

#include "tests/webhost/standin/standin_browser.h"

using namespace standin;

namespace {

template <typename T, typename Interface>
T* Ours(Interface* object)
{
    return object ? dynamic_cast<T*>(object) : nullptr;
}

// Scans every object in the shared state for the newest controller whose Parent() is window,
// skipping released ones, and answers null when none matches. Comparing length first keeps numeric
// order: "Controller#10" is longer than "Controller#9" and wins, although "Controller#9" sorts
// after it as plain text.
Controller* NewestController(HWND window)
{
    Controller* newest = nullptr;
    for (ObjectBase* object : S().objects) {
        auto* controller = dynamic_cast<Controller*>(object);
        if (!controller || controller->Released() || controller->Parent() != window) continue;
        // Names count up: the longest, then greatest, name is the newest.
        if (!newest || controller->Name().size() > newest->Name().size() ||
            (controller->Name().size() == newest->Name().size() && controller->Name() > newest->Name()))
            newest = controller;
    }
    return newest;
}

}  // namespace

STANDIN_API void StandIn_Reset() { ResetState(); }

STANDIN_API void StandIn_SetVersion(const wchar_t* text)
{
    // The flag keeps null apart from an empty text. version itself is stored empty for null, and
    // the loader checks versionNull first so that it can hand out a null pointer.
    S().versionNull = text == nullptr;
    S().version = text ? text : L"";
}

STANDIN_API void StandIn_FailCall(const wchar_t* call, HRESULT hr)
{
    // Any success code, not only S_OK, removes the entry. A failing hr replaces whatever hr was
    // set earlier for the same call name.
    if (SUCCEEDED(hr))
        S().failNow.erase(call);
    else
        S().failNow[call] = hr;
}

STANDIN_API void StandIn_FailCompletion(const wchar_t* call, HRESULT hr)
{
    // Same rule as StandIn_FailCall, but kept in failLater, which the loader reads when it accepts
    // a request.
    if (SUCCEEDED(hr))
        S().failLater.erase(call);
    else
        S().failLater[call] = hr;
}

STANDIN_API void StandIn_OfferInterface(const wchar_t* name, bool offered)
{
    // Offering removes the name from hidden and hiding adds it, so a hidden interface is answered
    // again only after an offer or a reset.
    if (offered)
        S().hidden.erase(name);
    else
        S().hidden.insert(name);
}

STANDIN_API void StandIn_OverrideParentWindow(bool enabled, HWND value)
{
    // value is stored even when enabled is false.
    S().overrideParent = enabled;
    S().parentValue = value;
}

// Null stores the text null, the same JSON as the default.
STANDIN_API void StandIn_SetScriptResult(const wchar_t* json) { S().scriptResult = json ? json : L"null"; }

STANDIN_API void StandIn_SetAutoNavigate(bool on) { S().autoNavigate = on; }

STANDIN_API void StandIn_HoldTasks(bool hold)
{
    // Only the change from held to not held releases the waiting tasks. Holding again, or
    // releasing while not held, just stores the flag.
    bool wasHeld = S().holdTasks;
    S().holdTasks = hold;
    if (wasHeld && !hold) ReleaseHeldTasks();
}

STANDIN_API size_t StandIn_PendingTasks() { return PendingTasks(); }

STANDIN_API bool StandIn_RunNextTask() { return RunNextTask(); }

// Copies the whole record into calls, replacing whatever the vector held.
STANDIN_API void StandIn_Calls(std::vector<std::wstring>& calls) { calls = S().calls; }

STANDIN_API void StandIn_ClearCalls() { S().calls.clear(); }

STANDIN_API long StandIn_LiveObjects(const wchar_t* kind)
{
    long count = 0;
    // A null kind sums every kind; a kind with no entry gives 0.
    for (const auto& entry : S().liveByKind)
        if (!kind || entry.first == kind) count += entry.second;
    return count;
}

STANDIN_API StandInFaults StandIn_Faults()
{
    StandInFaults faults;
    // Counted over all kinds, as StandIn_LiveObjects(nullptr) does.
    faults.liveObjects = StandIn_LiveObjects(nullptr);
    faults.overReleases = S().overReleases;
    faults.callsOnReleased = S().callsOnReleased;
    faults.foreignLeaks = S().foreignLeaks;
    faults.stackFaults = S().stackFaults;
    return faults;
}

STANDIN_API ICoreWebView2Controller* StandIn_ControllerFor(HWND window)
{
    Controller* controller = NewestController(window);
    if (!controller) return nullptr;
    // NewestController returns a borrowed pointer; this AddRef is the caller's reference, which
    // the test must release.
    controller->AddRef();
    return controller;
}

STANDIN_API ICoreWebView2* StandIn_WebViewFor(HWND window)
{
    Controller* controller = NewestController(window);
    // A controller whose View() is null also gives null.
    if (!controller || !controller->View()) return nullptr;
    ICoreWebView2* view = controller->View();
    view->AddRef();
    return view;
}

STANDIN_API ICoreWebView2EnvironmentOptions* StandIn_LastOptions()
{
    // Null until an environment request has carried options.
    if (!S().lastOptions) return nullptr;
    auto* options = S().lastOptions->As<ICoreWebView2EnvironmentOptions>();
    // This is the caller's reference; lastOptions keeps its own.
    options->AddRef();
    return options;
}

STANDIN_API StandInOutcome StandIn_RaiseNavigationStarting(ICoreWebView2* view, const wchar_t* uri)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseNavigationStarting(Text(uri)) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseNavigationCompleted(ICoreWebView2* view, BOOL success)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseNavigationCompleted(success) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseNewWindowRequested(ICoreWebView2* view, const wchar_t* uri)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseNewWindowRequested(Text(uri)) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseDocumentTitleChanged(ICoreWebView2* view, const wchar_t* title)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseDocumentTitleChanged(Text(title)) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseWebMessage(ICoreWebView2* view, const wchar_t* message, bool asString)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseWebMessage(Text(message), asString) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseFaviconChanged(ICoreWebView2* view)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseFaviconChanged() : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseAcceleratorKey(ICoreWebView2Controller* controller, COREWEBVIEW2_KEY_EVENT_KIND kind,
                                                       UINT key)
{
    Controller* ours = Ours<Controller>(controller);
    return ours ? ours->RaiseAcceleratorKey(kind, key) : StandInOutcome{};
}

STANDIN_API StandInOutcome StandIn_RaiseContextMenu(ICoreWebView2* view, COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind,
                                                    BOOL editable)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseContextMenu(kind, editable) : StandInOutcome{};
}

STANDIN_API ICoreWebView2Frame* StandIn_RaiseFrameCreated(ICoreWebView2* view, const wchar_t* name, StandInOutcome* outcome)
{
    WebView* ours = Ours<WebView>(view);
    return ours ? ours->RaiseFrameCreated(Text(name), outcome) : nullptr;
}

STANDIN_API StandInOutcome StandIn_RaiseFrameDestroyed(ICoreWebView2Frame* frame)
{
    Frame* ours = Ours<Frame>(frame);
    if (!ours) return StandInOutcome{};
    // The web view that holds the frame lets go of it after the event.
    for (ObjectBase* object : S().objects) {
        auto* view = dynamic_cast<WebView*>(object);
        // Only a live web view counts, and the first one holding the frame destroys it and answers
        // with that outcome.
        if (view && !view->Released() && view->HoldsFrame(ours)) return view->DestroyFrame(ours);
    }
    // When no live web view holds the frame, the frame raises its Destroyed event itself.
    return ours->RaiseDestroyed();
}

STANDIN_API StandInOutcome StandIn_RaiseFrameWebMessage(ICoreWebView2Frame* frame, const wchar_t* message, bool asString)
{
    Frame* ours = Ours<Frame>(frame);
    return ours ? ours->RaiseWebMessage(Text(message), asString) : StandInOutcome{};
}

STANDIN_API int32_t StandIn_CallStdcall(const void* function, const uint32_t* words, uint32_t count, HRESULT* result)
{
#if defined(__i386__)
    return StandInCallStdcall(function, words, count, result);
#else
    (void)function, (void)words, (void)count;
    *result = E_NOTIMPL;  // only 32-bit x86 has a __stdcall convention to check
    return 0;
#endif
}
