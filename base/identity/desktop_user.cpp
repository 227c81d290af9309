/*
 * Decides once per process which user's token stands for the person at the desktop, and hands that
 * token out for impersonation. DecideDesktopUser walks an ordered list of source functions and
 * keeps the first token returned. As LocalSystem it asks only the console session; otherwise it
 * asks the linked token, then the shell window's process, then the taskbar's. It then reads that
 * token's SID and account name and compares the SID with the process's own. RunDesktopUser caches
 * and logs the decision behind an INIT_ONCE, DesktopUserScope impersonates with it, and the
 * process SID and session user name are also computed once and kept until exit.
 */
#include "base/identity/desktop_user.h"

#include <wtsapi32.h>

#include <cstdlib>
#include <cwchar>
#include <utility>

#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"

namespace {
// Released when the process exits; callers only borrow them.
UniqueWStr g_processUserSid;
UniqueWStr g_sessionUserName;

// Each guard runs its callback once, even with concurrent callers. The callbacks return TRUE even
// when their lookup fails, so a failure is not retried and the cached string stays null for the
// rest of the run.
INIT_ONCE g_sidOnce = INIT_ONCE_STATIC_INIT;
INIT_ONCE g_nameOnce = INIT_ONCE_STATIC_INIT;

// The first GetTokenInformation call has no buffer and only reports the size needed. Any error
// other than ERROR_INSUFFICIENT_BUFFER, or a size of zero, yields null. The buffer holds the
// TOKEN_USER followed by its SID, so User.Sid is valid only while the returned buffer lives.
UniqueHeap<TOKEN_USER> ReadTokenUser(HANDLE token)
{
    DWORD bytes = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return nullptr;
    UniqueHeap<TOKEN_USER> user(static_cast<TOKEN_USER*>(malloc(bytes)));
    if (!user || !GetTokenInformation(token, TokenUser, user.get(), bytes, &bytes)) return nullptr;
    return user;
}

// Null when the optional ConvertSidToStringSidW export is missing or the conversion fails. The
// system's string is held in systemText while WStrDup copies it, so callers only ever see the
// copy.
wchar_t* SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!g_optional.ConvertSidToStringSidW || !g_optional.ConvertSidToStringSidW(sid, &text) || !text) return nullptr;
    UniqueLocal systemText(text);
    return WStrDup(text);
}

BOOL CALLBACK ComputeProcessUserSid(INIT_ONCE*, void*, void**)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return TRUE;
    UniqueHeap<TOKEN_USER> user = ReadTokenUser(token.get());
    if (user) g_processUserSid.reset(SidText(user->User.Sid));
    return TRUE;
}

// Only a copy of the name is kept; the WTS buffer is handed back with WTSFreeMemory right after.
BOOL CALLBACK ComputeSessionUserName(INIT_ONCE*, void*, void**)
{
    wchar_t* name = nullptr;
    DWORD bytes = 0;
    if (g_optional.WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &name,
                                               &bytes) &&
        name) {
        g_sessionUserName.reset(WStrDup(name));
        g_optional.WTSFreeMemory(name);
    }
    return TRUE;
}
}  // namespace

const wchar_t* GetProcessUserSid()
{
    // The export is checked before the once, so on a system without it the callback never runs and
    // the result is always null.
    if (!g_optional.ConvertSidToStringSidW) return nullptr;
    InitOnceExecuteOnce(&g_sidOnce, ComputeProcessUserSid, nullptr, nullptr);
    return g_processUserSid.get();
}

const wchar_t* GetSessionUserName()
{
    // A non-null name from here also proves that both WTS exports exist, which SessionAccount
    // relies on when it calls them without checking.
    if (!g_optional.WTSQuerySessionInformationW || !g_optional.WTSFreeMemory) return nullptr;
    InitOnceExecuteOnce(&g_nameOnce, ComputeSessionUserName, nullptr, nullptr);
    return g_sessionUserName.get();
}

const wchar_t* DesktopUserSourceText(DesktopUserSource source)
{
    switch (source) {
    case DesktopUserSource::LinkedToken: return L"linked token";
    case DesktopUserSource::ShellWindow: return L"shell window's process";
    case DesktopUserSource::Taskbar: return L"taskbar's process";
    case DesktopUserSource::ConsoleSession: return L"console session";
    case DesktopUserSource::None: break;
    }
    return L"none";
}

namespace {
// "DOMAIN\name" of an account; null when it has no name here.
wchar_t* AccountName(PSID sid)
{
    // A name or domain longer than these fixed 256-unit buffers makes LookupAccountSidW fail, and
    // the account is then treated as having no name.
    wchar_t name[256], domain[256];
    DWORD nameUnits = 256, domainUnits = 256;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid, name, &nameUnits, domain, &domainUnits, &use)) return nullptr;
    return domain[0] ? WStrConcat(domain, L"\\", name) : WStrDup(name);
}

// A primary token of the same user that can be impersonated and started with; null when the
// given one is only good for identification (the linked token without the TCB privilege).
HANDLE PrimaryCopy(HANDLE token)
{
    HANDLE primary = nullptr;
    // An identification-level token cannot be duplicated at impersonation level, so this fails and
    // yields null. The caller keeps ownership of the token passed in.
    if (!DuplicateTokenEx(token, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return nullptr;
    return primary;
}

// Any failure counts as not LocalSystem, so the user's own sources are the ones tried.
bool RunsAsLocalSystem()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    UniqueHeap<TOKEN_USER> user = ReadTokenUser(token.get());
    return user && IsWellKnownSid(user->User.Sid, WinLocalSystemSid);
}

// The session user as "DOMAIN\name" (the domain may be missing); null when unknown.
wchar_t* SessionAccount()
{
    // The name is cached, but the domain is queried on every call.
    const wchar_t* name = GetSessionUserName();
    if (!name || !name[0]) return nullptr;
    wchar_t* domain = nullptr;
    DWORD bytes = 0;
    UniqueWStr account;
    if (g_optional.WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSDomainName, &domain,
                                               &bytes) &&
        domain) {
        if (domain[0]) account.reset(WStrConcat(domain, L"\\", name));
        g_optional.WTSFreeMemory(domain);
    }
    return account ? account.release() : WStrDup(name);
}

HANDLE QualifiedShellProcessToken(HWND window)
{
    DWORD processId = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId) || processId == 0) return nullptr;
    if (!g_optional.QueryFullProcessImageNameW) return nullptr;
    // Limited query access is asked for first; full query access is tried only if that is refused.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return nullptr;
    wchar_t image[MAX_PATH] = {};
    DWORD units = MAX_PATH;
    wchar_t windows[MAX_PATH] = {};
    DWORD processSession = 0, ownSession = 0;
    UniqueHandle token;
    // Every fact must be read; if any one fails the shell is not accepted, rather than judged on
    // partial facts.
    if (!g_optional.QueryFullProcessImageNameW(process.get(), 0, image, &units) ||
        !GetSystemWindowsDirectoryW(windows, MAX_PATH) || !ProcessIdToSessionId(processId, &processSession) ||
        !ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) ||
        !OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, token.put()))
        return nullptr;
    if (!ShellProcessQualifies(image, windows, processSession, ownSession, TokenIntegrityRid(token.get()))) {
        DebugLog(L"The shell's process %s (session %lu) does not stand for the desktop user", image, processSession);
        return nullptr;
    }
    // Only a new primary copy leaves this function; the shell's own token handle is closed with
    // its wrapper.
    return PrimaryCopy(token.get());
}

bool SameUser(HANDLE a, HANDLE b)
{
    UniqueHeap<TOKEN_USER> first = ReadTokenUser(a), second = ReadTokenUser(b);
    // False when either token's user cannot be read.
    return first && second && EqualSid(first->User.Sid, second->User.Sid);
}

wchar_t* DesktopUserLine(const DesktopUser& user)
{
    return FormatWStr(L"Desktop user: %s (%s)", user.account ? user.account.get() : L"none",
                      DesktopUserSourceText(user.source));
}

// The run's decision; replaced only by tests.
DesktopUser g_runUser;
INIT_ONCE g_runUserOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK DecideRunDesktopUser(INIT_ONCE*, void*, void**)
{
    g_runUser = DecideDesktopUser(SystemDesktopUserSources());
    UniqueWStr line(DesktopUserLine(g_runUser));
    if (line) DebugLog(L"%s", line.get());
    return TRUE;
}
}  // namespace

bool IsSystemExplorer(const wchar_t* image, const wchar_t* windowsFolder)
{
    if (!image || !windowsFolder || !windowsFolder[0]) return false;
    for (const wchar_t* name : {L"\\explorer.exe", L"\\System32\\explorer.exe"}) {
        UniqueWStr expected(WStrConcat(windowsFolder, name));
        if (expected && !lstrcmpiW(expected.get(), image)) return true;
    }
    return false;
}

bool ShellProcessQualifies(const wchar_t* image, const wchar_t* windowsFolder, DWORD processSession,
                           DWORD ownSession, DWORD integrityRid)
{
    // The integrity test accepts medium, high and system; low and untrusted are rejected.
    return IsSystemExplorer(image, windowsFolder) && processSession == ownSession &&
           integrityRid >= SECURITY_MANDATORY_MEDIUM_RID;
}

bool LinkedTokenIsSessionUser(TOKEN_ELEVATION_TYPE elevation, const wchar_t* linkedAccount,
                              const wchar_t* sessionAccount)
{
    // Only the elevated half of a split pair qualifies. Account names are compared without regard
    // to case.
    if (elevation != TokenElevationTypeFull || !linkedAccount || !sessionAccount) return false;
    if (!lstrcmpiW(linkedAccount, sessionAccount)) return true;
    // A session that gives no domain: the names alone.
    const wchar_t* name = wcsrchr(linkedAccount, L'\\');
    return !wcschr(sessionAccount, L'\\') && name && !lstrcmpiW(name + 1, sessionAccount);
}

DWORD TokenIntegrityRid(HANDLE token)
{
    // The buffer is sized for the label plus the largest SID, so one call suffices.
    BYTE buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    DWORD bytes = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &bytes))
        return SECURITY_MANDATORY_MEDIUM_RID;
    PSID label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    UCHAR count = *GetSidSubAuthorityCount(label);
    // The last sub-authority is the level's RID; a label SID with no sub-authorities counts as
    // untrusted, the lowest level.
    return count ? *GetSidSubAuthority(label, count - 1) : SECURITY_MANDATORY_UNTRUSTED_RID;
}

HANDLE ConsoleSessionUserToken()
{
    if (!g_optional.WTSGetActiveConsoleSessionId || !g_optional.WTSQueryUserToken) return nullptr;
    DWORD session = g_optional.WTSGetActiveConsoleSessionId();
    HANDLE token = nullptr;
    // 0xFFFFFFFF is what WTSGetActiveConsoleSessionId returns when no session is attached to the
    // console.
    if (session == 0xFFFFFFFF || !g_optional.WTSQueryUserToken(session, &token)) return nullptr;
    // The token from WTSQueryUserToken is closed once its primary copy has been made.
    UniqueHandle user(token);
    return PrimaryCopy(user.get());
}

HANDLE LinkedTokenOfSessionUser()
{
    UniqueHandle process;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, process.put())) return nullptr;
    TOKEN_ELEVATION_TYPE elevation = TokenElevationTypeDefault;
    DWORD bytes = 0;
    TOKEN_LINKED_TOKEN linked{};
    // Default or limited elevation has no linked token that stands for an unelevated user, so
    // those cases return null.
    if (!GetTokenInformation(process.get(), TokenElevationType, &elevation, sizeof elevation, &bytes) ||
        elevation != TokenElevationTypeFull ||
        !GetTokenInformation(process.get(), TokenLinkedToken, &linked, sizeof linked, &bytes))
        return nullptr;
    // The linked token is owned here and closed on every return; only copies or shell tokens
    // leave.
    UniqueHandle identity(linked.LinkedToken);
    UniqueHeap<TOKEN_USER> user = ReadTokenUser(identity.get());
    UniqueWStr account(user ? AccountName(user->User.Sid) : nullptr);
    UniqueWStr session(SessionAccount());
    if (!LinkedTokenIsSessionUser(elevation, account.get(), session.get())) {
        DebugLog(L"The linked token's user %s is not the session's user %s", account ? account.get() : L"(unknown)",
                 session ? session.get() : L"(unknown)");
        return nullptr;
    }
    if (HANDLE primary = PrimaryCopy(identity.get())) return primary;
    // Without the TCB privilege the linked token only identifies its user. Any qualifying
    // shell process of that same user runs with that user's unelevated rights: its token acts.
    for (HWND window : {GetShellWindow(), FindWindowW(L"Shell_TrayWnd", nullptr)}) {
        UniqueHandle shell(QualifiedShellProcessToken(window));
        // A shell token of another user is closed, and the next window is tried. A null window (no
        // shell window or no taskbar) gives null.
        if (shell && SameUser(shell.get(), identity.get())) return shell.release();
    }
    // account is non-null here, because LinkedTokenIsSessionUser rejects a null account.
    DebugLog(L"The linked token only identifies %s, and no shell process of that user runs", account.get());
    return nullptr;
}

HANDLE ShellWindowProcessToken() { return QualifiedShellProcessToken(GetShellWindow()); }

HANDLE TaskbarProcessToken() { return QualifiedShellProcessToken(FindWindowW(L"Shell_TrayWnd", nullptr)); }

DesktopUserSources SystemDesktopUserSources()
{
    // runsAsLocalSystem is computed when the struct is built; the token functions run later, and
    // only as far as DecideDesktopUser gets.
    return {RunsAsLocalSystem(), ConsoleSessionUserToken, LinkedTokenOfSessionUser, ShellWindowProcessToken,
            TaskbarProcessToken};
}

DesktopUser DecideDesktopUser(const DesktopUserSources& sources)
{
    struct Road {
        DesktopUserSource source;
        HANDLE (*token)();
    };
    const Road asSystem[] = {{DesktopUserSource::ConsoleSession, sources.consoleSession}};
    const Road asUser[] = {{DesktopUserSource::LinkedToken, sources.linkedToken},
                           {DesktopUserSource::ShellWindow, sources.shellWindow},
                           {DesktopUserSource::Taskbar, sources.taskbar}};
    DesktopUser chosen;
    // The two lists never mix: a LocalSystem process never asks the user's sources, and an
    // unelevated or elevated user process never asks the console session.
    const Road* begin = sources.runsAsLocalSystem ? asSystem : asUser;
    const Road* end = sources.runsAsLocalSystem ? asSystem + 1 : asUser + 3;
    for (const Road* road = begin; road != end && !chosen.token; ++road) {
        // A null source, as tests may supply, is skipped. The loop stops at the first road that
        // returns a token, and chosen.source then names that road.
        if (!road->token) continue;
        chosen.token.reset(road->token());
        chosen.source = road->source;
    }
    // With no token the result is a default DesktopUser whose source is None, so a failed road is
    // never reported as the source.
    if (!chosen.token) return {};
    UniqueHeap<TOKEN_USER> user = ReadTokenUser(chosen.token.get());
    if (!user) return {};
    chosen.sid.reset(SidText(user->User.Sid));
    chosen.account.reset(AccountName(user->User.Sid));
    // An account with no name here is shown by its SID text.
    if (!chosen.account) chosen.account.reset(WStrDup(chosen.sid.get()));
    const wchar_t* processUser = GetProcessUserSid();
    // An unknown SID on either side counts as another account, so the per-user hive is addressed
    // by SID under HKEY_USERS. SID texts are compared without regard to case.
    chosen.anotherAccount = !chosen.sid || !processUser || !WStrEqualNoCase(chosen.sid.get(), processUser);
    return chosen;
}

const DesktopUser& RunDesktopUser()
{
    InitOnceExecuteOnce(&g_runUserOnce, DecideRunDesktopUser, nullptr, nullptr);
    return g_runUser;
}

void SetRunDesktopUser(DesktopUser user)
{
    RunDesktopUser();  // decided (and logged) first, so that the replacement is never overwritten
    // RunDesktopUser returns a reference to g_runUser, so references taken before this call now
    // see the replacement.
    g_runUser = std::move(user);
}

wchar_t* RunDesktopUserLine() { return DesktopUserLine(RunDesktopUser()); }

HANDLE DuplicateDesktopUserToken()
{
    const DesktopUser& user = RunDesktopUser();
    HANDLE copy = nullptr;
    // The duplicate is a separate handle with the same access, so it stays the caller's to close
    // even if the run's user is later replaced.
    if (!user.token || !DuplicateHandle(GetCurrentProcess(), user.token.get(), GetCurrentProcess(), &copy, 0, FALSE,
                                        DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

DesktopUserScope::DesktopUserScope() { Begin(RunDesktopUser().token.get()); }

DesktopUserScope::DesktopUserScope(HANDLE token) { Begin(token); }

void DesktopUserScope::Begin(HANDLE token)
{
    // With a null token, m_impersonating stays false and the destructor does nothing.
    if (!token) return;
    // A thread that already impersonates gets that identity back at the end, not the process's.
    OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, m_previous.put());
    m_impersonating = ImpersonateLoggedOnUser(token) != FALSE;
    if (!m_impersonating) DebugLog(L"Cannot act as the desktop user (system error %lu)", GetLastError());
}

DesktopUserScope::~DesktopUserScope()
{
    if (!m_impersonating) return;
    // The earlier impersonation token is put back; if there was none, or SetThreadToken fails, the
    // thread returns to the process's token.
    if (!m_previous || !SetThreadToken(nullptr, m_previous.get())) RevertToSelf();
}
