// Who may change a folder: the desktop user's own rights are checked on the folder and on every
// folder of its path, against the security descriptors Wine makes up from Unix owners.
#include "base/files/folder_trust.h"

#include <gtest/gtest.h>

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
// decide, as they stand for any standard user (Wine: the prefix's user owns C:\ and the folders
// the user may change; "nobody" the administrators-only ones).
TEST_F(FolderTrustTest, WithoutADesktopUserNoFolderOfThePathMayGrantAStandardUserAnyChange)
{
    const std::wstring root = drive.root();
    struct Case {
        std::wstring folder;
        bool administratorsOnly;
    } cases[] = {
        {root + L"Programs\\Lumora", true},
        {root + L"Programs\\Lumora\\Icons", true},
        {root, true},
        {root + L"Programs\\Open", false},
        {root + L"Shared\\Locked", false},
        {root + L"Programs\\Missing", false},
        {L"C:\\windows", false},
        {L"\\\\server\\share\\Lumora", false},
        {L"", false},
    };
    RunDesktopUserOverride none{DesktopUser{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder.begin(), c.folder.end()));
        EXPECT_EQ(c.administratorsOnly, NoStandardUserCanChange(c.folder.c_str()));
        EXPECT_EQ(c.administratorsOnly, OnlyAdministratorsCanChange(c.folder.c_str()));
    }
}
}  // namespace
