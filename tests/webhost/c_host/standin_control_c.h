/* The part of the stand-in runtime's control interface (standin/standin_control.h) that a host
 * written in C can call: the same exports, declared with C types. The browser objects stay
 * opaque; a reference handed out is given back through IUnknown. */
#ifndef STANDIN_CONTROL_C_H
#define STANDIN_CONTROL_C_H

#include <windows.h>
#include <unknwn.h>

#include <stdbool.h>
#include <stddef.h>

/* Declared only by name, so a C host can pass these pointers between the functions below without
   the browser's interface definitions. */
typedef struct ICoreWebView2 ICoreWebView2;
typedef struct ICoreWebView2Controller ICoreWebView2Controller;
typedef struct ICoreWebView2Frame ICoreWebView2Frame;

/* -1: the library did not set it. */
typedef struct StandInOutcome {
    /* The tests in this document read cancel and handled as -1 when unset and otherwise as 0 or 1,
       and handlerResult as an HRESULT compared with S_OK. */
    int handlers;
    HRESULT handlerResult;
    int cancel;
    int handled;
} StandInOutcome;

/* Returned by value from StandIn_Faults, so a C host gets a copy of the counters it can keep and
   compare. */
typedef struct StandInFaults {
    long liveObjects;
    long overReleases;
    long callsOnReleased;
    long foreignLeaks;
    long stackFaults;
} StandInFaults;

/* STANDIN_KEY_DOWN and STANDIN_MENU_ON_PAGE share the value 0 because they go to different
   arguments: the kind of StandIn_RaiseAcceleratorKey and the kind of StandIn_RaiseContextMenu. */
enum { STANDIN_KEY_DOWN = 0, STANDIN_KEY_UP = 1, STANDIN_MENU_ON_PAGE = 0 };

/* bool here comes from stdbool.h, so these prototypes compile as C. */
__declspec(dllimport) void StandIn_Reset(void);
__declspec(dllimport) void StandIn_SetVersion(const wchar_t* text);
__declspec(dllimport) void StandIn_SetScriptResult(const wchar_t* json);
__declspec(dllimport) void StandIn_SetAutoNavigate(bool on);
__declspec(dllimport) void StandIn_HoldTasks(bool hold);
__declspec(dllimport) size_t StandIn_PendingTasks(void);
__declspec(dllimport) StandInFaults StandIn_Faults(void);
__declspec(dllimport) ICoreWebView2Controller* StandIn_ControllerFor(HWND window);
__declspec(dllimport) ICoreWebView2* StandIn_WebViewFor(HWND window);
__declspec(dllimport) StandInOutcome StandIn_RaiseNavigationStarting(ICoreWebView2* view, const wchar_t* uri);
__declspec(dllimport) StandInOutcome StandIn_RaiseNavigationCompleted(ICoreWebView2* view, BOOL success);
__declspec(dllimport) StandInOutcome StandIn_RaiseNewWindowRequested(ICoreWebView2* view, const wchar_t* uri);
__declspec(dllimport) StandInOutcome StandIn_RaiseDocumentTitleChanged(ICoreWebView2* view, const wchar_t* title);
__declspec(dllimport) StandInOutcome StandIn_RaiseWebMessage(ICoreWebView2* view, const wchar_t* message, bool asString);
__declspec(dllimport) StandInOutcome StandIn_RaiseFaviconChanged(ICoreWebView2* view);
__declspec(dllimport) const char* StandIn_FaviconBytes(size_t* size);
__declspec(dllimport) StandInOutcome StandIn_RaiseAcceleratorKey(ICoreWebView2Controller* controller, int kind, UINT key);
__declspec(dllimport) StandInOutcome StandIn_RaiseContextMenu(ICoreWebView2* view, int kind, BOOL editable);
/* Unlike the other raisers, this one writes its outcome through a pointer because the return value
   is the new frame. That frame is what StandIn_RaiseFrameDestroyed and
   StandIn_RaiseFrameWebMessage take. */
__declspec(dllimport) ICoreWebView2Frame* StandIn_RaiseFrameCreated(ICoreWebView2* view, const wchar_t* name,
                                                                    StandInOutcome* outcome);
__declspec(dllimport) StandInOutcome StandIn_RaiseFrameDestroyed(ICoreWebView2Frame* frame);
__declspec(dllimport) StandInOutcome StandIn_RaiseFrameWebMessage(ICoreWebView2Frame* frame, const wchar_t* message,
                                                                  bool asString);

/* Calls Release through the C vtable of IUnknown, so any of the opaque pointers above can be given
   back without its own interface definition. A null pointer is skipped. */
static inline void StandIn_GiveBack(void* object)
{
    if (object) ((IUnknown*)object)->lpVtbl->Release((IUnknown*)object);
}

#endif
