// Who may change a folder: the desktop user's own rights are checked on the folder and on every
// folder of its path, against the security descriptors Wine makes up from Unix owners.
#include "base/files/folder_trust.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/win/handles.h"
#include "tests/support/admin_only_drive.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {
UniqueHandle ProcessToken()
{
    UniqueHandle token;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.put());
    return token;
}

class FolderTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HostLinksAvailable()) GTEST_SKIP() << "needs Wine's host side";
        ASSERT_TRUE(drive.ok());
        // Programs and Programs\Lumora only administrators may change; Programs\Open and
        // Shared\Locked (in a folder the user may change) the user may change or swap.
        ASSERT_TRUE(drive.MakeFolder(L"Programs", true));
        ASSERT_TRUE(drive.MakeFolder(L"Programs\\Lumora", true));
        ASSERT_TRUE(drive.MakeFolder(L"Programs\\Lumora\\Icons", true));
        ASSERT_TRUE(drive.MakeFolder(L"Programs\\Open", false));
        ASSERT_TRUE(drive.MakeFolder(L"Shared", false));
        ASSERT_TRUE(drive.MakeFolder(L"Shared\\Locked", true));
        token = ProcessToken();
        ASSERT_TRUE(token);
    }
    AdministratorsOnlyDrive drive;
    UniqueHandle token;
};

TEST_F(FolderTrustTest, DecidesByTheFolderAndEveryFolderOnItsPath)
{
    const std::wstring root = drive.root();
    struct Case {
        std::wstring folder;
        bool administratorsOnly;
    } cases[] = {
        {root + L"Programs\\Lumora", true},
        {root + L"Programs\\Lumora\\", true},           // a trailing separator names the same folder
        {root + L"Programs\\Lumora\\Icons", true},
        {L"\\\\?\\" + root + L"Programs\\Lumora", true},  // the long form too
        {root + L"Programs\\Lumora\\..\\Lumora", true},
        {root, true},
        {root + L"Programs\\Open", false},               // the user may add and delete entries
        {root + L"Shared\\Locked", false},              // its parent lets the user swap it
        {root + L"Programs\\Missing", false},
        {L"C:\\windows", false},                        // C:'s root belongs to the prefix's user
        {L"\\\\server\\share\\Lumora", false},
        {L"Lumora", false},                             // relative to the working folder on C:
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.administratorsOnly, OnlyAdministratorsCanChangeFor(c.folder.c_str(), token.get()))
            << std::string(c.folder.begin(), c.folder.end());
    EXPECT_FALSE(OnlyAdministratorsCanChangeFor(nullptr, token.get()));
    EXPECT_FALSE(OnlyAdministratorsCanChangeFor((root + L"Programs\\Lumora").c_str(), nullptr));
}

TEST_F(FolderTrustTest, ALinkOnThePathIsNeverTrusted)
{
    // A link to an administrators-only folder, itself in an administrators-only folder.
    std::wstring link = drive.root() + L"Programs\\Link";
    ASSERT_EQ(0, RunHostShell(L"ln -sn " + ShellQuoted(drive.HostPath(L"Programs/Lumora")) + L" " +
                              ShellQuoted(drive.HostPath(L"Programs/Link"))));
    EXPECT_FALSE(OnlyAdministratorsCanChangeFor(link.c_str(), token.get()));
    EXPECT_FALSE(OnlyAdministratorsCanChangeFor((link + L"\\Icons").c_str(), token.get()));
    EXPECT_TRUE(OnlyAdministratorsCanChangeFor((drive.root() + L"Programs\\Lumora\\Icons").c_str(), token.get()));
}

TEST_F(FolderTrustTest, AsksWithTheRunsDesktopUsersToken)
{
    // The run's desktop user (Wine: the linked token) is asked, with or without a taskbar.
    std::wstring folder = drive.root() + L"Programs\\Lumora";
    EXPECT_TRUE(OnlyAdministratorsCanChange(folder.c_str()));
    EXPECT_FALSE(OnlyAdministratorsCanChange((drive.root() + L"Programs\\Open").c_str()));
    EXPECT_FALSE(OnlyAdministratorsCanChange(L"C:\\windows"));
}

// A token below medium integrity is refused writes its user has (the system's default label):
// it never makes a folder "only administrators".
TEST_F(FolderTrustTest, ATokenBelowMediumIntegrityNeverVouchesForAFolder)
{
    std::wstring folder = drive.root() + L"Programs\\Lumora";
    struct Case {
        DWORD integrity;
        bool administratorsOnly;
    } cases[] = {
        {SECURITY_MANDATORY_UNTRUSTED_RID, false}, {SECURITY_MANDATORY_LOW_RID, false},
        {SECURITY_MANDATORY_MEDIUM_RID - 1, false}, {SECURITY_MANDATORY_MEDIUM_RID, true},
        {SECURITY_MANDATORY_HIGH_RID, true},       {SECURITY_MANDATORY_SYSTEM_RID, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.administratorsOnly, OnlyAdministratorsCanChangeAt(folder.c_str(), token.get(), c.integrity))
            << "integrity " << std::hex << c.integrity;
}

// Without a desktop user there is no token to ask: the folders' own access lists and owners
// decide, as they stand for any standard user. Wine makes every folder's descriptor name a user:
// the prefix's user owns C:\ and the folders that user may change, and ANONYMOUS LOGON (which
// any program may impersonate) owns and may change the "administrators-only" ones, so here no
// folder passes, although the desktop user's token could change none of those (see above).
// Which grants count is shown on descriptors built in memory (StandardUserRights, below).
TEST_F(FolderTrustTest, WithoutADesktopUserNoFolderOfThePathMayGrantAStandardUserAnyChange)
{
    const std::wstring root = drive.root();
    struct Case {
        std::wstring folder;
        bool administratorsOnly;
    } cases[] = {
        {root + L"Programs\\Lumora", false},
        {root + L"Programs\\Lumora\\Icons", false},
        {root, false},
        {root + L"Programs\\Open", false},
        {root + L"Shared\\Locked", false},
        {root + L"Programs\\Missing", false},
        {L"C:\\windows", false},
        {L"\\\\server\\share\\Lumora", false},
        {L"", false},
    };
    ASSERT_TRUE(OnlyAdministratorsCanChangeFor((root + L"Programs\\Lumora").c_str(), token.get()));
    RunDesktopUserOverride none{DesktopUser{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder.begin(), c.folder.end()));
        EXPECT_EQ(c.administratorsOnly, NoStandardUserCanChange(c.folder.c_str()));
        EXPECT_EQ(c.administratorsOnly, OnlyAdministratorsCanChange(c.folder.c_str()));
    }
}

// Without a token the grants decide: every allow entry counts as a standard user's, whoever it
// names, but for those only administrators can act as. Descriptors built in memory: Wine keeps
// no access list set on a real file.
TEST(StandardUserRights, EveryGrantCountsButTheAdministrativeOnes)
{
    const ACCESS_MASK kChange =
        FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    const std::wstring kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const std::wstring kAdministratorsOnly = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + kTrustedInstaller + L")";
    struct Case {
        const char* name;
        std::wstring sddl;
        bool changeable;
    } const cases[] = {
        {"administrators only", L"O:BAD:P" + kAdministratorsOnly + L"(A;;0x1200a9;;;BU)", false},
        {"Users", L"O:BAD:(A;;0x2;;;S-1-5-32-545)", true},
        {"Authenticated Users", L"O:BAD:(A;;0x2;;;S-1-5-11)", true},
        {"Everyone", L"O:BAD:(A;;0x2;;;S-1-1-0)", true},
        {"INTERACTIVE", L"O:BAD:(A;;0x2;;;S-1-5-4)", true},
        {"LOCAL", L"O:BAD:(A;;0x2;;;S-1-2-0)", true},
        {"CONSOLE LOGON", L"O:BAD:(A;;0x2;;;S-1-2-1)", true},
        {"REMOTE INTERACTIVE LOGON", L"O:BAD:(A;;0x2;;;S-1-5-14)", true},
        {"NETWORK", L"O:BAD:(A;;0x2;;;S-1-5-2)", true},
        {"Local account", L"O:BAD:(A;;0x2;;;S-1-5-113)", true},
        {"Local account and member of Administrators", L"O:BAD:(A;;0x2;;;S-1-5-114)", true},
        {"This Organization", L"O:BAD:(A;;0x2;;;S-1-5-15)", true},
        {"Power Users", L"O:BAD:(A;;0x2;;;S-1-5-32-547)", true},
        {"Remote Desktop Users", L"O:BAD:(A;;0x2;;;S-1-5-32-555)", true},
        {"Guests", L"O:BAD:(A;;0x2;;;S-1-5-32-546)", true},
        {"ANONYMOUS LOGON (any program may impersonate it)", L"O:BAD:(A;;0x2;;;S-1-5-7)", true},
        {"a user of the machine", L"O:BAD:(A;;0x2;;;S-1-5-21-1-2-3-1001)", true},
        {"an Entra ID user", L"O:BAD:(A;;0x2;;;S-1-12-1-1-2-3-4)", true},
        {"a SID of an authority no rule knows", L"O:BAD:(A;;0x2;;;S-1-9-1)", true},
        {"another service", L"O:BAD:(A;;0x2;;;S-1-5-80-1-2-3-4-5)", true},
        {"write as a generic right", L"O:BAD:(A;;GW;;;BU)", true},
        {"SYSTEM", L"O:BAD:(A;;0x2;;;S-1-5-18)", false},
        {"Administrators", L"O:BAD:(A;;0x2;;;S-1-5-32-544)", false},
        {"TrustedInstaller", L"O:BAD:(A;;0x2;;;" + kTrustedInstaller + L")", false},
        {"CREATOR OWNER (matches no token)", L"O:BAD:(A;;0x2;;;S-1-3-0)", false},
        {"CREATOR GROUP (matches no token)", L"O:BAD:(A;;0x2;;;S-1-3-1)", false},
        {"inherited by children only", L"O:BAD:(A;OICIIO;0x2;;;BU)", false},
        {"OWNER RIGHTS, administrators own it", L"O:BAD:(A;;0x2;;;S-1-3-4)", false},
        {"OWNER RIGHTS, a user owns it", L"O:S-1-5-21-1-2-3-1001D:(A;;0x2;;;S-1-3-4)", true},
        {"a user owns it", L"O:S-1-5-21-1-2-3-1001D:P" + kAdministratorsOnly, true},
        {"ANONYMOUS owns it (as Wine says of another Unix user's)", L"O:S-1-5-7D:P" + kAdministratorsOnly, true},
        {"SYSTEM owns it", L"O:SYD:P" + kAdministratorsOnly, false},
        {"TrustedInstaller owns it", L"O:" + kTrustedInstaller + L"D:P" + kAdministratorsOnly, false},
        {"no access list", L"O:BA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1,
                                                                         &descriptor, nullptr))
            << GetLastError();
        UniqueLocal held(descriptor);
        ACCESS_MASK granted = 0;
        ASSERT_TRUE(StandardUserRightsIn(descriptor, &granted));
        EXPECT_EQ(c.changeable, (granted & kChange) != 0) << std::hex << granted;
    }
}

// The bytes of a SID written in its string form.
std::vector<BYTE> SidBytes(const wchar_t* text)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) return {};
    UniqueLocal held(sid);
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

// One access list entry as the system lays it out: its header, its mask, then its body.
std::vector<BYTE> Ace(BYTE type, BYTE flags, ACCESS_MASK mask, const std::vector<BYTE>& body)
{
    std::vector<BYTE> ace(sizeof(ACE_HEADER) + sizeof(ACCESS_MASK));
    auto* header = reinterpret_cast<ACE_HEADER*>(ace.data());
    header->AceType = type;
    header->AceFlags = flags;
    header->AceSize = static_cast<WORD>(ace.size() + body.size());
    memcpy(ace.data() + sizeof(ACE_HEADER), &mask, sizeof mask);
    ace.insert(ace.end(), body.begin(), body.end());
    return ace;
}

// The body of an object entry: its flags, the object types they say are present, its SID.
std::vector<BYTE> ObjectBody(DWORD objectFlags, const std::vector<BYTE>& sid)
{
    std::vector<BYTE> body(sizeof objectFlags);
    memcpy(body.data(), &objectFlags, sizeof objectFlags);
    const GUID kSomeType = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const BYTE* guid = reinterpret_cast<const BYTE*>(&kSomeType);
    for (DWORD present : {DWORD(ACE_OBJECT_TYPE_PRESENT), DWORD(ACE_INHERITED_OBJECT_TYPE_PRESENT)})
        if (objectFlags & present) body.insert(body.end(), guid, guid + sizeof(GUID));
    body.insert(body.end(), sid.begin(), sid.end());
    return body;
}

// The body of a compound entry: its kind (impersonation), then the server's and the client's SIDs.
std::vector<BYTE> CompoundBody(const std::vector<BYTE>& server, const std::vector<BYTE>& client)
{
    std::vector<BYTE> body = {1, 0, 0, 0};  // COMPOUND_ACE_IMPERSONATION, reserved
    body.insert(body.end(), server.begin(), server.end());
    body.insert(body.end(), client.begin(), client.end());
    return body;
}

// Entries no string form has (compound, other object layouts, types of later systems or none),
// laid out by hand in an access list owned by Administrators: the kernel's access check honours
// a compound allow entry, so only the types known to grant nothing may be passed over.
TEST(StandardUserRights, OnlyEntryTypesKnownToGrantNothingArePassedOver)
{
    const ACCESS_MASK kChange =
        FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    const std::vector<BYTE> users = SidBytes(L"S-1-5-32-545"), admins = SidBytes(L"S-1-5-32-544"),
                            system = SidBytes(L"S-1-5-18");
    ASSERT_FALSE(users.empty() || admins.empty() || system.empty());
    const DWORD kBothTypes = ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT;
    struct Case {
        const char* name;
        std::vector<BYTE> ace;
        bool changeable;
    } const cases[] = {
        {"object allow, Users, no object type", Ace(0x5, 0, FILE_ADD_FILE, ObjectBody(0, users)), true},
        {"object allow, Users, an object type", Ace(0x5, 0, FILE_ADD_FILE, ObjectBody(ACE_OBJECT_TYPE_PRESENT, users)), true},
        {"object allow, Users, both types", Ace(0x5, 0, FILE_ADD_FILE, ObjectBody(kBothTypes, users)), true},
        {"object allow, Administrators, both types", Ace(0x5, 0, FILE_ADD_FILE, ObjectBody(kBothTypes, admins)), false},
        {"callback object allow, Users", Ace(0xB, 0, DELETE, ObjectBody(ACE_INHERITED_OBJECT_TYPE_PRESENT, users)), true},
        {"callback allow, Users", Ace(0x9, 0, WRITE_DAC, users), true},
        {"compound allow, Administrators for Users", Ace(0x4, 0, FILE_ADD_FILE, CompoundBody(admins, users)), true},
        {"compound allow, SYSTEM for Administrators", Ace(0x4, 0, WRITE_OWNER, CompoundBody(system, admins)), true},
        {"compound allow, inherited by children only", Ace(0x4, INHERIT_ONLY_ACE, FILE_ADD_FILE, CompoundBody(admins, users)), false},
        {"a type of a later system, no rights in its mask", Ace(0x16, 0, 0, users), true},
        {"a type of a later system, naming SYSTEM", Ace(0x16, 0, 0, system), true},
        {"a type nobody defines", Ace(0xFF, 0, 0, std::vector<BYTE>()), true},
        {"deny", Ace(0x1, 0, FILE_ALL_ACCESS, users), false},
        {"object deny", Ace(0x6, 0, FILE_ALL_ACCESS, ObjectBody(ACE_OBJECT_TYPE_PRESENT, users)), false},
        {"callback deny", Ace(0xA, 0, FILE_ALL_ACCESS, users), false},
        {"callback object deny", Ace(0xC, 0, FILE_ALL_ACCESS, ObjectBody(0, users)), false},
        {"audit", Ace(0x2, 0, FILE_ALL_ACCESS, users), false},
        {"alarm", Ace(0x3, 0, FILE_ALL_ACCESS, users), false},
        {"object audit", Ace(0x7, 0, FILE_ALL_ACCESS, ObjectBody(0, users)), false},
        {"object alarm", Ace(0x8, 0, FILE_ALL_ACCESS, ObjectBody(0, users)), false},
        {"callback audit", Ace(0xD, 0, FILE_ALL_ACCESS, users), false},
        {"callback alarm", Ace(0xE, 0, FILE_ALL_ACCESS, users), false},
        {"callback object audit", Ace(0xF, 0, FILE_ALL_ACCESS, ObjectBody(0, users)), false},
        {"callback object alarm", Ace(0x10, 0, FILE_ALL_ACCESS, ObjectBody(0, users)), false},
        {"mandatory label", Ace(0x11, 0, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, SidBytes(L"S-1-16-8192")), false},
        {"resource attribute", Ace(0x12, 0, 0, SidBytes(L"S-1-1-0")), false},
        {"scoped policy", Ace(0x13, 0, 0, SidBytes(L"S-1-17-1")), false},
        {"process trust label", Ace(0x14, 0, 0, SidBytes(L"S-1-19-512-8192")), false},
        {"access filter", Ace(0x15, 0, 0, SidBytes(L"S-1-1-0")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> aclBytes(sizeof(ACL) + c.ace.size());
        auto* acl = reinterpret_cast<ACL*>(aclBytes.data());
        ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBytes.size()), ACL_REVISION_DS));
        memcpy(aclBytes.data() + sizeof(ACL), c.ace.data(), c.ace.size());
        acl->AceCount = 1;
        SECURITY_DESCRIPTOR descriptor;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        std::vector<BYTE> owner = admins;
        ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, owner.data(), FALSE));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
        ACCESS_MASK granted = 0;
        ASSERT_TRUE(StandardUserRightsIn(&descriptor, &granted));
        EXPECT_EQ(c.changeable, (granted & kChange) != 0) << std::hex << granted;
    }
}
}  // namespace
