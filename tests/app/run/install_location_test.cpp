// Finding the installation, and this program's own path.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

using namespace uninstall_test;

namespace {

// Both tests write and delete InstallLocation under this key, once under HKEY_CURRENT_USER and
// once under HKEY_LOCAL_MACHINE.
const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";

// The running test program's folder, cut at the last backslash (C:\bin\app_tests.exe gives
// C:\bin). It is the expected answer whenever no registry entry is usable.
std::wstring OwnFolder()
{
    std::wstring own = OwnExePath();
    return own.substr(0, own.find_last_of(L'\\'));
}

class InstallLocationTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadOptionalFunctions();
        Clear();
    }
    void TearDown() override { Clear(); }
    // Removes both entries and frees and nulls the paths, so each case starts with no registration
    // and no folder given. Freeing null is harmless, so a second call is fine.
    static void Clear()
    {
        SHDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
        free(g_app.installDir);
        free(g_app.cacheDir);
        g_app.installDir = nullptr;
        g_app.cacheDir = nullptr;
        g_app.silent = false;
    }
    static void SetLocation(HKEY root, const std::wstring& value)
    {
        // The byte count includes the terminating null: "C:\a" is 4 characters, so 5 * 2 = 10
        // bytes.
        SHSetValueW(root, kUninstallKey, L"InstallLocation", REG_SZ, value.c_str(),
                    (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(InstallLocationTest, FindInstallDirPrefersTheUsersEntryAndFallsBackToOwnFolder)
{
    ScratchDir userDir(L"user-install"), machineDir(L"machine-install");
    const std::wstring own = OwnFolder();
    struct Case {
        const char* name;
        // The value L"\x01" is a marker that makes the loop below write an empty value instead of
        // none.
        std::wstring user, machine;  // empty: no value
        std::wstring expected;
        bool fromUserValue;  // only the per-user value, which any program of the user writes, names it
    } cases[] = {
        {"per-user entry wins", userDir.path(), machineDir.path(), userDir.path(), true},
        {"both entries name it", userDir.path(), userDir / L"Lumora.exe", userDir.path(), false},
        {"machine-wide entry alone", L"", machineDir.path(), machineDir.path(), false},
        {"entry naming the reader means its folder", userDir / L"Lumora.exe", L"", userDir.path(), true},
        {"entry naming an .EXE in upper case", userDir / L"LUMORA.EXE", L"", userDir.path(), true},
        {"folder that no longer exists", userDir / L"gone", machineDir.path(), own, false},
        {"empty per-user value does not fall back to the machine-wide one", L"\x01", machineDir.path(), own, false},
        {"no entry at all", L"", L"", own, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.user == L"\x01")
            SetLocation(HKEY_CURRENT_USER, L"");
        else if (!c.user.empty())
            SetLocation(HKEY_CURRENT_USER, c.user);
        if (!c.machine.empty()) SetLocation(HKEY_LOCAL_MACHINE, c.machine);
        // The flag starts opposite to the expected result, so the check after the call proves that
        // FindInstallDir set it rather than left it as it was.
        bool fromUserValue = !c.fromUserValue;
        UniqueWStr found(FindInstallDir(&fromUserValue));
        ASSERT_TRUE(found);
        EXPECT_EQ(std::wstring(found.get()), c.expected);
        EXPECT_EQ(c.fromUserValue, fromUserValue);
    }
}

// The per-user entry is the desktop user's: without a desktop user it is nobody's to follow.
TEST_F(InstallLocationTest, WithoutADesktopUserThePerUserEntryIsNotFollowed)
{
    ScratchDir userDir(L"user-install"), machineDir(L"machine-install");
    SetLocation(HKEY_CURRENT_USER, userDir.path());
    SetLocation(HKEY_LOCAL_MACHINE, machineDir.path());
    // An empty DesktopUser stands for having no desktop user while this scope lasts.
    RunDesktopUserOverride none{DesktopUser{}};
    // It starts true, so false afterwards shows that the call cleared it.
    bool fromUserValue = true;
    UniqueWStr found(FindInstallDir(&fromUserValue));
    ASSERT_TRUE(found);
    EXPECT_EQ(machineDir.path(), std::wstring(found.get()));
    EXPECT_FALSE(fromUserValue);
}

TEST_F(InstallLocationTest, ResolvePathsKeepsTheGivenFolderAndFindsTheCache)
{
    ScratchDir dir(L"given");
    // The per-user entry names another folder, so finding dir still in installDir afterwards shows
    // that a folder already given wins over the registry.
    SetLocation(HKEY_CURRENT_USER, OwnFolder());
    g_app.installDir = WStrDup(dir.path().c_str());

    ResolvePaths();

    EXPECT_EQ(std::wstring(g_app.installDir), dir.path());
    wchar_t localAppData[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData), S_OK);
    ASSERT_NE(g_app.cacheDir, nullptr);
    // The cache folder is derived from the installation-independent Local AppData folder, never
    // from installDir.
    EXPECT_EQ(std::wstring(g_app.cacheDir), std::wstring(localAppData) + L"\\Lumora");
    UniqueWStr reader(ReaderExePath());
    EXPECT_EQ(std::wstring(reader.get()), dir.path() + L"\\Lumora.exe");
}

TEST_F(InstallLocationTest, EmptyFolderFromTheCommandLineMeansNone)
{
    ScratchDir dir(L"registered");
    SetLocation(HKEY_CURRENT_USER, dir.path());
    // An empty string, unlike null, counts as given but empty. The registered folder replaces it,
    // and the log records why.
    g_app.installDir = WStrDup(L"");
    DebugCapture log;

    ResolvePaths();

    ASSERT_NE(g_app.installDir, nullptr);
    EXPECT_EQ(std::wstring(g_app.installDir), dir.path());
    EXPECT_TRUE(log.Contains("/d is empty")) << log.Text();
}

TEST(OwnExePath, NamesTheRunningProgram)
{
    wchar_t expected[MAX_PATH];
    GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_STREQ(OwnExePath(), expected);
    // This compares pointers, not text. Equal pointers show that both calls return the same
    // buffer.
    EXPECT_EQ(OwnExePath(), OwnExePath());  // one fixed buffer, refilled on each call
}

}  // namespace
