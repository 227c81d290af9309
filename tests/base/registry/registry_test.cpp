/*
 * Tests the registry helpers: mapping per-user requests to the desktop user's hive under
 * HKEY_USERS, reading strings, writing default values, removing keys and values, and unlocking
 * keys. Helpers at the top build scratch data and set deny-all lists through the plain Win32
 * calls, so that only the helpers under test use the code being tested. The RegistryTest fixture
 * gives each test its own key, named after the test, under both HKEY_CURRENT_USER and
 * HKEY_LOCAL_MACHINE. It clears that key before and after each test, first resetting any access
 * lists so leftovers from a failed run can still be deleted.
 */
#include "base/registry/registry.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlwapi.h>

#include <string>

#include "base/identity/desktop_user.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/support/debug_capture.h"
#include "tests/support/token_helpers.h"

namespace {
// Hands the string to a UniqueWStr so it is released on return, and turns a null result into the
// marker "<null>", so a failed read can be compared against an expected text like any other
// result.
std::wstring Owned(wchar_t* text)
{
    UniqueWStr owned(text);
    return owned ? std::wstring(owned.get()) : std::wstring(L"<null>");
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM extra = 0)
{
    UniqueHkey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | extra, key.put()) == ERROR_SUCCESS;
}

// RegCreateKeyExW creates every missing key along the path. ASSERT inside a void helper returns
// only from the helper, so the calling test goes on after a failure here.
void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD bytes,
              REGSAM extra = 0)
{
    UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | extra, nullptr,
                                             key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes));
}

void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text, REGSAM extra = 0)
{
    // The byte count covers the terminator at two bytes per UTF-16 unit: "value one" is 9 units,
    // so 20 bytes; the empty text is 2 bytes.
    SetValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), extra);
}

// A DACL with no entries: every open for reading or writing is refused.
void DenyEveryone(HKEY root, const std::wstring& path)
{
    UniqueHkey key;
    // Only WRITE_DAC is requested, which is all that setting the list needs.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, path.c_str(), 0, WRITE_DAC, key.put()));
    ACL acl;
    // sizeof acl is just the header, so InitializeAcl yields an empty list; an empty list denies
    // all access, unlike the null list that OpenUp sets.
    ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
    ASSERT_EQ(ERROR_SUCCESS, SetSecurityInfo(key.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                             &acl, nullptr));
}

// Scratch keys under Software\LumoraTests\<test name> in HKCU and HKLM.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before any helper under test runs in the test.
        LoadOptionalFunctions();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // Test names are plain ASCII identifiers, so copying each char into a wchar_t widens them
        // correctly.
        key = L"Software\\LumoraTests\\" + std::wstring(name.begin(), name.end());
        // Clearing here as well removes anything a crashed earlier run left under the same name.
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        // OpenUp has to run before SHDeleteKeyW, which cannot open or delete a key whose list
        // denies the caller.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            OpenUp(root, key);  // undo deny-all lists a failed test may have left
            SHDeleteKeyW(root, key.c_str());
        }
        // The key that MachineReadsFindTheSixtyFourBitView writes through the 64-bit view is
        // removed through that same view.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (key + L"64").c_str(), KEY_WOW64_64KEY, 0);
        // RegDeleteKeyW fails on a key that still has sub-keys, so the shared parent goes only
        // when no test key is left below it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\LumoraTests");  // only once it is empty
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\LumoraTests");
    }
    // Gives the key and everything below it a null list (full access for everyone).
    static void OpenUp(HKEY root, const std::wstring& path)
    {
        UniqueHkey dac;
        // The key itself is opened first so that the enumeration below is not refused by its own
        // list.
        if (RegOpenKeyExW(root, path.c_str(), 0, WRITE_DAC, dac.put()) != ERROR_SUCCESS) return;
        SetSecurityInfo(dac.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr);
        // The WRITE_DAC handle is closed before the key is reopened with enumeration rights.
        dac.reset();
        UniqueHkey list;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, list.put()) != ERROR_SUCCESS) return;
        // 256 units hold the longest key name of 255 characters plus its terminator.
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Reset on each pass because RegEnumKeyExW overwrites it with the length of the name
            // it returned.
            DWORD units = 256;
            // Ends at ERROR_NO_MORE_ITEMS or any other error. Indexes stay stable because OpenUp
            // deletes nothing while it walks the keys.
            if (RegEnumKeyExW(list.get(), i, name, &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            OpenUp(root, path + L"\\" + name);
        }
    }
    // Path relative to the root, the same under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
    std::wstring key;
};
}  // namespace

// In this table, the root and path change only for HKEY_CURRENT_USER with act set and a non-empty
// SID. The first row becomes HKEY_USERS with "S-1-5-21-1-2-3-500\Software\Classes".
// HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, act false, a null SID and an empty SID all keep the
// request as it is.
TEST(RegistryMapping, RewritesOnlyPerUserRequestsWhenTheDesktopUserIsServed)
{
    struct Case {
        HKEY root;
        bool act;
        const wchar_t* sid;
        const wchar_t* subKey;
        HKEY expectedRoot;
        const wchar_t* expectedKey;
    } cases[] = {
        {HKEY_CURRENT_USER, true, L"S-1-5-21-1-2-3-500", L"Software\\Classes", HKEY_USERS,
         L"S-1-5-21-1-2-3-500\\Software\\Classes"},
        {HKEY_CURRENT_USER, false, L"S-1-5-21-1-2-3-500", L"Software\\Classes", HKEY_CURRENT_USER,
         L"Software\\Classes"},
        {HKEY_LOCAL_MACHINE, true, L"S-1-5-21-1-2-3-500", L"Software\\Classes", HKEY_LOCAL_MACHINE,
         L"Software\\Classes"},
        {HKEY_CLASSES_ROOT, true, L"S-1-5-21-1-2-3-500", L".pdf", HKEY_CLASSES_ROOT, L".pdf"},
        {HKEY_CURRENT_USER, true, nullptr, L"Software\\Classes", HKEY_CURRENT_USER, L"Software\\Classes"},
        {HKEY_CURRENT_USER, true, L"", L"Software\\Classes", HKEY_CURRENT_USER, L"Software\\Classes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.expectedKey));
        HKEY root = c.root;
        // The sub-key is passed by address, so it may point at another string afterwards; Owned
        // takes whichever one it holds in the end.
        wchar_t* subKey = _wcsdup(c.subKey);
        RegMapCurrentUserWith(&root, &subKey, c.act, c.sid);
        EXPECT_EQ(c.expectedRoot, root);
        EXPECT_EQ(c.expectedKey, Owned(subKey));
    }
}

TEST_F(RegistryTest, RedirectionUnderThisSystemsOwnAnswers)
{
    // Per-user requests go to the desktop user's own hive when that user is another account
    // than the process's. Wine: one account, so HKCU is that hive and nothing is rewritten,
    // although the account database calls the session user a guest.
    ASSERT_NE(nullptr, GetProcessUserSid());
    // The SID is copied into a string the test owns, so the later comparison does not depend on
    // the object RunDesktopUser returns.
    bool another = RunDesktopUser().anotherAccount;
    UniqueWStr desktopUser(WStrDup(RunDesktopUser().sid.get()));
    HKEY root = HKEY_CURRENT_USER;
    wchar_t* subKey = _wcsdup(L"Software\\Classes");
    RegMapCurrentUser(&root, &subKey);
    std::wstring mapped = Owned(subKey);
    if (another) {
        EXPECT_EQ(HKEY_USERS, root);
        EXPECT_EQ(std::wstring(desktopUser.get()) + L"\\Software\\Classes", mapped);
    } else {
        EXPECT_EQ(HKEY_CURRENT_USER, root);
        EXPECT_EQ(L"Software\\Classes", mapped);
    }
    EXPECT_FALSE(another) << "Wine runs every program as one account";

    // Whatever the decision, writes, reads and removals meet in the same place.
    ASSERT_TRUE(RegWriteDefaultString(HKEY_CURRENT_USER, key.c_str(), L"mapped"));
    EXPECT_EQ(L"mapped", Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), nullptr, true)));
    EXPECT_EQ(L"mapped", Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), nullptr, false)));
    // HKEY_CURRENT_USER is the process account's hive, so the same value must also be found under
    // HKEY_USERS by the process SID.
    std::wstring underUsers = std::wstring(GetProcessUserSid()) + L"\\" + key;
    EXPECT_EQ(L"mapped", Owned(RegReadString(HKEY_USERS, underUsers.c_str(), nullptr, false)));
    EXPECT_TRUE(RegRemoveKey(false, HKEY_CURRENT_USER, key.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
}

// Whatever told who the desktop user is, another account's per-user work goes to that account's
// own hive, by its SID; the process's own account keeps HKEY_CURRENT_USER.
TEST_F(RegistryTest, AnotherAccountsHiveWhateverTheSource)
{
    // A SID that is not the process account's, used to play another desktop user.
    const wchar_t* other = L"S-1-5-21-7-7-7-1107";
    for (DesktopUserSource source : {DesktopUserSource::LinkedToken, DesktopUserSource::ShellWindow,
                                     DesktopUserSource::Taskbar, DesktopUserSource::ConsoleSession}) {
        SCOPED_TRACE(static_cast<int>(source));
        for (bool another : {true, false}) {
            // With nullptr, the override presents the process's own account as the desktop user,
            // for each source in turn; the override lasts until the end of the loop body.
            RunDesktopUserOverride user(ProcessAccountAsDesktopUser(source, another ? other : nullptr));
            HKEY root = HKEY_CURRENT_USER;
            wchar_t* subKey = _wcsdup(L"Software\\Classes");
            RegMapCurrentUser(&root, &subKey);
            EXPECT_EQ(another ? HKEY_USERS : HKEY_CURRENT_USER, root);
            EXPECT_EQ(another ? std::wstring(other) + L"\\Software\\Classes" : L"Software\\Classes", Owned(subKey));
        }
    }
    // No desktop user: nothing to map to (no per-user step runs then).
    RunDesktopUserOverride none{DesktopUser{}};
    HKEY root = HKEY_CURRENT_USER;
    wchar_t* subKey = _wcsdup(L"Software\\Classes");
    RegMapCurrentUser(&root, &subKey);
    EXPECT_EQ(HKEY_CURRENT_USER, root);
    EXPECT_EQ(L"Software\\Classes", Owned(subKey));
}

TEST_F(RegistryTest, NoRedirectionWhileImpersonatingAStandardUser)
{
    // A token without the administrators group; while the thread uses it, the request must stay on
    // HKEY_CURRENT_USER.
    UniqueHandle standard = MakeTokenWithoutAdministrators();
    ASSERT_TRUE(standard) << "cannot make a token without the administrators group";
    ThreadImpersonation as(standard.get());
    ASSERT_TRUE(as.ok());
    HKEY root = HKEY_CURRENT_USER;
    wchar_t* subKey = _wcsdup(L"Software\\Classes");
    RegMapCurrentUser(&root, &subKey);
    EXPECT_EQ(HKEY_CURRENT_USER, root);
    EXPECT_EQ(L"Software\\Classes", Owned(subKey));
}

TEST_F(RegistryTest, ReadsStrings)
{
    SetString(HKEY_CURRENT_USER, key, L"Text", L"value one");
    SetString(HKEY_CURRENT_USER, key, L"Empty", L"");
    SetString(HKEY_CURRENT_USER, key, nullptr, L"default");
    // Stored without a terminator: still comes back terminated.
    SetValue(HKEY_CURRENT_USER, key, L"Bare", REG_SZ, L"abcdef", 6 * 2);
    // Another type comes back as its raw bytes read as UTF-16.
    DWORD number = 0x00420041;  // "AB"
    SetValue(HKEY_CURRENT_USER, key, L"Number", REG_DWORD, &number, sizeof number);

    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"Text", L"value one"}, {L"Empty", L""},  {nullptr, L"default"},
        {L"Bare", L"abcdef"},    {L"Number", L"AB"}, {L"Missing", L"<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : L"(default)");
        // Each case is read with both values of the last flag and must give the same text either
        // way.
        EXPECT_EQ(c.expected, Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), c.name, false)));
        EXPECT_EQ(c.expected, Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), c.name, true)));
    }
    // A missing key gives null, just like a missing value.
    EXPECT_EQ(L"<null>", Owned(RegReadString(HKEY_CURRENT_USER, (key + L"\\none").c_str(), L"Text", true)));
}

TEST_F(RegistryTest, MachineReadsFindTheSixtyFourBitView)
{
    // Written through the 64-bit view only: a 32-bit reader finds it on its second attempt
    // (this test program is 64-bit, where both attempts see the same view).
    std::wstring only64 = key + L"64";
    // The key is written through the 64-bit view only; Clean deletes it through the same view.
    SetString(HKEY_LOCAL_MACHINE, only64, L"InstallLocation", L"C:\\Program Files\\Lumora", KEY_WOW64_64KEY);
    EXPECT_EQ(L"C:\\Program Files\\Lumora",
              Owned(RegReadString(HKEY_LOCAL_MACHINE, only64.c_str(), L"InstallLocation", true)));
    // A missing value still gives null after both attempts.
    EXPECT_EQ(L"<null>", Owned(RegReadString(HKEY_LOCAL_MACHINE, only64.c_str(), L"Missing", true)));
}

TEST_F(RegistryTest, WritesTheDefaultValueAsText)
{
    // Two keys that do not exist yet, one with a space in its name; the write must create both.
    std::wstring deep = key + L"\\created\\on demand";
    ASSERT_TRUE(RegWriteDefaultString(HKEY_CURRENT_USER, deep.c_str(), L"Lumora.Document"));
    DWORD type = 0;
    wchar_t data[64] = {};
    // SHGetValueW takes the buffer size in bytes and returns the size of the data.
    DWORD bytes = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, SHGetValueW(HKEY_CURRENT_USER, deep.c_str(), nullptr, &type, data, &bytes));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // 15 characters plus the terminator at two bytes each gives 32 bytes.
    EXPECT_EQ((wcslen(L"Lumora.Document") + 1) * 2, bytes);
    EXPECT_STREQ(L"Lumora.Document", data);
    // Overwrite with an empty text.
    ASSERT_TRUE(RegWriteDefaultString(HKEY_CURRENT_USER, deep.c_str(), L""));
    // An empty default value reads back as an empty text, not as null.
    EXPECT_EQ(L"", Owned(RegReadString(HKEY_CURRENT_USER, deep.c_str(), nullptr, true)));
}

TEST_F(RegistryTest, RemovesKeysAndValues)
{
    SetString(HKEY_CURRENT_USER, key + L"\\a\\b", L"v", L"x");
    SetString(HKEY_CURRENT_USER, key, L"Keep", L"k");
    SetString(HKEY_CURRENT_USER, key, L"Drop", L"d");

    EXPECT_TRUE(RegRemoveValue(HKEY_CURRENT_USER, key.c_str(), L"Drop"));
    EXPECT_EQ(L"<null>", Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), L"Drop", false)));
    EXPECT_EQ(L"k", Owned(RegReadString(HKEY_CURRENT_USER, key.c_str(), L"Keep", false)));
    // Removing a value that is already gone, or one under a missing key, counts as success.
    EXPECT_TRUE(RegRemoveValue(HKEY_CURRENT_USER, key.c_str(), L"Drop"));  // already gone
    EXPECT_TRUE(RegRemoveValue(HKEY_CURRENT_USER, (key + L"\\no such key").c_str(), L"Drop"));

    // Removes a together with its sub-key b, while the key above it stays.
    EXPECT_TRUE(RegRemoveKey(false, HKEY_CURRENT_USER, (key + L"\\a").c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + L"\\a"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key));
    EXPECT_TRUE(RegRemoveKey(false, HKEY_CURRENT_USER, (key + L"\\a").c_str()));  // never there now
    EXPECT_TRUE(RegRemoveKey(true, HKEY_CURRENT_USER, (key + L"\\never").c_str()));

    // A machine key with a sub-key is removed as a whole tree.
    SetString(HKEY_LOCAL_MACHINE, key + L"\\sub", L"v", L"x");
    EXPECT_TRUE(RegRemoveKey(false, HKEY_LOCAL_MACHINE, key.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST_F(RegistryTest, RefusesToRemoveAWholeRoot)
{
    SetString(HKEY_CURRENT_USER, key, L"v", L"x");
    // Collects debug output for as long as it exists, so the refusal message can be checked.
    DebugCapture log;
    // Both an empty and a null sub-key are refused, with and without the unlock flag, and the
    // scratch key survives.
    EXPECT_FALSE(RegRemoveKey(false, HKEY_CURRENT_USER, L""));
    EXPECT_FALSE(RegRemoveKey(true, HKEY_CURRENT_USER, nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key));
    EXPECT_TRUE(log.Contains("Refused to remove a registry root")) << log.Text();
}

TEST_F(RegistryTest, UnlockWritesASingleFullAccessEntryForTheCaller)
{
    SetString(HKEY_CURRENT_USER, key, L"v", L"x");
    DenyEveryone(HKEY_CURRENT_USER, key);
    // Stops the test where the system does not enforce the empty list, since the unlock would then
    // prove nothing.
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, key)) << "the deny-all list is not enforced";

    RegUnlockKey(HKEY_CURRENT_USER, key.c_str());

    UniqueHkey open;
    // READ_CONTROL is enough to read the new list back.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, READ_CONTROL, open.put()));
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // GetSecurityInfo allocates the descriptor and sets dacl to point inside it, so freeDescriptor
    // must outlive every use of dacl.
    ASSERT_EQ(ERROR_SUCCESS, GetSecurityInfo(open.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                             &dacl, nullptr, &descriptor));
    UniqueLocal freeDescriptor(descriptor);
    ASSERT_NE(nullptr, dacl);
    ASSERT_EQ(1, dacl->AceCount);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
    EXPECT_EQ(static_cast<ACCESS_MASK>(KEY_ALL_ACCESS), ace->Mask);
    wchar_t* sidText = nullptr;
    // SidStart is the first DWORD of the SID stored in the entry, so its address is the SID
    // itself.
    ASSERT_TRUE(ConvertSidToStringSidW(&ace->SidStart, &sidText));
    UniqueLocal freeSid(sidText);
    EXPECT_STREQ(GetProcessUserSid(), sidText);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key));

    // Unlocking a missing key must return without failing the test.
    RegUnlockKey(HKEY_CURRENT_USER, (key + L"\\missing").c_str());  // gives up quietly
}

TEST_F(RegistryTest, RefusedTreeRemovalFallsBackToTheBareKey)
{
    // SHDeleteKeyW cannot open a key whose list denies everyone; deleting the key alone still
    // works where the right to delete is granted (Wine grants it), so the key goes.
    SetString(HKEY_CURRENT_USER, key + L"\\bare", L"v", L"x");
    // The empty list is set only on the leaf, so its parent can still be opened for the delete.
    DenyEveryone(HKEY_CURRENT_USER, key + L"\\bare");
    EXPECT_TRUE(RegRemoveKey(false, HKEY_CURRENT_USER, (key + L"\\bare").c_str()));
    UniqueHkey gone;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExW(HKEY_CURRENT_USER, (key + L"\\bare").c_str(), 0, READ_CONTROL, gone.put()));

    // With a sub-key the bare deletion cannot help either: the removal reports failure.
    SetString(HKEY_CURRENT_USER, key + L"\\parent\\child", L"v", L"x");
    // The list denies everyone on the parent, which still holds child, so neither the tree removal
    // nor the bare delete can succeed.
    DenyEveryone(HKEY_CURRENT_USER, key + L"\\parent");
    EXPECT_FALSE(RegRemoveKey(false, HKEY_CURRENT_USER, (key + L"\\parent").c_str()));
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, (key + L"\\parent").c_str(), 0, READ_CONTROL, gone.put()));
    // The handle is closed before the unlocking removal is tried.
    gone.reset();
    EXPECT_TRUE(RegRemoveKey(true, HKEY_CURRENT_USER, (key + L"\\parent").c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + L"\\parent"));
}

TEST_F(RegistryTest, UnlockFlagRemovesAKeyThatDeniesTheUser)
{
    SetString(HKEY_CURRENT_USER, key + L"\\child", L"v", L"x");
    SetString(HKEY_CURRENT_USER, key, L"v", L"x");
    DenyEveryone(HKEY_CURRENT_USER, key);
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
    // The unlock flag lets the removal get past the key's empty list and take its child as well.
    EXPECT_TRUE(RegRemoveKey(true, HKEY_CURRENT_USER, key.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + L"\\child"));
    UniqueHkey gone;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, READ_CONTROL, gone.put()));
}

TEST_F(RegistryTest, RefusedValueRemovalLeavesItsReasonAsTheLastError)
{
    SetString(HKEY_CURRENT_USER, key, L"Drop", L"d");
    DenyEveryone(HKEY_CURRENT_USER, key);
    // Cleared first, so the check below sees only what RegRemoveValue left behind.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(RegRemoveValue(HKEY_CURRENT_USER, key.c_str(), L"Drop"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}
