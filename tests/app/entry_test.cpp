#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/entry.h"
#include "app/run/app_state.h"
#include "tests/support/test_env.h"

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
        free(g_app.parkedUninstaller);
        g_app.parkedUninstaller = nullptr;
    }
    // A switch's value as parsed: null where expected is null (the switch was not given).
    static void ExpectValue(const wchar_t* parsed, const wchar_t* expected)
    {
        if (!expected) {
            EXPECT_EQ(parsed, nullptr);
            return;
        }
        ASSERT_NE(parsed, nullptr);
        EXPECT_STREQ(parsed, expected);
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
        ExpectValue(g_app.installDir, c.installDir);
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
        ExpectValue(g_app.logFile, c.logFile);
        ExpectValue(g_app.installDir, c.installDir);
    }
}

// A backslash before the closing quote of a value escapes it: the value then runs on with the
// switches behind it. A quote in a value can come only from there (no file or folder name holds
// one): the value is cut at it and the rest of the line counts as switches again.
TEST_F(ParseCommandLineTest, AValueWhoseClosingQuoteWasEscapedIsCutThere)
{
    struct {
        const wchar_t* line;
        bool silent, wait;
        const wchar_t* installDir;  // null: not set
        const wchar_t* logFile;     // null: not set
    } cases[] = {
        {L"U.exe /d \"C:\\Program Files (x86)\\Lumora Reader\\\" /s /wait /log C:\\a.log", true, true,
         L"C:\\Program Files (x86)\\Lumora Reader", L"C:\\a.log"},
        {L"U.exe /s /wait /log C:\\a.log /d \"C:\\Program Files (x86)\\Lumora Reader\\\"", true, true,
         L"C:\\Program Files (x86)\\Lumora Reader", L"C:\\a.log"},
        // What follows is split afresh: its own quotes group again.
        {L"U.exe /d \"C:\\Lumora\\\" /log \"C:\\my logs\\a.log\" /s", true, false, L"C:\\Lumora", L"C:\\my logs\\a.log"},
        {L"U.exe /log \"C:\\Logs\\\" /wait -S", true, true, nullptr, L"C:\\Logs"},
        {L"U.exe -D \"C:\\Lumora\\\"/s", true, false, L"C:\\Lumora", nullptr},
        {L"U.exe /d \"C:\\Lumora\\\"x /wait", false, true, L"C:\\Lumora", nullptr},  // x is no switch
        // Two backslashes before the quote: one backslash, and the quote closes. Nothing to repair.
        {L"U.exe /d \"C:\\Lumora\\\\\" /s", true, false, L"C:\\Lumora\\", nullptr},
        {L"U.exe /d C:\\Lumora\\ /s", true, false, L"C:\\Lumora\\", nullptr},
        // A quote in the first argument (the program's path) is none of the switches' business.
        {L"\"C:\\Lumora\\\" /s", false, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Reset();
        ParseCommandLine(c.line);
        SCOPED_TRACE(testing::Message() << "line: " << std::wstring(c.line).c_str());
        EXPECT_EQ(g_app.silent, c.silent);
        EXPECT_EQ(g_app.wait, c.wait);
        ExpectValue(g_app.installDir, c.installDir);
        ExpectValue(g_app.logFile, c.logFile);
    }
}

// Without quotes a folder with blanks arrives in pieces: they are joined again where the joined
// folder exists (the longest such run of pieces); otherwise the first piece stays the folder.
TEST_F(ParseCommandLineTest, AnUnquotedFolderWithBlanksIsJoinedWhereItExists)
{
    ScratchDir scratch(L"blanks");
    const std::wstring base = scratch.path();
    ASSERT_TRUE(CreateDirectoryW((base + L"\\Lumora Reader").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((base + L"\\Lumora Reader 2 x").c_str(), nullptr));
    struct {
        std::wstring line;
        std::wstring installDir;
        bool silent;
    } cases[] = {
        {L"U.exe /s /d " + base + L"\\Lumora Reader", base + L"\\Lumora Reader", true},
        {L"U.exe /d " + base + L"\\Lumora Reader /s", base + L"\\Lumora Reader", true},
        {L"U.exe /d " + base + L"\\Lumora Reader 2 x", base + L"\\Lumora Reader 2 x", false},
        {L"U.exe /d " + base + L"\\Lumora Reader 2", base + L"\\Lumora Reader", false},  // the longest that exists
        {L"U.exe /d " + base + L"\\Lumora Writer /s", base + L"\\Lumora", true},  // none exists: as before
        {L"U.exe /d \"" + base + L"\\Lumora\" Reader", base + L"\\Lumora", false},  // quoted: taken as given
    };
    for (const auto& c : cases) {
        Reset();
        ParseCommandLine(c.line.c_str());
        SCOPED_TRACE(testing::Message() << "line: " << c.line.c_str());
        ASSERT_NE(g_app.installDir, nullptr);
        EXPECT_EQ(std::wstring(g_app.installDir), c.installDir);
        EXPECT_EQ(g_app.silent, c.silent);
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
}  // namespace
