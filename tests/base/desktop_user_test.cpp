#include "base/desktop_user.h"

#include <gtest/gtest.h>
#include <lm.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "base/handles.h"
#include "base/system_info.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {
// The user SID of a token as text.
std::wstring TokenUserSid(HANDLE token)
{
    BYTE buffer[256];
    DWORD bytes = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &bytes)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

std::wstring ProcessSid()
{
    UniqueHandle token;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put());
    return TokenUserSid(token.get());
}

HANDLE NoToken() { return nullptr; }

// Supplied answers of the account database, through the real look-up.
DWORD g_netCalls = 0;
DWORD g_privilege = USER_PRIV_USER;
DWORD g_netStatus = NERR_Success;
USER_INFO_1 g_info{};
DWORD WINAPI FakeNetUserGetInfo(LPCWSTR, LPCWSTR, DWORD level, BYTE** buffer)
{
    ++g_netCalls;
    if (level != 1 || g_netStatus != NERR_Success) return g_netStatus;
    g_info.usri1_priv = g_privilege;
    *buffer = reinterpret_cast<BYTE*>(&g_info);
    return NERR_Success;
}
DWORD WINAPI FakeNetApiBufferFree(void*) { return NERR_Success; }
}  // namespace

TEST(DesktopUserDecision, ActsOnlyForAnElevatedAdministratorServingAnotherUser)
{
    struct Case {
        bool force, win7, admin, sessionAdmin, expected;
    } cases[] = {
        {false, true, true, false, true},   // standard desktop user behind an elevated admin
        {false, true, true, true, false},   // the desktop user is the administrator (consent)
        {true, true, true, true, true},     // forced: whenever elevated on Windows 7 or later
        {true, true, true, false, true},
        {true, false, true, false, false},  // Vista: never
        {false, false, true, false, false},
        {true, true, false, false, false},  // not an administrator's token (or already impersonating)
        {false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.force << c.win7 << c.admin << c.sessionAdmin);
        EXPECT_EQ(c.expected, ShouldActAsDesktopUserGiven(c.force, c.win7, c.admin, c.sessionAdmin));
    }
}

TEST(DesktopUserIdentity, WithoutTheOptionalFunctionsNothingIsKnownOrCached)
{
    // Nothing loaded yet in this process: the fallbacks, and no cached answer.
    OptionalFunctions saved = g_optional;
    g_optional = OptionalFunctions{};
    EXPECT_EQ(nullptr, GetProcessUserSid());
    EXPECT_EQ(nullptr, GetSessionUserName());
    EXPECT_TRUE(IsSessionUserAdmin());
    g_optional = saved;
    LoadOptionalFunctions();
    ASSERT_NE(nullptr, GetProcessUserSid());
    EXPECT_EQ(ProcessSid(), GetProcessUserSid());
    EXPECT_NE(nullptr, GetSessionUserName());
}

TEST(DesktopUserIdentity, ThisSystemsAnswersAreComputedOnceForAllThreads)
{
    LoadOptionalFunctions();
    std::vector<const wchar_t*> sids(8), names(8);
    std::vector<int> admins(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            sids[i] = GetProcessUserSid();
            names[i] = GetSessionUserName();
            admins[i] = IsSessionUserAdmin();
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_NE(nullptr, sids[0]);
    ASSERT_NE(nullptr, names[0]);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(sids[0], sids[i]);  // the same cached string, not copies
        EXPECT_EQ(names[0], names[i]);
        EXPECT_EQ(admins[0], admins[i]);
    }
    EXPECT_EQ(ProcessSid(), sids[0]);
    // Wine: NetUserGetInfo reports the session user as a guest, but whose rights apply is told
    // by the accounts' SIDs, and the desktop user is the process's own account.
    EXPECT_FALSE(admins[0]);
    EXPECT_FALSE(IsDesktopUserAnotherAccount());
    EXPECT_FALSE(ShouldActAsDesktopUser(false));
    EXPECT_TRUE(ShouldActAsDesktopUser(true));
}

TEST(DesktopUserIdentity, FailedAccountLookUpCountsAsAdministrator)
{
    LoadOptionalFunctions();
    g_optional.NetUserGetInfo = FakeNetUserGetInfo;
    g_optional.NetApiBufferFree = FakeNetApiBufferFree;
    g_netStatus = NERR_UserNotFound;
    EXPECT_TRUE(IsSessionUserAdmin());
    EXPECT_FALSE(ShouldActAsDesktopUser(false));
    EXPECT_TRUE(ShouldActAsDesktopUser(true));
    DesktopUserScope unforced(false);
    EXPECT_FALSE(unforced.active());
    EXPECT_FALSE(ThreadHasToken());
    // Asked once, never retried.
    g_netStatus = NERR_Success;
    g_privilege = USER_PRIV_USER;
    EXPECT_TRUE(IsSessionUserAdmin());
    EXPECT_EQ(1u, g_netCalls);
}

TEST(DesktopUserIdentity, AdministratorAtTheDesktopIsServedOnlyWhenForced)
{
    LoadOptionalFunctions();
    g_optional.NetUserGetInfo = FakeNetUserGetInfo;
    g_optional.NetApiBufferFree = FakeNetApiBufferFree;
    g_privilege = USER_PRIV_ADMIN;
    EXPECT_TRUE(IsSessionUserAdmin());
    {
        DesktopUserScope unforced(false);
        EXPECT_FALSE(unforced.active());
    }
    {
        DesktopUserScope forced(true);
        EXPECT_TRUE(forced.active());
    }
    EXPECT_FALSE(ThreadHasToken());
}

TEST(DesktopUserIdentity, NoSessionUserNameCountsAsAdministrator)
{
    LoadOptionalFunctions();
    g_optional.WTSQuerySessionInformationW = [](HANDLE, DWORD, int, LPWSTR*, DWORD*) WINAPI -> BOOL {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    g_optional.NetUserGetInfo = FakeNetUserGetInfo;
    g_optional.NetApiBufferFree = FakeNetApiBufferFree;
    EXPECT_EQ(nullptr, GetSessionUserName());
    EXPECT_TRUE(IsSessionUserAdmin());
    EXPECT_EQ(0u, g_netCalls);  // no name, nothing to look up
}

TEST(DesktopUserScopeTest, ShellTokenIsAPrimaryCopyOfTheTaskbarUsersToken)
{
    HWND taskbar = WaitForTaskbar();
    UniqueHandle token(GetShellUserToken());
    if (!taskbar) {
        EXPECT_FALSE(token) << "no taskbar, yet a token";
        GTEST_SKIP() << "no taskbar window without a display";
    }
    ASSERT_TRUE(token);
    TOKEN_TYPE type{};
    DWORD bytes = 0;
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenType, &type, sizeof type, &bytes));
    EXPECT_EQ(TokenPrimary, type);
    EXPECT_EQ(ProcessSid(), TokenUserSid(token.get()));  // Wine: one user
}

TEST(DesktopUserScopeTest, ImpersonatesForItsLifetimeOnly)
{
    LoadOptionalFunctions();
    if (!WaitForTaskbar()) GTEST_SKIP() << "no taskbar window without a display";
    ASSERT_FALSE(ThreadHasToken());
    {
        DesktopUserScope scope(true);
        EXPECT_TRUE(scope.active());
        EXPECT_TRUE(ThreadHasToken());
        // Other threads are untouched.
        bool otherHasToken = true;
        std::thread([&] { otherHasToken = ThreadHasToken(); }).join();
        EXPECT_FALSE(otherHasToken);
    }
    EXPECT_FALSE(ThreadHasToken());
}

TEST(DesktopUserScopeTest, PositiveDecisionWithoutTaskbarChangesNothing)
{
    {
        DesktopUserScope scope(true, NoToken);
        EXPECT_TRUE(scope.active());
        EXPECT_FALSE(ThreadHasToken());
    }
    EXPECT_FALSE(ThreadHasToken());
    {
        DesktopUserScope scope(false, GetShellUserToken);
        EXPECT_FALSE(scope.active());
        EXPECT_FALSE(ThreadHasToken());
    }
}

TEST(DesktopUserScopeTest, InsideAStandardUsersImpersonationDoesNothing)
{
    LoadOptionalFunctions();
    UniqueHandle standard = MakeTokenWithoutAdministrators();
    ASSERT_TRUE(standard);
    ThreadImpersonation outer(standard.get());
    ASSERT_TRUE(outer.ok());
    for (bool force : {false, true}) {
        {
            DesktopUserScope inner(force);
            EXPECT_FALSE(inner.active());
        }
        // The inner scope did not revert the outer impersonation.
        EXPECT_TRUE(ThreadHasToken());
        EXPECT_FALSE(ShouldActAsDesktopUser(force));
    }
}

// The id of the token the calling thread impersonates with, 0 when it does not.
static LUID ThreadTokenId()
{
    UniqueHandle token;
    TOKEN_STATISTICS statistics{};
    DWORD bytes = 0;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) ||
        !GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics, &bytes))
        return LUID{};
    return statistics.TokenId;
}

TEST(DesktopUserScopeTest, NestedScopeGivesTheOuterImpersonationBack)
{
    // The desktop user's token is a full administrator's: a forced scope inside another
    // impersonation impersonates again, and must not end the outer one at its close.
    LoadOptionalFunctions();
    if (!WaitForTaskbar()) GTEST_SKIP() << "no taskbar window without a display";
    UniqueHandle outerToken(GetShellUserToken());
    ASSERT_TRUE(outerToken);
    ThreadImpersonation outer(outerToken.get());
    ASSERT_TRUE(outer.ok());
    LUID outerId = ThreadTokenId();
    ASSERT_NE(0u, outerId.LowPart | static_cast<DWORD>(outerId.HighPart));
    {
        DesktopUserScope inner(true);
        EXPECT_TRUE(inner.active());
        LUID innerId = ThreadTokenId();
        EXPECT_FALSE(innerId.LowPart == outerId.LowPart && innerId.HighPart == outerId.HighPart);
    }
    ASSERT_TRUE(ThreadHasToken()) << "the inner scope ended the outer impersonation";
    LUID after = ThreadTokenId();
    EXPECT_EQ(outerId.LowPart, after.LowPart);
    EXPECT_EQ(outerId.HighPart, after.HighPart);
}

TEST(DesktopUserScopeTest, NeverOnVista)
{
    if (RequestedWindowsVersion().empty()) {
        EXPECT_EQ(0, RunSelfUnderWindowsVersion(L"vista", L"DesktopUserScopeTest.NeverOnVista"));
        return;
    }
    LoadOptionalFunctions();
    ASSERT_FALSE(IsOsAtLeast(kWin7));
    EXPECT_FALSE(ShouldActAsDesktopUser(true));
    EXPECT_FALSE(ShouldActAsDesktopUser(false));
    DesktopUserScope scope(true);
    EXPECT_FALSE(scope.active());
    EXPECT_FALSE(ThreadHasToken());
}

TEST(DesktopUserIdentity, AnotherAccountIsToldBySidsNotByTheAccountDatabase)
{
    // A domain or Entra ID account is missing from the local account database: the look-up
    // fails for it, and it must not be taken for an administrator, nor asked at all.
    LoadOptionalFunctions();
    g_optional.NetUserGetInfo = FakeNetUserGetInfo;
    g_optional.NetApiBufferFree = FakeNetApiBufferFree;
    g_netStatus = NERR_UserNotFound;
    g_netCalls = 0;
    bool taskbar = WaitForTaskbar() != nullptr;
    UniqueWStr desktopUser(GetDesktopUserSid());
    EXPECT_EQ(taskbar, desktopUser != nullptr);
    if (desktopUser) {
        EXPECT_EQ(ProcessSid(), std::wstring(desktopUser.get()));  // Wine: one account
    }
    EXPECT_FALSE(IsDesktopUserAnotherAccount());
    EXPECT_FALSE(ShouldActAsDesktopUser(false));
    EXPECT_TRUE(ShouldActAsDesktopUser(true));
    EXPECT_EQ(0u, g_netCalls);
}
