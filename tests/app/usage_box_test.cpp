/*
 * Launches the uninstaller once for each help switch, with a /d folder that holds a marker file,
 * and checks three things each time: the usage box appears, its text matches exactly, and the
 * program exits with 0. The marker must still exist afterwards. RunAndCloseUsageBox finds the box
 * by its title, gathers its static texts, dismisses it with OK and then collects the exit code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/test_env.h"

namespace {
struct BoxText {
    std::wstring text;
};

// Appends the text of each child whose class is Static, matched case-insensitively, with no
// separator between texts. It returns TRUE so enumeration visits every child.
BOOL CALLBACK CollectStatic(HWND child, LPARAM param)
{
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0) {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        reinterpret_cast<BoxText*>(param)->text += text;
    }
    return TRUE;
}

// Starts Uninstaller.exe with the given switches, waits for the usage box, reads it, closes it
// and returns the program's exit code.
DWORD RunAndCloseUsageBox(const std::wstring& switches, std::wstring* shownText)
{
    std::wstring line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" " + switches;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command-line argument, so it gets a mutable copy.
    std::wstring buffer = line;
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return 0xFFFFFFFF;
    HWND box = nullptr;
    // Polls up to 300 times, 100 ms apart, for roughly 30 seconds.
    for (int i = 0; i < 300 && !box; ++i) {
        box = FindWindowW(L"#32770", L"Lumora Uninstaller Usage");
        if (!box) Sleep(100);
    }
    if (box) {
        BoxText text;
        EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
        *shownText = text.text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // Stays 0xFFFFFFFE if the wait times out, even though the process is then terminated with 255.
    DWORD exitCode = 0xFFFFFFFE;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &exitCode);
    } else {
        TerminateProcess(info.hProcess, 255);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return exitCode;
}

TEST(UsageBox, ShownForEachHelpSwitchAndNothingElseHappens)
{
    const std::wstring expected =
        L"uninstall.exe [/s][/d <path>]\n    \n"
        L"    /s\tuninstalls Lumora silently (without user interaction).\n"
        L"    /d\tchanges the directory from where Lumora will be uninstalled.";
    // The last case pairs /h with /s, and the usage box is still expected with nothing removed.
    for (const wchar_t* switches : {L"/h", L"-HELP", L"/?", L"/s /h"}) {
        SCOPED_TRACE(testing::Message() << "switches " << std::wstring(switches).c_str());
        ScratchDir folder(L"usage");
        // An installation-like folder named with /d must stay untouched.
        std::wstring marker = folder / L"Lumora.exe";
        ASSERT_TRUE(WriteTextFile(marker, "stand-in"));
        std::wstring shown;
        DWORD code = RunAndCloseUsageBox(std::wstring(switches) + L" /d \"" + folder.path() + L"\"", &shown);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(PathExistsW(marker));
    }
}
}  // namespace
