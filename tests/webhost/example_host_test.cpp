// The example hosts, in C++ (panorel.h) and in C (panorel_c.h, built by clang), each run as it
// ships beside Panorel.dll with the stand-in runtime (which plays navigations through when
// LUMORA_STANDIN_AUTONAVIGATE is 1): it opens its window, shows a view, loads the first page, runs
// a script, follows its window's size and removes the view on close.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

namespace {

struct FindWindowOf {
    DWORD pid;
    const wchar_t* windowClass;
    HWND found;
};

BOOL CALLBACK MatchExampleWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<FindWindowOf*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != search->pid || std::wstring(name) != search->windowClass) return TRUE;
    search->found = window;
    return FALSE;
}

HWND ExampleWindow(DWORD pid, const wchar_t* windowClass)
{
    FindWindowOf search{pid, windowClass, nullptr};
    EnumWindows(MatchExampleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WaitFor(const ChildDebugCapture& capture, const std::string& fragment, DWORD pid, DWORD timeoutMs = 20000)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (capture.Contains(fragment, pid)) return true;
        Sleep(20);
    }
    return false;
}

// The program (its file name is also its window class and its log prefix) does, in order, what
// its log says.
void RunExample(const std::wstring& program, const std::vector<std::string>& extraSteps)
{
    const std::wstring windowClass = program.substr(0, program.size() - 4);
    const std::string prefix(windowClass.begin(), windowClass.end());
    ChildDebugCapture capture;
    ASSERT_TRUE(capture.Ok());
    SetEnvironmentVariableW(L"LUMORA_STANDIN_AUTONAVIGATE", L"1");
    std::wstring command = L"\"" + TestBinPath(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, TestBinDir().c_str(), &startup,
                                  &process);
    SetEnvironmentVariableW(L"LUMORA_STANDIN_AUTONAVIGATE", nullptr);
    ASSERT_TRUE(started) << GetLastError();
    const DWORD pid = process.dwProcessId;

    EXPECT_TRUE(WaitFor(capture, prefix + ": script result: null", pid)) << capture.Text(pid);
    HWND window = ExampleWindow(pid, windowClass.c_str());
    EXPECT_NE(window, nullptr);
    if (window) {
        SetWindowPos(window, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_TRUE(WaitFor(capture, prefix + ": view resized to", pid)) << capture.Text(pid);
        wchar_t title[128] = {};
        GetWindowTextW(window, title, 128);
        EXPECT_EQ(std::wstring(title), L"https://www.lumorareader.com/") << "the page's title became the window's";
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the example did not end";
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);

    // What the example did, in order.
    std::vector<std::string> steps = {
        "runtime found",
        "view requested",
        "navigating to https://www.lumorareader.com/",
        "title: https://www.lumorareader.com/",
        "page loaded",
        "script result: null",
        "view resized to",
        "view removed",
    };
    steps.insert(steps.end(), extraSteps.begin(), extraSteps.end());
    // The monitor may take the example's last lines a moment after the process has ended.
    WaitFor(capture, prefix + ": " + steps.back(), pid);
    const std::string log = capture.Text(pid);
    size_t from = 0;
    for (std::string step : steps) {
        step = prefix + ": " + step;
        size_t at = log.find(step, from);
        EXPECT_NE(at, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        if (at != std::string::npos) from = at + step.size();
    }
}

}  // namespace

TEST(ExampleHost, ShowsNavigatesRunsScriptResizesAndRemovesItsView)
{
    RunExample(L"PanorelExample.exe", {});
}

// The host in C also gives its event registrations back when it ends: each context is released.
TEST(ExampleHost, CHostShowsNavigatesRunsScriptResizesAndRemovesItsView)
{
    RunExample(L"PanorelExampleC.exe", {"callback for event 0 released after 1 calls", "callback for event 1 released after 1 calls",
                                        "callback for event 3 released after 1 calls"});
}
