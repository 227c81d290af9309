// The return values of the registry cleanup's building blocks (the whole cleanup is checked
// against a sample installation in the worker and scenario tests).
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <aclapi.h>

#include <cstdlib>
#include <string>

#include "app/run/app_state.h"
#include "app/steps/registry_cleanup.h"
#include "base/text/strings.h"
#include "base/win/system_info.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {

// Scratch tree under the current user's hive; each case deletes it first, and the whole
// Software\LumoraTests parent is removed after the last case.
const wchar_t* const kScratchKey = L"Software\\LumoraTests\\RegistryCleanup";
// The same entry path is laid out under both the machine and the user hive; the fixture's Clear
// deletes it in both before and after each test.
const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";

// Any failure to open for reading counts as absent, not only a missing key, so a key the test may
// not read would also show as gone.
bool KeyExists(HKEY root, const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    // SHSetValueW creates the key path when missing. A null name writes the default value. The
    // byte count includes the terminating null: "en" gives (2 + 1) * 2 = 6 bytes.
    SHSetValueW(root, path.c_str(), name, REG_SZ, value.c_str(), (DWORD)((value.size() + 1) * sizeof(wchar_t)));
}

TEST(RemoveKeyIfEmpty, RemovesOnlyKeysWithoutValuesOrSubkeys)
{
    LoadOptionalFunctions();
    const std::wstring base = kScratchKey;
    struct Case {
        const char* name;
        const wchar_t* defaultValue;  // null: none
        const wchar_t* namedValue;    // null: none
        bool subkey;
        bool exists;
        bool empty;
    } cases[] = {
        {"missing key", nullptr, nullptr, false, false, true},
        {"empty key", nullptr, nullptr, false, true, true},
        {"only a default value", L"x", nullptr, false, true, false},
        {"an empty default value still counts", L"", nullptr, false, true, false},
        {"a named value", nullptr, L"x", false, true, false},
        {"a subkey", nullptr, nullptr, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a deleted tree, so a Child subkey or value left by the previous
        // case cannot make an empty probe look full.
        SHDeleteKeyW(HKEY_CURRENT_USER, base.c_str());
        const std::wstring path = base + L"\\Probe";
        if (c.exists) {
            HKEY key;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        // These writes create the Probe key themselves, so they run only in cases where exists is
        // true; the subkey case makes Probe through Child.
        if (c.defaultValue) SetString(HKEY_CURRENT_USER, path, nullptr, c.defaultValue);
        if (c.namedValue) SetString(HKEY_CURRENT_USER, path, L"Name", c.namedValue);
        if (c.subkey) SetString(HKEY_CURRENT_USER, path + L"\\Child", L"v", L"1");

        // A missing key is reported as empty (true) too, as the first case expects.
        EXPECT_EQ(RemoveKeyIfEmpty(HKEY_CURRENT_USER, path.c_str()), c.empty);
        // The key may survive only when it existed and held something; an empty key must have been
        // deleted, not just reported.
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, path), c.exists && !c.empty);
    }
    SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\LumoraTests");
}

// Both hives are wiped before and after each test, and g_app.installDir points at m_install, the
// folder that RemoveUninstallKeys compares InstallLocation against.
class RemoveUninstallKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadOptionalFunctions();
        // Clear runs before the copy is made because it frees g_app.installDir; the other order
        // would free the fresh copy and leave a dangling pointer.
        Clear();
        g_app.installDir = WStrDup(m_install.path().c_str());
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            SHDeleteKeyW(root, kUninstallKey);
            SHDeleteKeyW(root, L"Software\\Lumora");
        }
        free(g_app.installDir);
        g_app.installDir = nullptr;
    }
    // Lays out the uninstall entry plus a settings key under Software\Lumora; the checks expect
    // the two to be removed together or both kept.
    static void LayOut(HKEY root, const wchar_t* location)
    {
        // A null location leaves out InstallLocation entirely, which is the "no location" case.
        if (location) SetString(root, kUninstallKey, L"InstallLocation", location);
        SetString(root, kUninstallKey, L"DisplayName", L"Lumora");
        SetString(root, L"Software\\Lumora\\Settings", L"Language", L"en");
    }
    ScratchDir m_install{L"uninstall-keys"};
    ScratchDir m_other{L"other-install"};
};

TEST_F(RemoveUninstallKeysTest, MachineWideKeysGoOnlyForThisInstallation)
{
    struct Case {
        const char* name;
        std::wstring location;  // empty: no InstallLocation value
        bool removed;
    } cases[] = {
        {"this installation", m_install.path(), true},
        {"another spelling of this installation", m_install.path() + L"\\.", true},
        {"the reader inside this installation", m_install.path() + L"\\Lumora.exe", true},
        {"another installation", m_other.path(), false},
        {"no location", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut(HKEY_LOCAL_MACHINE, c.location.empty() ? nullptr : c.location.c_str());
        // True only when the keys were removed. A location naming this folder by another spelling,
        // or naming a file inside it, still matches. Another folder, or no location at all, keeps
        // both keys.
        EXPECT_EQ(RemoveUninstallKeys(HKEY_LOCAL_MACHINE), c.removed);
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), !c.removed);
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Lumora"), !c.removed);
        // Removes whatever was kept, so each case starts with no entry.
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Lumora");
    }
}

TEST_F(RemoveUninstallKeysTest, PerUserKeysGoWhateverTheyName)
{
    LayOut(HKEY_CURRENT_USER, m_other.path().c_str());
    // The user's own hive is cleared even though InstallLocation names another folder.
    EXPECT_TRUE(RemoveUninstallKeys(HKEY_CURRENT_USER));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Lumora"));
    // Nothing left to remove is success too.
    EXPECT_TRUE(RemoveUninstallKeys(HKEY_CURRENT_USER));
}

// The machine's classes need the process's own rights to their last removal: the desktop user's
// token (with UAC a filtered one, without the administrators group) may not write there, and a
// class left behind would start a deleted reader. Under Wine a key whose access list names only
// administrators and SYSTEM refuses such a token, as Windows does.
TEST(RemoveFileAssociations, TheMachinesClassesGoWithTheProcessRightsWhenTheUserCannotWriteThere)
{
    LoadOptionalFunctions();
    // A token like the process's own but without the administrators group, standing in for a
    // UAC-filtered desktop user.
    UniqueHandle standard = MakeTokenWithoutAdministrators();
    ASSERT_TRUE(standard);
    DesktopUser filtered = ProcessAccountAsDesktopUser(DesktopUserSource::LinkedToken);
    // The account found for the desktop user keeps its identity, but its token is replaced with a
    // primary copy of the filtered token, so user-rights steps run as a non-administrator.
    filtered.token.reset();
    ASSERT_TRUE(DuplicateTokenEx(standard.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                                 filtered.token.put()));
    RunDesktopUserOverride user(std::move(filtered));

    const wchar_t* const classKey = L"Software\\Classes\\Lumora.pdf";
    // The open command names a reader that no longer exists, the kind of class that must not be
    // left behind.
    SetString(HKEY_LOCAL_MACHINE, std::wstring(classKey) + L"\\Shell\\Open\\Command", nullptr, L"\"C:\\gone\\Lumora.exe\" \"%1\"");
    SetString(HKEY_LOCAL_MACHINE, classKey, L"previous.pdf", L"AcroExch.Document");
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr, system = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                         &administrators));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    EXPLICIT_ACCESSW entries[2] = {};
    PSID sids[2] = {administrators, system};
    for (int i = 0; i < 2; ++i) {
        entries[i].grfAccessPermissions = KEY_ALL_ACCESS;
        entries[i].grfAccessMode = SET_ACCESS;
        // Inheritance carries the same two entries down to Shell\Open\Command, so the subkeys
        // refuse the filtered token as well.
        entries[i].grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[i].Trustee.ptstrName = static_cast<LPWSTR>(sids[i]);
    }
    PACL acl = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclW(2, entries, nullptr, &acl));
    std::wstring named = std::wstring(L"MACHINE\\") + classKey;
    // The protected flag stops entries being inherited from Software\Classes, so only
    // administrators and SYSTEM keep access to the class.
    ASSERT_EQ(ERROR_SUCCESS, SetNamedSecurityInfoW(&named[0], SE_REGISTRY_KEY,
                                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                   nullptr, nullptr, acl, nullptr));
    LocalFree(acl);
    FreeSid(administrators);
    FreeSid(system);
    {
        // Confirms the filtered token really is refused. Without that the test could pass even
        // though the process's rights were never used.
        ThreadImpersonation as(standard.get());
        HKEY probe;
        ASSERT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey, 0, KEY_READ, &probe))
            << "this system lets the filtered token into the machine's class";
    }

    RemoveFileAssociations();

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, classKey));
    // Deletes the class in any case, so a failed run leaves nothing for later runs.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, classKey);
}

}  // namespace
