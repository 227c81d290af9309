// A small host of Panorel.dll: one window showing one web view.
//
// It checks for the WebView2 runtime, registers its event callbacks, creates the view when the
// window is created, follows the window's size, answers the page's events (title, navigation,
// messages, new windows), runs a script once the first page has loaded, and removes the view
// before the window goes. Everything runs on this one UI thread, inside its message loop.
// It logs what happens to the debugger output, as lines beginning with "PanorelExample:".
#include <windows.h>
#include <objbase.h>

#include <string>

#include "webhost/panorel.h"

namespace {

const wchar_t kWindowClass[] = L"PanorelExample";
const wchar_t kStartPage[] = L"https://www.lumorareader.com/";

void Log(const std::wstring& text) { OutputDebugStringW((L"PanorelExample: " + text + L"\n").c_str()); }

const wchar_t* AsText(EventPayload payload)
{
    const wchar_t* text = reinterpret_cast<const wchar_t*>(payload);
    return text ? text : L"";
}

// The runtime keeps its profile (cache, cookies) in a folder of ours, not beside the program.
std::wstring UserDataFolder()
{
    wchar_t local[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();  // the runtime's default then
    return std::wstring(local) + L"\\PanorelExample\\WebView2";
}

// Callbacks run on the UI thread, synchronously, and may call back into the library.
void RegisterCallbacks()
{
    EventCallbackMap callbacks;
    callbacks[NavigationStarting] = [](HWND, const wchar_t*, EventPayload uri) {
        // Only web pages: answering false cancels the navigation (a missing callback would
        // cancel every navigation, the first one included).
        std::wstring target = AsText(uri);
        bool allowed = target.rfind(L"https://", 0) == 0 || target.rfind(L"http://", 0) == 0;
        Log((allowed ? L"navigating to " : L"refused navigation to ") + target);
        return allowed;
    };
    callbacks[NavigationCompleted] = [](HWND window, const wchar_t*, EventPayload succeeded) {
        Log(succeeded ? L"page loaded" : L"page failed to load");
        if (succeeded) {
            // The result arrives later, as JSON text, through the script callback.
            ExecuteScript(window, nullptr, L"document.title", [](HRESULT result, const wchar_t* json) {
                Log(SUCCEEDED(result) ? L"script result: " + std::wstring(json ? json : L"") : L"script failed");
            });
        }
        return true;
    };
    callbacks[DocumentTitleChanged] = [](HWND window, const wchar_t*, EventPayload title) {
        SetWindowTextW(window, AsText(title));  // the text is valid during the call only
        Log(L"title: " + std::wstring(AsText(title)));
        return true;
    };
    callbacks[NewWindowRequested] = [](HWND window, const wchar_t*, EventPayload uri) {
        // The library never opens a second window; show the page in this one instead.
        Navigate(window, AsText(uri));
        return true;
    };
    callbacks[WebMessageReceived] = [](HWND, const wchar_t* frameId, EventPayload message) {
        Log(L"message" + (frameId ? L" from frame " + std::wstring(frameId) : std::wstring()) + L": " + AsText(message));
        return true;
    };
    SetEventCallbackFun(callbacks);  // the library keeps its own copy
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        InstanceOptions options;
        options.url = kStartPage;
        options.contextMenuEnabled = false;  // only editable fields keep the browser's menu
        std::wstring folder = UserDataFolder();
        bool started = InitInstance(window, folder.empty() ? nullptr : folder.c_str(), options);
        Log(started ? L"view requested" : L"view could not be created");
        return 0;
    }
    case WM_SIZE:
        // False until the view exists; it is sized to the window when it arrives.
        if (UpdateSize(window)) Log(L"view resized to " + std::to_wstring(LOWORD(lParam)) + L"x" + std::to_wstring(HIWORD(lParam)));
        return 0;
    case WM_CLOSE:
        // Before the window goes: the library forgets the view and releases it.
        Log(RemoveInstance(window) ? L"view removed" : L"no view to remove");
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // The view's thread must be a single-threaded apartment with a message loop.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    if (!IsRuntimeInstalled()) {
        Log(L"no WebView2 runtime");
        MessageBoxW(nullptr, L"This program needs the Microsoft Edge WebView2 Runtime.", L"Panorel example", MB_ICONERROR);
        CoUninitialize();
        return 1;
    }
    Log(L"runtime found");
    RegisterCallbacks();

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kWindowClass, L"Panorel example", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 960,
                                  720, nullptr, nullptr, instance, nullptr);
    if (!window) {
        CoUninitialize();
        return 1;
    }
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
