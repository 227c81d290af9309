#pragma once
// Panorel.dll: Microsoft Edge WebView2 views inside windows that the host owns.
//
// The host names each view by its window handle. Everything runs on the host's UI thread,
// which must be a single-threaded COM apartment (CoInitializeEx(COINIT_APARTMENTTHREADED)) with
// a message loop: view creation completes, events arrive and script results come back there.
//
// Order of use:
//   1. IsRuntimeInstalled()            where the host wants to know before creating views;
//   2. SetEventCallbackFun(callbacks)  before the first InitInstance: a navigation for which no
//                                      callback answers true is cancelled, the first one included;
//   3. InitInstance(window, ...)       once per window that shows a view;
//   4. Navigate, ExecuteScript, SetVisible, SetMuted, SetContextMenuShow as needed, and
//      UpdateSize whenever the window's client area changes size;
//   5. RemoveInstance(window)          before the window is destroyed and before unloading.
//
// The parameters are standard-library objects, so only a host built with the same compiler and
// standard library as Panorel.dll (mingw-w64 g++ with libstdc++, posix threads), in C++17 or
// later, can use this header. Every other host (MSVC, clang, any C compiler) uses the C interface
// of panorel_c.h, exported from the same DLL: the same views, events and rules, with C types
// only. The two may be mixed. No exception leaves any of these functions.
//
// Exceptions never cross between the host and Panorel.dll. On 32-bit x86 this toolchain unwinds
// with DWARF tables, and each module links its own copy of the unwinder, which knows only its own
// module's tables: an exception thrown in the host that reaches one of the library's frames
// cannot be caught there and ends the process (std::terminate). So the callables a host hands
// over are guarded where the host builds them: EventCallback and ScriptCallback are std::function
// objects (same layout) that wrap any callable stored in them in a try/catch compiled into the
// host. What a host built with this header may rely on:
//   - an exception that leaves an event or script callback is caught in the host, logged
//     ("Panorel: a host callback ended with an exception ..."), and the callback answers false
//     (NavigationStarting: cancelled); the library and its views carry on;
//   - this holds whether the host links the import library or looks the exports up by name.
// What cannot be contained on 32-bit: an exception from the host's code while the library copies
// a callable (SetEventCallbackFun copies each one: a throwing copy constructor, or memory running
// out) ends the process. On 64-bit, exceptions unwind through the system's tables and the
// library's own catch holds too.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

// What InitInstance needs to know about a view. The layout is part of the binary interface.
struct InstanceOptions {
    std::wstring url;                   // first page; empty: the view navigates nowhere at first
    bool muted = false;                 // the view starts muted
    bool contextMenuEnabled = true;     // false: only editable fields get the browser's menu
    bool acceleratorKeysEnabled = true; // false: the browser's own shortcut keys are off
    bool statusBarEnabled = true;       // false: no status bar
    bool zoomEnabled = true;            // false: no zoom control, no pinch zoom
};

// The five flags sit right behind the string, one byte each, naturally aligned.
static_assert(offsetof(InstanceOptions, muted) == sizeof(std::wstring), "InstanceOptions layout");
static_assert(offsetof(InstanceOptions, contextMenuEnabled) == sizeof(std::wstring) + 1, "InstanceOptions layout");
static_assert(offsetof(InstanceOptions, acceleratorKeysEnabled) == sizeof(std::wstring) + 2, "InstanceOptions layout");
static_assert(offsetof(InstanceOptions, statusBarEnabled) == sizeof(std::wstring) + 3, "InstanceOptions layout");
static_assert(offsetof(InstanceOptions, zoomEnabled) == sizeof(std::wstring) + 4, "InstanceOptions layout");
static_assert(sizeof(bool) == 1, "one-byte bool");
#if defined(_WIN64)
static_assert(sizeof(std::wstring) == 32 && sizeof(InstanceOptions) == 40, "InstanceOptions layout (64-bit)");
#else
static_assert(sizeof(std::wstring) == 24 && sizeof(InstanceOptions) == 32, "InstanceOptions layout (32-bit)");
#endif

// Event codes of EventCallbackMap, with what the payload carries.
enum WebViewEvent : int32_t {
    NavigationStarting = 0,     // const wchar_t* URI; answer true to let it go on, false cancels
    NavigationCompleted = 1,    // 1 when the navigation succeeded, else 0
    NewWindowRequested = 2,     // const wchar_t* URI; the library marks the request handled
    DocumentTitleChanged = 3,   // const wchar_t* title
    FaviconChanged = 4,         // IStream* with the PNG image (AddRef it to keep it)
    WebMessageReceived = 5,     // const wchar_t* message; the frame id is set for child frames
    AcceleratorKeyPressed = 6,  // virtual-key code (key-down and system-key-down only)
};

// One pointer-sized value: text and the favicon stream as pointers, the other payloads as integers.
using EventPayload = intptr_t;

namespace panorel_guard {

// The library's kind of log line ("<local time> Panorel: ..."), written from the host's side.
inline void LogCallbackException(const wchar_t* what, bool answersFalse)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t line[256];
    if (std::swprintf(line, 256, L"%04d-%02d-%02d %02d:%02d:%02d.%03d Panorel: a host callback ended with an exception (%ls); caught in the host%ls\n",
                      now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, what,
                      answersFalse ? L", it answers false" : L"") > 0)
        OutputDebugStringW(line);
}

template <typename Fn> struct IsEmptiable : std::integral_constant<bool, std::is_pointer<Fn>::value || std::is_member_pointer<Fn>::value> {};
template <typename Signature> struct IsEmptiable<std::function<Signature>> : std::true_type {};

template <typename Signature> class Callback;

// A std::function (same size and layout, so it crosses the library boundary as one) whose
// callable is wrapped in a try/catch compiled into the code that builds it, that is into the
// host. Empty stays empty (a null function pointer, an empty std::function, nullptr), as with
// std::function. Copies and moves are those of std::function: no second wrapping.
template <typename Result, typename... Args>
class Callback<Result(Args...)> : public std::function<Result(Args...)> {
    using Base = std::function<Result(Args...)>;

    template <typename Fn>
    struct Guard {
        Fn fn;
        Result operator()(Args... args)
        {
            try {
                if constexpr (std::is_void<Result>::value)
                    std::invoke(fn, std::forward<Args>(args)...);
                else
                    return std::invoke(fn, std::forward<Args>(args)...);
            } catch (const std::exception& failure) {
                wchar_t what[96];
                size_t length = 0;
                for (const char* c = failure.what(); c && *c && length < 95; ++c) what[length++] = static_cast<unsigned char>(*c);
                what[length] = L'\0';
                LogCallbackException(what, !std::is_void<Result>::value);
            } catch (...) {
                LogCallbackException(L"not a std::exception", !std::is_void<Result>::value);
            }
            return Result();
        }
    };

    template <typename Fn>
    static Base Wrap(Fn fn)
    {
        if constexpr (IsEmptiable<Fn>::value) {
            if (!fn) return Base();
        }
        return Base(Guard<Fn>{std::move(fn)});
    }

public:
    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}
    template <typename Fn, typename = std::enable_if_t<!std::is_base_of<Callback, std::decay_t<Fn>>::value &&
                                                       std::is_invocable_r<Result, std::decay_t<Fn>&, Args...>::value>>
    Callback(Fn&& fn) : Base(Wrap(std::decay_t<Fn>(std::forward<Fn>(fn))))
    {
    }
};

}  // namespace panorel_guard

// Called on the UI thread with the view's window, the FrameId of the sending child frame (null
// except for frame messages) and the payload. Only NavigationStarting uses the result. Texts are
// valid during the call only; copy what you keep. A callback may call any export, including
// SetEventCallbackFun and RemoveInstance for its own view. An exception that leaves the callable
// is caught in the host (see the top of this file): logged, and the callback answers false.
using EventCallback = panorel_guard::Callback<bool(HWND window, const wchar_t* frameId, EventPayload payload)>;
using EventCallbackMap = std::map<int32_t, EventCallback>;

// Result of ExecuteScript: the run's result code and the script's value as JSON text (valid
// during the call only). Guarded like EventCallback.
using ScriptCallback = panorel_guard::Callback<void(HRESULT result, const wchar_t* resultJson)>;

// They are std::function objects to the library: the binary interface is that of the standard types.
static_assert(sizeof(EventCallback) == sizeof(std::function<bool(HWND, const wchar_t*, EventPayload)>), "EventCallback layout");
static_assert(sizeof(ScriptCallback) == sizeof(std::function<void(HRESULT, const wchar_t*)>), "ScriptCallback layout");

// Undecorated cdecl exports. Hosts may link Panorel's import library or look the names up with
// GetProcAddress, typing the results with decltype(&InitInstance) and so on.
#if defined(PANOREL_BUILDING)
#define PANOREL_API extern "C"
#else
#define PANOREL_API extern "C" __declspec(dllimport)
#endif

// Starts creating a view in window (its parent); userDataFolder may be null (the runtime's
// default). True when creation started; the view becomes usable later, on the UI thread.
PANOREL_API bool __cdecl InitInstance(HWND window, const wchar_t* userDataFolder, const InstanceOptions& options);
// Drops the window's view. True when the window had one.
PANOREL_API bool __cdecl RemoveInstance(HWND window);
// Sizes the view to the window's client area. True when the view exists.
PANOREL_API bool __cdecl UpdateSize(HWND window);
// True when the navigation was requested (NavigationStarting may still cancel it).
PANOREL_API bool __cdecl Navigate(HWND window, const wchar_t* url);
// Runs script in the main document (frameId null) or in the child frame with that FrameId (any
// view's). The callback, which may be empty, gets the result later. True when accepted.
PANOREL_API bool __cdecl ExecuteScript(HWND window, const wchar_t* frameId, const wchar_t* script, ScriptCallback callback);
// Switches the browser's context menu on or off for the window; works before the view exists.
PANOREL_API bool __cdecl SetContextMenuShow(HWND window, bool show);
PANOREL_API bool __cdecl SetMuted(HWND window, bool muted);
PANOREL_API bool __cdecl SetVisible(HWND window, bool visible);
// Replaces the library's callbacks with a copy of callbacks, dropping those registered through
// Panorel_SetEventCallback of panorel_c.h too. Always true.
PANOREL_API bool __cdecl SetEventCallbackFun(const EventCallbackMap& callbacks);
// True when a usable WebView2 runtime is installed.
PANOREL_API bool __cdecl IsRuntimeInstalled();
