/*
 * Tests how the run's desktop user is found and used. The identity lookups depend on optionally
 * loaded functions and are computed once for all threads. DecideDesktopUser is fed fake sources,
 * Source<N>, which share g_asked and g_answers; AskAnew resets them before each case. The pure
 * predicates ShellProcessQualifies and LinkedTokenIsSessionUser are checked on tables of cases,
 * and the real sources on this system. DesktopUserScope is checked to impersonate the decided user
 * on the calling thread only and to give back any impersonation that was in place;
 * RunDesktopUserOverride replaces the decided user only while it lives.
 */
#include "base/identity/desktop_user.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {
// The user SID of a token as text.
std::wstring TokenUserSid(HANDLE token)
{
    // A fixed 256-byte buffer holds the TOKEN_USER together with the SID it points into; on any
    // failure an empty string comes back, which never equals the text of a real SID.
    BYTE buffer[256];
    DWORD bytes = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &bytes)) return {};
    wchar_t* text = nullptr;
    // The Sid pointer points inside buffer, so the conversion must happen while buffer is alive;
    // the text it allocates is copied and then freed with LocalFree.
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

// Sources of the decision: each hands over a copy of this process's token, or nothing, and
// counts how often it was asked.
int g_asked[4];
// Indexed by the enum below (console 0, linked 1, shell 2, taskbar 3): g_answers[N] says whether
// Source<N> hands over a token, and g_asked[N] counts its calls.
bool g_answers[4];
// Each instantiation is its own function with its index fixed at compile time, so the four sources
// carry no captured state.
template <int N> HANDLE Source()
{
    ++g_asked[N];
    // Every answering source hands over this process's token, so whichever source decides, the
    // decided SID must equal ProcessSid().
    return g_answers[N] ? CopyOfProcessToken() : nullptr;
}
// The order matches the asked columns of the decision cases and the argument order in FakeSources.
enum { kConsole, kLinked, kShell, kTaskbar };
}  // namespace

TEST(DesktopUserIdentity, WithoutTheOptionalFunctionsNothingIsKnownOrCached)
{
    // Nothing loaded yet in this process: the fallbacks, and no cached answer.
    OptionalFunctions saved = g_optional;
    // With every optional function cleared, both lookups must give nullptr; the real answers after
    // restoring and loading show that the failure was not cached.
    g_optional = OptionalFunctions{};
    EXPECT_EQ(nullptr, GetProcessUserSid());
    EXPECT_EQ(nullptr, GetSessionUserName());
    g_optional = saved;
    LoadOptionalFunctions();
    // Asserted first, because the next line builds a comparison against this pointer and a null
    // one could not be compared as text.
    ASSERT_NE(nullptr, GetProcessUserSid());
    EXPECT_EQ(ProcessSid(), GetProcessUserSid());
    EXPECT_NE(nullptr, GetSessionUserName());
}

TEST(DesktopUserIdentity, ThisSystemsAnswersAreComputedOnceForAllThreads)
{
    LoadOptionalFunctions();
    // Eight threads ask at once; each writes only its own slot, so the vectors need no lock.
    std::vector<const wchar_t*> sids(8), names(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            sids[i] = GetProcessUserSid();
            names[i] = GetSessionUserName();
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_NE(nullptr, sids[0]);
    ASSERT_NE(nullptr, names[0]);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(sids[0], sids[i]);  // the same cached string, not copies
        EXPECT_EQ(names[0], names[i]);
    }
    // A wstring compared with a wchar_t pointer compares the text.
    EXPECT_EQ(ProcessSid(), sids[0]);
}

TEST(DesktopUserIdentity, NoSessionUserNameWhenTheSessionCannotBeAsked)
{
    LoadOptionalFunctions();
    // A lambda without captures converts to the plain WINAPI function pointer the field holds; it
    // fails with access denied, so the session name cannot be read.
    g_optional.WTSQuerySessionInformationW = [](HANDLE, DWORD, int, LPWSTR*, DWORD*) WINAPI -> BOOL {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    EXPECT_EQ(nullptr, GetSessionUserName());
}


namespace {
void AskAnew(bool console, bool linked, bool shell, bool taskbar)
{
    // Counts are reset for each case so that g_asked shows only the calls of that case.
    for (int& asked : g_asked) asked = 0;
    g_answers[kConsole] = console;
    g_answers[kLinked] = linked;
    g_answers[kShell] = shell;
    g_answers[kTaskbar] = taskbar;
}

DesktopUserSources FakeSources(bool localSystem)
{
    // The first field selects the LocalSystem path, on which only the console source applies.
    return {localSystem, Source<kConsole>, Source<kLinked>, Source<kShell>, Source<kTaskbar>};
}

// The id of the token the calling thread impersonates with, 0 when it does not.
LUID ThreadTokenId()
{
    UniqueHandle token;
    TOKEN_STATISTICS statistics{};
    DWORD bytes = 0;
    // OpenAsSelf TRUE checks access against the process's token, so the query works even if the
    // impersonated token could not open itself; with no token, or on failure, the zero LUID is
    // returned.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) ||
        !GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics, &bytes))
        return LUID{};
    return statistics.TokenId;
}

// LUID has no operator==, so both halves are compared.
bool SameLuid(LUID a, LUID b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }
}  // namespace

// Only the sources that apply are asked, in their order, and the first that answers decides:
// as LocalSystem the console session alone, otherwise the linked token, the shell window's
// process, the taskbar's process; none of them, no desktop user at all.
TEST(DesktopUserDecision, TheFirstSourceThatAnswersDecidesAndNoOtherIsAsked)
{
    LoadOptionalFunctions();
    struct Case {
        const char* name;
        bool localSystem, console, linked, shell, taskbar;
        DesktopUserSource expected;
        // Example: in "another account's elevation" the linked source answers false, so the shell
        // is asked next; it answers true and decides, so the taskbar is never asked, giving {0, 1,
        // 1, 0}. As LocalSystem only the console is asked, even when the others would answer.
        int asked[4];  // console, linked, shell, taskbar
    } cases[] = {
        {"elevated with the user's own account", false, true, true, true, true, DesktopUserSource::LinkedToken,
         {0, 1, 0, 0}},
        {"another account's elevation", false, true, false, true, true, DesktopUserSource::ShellWindow, {0, 1, 1, 0}},
        {"no shell window", false, true, false, false, true, DesktopUserSource::Taskbar, {0, 1, 1, 1}},
        {"nothing qualifies", false, true, false, false, false, DesktopUserSource::None, {0, 1, 1, 1}},
        {"LocalSystem with a console user", true, true, true, true, true, DesktopUserSource::ConsoleSession,
         {1, 0, 0, 0}},
        {"LocalSystem, nobody at the console", true, false, true, true, true, DesktopUserSource::None, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AskAnew(c.console, c.linked, c.shell, c.taskbar);
        DesktopUser user = DecideDesktopUser(FakeSources(c.localSystem));
        EXPECT_EQ(c.expected, user.source);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(c.asked[n], g_asked[n]) << "source " << n;
        // When no source decides there is no token, SID or account, and the identity checks below
        // are skipped.
        if (c.expected == DesktopUserSource::None) {
            EXPECT_FALSE(user.token);
            EXPECT_FALSE(user.sid);
            EXPECT_FALSE(user.account);
            continue;
        }
        ASSERT_TRUE(user.token);
        ASSERT_TRUE(user.sid);
        EXPECT_EQ(ProcessSid(), std::wstring(user.sid.get()));
        ASSERT_TRUE(user.account);
        // The account name is expected in DOMAIN\name form, so it must contain a backslash.
        EXPECT_NE(std::wstring::npos, std::wstring(user.account.get()).find(L'\\')) << "DOMAIN\\name";
        EXPECT_FALSE(user.anotherAccount) << "the token is this process's own account";
    }
}

TEST(DesktopUserDecision, TheShellsProcessQualifiesOnlyAsTheSystemsExplorerInThisSessionAtMediumOrAbove)
{
    // The Windows folder is passed in, so the cases do not depend on where this system keeps it.
    const wchar_t* windows = L"C:\\Windows";
    struct Case {
        const wchar_t* image;
        DWORD session, integrity;
        bool qualifies;
    } cases[] = {
        {L"C:\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, true},
        {L"c:\\WINDOWS\\EXPLORER.EXE", 1, SECURITY_MANDATORY_HIGH_RID, true},
        {L"C:\\Windows\\System32\\explorer.exe", 1, SECURITY_MANDATORY_SYSTEM_RID, true},  // Wine's
        {L"C:\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID + 0x100, true},
        {L"C:\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_LOW_RID, false},
        {L"C:\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_UNTRUSTED_RID, false},
        {L"C:\\Windows\\explorer.exe", 2, SECURITY_MANDATORY_MEDIUM_RID, false},  // another session
        {L"C:\\Users\\eve\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"C:\\Users\\eve\\AppData\\Local\\Temp\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"C:\\Windows\\Temp\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"C:\\Windows\\explorer.exe.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"D:\\Windows\\explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"explorer.exe", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {L"", 1, SECURITY_MANDATORY_MEDIUM_RID, false},
        {nullptr, 1, SECURITY_MANDATORY_MEDIUM_RID, false},
    };
    // From the cases: the image path is compared without regard to case and must be explorer.exe
    // directly in the given Windows folder or in its System32; the session must equal the run's
    // (1); integrity must be at least medium (medium + 0x100 passes, low fails). Nested Windows
    // folders, another drive, a bare name, an empty path and null all fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.image ? std::string(c.image, c.image + wcslen(c.image)) : "(null)")
                                        << " session " << c.session << " integrity " << c.integrity);
        // Arguments: image path, Windows folder, the process's session, the run's session, the
        // process's integrity.
        EXPECT_EQ(c.qualifies, ShellProcessQualifies(c.image, windows, c.session, 1, c.integrity));
    }
    // An empty Windows folder must not let a path made only of a backslash and the file name
    // match, and a null folder refuses everything.
    EXPECT_FALSE(ShellProcessQualifies(L"\\explorer.exe", L"", 1, 1, SECURITY_MANDATORY_MEDIUM_RID));
    EXPECT_FALSE(ShellProcessQualifies(L"C:\\Windows\\explorer.exe", nullptr, 1, 1, SECURITY_MANDATORY_MEDIUM_RID));
}

TEST(DesktopUserDecision, TheLinkedTokenStandsForTheSessionsUserOnlyFromTheElevatedHalf)
{
    struct Case {
        TOKEN_ELEVATION_TYPE elevation;
        const wchar_t* linked;
        const wchar_t* session;
        bool standsFor;
    } cases[] = {
        {TokenElevationTypeFull, L"PC\\ann", L"PC\\ann", true},
        {TokenElevationTypeFull, L"PC\\Ann", L"pc\\ANN", true},
        {TokenElevationTypeFull, L"PC\\ann", L"ann", true},             // a session that gives no domain
        {TokenElevationTypeFull, L"PC\\admin", L"PC\\ann", false},      // another administrator elevated it
        {TokenElevationTypeFull, L"CORP\\ann", L"PC\\ann", false},      // the same name in another domain
        {TokenElevationTypeFull, L"PC\\annie", L"ann", false},
        {TokenElevationTypeLimited, L"PC\\ann", L"PC\\ann", false},     // unelevated: its linked token is the full one
        {TokenElevationTypeDefault, L"PC\\ann", L"PC\\ann", false},     // no split token (UAC off, or LocalSystem)
        {TokenElevationTypeFull, nullptr, L"PC\\ann", false},
        {TokenElevationTypeFull, L"PC\\ann", nullptr, false},
    };
    // From the cases: only a fully elevated token's linked token stands for the session's user;
    // names are compared without regard to case; a session name without a domain is matched
    // against the name part alone; a name that merely begins with the session's name does not
    // match; a null on either side fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevation << " " << (c.linked ? "linked" : "(none)") << " "
                                        << (c.session ? "session" : "(none)"));
        EXPECT_EQ(c.standsFor, LinkedTokenIsSessionUser(c.elevation, c.linked, c.session));
    }
}

// Under Wine: an elevated program's linked token is a limited one of the same account, which is
// the session's user; the console session's user is that account too; there is no shell window,
// and the taskbar (with a display) belongs to the system's explorer.exe.
TEST(DesktopUserSourcesOfThisSystem, EachRealSourceHandsOverThisSessionsUser)
{
    LoadOptionalFunctions();
    UniqueHandle linked(LinkedTokenOfSessionUser());
    ASSERT_TRUE(linked);
    EXPECT_EQ(ProcessSid(), TokenUserSid(linked.get()));
    TOKEN_ELEVATION_TYPE elevation{};
    DWORD bytes = 0;
    ASSERT_TRUE(GetTokenInformation(linked.get(), TokenElevationType, &elevation, sizeof elevation, &bytes));
    // The linked token returned must be the unelevated half, never a full one.
    EXPECT_NE(TokenElevationTypeFull, elevation) << "the unelevated half, never the process's own token";
    TOKEN_TYPE type{};
    ASSERT_TRUE(GetTokenInformation(linked.get(), TokenType, &type, sizeof type, &bytes));
    // Must be a primary token, not an impersonation one, so that programs can be started with it.
    EXPECT_EQ(TokenPrimary, type) << "a token programs can be started with";

    UniqueHandle console(ConsoleSessionUserToken());
    ASSERT_TRUE(console);
    EXPECT_EQ(ProcessSid(), TokenUserSid(console.get()));

    UniqueHandle shell(ShellWindowProcessToken());
    // The shell source gives a token exactly when this system has a shell window.
    EXPECT_EQ(GetShellWindow() != nullptr, static_cast<bool>(shell));

    // WaitForTaskbar gives nullptr when there is no taskbar, for instance without a display; the
    // taskbar source must answer the same way.
    bool taskbar = WaitForTaskbar() != nullptr;
    UniqueHandle taskbarToken(TaskbarProcessToken());
    EXPECT_EQ(taskbar, static_cast<bool>(taskbarToken));
    if (taskbarToken) {
        EXPECT_EQ(ProcessSid(), TokenUserSid(taskbarToken.get()));
    }
}

TEST(DesktopUserSourcesOfThisSystem, TheRunsDesktopUserIsDecidedOnceFromTheLinkedToken)
{
    LoadOptionalFunctions();
    std::vector<const DesktopUser*> seen(4);
    std::vector<std::thread> threads;
    // Four threads fetch the address at once; one shared address for all shows the decision is
    // made once and kept.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &RunDesktopUser(); });
    for (auto& t : threads) t.join();
    const DesktopUser& user = RunDesktopUser();
    for (const DesktopUser* other : seen) EXPECT_EQ(&user, other);
    EXPECT_EQ(DesktopUserSource::LinkedToken, user.source);
    ASSERT_TRUE(user.token);
    ASSERT_TRUE(user.sid);
    EXPECT_EQ(ProcessSid(), std::wstring(user.sid.get()));
    EXPECT_FALSE(user.anotherAccount);
    EXPECT_STREQ(L"linked token", DesktopUserSourceText(user.source));
    UniqueHandle copy(DuplicateDesktopUserToken());
    ASSERT_TRUE(copy);
    EXPECT_EQ(ProcessSid(), TokenUserSid(copy.get()));
    {
        // An empty DesktopUser as override makes duplication give nullptr; once the override ends,
        // the decided linked-token user is back, as the next check shows.
        RunDesktopUserOverride none{DesktopUser{}};
        EXPECT_EQ(nullptr, DuplicateDesktopUserToken());
    }
    EXPECT_EQ(DesktopUserSource::LinkedToken, RunDesktopUser().source);
}

// The version of Windows plays no part: Vista has split tokens as later systems do.
TEST(DesktopUserSourcesOfThisSystem, OnVistaTheLinkedTokenDecidesToo)
{
    // Without a requested version the test runs itself again under a Vista setting, limited to
    // this one test, and expects exit code 0; the child takes the branch below.
    if (RequestedWindowsVersion().empty()) {
        EXPECT_EQ(0, RunSelfUnderWindowsVersion(L"vista", L"DesktopUserSourcesOfThisSystem.OnVistaTheLinkedTokenDecidesToo"));
        return;
    }
    LoadOptionalFunctions();
    // Makes sure the child really reports a system older than Windows 7.
    ASSERT_FALSE(IsOsAtLeast(kWin7));
    EXPECT_EQ(DesktopUserSource::LinkedToken, RunDesktopUser().source);
    DesktopUserScope scope;
    EXPECT_TRUE(scope.impersonating());
}

TEST(DesktopUserScopeTest, ImpersonatesTheRunsDesktopUserForItsLifetimeOnly)
{
    LoadOptionalFunctions();
    // The thread must start without a token, or the checks below would prove nothing.
    ASSERT_FALSE(ThreadHasToken());
    {
        DesktopUserScope scope;
        EXPECT_TRUE(scope.impersonating());
        EXPECT_TRUE(ThreadHasToken());
        // Other threads are untouched.
        bool otherHasToken = true;
        // Impersonation belongs to a thread: a new thread starts without the scope's token.
        std::thread([&] { otherHasToken = ThreadHasToken(); }).join();
        EXPECT_FALSE(otherHasToken);
    }
    EXPECT_FALSE(ThreadHasToken());
}

TEST(DesktopUserScopeTest, WithoutADesktopUserNothingChanges)
{
    LoadOptionalFunctions();
    {
        RunDesktopUserOverride none{DesktopUser{}};
        DesktopUserScope scope;
        EXPECT_FALSE(scope.impersonating());
        EXPECT_FALSE(ThreadHasToken());
    }
    {
        // An explicit null token does not impersonate either.
        DesktopUserScope scope(nullptr);
        EXPECT_FALSE(scope.impersonating());
        EXPECT_FALSE(ThreadHasToken());
    }
}

TEST(DesktopUserScopeTest, AScopeInsideAnotherImpersonationGivesThatOneBack)
{
    LoadOptionalFunctions();
    UniqueHandle standard = MakeTokenWithoutAdministrators();
    ASSERT_TRUE(standard);
    // An outer impersonation with a token lacking Administrators; its id is kept to check that the
    // inner scope restores it.
    ThreadImpersonation outer(standard.get());
    ASSERT_TRUE(outer.ok());
    LUID outerId = ThreadTokenId();
    // A real token's id is never zero, so a zero here would mean the thread is not impersonating.
    ASSERT_NE(0u, outerId.LowPart | static_cast<DWORD>(outerId.HighPart));
    {
        DesktopUserScope inner;
        EXPECT_TRUE(inner.impersonating());
        EXPECT_FALSE(SameLuid(outerId, ThreadTokenId())) << "the desktop user's token, not the outer one";
    }
    // After the inner scope ends, the thread must still impersonate, and with the same token id,
    // not fall back to the process's own token.
    ASSERT_TRUE(ThreadHasToken()) << "the inner scope ended the outer impersonation";
    EXPECT_TRUE(SameLuid(outerId, ThreadTokenId()));
}
