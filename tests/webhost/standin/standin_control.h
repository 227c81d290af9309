#pragma once
// Control interface of the stand-in WebView2 runtime ("WebView2Loader.dll" built for tests).
// The test host links these exports; Panorel.dll, loaded beside it, talks to the same module
// through the two loader functions and the COM objects they hand out.
//
// Every call the library makes on a stand-in object is recorded as "Kind#n.method(arguments)"
// (n counts the objects of a kind from 1 after each reset), and every handler the stand-in
// invokes as "Name.Invoke(arguments) -> result". Kinds: Loader, Environment, Controller, WebView,
// Settings, Frame, and the event arguments NavigationStartingArgs, NavigationCompletedArgs,
// NewWindowRequestedArgs, WebMessageArgs, AcceleratorKeyArgs, FrameCreatedArgs, ContextMenuArgs,
// ContextMenuTarget.
#include <windows.h>

#include <string>
#include <vector>

#include "webhost/webview2_abi.h"

#if defined(STANDIN_BUILDING)
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C" __declspec(dllimport)
#endif

// What became of an event raised on the library's handlers. -1: the library did not set it.
struct StandInOutcome {
    int handlers = 0;              // handlers invoked
    HRESULT handlerResult = S_OK;  // the last handler's result
    int cancel = -1;               // NavigationStarting: put_Cancel value
    int handled = -1;              // put_Handled value (new window, key, context menu)
};

struct StandInFaults {
    long liveObjects = 0;      // stand-in objects with references left
    long overReleases = 0;     // Release on an object whose count was already 0
    long callsOnReleased = 0;  // any other call on such an object
    long foreignLeaks = 0;     // library objects with references left after the runtime's last release
    long stackFaults = 0;      // 32-bit: calls into the library that left the stack or EBX/ESI/EDI wrong
};

// Forgets everything: objects (also those still referenced), tasks, records, settings.
STANDIN_API void StandIn_Reset();

// GetAvailableCoreWebView2BrowserVersionString reports this text (null: success with no text).
STANDIN_API void StandIn_SetVersion(const wchar_t* text);
// "Kind.method" fails at once with hr (S_OK clears). Loader functions are "Loader.<name>".
STANDIN_API void StandIn_FailCall(const wchar_t* call, HRESULT hr);
// "Kind.method" accepts the request and completes later with hr and no result: the loader's
// environment request, Environment.CreateCoreWebView2Controller, WebView.ExecuteScript,
// Frame.ExecuteScript, WebView.GetFavicon.
STANDIN_API void StandIn_FailCompletion(const wchar_t* call, HRESULT hr);
// Offers or hides an interface by name ("ICoreWebView2_8", "ICoreWebView2Settings3",
// "ICoreWebView2Frame2", ...). Everything is offered after a reset.
STANDIN_API void StandIn_OfferInterface(const wchar_t* name, bool offered);
// get_ParentWindow answers value instead of the window given at creation.
STANDIN_API void StandIn_OverrideParentWindow(bool enabled, HWND value);
// JSON text that script runs complete with (default "null").
STANDIN_API void StandIn_SetScriptResult(const wchar_t* json);
// Navigate raises NavigationStarting, then (unless cancelled) DocumentTitleChanged with the URI
// as title and a successful NavigationCompleted, from the message loop. Off after a reset unless
// the environment variable LUMORA_STANDIN_AUTONAVIGATE is 1.
STANDIN_API void StandIn_SetAutoNavigate(bool on);

// Completions and automatic events are posted to the calling thread's message loop and run when
// it pumps messages. While held they wait.
STANDIN_API void StandIn_HoldTasks(bool hold);
STANDIN_API size_t StandIn_PendingTasks();
// Runs the oldest waiting task now, held or not; false when none waits.
STANDIN_API bool StandIn_RunNextTask();

STANDIN_API void StandIn_Calls(std::vector<std::wstring>& calls);
STANDIN_API void StandIn_ClearCalls();
// Stand-in objects of a kind (null: all kinds) with references left.
STANDIN_API long StandIn_LiveObjects(const wchar_t* kind);
STANDIN_API StandInFaults StandIn_Faults();
// 32-bit x86 only: calls function as __stdcall with count 32-bit words (words[0] first, so on top
// of the stack), stores its result and answers how far the stack pointer ended from where a
// __stdcall callee must leave it (0: balanced; 0x7FFFFFFF: EBX, ESI or EDI not kept).
STANDIN_API int32_t StandIn_CallStdcall(const void* function, const uint32_t* words, uint32_t count, HRESULT* result);

// The newest controller / web view made for a parent window, with a reference for the caller.
STANDIN_API ICoreWebView2Controller* StandIn_ControllerFor(HWND window);
STANDIN_API ICoreWebView2* StandIn_WebViewFor(HWND window);
// The options object of the last environment request, with a reference for the caller.
STANDIN_API ICoreWebView2EnvironmentOptions* StandIn_LastOptions();

// Events, raised at once on the handlers the library registered (as the runtime does from its
// message loop). view and controller must be stand-in objects.
STANDIN_API StandInOutcome StandIn_RaiseNavigationStarting(ICoreWebView2* view, const wchar_t* uri);
STANDIN_API StandInOutcome StandIn_RaiseNavigationCompleted(ICoreWebView2* view, BOOL success);
STANDIN_API StandInOutcome StandIn_RaiseNewWindowRequested(ICoreWebView2* view, const wchar_t* uri);
// Sets the document title, then raises the event.
STANDIN_API StandInOutcome StandIn_RaiseDocumentTitleChanged(ICoreWebView2* view, const wchar_t* title);
// asString false: the message was posted as JSON (TryGetWebMessageAsString fails).
STANDIN_API StandInOutcome StandIn_RaiseWebMessage(ICoreWebView2* view, const wchar_t* message, bool asString);
// GetFavicon then completes later with a PNG stream holding StandIn_FaviconBytes().
STANDIN_API StandInOutcome StandIn_RaiseFaviconChanged(ICoreWebView2* view);
STANDIN_API const char* StandIn_FaviconBytes(size_t* size);
STANDIN_API StandInOutcome StandIn_RaiseAcceleratorKey(ICoreWebView2Controller* controller,
                                                       COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key);
STANDIN_API StandInOutcome StandIn_RaiseContextMenu(ICoreWebView2* view, COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind,
                                                    BOOL editable);
// A new child frame of view; the web view keeps it until StandIn_RaiseFrameDestroyed. The
// returned pointer is borrowed.
STANDIN_API ICoreWebView2Frame* StandIn_RaiseFrameCreated(ICoreWebView2* view, const wchar_t* name,
                                                          StandInOutcome* outcome);
STANDIN_API StandInOutcome StandIn_RaiseFrameDestroyed(ICoreWebView2Frame* frame);
STANDIN_API StandInOutcome StandIn_RaiseFrameWebMessage(ICoreWebView2Frame* frame, const wchar_t* message, bool asString);
