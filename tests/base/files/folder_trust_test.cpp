// Who may change a folder: the desktop user's own rights are checked on the folder and on every
// folder of its path, against the security descriptors Wine makes up from Unix owners.
#include "base/files/folder_trust.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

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
}  // namespace
