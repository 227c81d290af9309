/* Panorel.dll for any compiler: the C interface.
 *
 * The same views, events and rules as the C++ interface of panorel.h, through C types only:
 * window handles and integers, NUL-terminated UTF-16 text (wchar_t), pointer and length for
 * bytes, structs whose first field is their size, and function pointers that each come with a
 * void* context handed back to them. A host built with MSVC, clang or any C compiler uses this
 * header; a host built with the mingw-w64 g++ and libstdc++ that built Panorel.dll may use
 * either. Both interfaces run the same code on the same views and may be mixed freely: a
 * callback of either kind may call any function of either kind.
 *
 * Rules (those of panorel.h):
 *   - Everything runs on the host's UI thread, a single-threaded COM apartment
 *     (CoInitializeEx(COINIT_APARTMENTTHREADED)) with a message loop: view creation completes,
 *     events arrive and script results come back there.
 *   - Order: Panorel_IsRuntimeInstalled where wanted; Panorel_SetEventCallback before the first
 *     Panorel_InitInstance (a navigation for which no callback answers nonzero is cancelled, the
 *     first one included); Panorel_InitInstance once per window; the per-window functions as
 *     needed (Panorel_UpdateSize whenever the client area changes size); Panorel_RemoveInstance
 *     before the window is destroyed and before the library is unloaded.
 *   - Texts and bytes handed to a callback are valid during the call only; copy what you keep.
 *   - Results: nonzero for true, 0 for false.
 *
 * Calling convention: every function here and every callback the host hands over is __cdecl
 * (PANOREL_CALL, PANOREL_CALLBACK), also when the host's compiler defaults to another one. The
 * names are exported undecorated: link the import library, or GetProcAddress(module,
 * "Panorel_InitInstance") and type the result with PanorelInitInstanceFn and so on.
 *
 * Contexts: where the library keeps a callback beyond the call (event callbacks, a pending script
 * callback) the host may pass a release function with the context. From the moment a function
 * here receives a release function, whatever it answers, the library calls it exactly once, with
 * the context, when it drops that context: at once when it keeps nothing (a refused call, a null
 * callback); for an event callback when its registration is replaced, removed or dropped by
 * SetEventCallbackFun of panorel.h, or when the library is unloaded with FreeLibrary; for a
 * script callback right after the callback has been called, or when the run ends without a result
 * (refused, no such frame, the runtime dropped it). It runs on the UI thread and may call any
 * function of the library; during FreeLibrary it runs under the loader lock, so there it should
 * only free memory. It is not called while the process is ending (ExitProcess unloads the
 * library without calling host code). A null release function means there is nothing to
 * release.
 *
 * Callbacks must return normally: a C++ exception or a longjmp must not leave one.
 */
#ifndef PANOREL_C_H
#define PANOREL_C_H

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#define PANOREL_CALL __cdecl
#define PANOREL_CALLBACK __cdecl

#if defined(PANOREL_BUILDING)
#define PANOREL_C_API
#else
#define PANOREL_C_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Event codes, with what PanorelEvent carries for each (the same codes and payloads as
 * WebViewEvent in panorel.h). */
enum PanorelEventCode {
    PANOREL_EVENT_NAVIGATION_STARTING = 0,     /* text: URI; answer nonzero to let it go on, 0 cancels */
    PANOREL_EVENT_NAVIGATION_COMPLETED = 1,    /* value: 1 when the navigation succeeded, else 0 */
    PANOREL_EVENT_NEW_WINDOW_REQUESTED = 2,    /* text: URI; the library marks the request handled */
    PANOREL_EVENT_DOCUMENT_TITLE_CHANGED = 3,  /* text: title */
    PANOREL_EVENT_FAVICON_CHANGED = 4,         /* bytes, byteCount: the PNG image */
    PANOREL_EVENT_WEB_MESSAGE_RECEIVED = 5,    /* text: message; frameId set for child frames */
    PANOREL_EVENT_ACCELERATOR_KEY_PRESSED = 6, /* value: virtual-key code (key-down, system-key-down) */
    PANOREL_EVENT_COUNT = 7
};

/* What Panorel_InitInstance needs to know about a view. Set size to sizeof(PanorelViewOptions);
 * a size below that of this first version is refused (logged, result 0); fields that a newer
 * header adds behind these are read only when size covers them. */
typedef struct PanorelViewOptions {
    uint32_t size;
    const wchar_t* url;         /* first page; NULL or empty: the view navigates nowhere at first */
    int muted;                  /* nonzero: the view starts muted */
    int contextMenuEnabled;     /* 0: only editable fields get the browser's menu */
    int acceleratorKeysEnabled; /* 0: the browser's own shortcut keys are off */
    int statusBarEnabled;       /* 0: no status bar */
    int zoomEnabled;            /* 0: no zoom control, no pinch zoom */
} PanorelViewOptions;

/* One event, as the library hands it to an event callback. size is sizeof(PanorelEvent) of the
 * library that sends it: fields added later sit behind these, so test size before reading one. */
typedef struct PanorelEvent {
    uint32_t size;
    int32_t code;           /* PanorelEventCode */
    HWND window;            /* the view's window */
    const wchar_t* frameId; /* the sending child frame's id (web messages from child frames), else NULL */
    const wchar_t* text;    /* URI, title or message; NULL for the other events */
    int32_t value;          /* NavigationCompleted: 1 or 0; AcceleratorKeyPressed: the key; else 0 */
    const uint8_t* bytes;   /* FaviconChanged: the PNG image (NULL when it could not be read), else NULL */
    size_t byteCount;
} PanorelEvent;

/* Called on the UI thread for each event of the registered code. Only NavigationStarting uses
 * the answer (0 cancels). */
typedef int(PANOREL_CALLBACK* PanorelEventCallback)(void* context, const PanorelEvent* event);
/* The result of Panorel_ExecuteScript: the run's result code and the script's value as JSON
 * text (NULL when the run failed). Called at most once. */
typedef void(PANOREL_CALLBACK* PanorelScriptCallback)(void* context, HRESULT result, const wchar_t* resultJson);
/* Called exactly once when the library drops a context it was handed (see the top of this file). */
typedef void(PANOREL_CALLBACK* PanorelReleaseCallback)(void* context);

/* True when a usable WebView2 runtime is installed. */
PANOREL_C_API int PANOREL_CALL Panorel_IsRuntimeInstalled(void);

/* Registers callback for one event code, replacing (and releasing) the code's earlier callback;
 * a NULL callback removes it. True when the code is one of PanorelEventCode; an unknown code is
 * logged and changes nothing (its release function is called at once). */
PANOREL_C_API int PANOREL_CALL Panorel_SetEventCallback(int32_t code, PanorelEventCallback callback, void* context,
                                                        PanorelReleaseCallback release);

/* Starts creating a view in window (its parent); userDataFolder may be NULL (the runtime's
 * default), options NULL (no first page, not muted, menu, keys, status bar and zoom on). True
 * when creation started; the view becomes usable later, on the UI thread. */
PANOREL_C_API int PANOREL_CALL Panorel_InitInstance(HWND window, const wchar_t* userDataFolder,
                                                    const PanorelViewOptions* options);
/* Drops the window's view. True when the window had one. */
PANOREL_C_API int PANOREL_CALL Panorel_RemoveInstance(HWND window);
/* Sizes the view to the window's client area. True when the view exists. */
PANOREL_C_API int PANOREL_CALL Panorel_UpdateSize(HWND window);
/* True when the navigation was requested (NavigationStarting may still cancel it). */
PANOREL_C_API int PANOREL_CALL Panorel_Navigate(HWND window, const wchar_t* url);
/* Runs script in the main document (frameId NULL) or in the child frame with that id (any
 * view's). callback, which may be NULL, gets the result later. True when accepted. */
PANOREL_C_API int PANOREL_CALL Panorel_ExecuteScript(HWND window, const wchar_t* frameId, const wchar_t* script,
                                                     PanorelScriptCallback callback, void* context,
                                                     PanorelReleaseCallback release);
/* Switches the browser's context menu on or off for the window; works before the view exists. */
PANOREL_C_API int PANOREL_CALL Panorel_SetContextMenuShow(HWND window, int show);
PANOREL_C_API int PANOREL_CALL Panorel_SetMuted(HWND window, int muted);
PANOREL_C_API int PANOREL_CALL Panorel_SetVisible(HWND window, int visible);

/* The functions' types, for hosts that look them up with GetProcAddress. */
typedef int(PANOREL_CALL* PanorelIsRuntimeInstalledFn)(void);
typedef int(PANOREL_CALL* PanorelSetEventCallbackFn)(int32_t, PanorelEventCallback, void*, PanorelReleaseCallback);
typedef int(PANOREL_CALL* PanorelInitInstanceFn)(HWND, const wchar_t*, const PanorelViewOptions*);
typedef int(PANOREL_CALL* PanorelRemoveInstanceFn)(HWND);
typedef int(PANOREL_CALL* PanorelUpdateSizeFn)(HWND);
typedef int(PANOREL_CALL* PanorelNavigateFn)(HWND, const wchar_t*);
typedef int(PANOREL_CALL* PanorelExecuteScriptFn)(HWND, const wchar_t*, const wchar_t*, PanorelScriptCallback, void*,
                                                  PanorelReleaseCallback);
typedef int(PANOREL_CALL* PanorelSetContextMenuShowFn)(HWND, int);
typedef int(PANOREL_CALL* PanorelSetMutedFn)(HWND, int);
typedef int(PANOREL_CALL* PanorelSetVisibleFn)(HWND, int);

#ifdef __cplusplus
}
#endif

#endif /* PANOREL_C_H */
