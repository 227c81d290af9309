#include "tests/webhost/panorel_host.h"

#include <objbase.h>

#include <algorithm>

#include "tests/support/test_env.h"

namespace {

const wchar_t kWindowClass[] = L"PanorelTestHost";

// Registers one class whose procedure is DefWindowProcW, so host windows have no behaviour of
// their own. The flag is set only on success, so a failed registration is tried again by the next
// MakeWindow.
void RegisterHostClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    registered = RegisterClassW(&wc) != 0;
}

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn)
{
    // GetProcAddress returns a generic FARPROC, and going through void* converts it to the
    // export's declared pointer type. A missing export fails only this helper, so SetUp goes on
    // resolving the others, and the fatal failure keeps the test body from running.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(fn, nullptr) << name;
}

}  // namespace

void PanorelHost::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    StandIn_Reset();
    panorel = LoadLibraryW(TestBinPath(L"Panorel.dll").c_str());
    ASSERT_NE(panorel, nullptr) << "Panorel.dll beside the test, error " << GetLastError();
    Resolve(panorel, "InitInstance", api.initInstance);
    Resolve(panorel, "RemoveInstance", api.removeInstance);
    Resolve(panorel, "UpdateSize", api.updateSize);
    Resolve(panorel, "Navigate", api.navigate);
    Resolve(panorel, "ExecuteScript", api.executeScript);
    Resolve(panorel, "SetContextMenuShow", api.setContextMenuShow);
    Resolve(panorel, "SetMuted", api.setMuted);
    Resolve(panorel, "SetVisible", api.setVisible);
    Resolve(panorel, "SetEventCallbackFun", api.setEventCallbackFun);
    Resolve(panorel, "IsRuntimeInstalled", api.isRuntimeInstalled);
}

void PanorelHost::TearDown()
{
    // RemoveInstance is called again on each window until it returns false, and only then are the
    // counts checked.
    if (panorel && api.removeInstance) {
        for (HWND window : windows)
            while (api.removeInstance(window)) {
            }
    }
    // Held tasks are released and delivered here, so completions still queued for removed views
    // run before the fault counts are read.
    StandIn_HoldTasks(false);
    Pump();
    // Skipped when a test clears checkFaults or has already failed fatally. Each failure message
    // carries the whole call record, one call per line.
    if (checkFaults && !HasFatalFailure()) {
        StandInFaults faults = StandIn_Faults();
        std::wstring record;
        for (const std::wstring& line : Calls()) record += line + L"\n";
        EXPECT_EQ(faults.liveObjects, 0) << "stand-in objects still referenced; record:\n" << record;
        EXPECT_EQ(faults.overReleases, 0) << "stand-in objects released too often; record:\n" << record;
        EXPECT_EQ(faults.callsOnReleased, 0) << "stand-in objects used after their last release; record:\n" << record;
        EXPECT_EQ(faults.foreignLeaks, 0) << "library objects still referenced; record:\n" << record;
        EXPECT_EQ(faults.stackFaults, 0) << "calls into the library that broke the __stdcall convention; record:\n" << record;
    }
    // Before the library goes: the stand-in still holds the library's handlers.
    StandIn_Reset();
    if (panorel) FreeLibrary(panorel);
    // Windows go after the library. The messages left over, including those DestroyWindow
    // produces, are drained before CoUninitialize balances SetUp.
    for (HWND window : windows)
        if (IsWindow(window)) DestroyWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    CoUninitialize();
}

HWND PanorelHost::MakeWindow(int width, int height, DWORD style)
{
    RegisterHostClass();
    RECT frame{0, 0, width, height};
    // AdjustWindowRect turns the wanted client size into an outer frame size for this style.
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExW(0, kWindowClass, L"Panorel test host", style, 10, 10,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    // Some window managers adjust the first size; make the client area what the test asked for.
    RECT client{};
    GetClientRect(window, &client);
    // If the client area still differs, the frame grows by the shortfall: asking for 640x480 and
    // getting a 640x460 client adds 20 to the outer height.
    if (client.right != width || client.bottom != height) {
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + (width - client.right),
                     frame.bottom - frame.top + (height - client.bottom), SWP_NOMOVE | SWP_NOZORDER);
    }
    // Recorded so TearDown removes the window's views and destroys it.
    windows.push_back(window);
    return window;
}

void PanorelHost::Pump()
{
    // Until nothing is left to deliver, or what is left is held (it then stops changing).
    int idleRounds = 0;
    for (int round = 0; round < 2000 && idleRounds < 20; ++round) {
        MSG message;
        bool any = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (any) {
            idleRounds = 0;
            continue;
        }
        if (StandIn_PendingTasks() == 0) return;
        ++idleRounds;
        Sleep(1);
    }
}

bool PanorelHost::CreateView(HWND window, const InstanceOptions& options, const wchar_t* userDataFolder)
{
    bool started = api.initInstance(window, userDataFolder, options);
    Pump();
    return started;
}

EventCallbackMap PanorelHost::RecordingCallbacks()
{
    EventCallbackMap map;
    // Covers every code from NavigationStarting to AcceleratorKeyPressed. Each callback appends
    // the code, a colon, the payload as text and, when a frame id is given, @ and that id.
    // NavigationCompleted and AcceleratorKeyPressed print the payload as a number, FaviconChanged
    // prints stream or null, and the others read it as a wide string. Every callback returns true.
    // The lambdas capture this, so the map must not outlive the fixture.
    for (int code = NavigationStarting; code <= AcceleratorKeyPressed; ++code) {
        map[code] = [this, code](HWND, const wchar_t* frameId, EventPayload payload) {
            std::wstring line = std::to_wstring(code) + L":";
            if (code == NavigationCompleted || code == AcceleratorKeyPressed)
                line += std::to_wstring(payload);
            else if (code == FaviconChanged)
                line += payload ? L"stream" : L"null";
            else
                line += payload ? reinterpret_cast<const wchar_t*>(payload) : L"(null)";
            if (frameId) line += std::wstring(L"@") + frameId;
            events.push_back(line);
            return true;
        };
    }
    return map;
}

std::vector<std::wstring> PanorelHost::Calls() const
{
    std::vector<std::wstring> calls;
    // Each call copies the record afresh, so a returned list does not include calls made later.
    StandIn_Calls(calls);
    return calls;
}

std::vector<std::wstring> PanorelHost::CallsWith(const std::wstring& fragment) const
{
    std::vector<std::wstring> matching;
    for (const std::wstring& line : Calls())
        if (line.find(fragment) != std::wstring::npos) matching.push_back(line);
    return matching;
}

bool PanorelHost::Called(const std::wstring& line) const
{
    std::vector<std::wstring> calls = Calls();
    // Matches a whole line exactly; CallsWith is the one for substrings.
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// The handle's numeric value as decimal text.
std::wstring PanorelHost::HandleText(HWND window) { return std::to_wstring(reinterpret_cast<uintptr_t>(window)); }

ComPtr<ICoreWebView2> PanorelHost::ViewOf(HWND window)
{
    ComPtr<ICoreWebView2> view;
    view = Adopt(StandIn_WebViewFor(window));
    return view;
}

ComPtr<ICoreWebView2Controller> PanorelHost::ControllerOf(HWND window)
{
    ComPtr<ICoreWebView2Controller> controller;
    controller = Adopt(StandIn_ControllerFor(window));
    return controller;
}
