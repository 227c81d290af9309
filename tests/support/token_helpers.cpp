/*
 * Makes tokens and desktop users out of the test process's own token, so that identity checks can
 * be tested without other accounts. The caller owns each returned handle.
 */
#include "tests/support/token_helpers.h"

#include "base/identity/desktop_user.h"
#include "base/identity/process.h"
#include "base/text/strings.h"

UniqueHandle MakeTokenWithoutAdministrators()
{
    UniqueHandle process;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put())) return {};
    UniqueSid administrators = MakeAdministratorsSid();
    if (!administrators) return {};
    SID_AND_ATTRIBUTES disable{administrators.get(), 0};
    UniqueHandle restricted;
    // Administrators is the only SID marked deny-only; no privileges are removed and no
    // restricting SIDs are added.
    if (!CreateRestrictedToken(process.get(), 0, 1, &disable, 0, nullptr, 0, nullptr, restricted.put())) return {};
    return restricted;
}

bool ThreadHasToken()
{
    HANDLE token = nullptr;
    // TRUE checks the open against the process's own identity, so it succeeds under any
    // impersonated token; without a thread token it fails, giving false.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

HANDLE CopyOfProcessToken()
{
    UniqueHandle process;
    HANDLE copy = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put()) ||
        !DuplicateTokenEx(process.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &copy))
        return nullptr;
    return copy;
}

DesktopUser ProcessAccountAsDesktopUser(DesktopUserSource source, const wchar_t* anotherSid)
{
    DesktopUser user;
    user.source = source;
    user.token.reset(CopyOfProcessToken());
    // With anotherSid, both the SID and the account name are made up. Without it, both hold the
    // process user's SID string.
    user.sid.reset(WStrDup(anotherSid ? anotherSid : GetProcessUserSid()));
    user.account.reset(WStrDup(anotherSid ? L"OTHER\\someone" : GetProcessUserSid()));
    user.anotherAccount = anotherSid != nullptr;
    return user;
}
