// What the shipped 32-bit uninstaller sees on 64-bit Windows: machine-wide keys under
// HKLM\Software live in the registry's 32-bit view (Software\Wow6432Node of the 64-bit view),
// HKCU\Software is shared, and the system folder is the 32-bit one. Only a 32-bit process on a
// 64-bit system shows any of this; elsewhere these tests are skipped and say why.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>
#include <string>

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "app/steps/registry_cleanup.h"
#include "base/registry/registry.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/support/test_env.h"

namespace {

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";
const std::wstring kProductKey = L"Software\\Lumora";

bool IsWow64()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

#define REQUIRE_WOW64()                                                                                   \
    if (!IsWow64()) GTEST_SKIP() << "only a 32-bit process on 64-bit Windows has a 32-bit registry view " \
                                    "and a redirected system folder"

// "Software\X" as the 64-bit view names the 32-bit view's key.
std::wstring In32BitView(const std::wstring& softwarePath)
{
    return L"Software\\Wow6432Node" + softwarePath.substr(std::wstring(L"Software").size());
}

bool KeyExists(const std::wstring& path, REGSAM view)
{
    UniqueHkey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

void SetString(const std::wstring& path, const wchar_t* name, const std::wstring& value, REGSAM view)
{
    UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                             nullptr, key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

void DeleteTree(const std::wstring& path, REGSAM view)
{
    UniqueHkey parent;
    size_t cut = path.find_last_of(L'\\');
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view, parent.put()) ==
        ERROR_SUCCESS)
        RegDeleteTreeW(parent.get(), path.substr(cut + 1).c_str());
}

std::wstring Owned(wchar_t* text)
{
    UniqueWStr owned(text);
    return owned ? std::wstring(owned.get()) : std::wstring(L"<null>");
}

class Wow64ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadOptionalFunctions();
        Clear();
        g_app.installDir = WStrDup(m_install.path().c_str());
    }
    void TearDown() override { Clear(); }
    void Clear()
    {
        for (const std::wstring& key : {kUninstallKey, kProductKey}) {
            DeleteTree(key, KEY_WOW64_32KEY);
            DeleteTree(key, KEY_WOW64_64KEY);
        }
        free(g_app.installDir);
        g_app.installDir = nullptr;
    }
    // What a 32-bit installer writes: its own (default) view.
    void InstallAs32BitInstaller(const std::wstring& location)
    {
        SetString(kUninstallKey, L"InstallLocation", location, 0);
        SetString(kUninstallKey, L"DisplayName", L"Lumora", 0);
        SetString(kProductKey + L"\\Settings", L"Language", L"en", 0);
    }
    ScratchDir m_install{L"wow64-install"};
    ScratchDir m_other{L"wow64-other"};
};

TEST_F(Wow64ViewTest, EntriesOfA32BitInstallerAreFoundAndRemovedInTheWow6432Node)
{
    REQUIRE_WOW64();
    InstallAs32BitInstaller(m_install.path());
    // Where they physically are: the 64-bit view's Wow6432Node, not its own Software key.
    ASSERT_TRUE(KeyExists(In32BitView(kUninstallKey), KEY_WOW64_64KEY));
    ASSERT_TRUE(KeyExists(In32BitView(kProductKey), KEY_WOW64_64KEY));
    ASSERT_FALSE(KeyExists(kUninstallKey, KEY_WOW64_64KEY));
    // A 64-bit program's entry of the same name at the native place belongs to someone else.
    SetString(kUninstallKey, L"InstallLocation", m_other.path(), KEY_WOW64_64KEY);
    SetString(kProductKey, L"Kind", L"64-bit", KEY_WOW64_64KEY);

    free(g_app.installDir);
    g_app.installDir = nullptr;
    UniqueWStr found(FindInstallDir());
    EXPECT_EQ(Owned(found.release()), m_install.path());

    g_app.installDir = WStrDup(m_install.path().c_str());
    EXPECT_TRUE(RemoveUninstallKeys(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(KeyExists(In32BitView(kUninstallKey), KEY_WOW64_64KEY));
    EXPECT_FALSE(KeyExists(In32BitView(kProductKey), KEY_WOW64_64KEY));
    EXPECT_TRUE(KeyExists(kUninstallKey, KEY_WOW64_64KEY));
    EXPECT_TRUE(KeyExists(kProductKey, KEY_WOW64_64KEY));
}

TEST_F(Wow64ViewTest, AnEntryOnlyInThe64BitViewIsReadOnTheSecondAttemptAndRemovedThere)
{
    REQUIRE_WOW64();
    SetString(kUninstallKey, L"InstallLocation", m_install.path(), KEY_WOW64_64KEY);
    SetString(kProductKey + L"\\Settings", L"Language", L"en", KEY_WOW64_64KEY);
    ASSERT_FALSE(KeyExists(kUninstallKey, KEY_WOW64_32KEY));

    // The read finds it only through the retry in the 64-bit view.
    EXPECT_EQ(Owned(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey.c_str(), L"InstallLocation", true)),
              m_install.path());
    free(g_app.installDir);
    g_app.installDir = nullptr;
    EXPECT_EQ(Owned(FindInstallDir()), m_install.path());

    // Removal goes to the view where the entry was found, with its product key.
    g_app.installDir = WStrDup(m_install.path().c_str());
    EXPECT_TRUE(RemoveUninstallKeys(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(KeyExists(kUninstallKey, KEY_WOW64_64KEY));
    EXPECT_FALSE(KeyExists(kProductKey, KEY_WOW64_64KEY));
}

TEST_F(Wow64ViewTest, TheOwnViewWinsAndAMissingValueIsLookedForInThe64BitView)
{
    REQUIRE_WOW64();
    SetString(kUninstallKey, L"InstallLocation", L"C:\\32-bit view", KEY_WOW64_32KEY);
    SetString(kUninstallKey, L"InstallLocation", L"C:\\64-bit view", KEY_WOW64_64KEY);
    SetString(kUninstallKey, L"Only64", L"found", KEY_WOW64_64KEY);
    EXPECT_EQ(Owned(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey.c_str(), L"InstallLocation", false)),
              L"C:\\32-bit view");
    // A value missing from the own view's existing key is looked for in the other view too.
    EXPECT_EQ(Owned(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey.c_str(), L"Only64", false)), L"found");
}

// Reads the machine type from the PE header of the image mapped at module.
WORD ImageMachine(HMODULE module)
{
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->FileHeader.Machine;
}

// The machine type written in a file's PE header, or 0.
WORD FileMachine(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return 0;
    BYTE header[4096];
    DWORD read = 0;
    if (!ReadFile(file.get(), header, sizeof header, &read, nullptr) || read < sizeof(IMAGE_DOS_HEADER)) return 0;
    LONG offset = reinterpret_cast<IMAGE_DOS_HEADER*>(header)->e_lfanew;
    if (offset < 0 || offset + sizeof(IMAGE_NT_HEADERS32) > read) return 0;
    return reinterpret_cast<IMAGE_NT_HEADERS32*>(header + offset)->FileHeader.Machine;
}

TEST(Wow64SystemFolder, SystemLibrariesComeFromThe32BitSystemFolder)
{
    REQUIRE_WOW64();
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring folder = system;
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // The process's system folder is "System32" by name; the files behind it are the 32-bit ones.
    EXPECT_EQ(_wcsicmp(PathFindFileNameW(system), L"system32"), 0);

    for (const wchar_t* name : {L"version.dll", L"dwmapi.dll", L"uxtheme.dll", L"netapi32.dll", L"wtsapi32.dll"}) {
        SCOPED_TRACE(testing::Message() << "library " << std::string(name, name + wcslen(name)));
        HMODULE module = LoadSystemLibrary(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(ImageMachine(module), IMAGE_FILE_MACHINE_I386);
        wchar_t loaded[MAX_PATH];
        ASSERT_GT(GetModuleFileNameW(module, loaded, MAX_PATH), 0u);
        EXPECT_EQ(_wcsicmp(loaded, (folder + L"\\" + name).c_str()), 0) << "loaded from another folder";
        // The same name as the process sees it is the 32-bit file; the 64-bit system folder,
        // reached through its alias for 32-bit programs, holds the 64-bit one.
        EXPECT_EQ(FileMachine(folder + L"\\" + name), IMAGE_FILE_MACHINE_I386);
        EXPECT_EQ(FileMachine(std::wstring(windows) + L"\\Sysnative\\" + name), IMAGE_FILE_MACHINE_AMD64);
    }

    // The version read from kernel32.dll is the one of the file the process sees.
    DWORD most = 0, least = 0;
    EXPECT_TRUE(GetKernelProductVersion(&most, &least));
    EXPECT_GE(HIWORD(most), 5u);
}

}  // namespace
