#pragma once
// Tokens for tests of code that looks at the calling thread's identity.
#include <windows.h>

#include <utility>

#include "base/identity/desktop_user.h"
#include "base/win/handles.h"

// A copy of this process's token in which BUILTIN\Administrators is a deny-only group, as in
// the filtered token of a standard desktop session; empty when the system cannot make one.
UniqueHandle MakeTokenWithoutAdministrators();

// Impersonates token on this thread for one scope.
class ThreadImpersonation {
public:
    explicit ThreadImpersonation(HANDLE token) : m_ok(ImpersonateLoggedOnUser(token) != FALSE) {}
    ~ThreadImpersonation()
    {
        if (m_ok) RevertToSelf();
    }
    ThreadImpersonation(const ThreadImpersonation&) = delete;
    ThreadImpersonation& operator=(const ThreadImpersonation&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

// True when the calling thread currently impersonates (has a thread token).
bool ThreadHasToken();

// A primary copy of this process's token, as a source of the desktop user hands one over.
HANDLE CopyOfProcessToken();

// A desktop user made of this process's own token, told by the given source; with anotherSid,
// it stands for another account of that SID (its hive is HKEY_USERS\<anotherSid>).
DesktopUser ProcessAccountAsDesktopUser(DesktopUserSource source, const wchar_t* anotherSid = nullptr);

// The run's desktop user is the given one for a scope (none: DesktopUser{}), and the system's
// own decision again after it.
class RunDesktopUserOverride {
public:
    explicit RunDesktopUserOverride(DesktopUser user) { SetRunDesktopUser(std::move(user)); }
    ~RunDesktopUserOverride() { SetRunDesktopUser(DecideDesktopUser(SystemDesktopUserSources())); }
    RunDesktopUserOverride(const RunDesktopUserOverride&) = delete;
    RunDesktopUserOverride& operator=(const RunDesktopUserOverride&) = delete;
};
