#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/entry.h"

namespace {
class ParseCommandLineTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        free(g_app.installDir);
        g_app.installDir = nullptr;
        g_app.silent = false;
        g_app.showUsage = false;
        g_app.wait = false;
        free(g_app.logFile);
        g_app.logFile = nullptr;
    }
};

TEST_F(ParseCommandLineTest, Switches)
{
    struct {
        const wchar_t* line;
        bool silent, usage;
        const wchar_t* installDir;  // null: not set
    } cases[] = {
        {L"\"C:\\Program Files\\Lumora\\Uninstaller.exe\"", false, false, nullptr},
        {L"Uninstaller.exe /s", true, false, nullptr},
        {L"Uninstaller.exe /S", true, false, nullptr},
        {L"Uninstaller.exe -s", true, false, nullptr},
        {L"Uninstaller.exe /silent", false, false, nullptr},
        {L"Uninstaller.exe /h", false, true, nullptr},
        {L"Uninstaller.exe -HELP", false, true, nullptr},
        {L"Uninstaller.exe /?", false, true, nullptr},
        {L"Uninstaller.exe /s /?", true, true, nullptr},
        {L"Uninstaller.exe s h d", false, false, nullptr},
        {L"Uninstaller.exe /d \"C:\\Lumora Reader\" /s", true, false, L"C:\\Lumora Reader"},
        {L"Uninstaller.exe /d C:\\first /d C:\\second", false, false, L"C:\\second"},
        {L"Uninstaller.exe /d", false, false, nullptr},
        {L"Uninstaller.exe /D /s", false, false, L"/s"},  // the folder is taken whatever it looks like
        {L"/s", false, false, nullptr},                    // the first argument is the program
        {L"", false, false, nullptr},
    };
    for (const auto& c : cases) {
        Reset();
        ParseCommandLine(c.line);
        SCOPED_TRACE(testing::Message() << "line: " << std::wstring(c.line).c_str());
        EXPECT_EQ(g_app.silent, c.silent);
        EXPECT_EQ(g_app.showUsage, c.usage);
        if (c.installDir) {
            ASSERT_NE(g_app.installDir, nullptr);
            EXPECT_STREQ(g_app.installDir, c.installDir);
        } else {
            EXPECT_EQ(g_app.installDir, nullptr);
        }
        EXPECT_FALSE(g_app.wait);
        EXPECT_EQ(g_app.logFile, nullptr);
    }
}

// The switches of an unattended deployment: /wait, and /log with the file that follows it.
TEST_F(ParseCommandLineTest, WaitAndLog)
{
    struct {
        const wchar_t* line;
        bool silent, wait;
        const wchar_t* logFile;  // null: not set
        const wchar_t* installDir;
    } cases[] = {
        {L"Uninstaller.exe /s /wait", true, true, nullptr, nullptr},
        {L"Uninstaller.exe /WAIT", false, true, nullptr, nullptr},
        {L"Uninstaller.exe -Wait /s", true, true, nullptr, nullptr},
        {L"Uninstaller.exe /waiting /w", false, false, nullptr, nullptr},
        {L"Uninstaller.exe /log \"C:\\Logs\\lumora uninstall.log\" /s", true, false, L"C:\\Logs\\lumora uninstall.log",
         nullptr},
        {L"Uninstaller.exe /LOG first.log -log second.log", false, false, L"second.log", nullptr},
        {L"Uninstaller.exe /log", false, false, nullptr, nullptr},
        {L"Uninstaller.exe /log /wait", false, false, L"/wait", nullptr},  // the file is taken whatever it looks like
        {L"Uninstaller.exe /s /wait /log run.log /d \"C:\\Lumora Reader\"", true, true, L"run.log", L"C:\\Lumora Reader"},
    };
    for (const auto& c : cases) {
        Reset();
        ParseCommandLine(c.line);
        SCOPED_TRACE(testing::Message() << "line: " << std::wstring(c.line).c_str());
        EXPECT_EQ(g_app.silent, c.silent);
        EXPECT_EQ(g_app.wait, c.wait);
        EXPECT_FALSE(g_app.showUsage);
        if (c.logFile) {
            ASSERT_NE(g_app.logFile, nullptr);
            EXPECT_STREQ(g_app.logFile, c.logFile);
        } else {
            EXPECT_EQ(g_app.logFile, nullptr);
        }
        if (c.installDir) {
            ASSERT_NE(g_app.installDir, nullptr);
            EXPECT_STREQ(g_app.installDir, c.installDir);
        } else {
            EXPECT_EQ(g_app.installDir, nullptr);
        }
    }
}

TEST(RunMessageLoop, QuitPostedBeforeTheLoopEndsTheFirstPass)
{
    PostQuitMessage(7);
    EXPECT_EQ(RunMessageLoop(), 7);
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 5) {
        auto* count = reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (++*count == 3) PostQuitMessage(42);
        else PostMessageW(window, WM_APP + 5, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(RunMessageLoop, DispatchesWindowMessagesUntilQuit)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = CountingProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"LumoraLoopTest";
    RegisterClassW(&cls);
    HWND window = CreateWindowW(L"LumoraLoopTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    int count = 0;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    g_app.mainWindow = window;  // messages pass IsDialogMessage first, as in the windowed run
    PostMessageW(window, WM_APP + 5, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 42);
    EXPECT_EQ(count, 3);
    g_app.mainWindow = nullptr;
    DestroyWindow(window);
}

TEST(OwnExePath, NamesTheRunningProgram)
{
    wchar_t expected[MAX_PATH];
    GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_STREQ(OwnExePath(), expected);
    EXPECT_EQ(OwnExePath(), OwnExePath());  // one fixed buffer, refilled on each call
}
}  // namespace
