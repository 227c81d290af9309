#pragma once
// Tokens for tests of code that looks at the calling thread's identity.
#include <windows.h>

#include "base/handles.h"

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
