/* A small host of Panorel.dll written in C: one window showing one web view. It uses only the C
 * interface (webhost/panorel_c.h), so any C compiler can build it; the project builds it with
 * clang, linked without any C++ runtime.
 *
 * It checks for the WebView2 runtime, registers its event callbacks, creates the view when the
 * window is created, follows the window's size, answers the page's events (title, navigation,
 * messages, new windows), runs a script once the first page has loaded, and removes the view
 * before the window goes. Everything runs on this one UI thread, inside its message loop.
 * It logs what happens to the debugger output, as lines beginning with "PanorelExampleC:". */
#include <windows.h>
#include <objbase.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "webhost/panorel_c.h"

static const wchar_t kWindowClass[] = L"PanorelExampleC";
static const wchar_t kStartPage[] = L"https://www.lumorareader.com/";

static void Log(const wchar_t* format, ...)
{
    wchar_t line[512];
    va_list args;
    int used = swprintf(line, 512, L"PanorelExampleC: ");
    va_start(args, format);
    if (vswprintf(line + used, (size_t)(512 - used - 1), format, args) < 0) line[510] = L'\0';
    va_end(args);
    wcscat(line, L"\n");
    OutputDebugStringW(line);
}

static int StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    return text && wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

/* The script's result arrives later, as JSON text; the context is the window whose view ran it. */
static void PANOREL_CALLBACK OnScriptResult(void* context, HRESULT result, const wchar_t* json)
{
    (void)context;
    if (SUCCEEDED(result))
        Log(L"script result: %ls", json ? json : L"");
    else
        Log(L"script failed");
}

/* What each registration keeps: the library hands it back with every event and, through the
 * release function, once when it lets the registration go. */
typedef struct Registration {
    int32_t code;
    unsigned long calls;
} Registration;

/* One callback for every event. Callbacks run on the UI thread, synchronously, and may call back
 * into the library. */
static int PANOREL_CALLBACK OnEvent(void* context, const PanorelEvent* event)
{
    ((Registration*)context)->calls++;
    switch (event->code) {
    case PANOREL_EVENT_NAVIGATION_STARTING: {
        /* Only web pages: answering 0 cancels the navigation (a missing callback would cancel
         * every navigation, the first one included). */
        int allowed = StartsWith(event->text, L"https://") || StartsWith(event->text, L"http://");
        Log(allowed ? L"navigating to %ls" : L"refused navigation to %ls", event->text ? event->text : L"");
        return allowed;
    }
    case PANOREL_EVENT_NAVIGATION_COMPLETED:
        Log(event->value ? L"page loaded" : L"page failed to load");
        if (event->value) Panorel_ExecuteScript(event->window, NULL, L"document.title", OnScriptResult, event->window, NULL);
        return 1;
    case PANOREL_EVENT_DOCUMENT_TITLE_CHANGED:
        SetWindowTextW(event->window, event->text ? event->text : L""); /* the text is valid during the call only */
        Log(L"title: %ls", event->text ? event->text : L"");
        return 1;
    case PANOREL_EVENT_NEW_WINDOW_REQUESTED:
        /* The library never opens a second window; show the page in this one instead. */
        Panorel_Navigate(event->window, event->text);
        return 1;
    case PANOREL_EVENT_WEB_MESSAGE_RECEIVED:
        if (event->frameId)
            Log(L"message from frame %ls: %ls", event->frameId, event->text ? event->text : L"");
        else
            Log(L"message: %ls", event->text ? event->text : L"");
        return 1;
    case PANOREL_EVENT_FAVICON_CHANGED:
        Log(L"favicon: %lu bytes of PNG", (unsigned long)event->byteCount);
        return 1;
    }
    return 1;
}

static void PANOREL_CALLBACK ReleaseRegistration(void* context)
{
    Registration* registration = (Registration*)context;
    Log(L"callback for event %d released after %lu calls", (int)registration->code, registration->calls);
    free(registration);
}

static void RegisterCallbacks(void)
{
    static const int32_t codes[] = {
        PANOREL_EVENT_NAVIGATION_STARTING, PANOREL_EVENT_NAVIGATION_COMPLETED, PANOREL_EVENT_DOCUMENT_TITLE_CHANGED,
        PANOREL_EVENT_NEW_WINDOW_REQUESTED, PANOREL_EVENT_WEB_MESSAGE_RECEIVED, PANOREL_EVENT_FAVICON_CHANGED,
    };
    size_t i;
    for (i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        Registration* registration = (Registration*)malloc(sizeof *registration);
        if (!registration) continue;
        registration->code = codes[i];
        registration->calls = 0;
        Panorel_SetEventCallback(codes[i], OnEvent, registration, ReleaseRegistration);
    }
}

static void UnregisterCallbacks(void)
{
    int32_t code;
    for (code = 0; code < PANOREL_EVENT_COUNT; ++code) Panorel_SetEventCallback(code, NULL, NULL, NULL);
}

/* The runtime keeps its profile (cache, cookies) in a folder of ours, not beside the program. */
static const wchar_t* UserDataFolder(wchar_t* folder, size_t room)
{
    wchar_t local[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL; /* the runtime's default then */
    if (swprintf(folder, room, L"%ls\\PanorelExample\\WebView2", local) < 0) return NULL;
    return folder;
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        wchar_t folder[MAX_PATH + 32];
        PanorelViewOptions options = {0};
        options.size = sizeof options;
        options.url = kStartPage;
        options.contextMenuEnabled = 0; /* only editable fields keep the browser's menu */
        options.acceleratorKeysEnabled = 1;
        options.statusBarEnabled = 1;
        options.zoomEnabled = 1;
        Log(Panorel_InitInstance(window, UserDataFolder(folder, MAX_PATH + 32), &options) ? L"view requested"
                                                                                           : L"view could not be created");
        return 0;
    }
    case WM_SIZE:
        /* 0 until the view exists; it is sized to the window when it arrives. */
        if (Panorel_UpdateSize(window)) Log(L"view resized to %ux%u", (unsigned)LOWORD(lParam), (unsigned)HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        /* Before the window goes: the library forgets the view and releases it. */
        Log(Panorel_RemoveInstance(window) ? L"view removed" : L"no view to remove");
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    WNDCLASSW wc = {0};
    HWND window;
    MSG message;
    (void)previous;
    (void)commandLine;

    /* The view's thread must be a single-threaded apartment with a message loop. */
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return 1;
    if (!Panorel_IsRuntimeInstalled()) {
        Log(L"no WebView2 runtime");
        MessageBoxW(NULL, L"This program needs the Microsoft Edge WebView2 Runtime.", L"Panorel example", MB_ICONERROR);
        CoUninitialize();
        return 1;
    }
    Log(L"runtime found");
    RegisterCallbacks();

    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, kWindowClass, L"Panorel example", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 960,
                             720, NULL, NULL, instance, NULL);
    if (!window) {
        UnregisterCallbacks();
        CoUninitialize();
        return 1;
    }
    ShowWindow(window, show);

    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnregisterCallbacks(); /* each registration's record is released here */
    CoUninitialize();
    return 0;
}
