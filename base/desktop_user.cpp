/*
 * Tells who runs the process and who sits at the desktop, and impersonates the desktop user when
 * the process runs under another administrator account. The process user's SID, the session user's
 * name and that user's admin flag are each computed once under an INIT_ONCE and cached in globals.
 * Each getter returns early when the optional function it needs was not loaded. The desktop user
 * is found afresh on each call through the taskbar process's token, which DesktopUserScope
 * impersonates for its lifetime before restoring the thread's earlier token.
 */
#include "base/desktop_user.h"

#include <lm.h>
#include <wtsapi32.h>

#include <cstdlib>

#include "base/handles.h"
#include "base/process.h"
#include "base/strings.h"
#include "base/system_info.h"

namespace {
// Released when the process exits; callers only borrow them.
UniqueWStr g_processUserSid;
UniqueWStr g_sessionUserName;
// Starts true, so a failed or skipped look-up leaves the session user counted as an administrator.
bool g_sessionUserAdmin = true;

INIT_ONCE g_sidOnce = INIT_ONCE_STATIC_INIT;
INIT_ONCE g_nameOnce = INIT_ONCE_STATIC_INIT;
INIT_ONCE g_adminOnce = INIT_ONCE_STATIC_INIT;

// Returns TRUE even on failure, so the INIT_ONCE completes and the look-up is not retried; the
// cached value then stays null.
BOOL CALLBACK ComputeProcessUserSid(INIT_ONCE*, void*, void**)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return TRUE;
    DWORD bytes = 0;
    // This first call only asks for the size; it must fail with ERROR_INSUFFICIENT_BUFFER and
    // report a nonzero byte count.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return TRUE;
    UniqueHeap<TOKEN_USER> user(static_cast<TOKEN_USER*>(malloc(bytes)));
    if (!user || !GetTokenInformation(token.get(), TokenUser, user.get(), bytes, &bytes)) return TRUE;
    wchar_t* text = nullptr;
    if (!g_optional.ConvertSidToStringSidW(user->User.Sid, &text) || !text) return TRUE;
    // The system's string is freed on return; the cache keeps its own copy.
    UniqueLocal systemText(text);
    g_processUserSid.reset(WStrDup(text));
    return TRUE;
}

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

BOOL CALLBACK ComputeSessionUserAdmin(INIT_ONCE*, void*, void**)
{
    // Unknown counts as an administrator: then nothing is done in the desktop user's name
    // unless the caller forces it.
    const wchar_t* name = GetSessionUserName();
    if (!name) return TRUE;
    BYTE* buffer = nullptr;
    if (g_optional.NetUserGetInfo(nullptr, name, 1, &buffer) == NERR_Success && buffer) {
        // Only USER_PRIV_ADMIN counts; user and guest privileges set the flag to false.
        g_sessionUserAdmin = reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv == USER_PRIV_ADMIN;
        g_optional.NetApiBufferFree(buffer);
    }
    return TRUE;
}
}  // namespace

const wchar_t* GetProcessUserSid()
{
    // Checked before the once-block because the callback calls this optional function without
    // checking it.
    if (!g_optional.ConvertSidToStringSidW) return nullptr;
    InitOnceExecuteOnce(&g_sidOnce, ComputeProcessUserSid, nullptr, nullptr);
    return g_processUserSid.get();
}

const wchar_t* GetSessionUserName()
{
    if (!g_optional.WTSQuerySessionInformationW || !g_optional.WTSFreeMemory) return nullptr;
    InitOnceExecuteOnce(&g_nameOnce, ComputeSessionUserName, nullptr, nullptr);
    return g_sessionUserName.get();
}

bool IsSessionUserAdmin()
{
    if (!g_optional.NetUserGetInfo || !g_optional.NetApiBufferFree) return true;
    InitOnceExecuteOnce(&g_adminOnce, ComputeSessionUserAdmin, nullptr, nullptr);
    return g_sessionUserAdmin;
}

bool ShouldActAsDesktopUserGiven(bool force, bool osAtLeastWin7, bool adminMember, bool sameAccount)
{
    // For example, Windows 7 with an administrator and the same account gives false when not
    // forced, and true with force.
    return osAtLeastWin7 && adminMember && (force || !sameAccount);
}

bool ShouldActAsDesktopUser(bool force)
{
    // In this order, and lazily: the taskbar's token is asked for only when it matters.
    if (!IsOsAtLeast(kWin7)) return false;
    if (!IsAdminMember()) return false;
    // IsDesktopUserAnotherAccount gives false when there is no taskbar, so in that case only force
    // makes the process act as the desktop user.
    return force || IsDesktopUserAnotherAccount();
}

HANDLE GetShellUserToken()
{
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD processId = 0;
    if (!taskbar || !GetWindowThreadProcessId(taskbar, &processId) || processId == 0) return nullptr;
    // Only query access on the process and duplicate access on its token are requested; the
    // duplicate is a primary token that can be impersonated.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    UniqueHandle token;
    if (!process || !OpenProcessToken(process.get(), TOKEN_DUPLICATE, token.put())) return nullptr;
    HANDLE duplicate = nullptr;
    if (!DuplicateTokenEx(token.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &duplicate))
        return nullptr;
    return duplicate;
}

wchar_t* GetDesktopUserSid()
{
    UniqueHandle token(GetShellUserToken());
    if (!token || !g_optional.ConvertSidToStringSidW) return nullptr;
    // TOKEN_USER plus the largest possible SID fits in this buffer, so no size query is needed.
    BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD bytes = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &bytes)) return nullptr;
    wchar_t* text = nullptr;
    if (!g_optional.ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text) || !text)
        return nullptr;
    UniqueLocal systemText(text);
    return WStrDup(text);
}

bool IsDesktopUserAnotherAccount()
{
    UniqueWStr desktopUser(GetDesktopUserSid());
    const wchar_t* processUser = GetProcessUserSid();
    // Compared without regard to case; when either SID is unknown, the accounts count as the same.
    return desktopUser && processUser && !WStrEqualNoCase(desktopUser.get(), processUser);
}

DesktopUserScope::DesktopUserScope(bool force) { Begin(ShouldActAsDesktopUser(force), GetShellUserToken); }

DesktopUserScope::DesktopUserScope(bool actAsDesktopUser, HANDLE (*shellUserToken)())
{
    Begin(actAsDesktopUser, shellUserToken);
}

void DesktopUserScope::Begin(bool actAsDesktopUser, HANDLE (*shellUserToken)())
{
    if (!actAsDesktopUser) return;
    // Active as soon as the decision is made: reverting without an impersonation is harmless,
    // and the thread must not keep a half-started one.
    m_active = true;
    // A thread that already impersonates gets that identity back at the end, not the process's.
    OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, m_previous.put());
    UniqueHandle token(shellUserToken ? shellUserToken() : nullptr);
    // A failed impersonation leaves the thread as it was, yet m_active stays true, so the
    // destructor still reverts.
    m_impersonating = token && ImpersonateLoggedOnUser(token.get());
}

DesktopUserScope::~DesktopUserScope()
{
    if (!m_active) return;
    // Puts back the earlier impersonation when there was one; otherwise returns the thread to the
    // process token.
    if (!m_previous || !SetThreadToken(nullptr, m_previous.get())) RevertToSelf();
}
