#pragma once
// The test host: loads the real Panorel.dll with LoadLibrary, finds its exports with
// GetProcAddress, creates real windows and pumps their thread's message loop, with the stand-in
// WebView2 runtime loaded beside it. Every test ends by removing its views and checking the
// stand-in's object counts: nothing left alive, nothing released twice, no library object leaked.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/webhost/standin/standin_control.h"
#include "webhost/com_ptr.h"
#include "webhost/panorel.h"

struct PanorelExports {
    decltype(&InitInstance) initInstance = nullptr;
    decltype(&RemoveInstance) removeInstance = nullptr;
    decltype(&UpdateSize) updateSize = nullptr;
    decltype(&Navigate) navigate = nullptr;
    decltype(&ExecuteScript) executeScript = nullptr;
    decltype(&SetContextMenuShow) setContextMenuShow = nullptr;
    decltype(&SetMuted) setMuted = nullptr;
    decltype(&SetVisible) setVisible = nullptr;
    decltype(&SetEventCallbackFun) setEventCallbackFun = nullptr;
    decltype(&IsRuntimeInstalled) isRuntimeInstalled = nullptr;
};

class PanorelHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A real top-level window whose client area is width x height (a popup has no minimum size).
    HWND MakeWindow(int width = 640, int height = 480, DWORD style = WS_OVERLAPPEDWINDOW);
    // Runs the thread's message loop until the stand-in has nothing left to deliver.
    void Pump();
    // InitInstance, then the message loop until creation has completed.
    bool CreateView(HWND window, const InstanceOptions& options, const wchar_t* userDataFolder = nullptr);
    // Callbacks that let every navigation go on and log every event as text.
    EventCallbackMap RecordingCallbacks();

    std::vector<std::wstring> Calls() const;
    // The calls whose text contains fragment, in order.
    std::vector<std::wstring> CallsWith(const std::wstring& fragment) const;
    bool Called(const std::wstring& line) const;
    static std::wstring HandleText(HWND window);

    ComPtr<ICoreWebView2> ViewOf(HWND window);
    ComPtr<ICoreWebView2Controller> ControllerOf(HWND window);

    PanorelExports api;
    HMODULE panorel = nullptr;
    std::vector<HWND> windows;
    std::vector<std::wstring> events;  // filled by RecordingCallbacks
    bool checkFaults = true;           // cleared by tests that leave faults on purpose
};
