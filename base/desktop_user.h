#pragma once
// Who sits at the desktop, and running per-user work as that user when the program was
// elevated with another account's credentials.
#include <windows.h>

#include "base/handles.h"

// Cached once per process (thread-safe); the strings are borrowed, never freed by callers.
const wchar_t* GetProcessUserSid();    // "S-1-5-21-..." or null
const wchar_t* GetSessionUserName();   // the session's user name or null
bool IsSessionUserAdmin();             // true also when it cannot be told

// Windows 7 or later, the thread's token is an administrator's, and (force or the desktop user
// is no administrator).
bool ShouldActAsDesktopUser(bool force);
// The same decision from supplied answers.
bool ShouldActAsDesktopUserGiven(bool force, bool osAtLeastWin7, bool adminMember, bool sessionUserAdmin);

// A new primary token of the taskbar's ("Shell_TrayWnd") user, or null. Caller closes it.
HANDLE GetShellUserToken();

// Impersonates the desktop user on this thread while it lives, when ShouldActAsDesktopUser(force).
// A scope opened while the thread already impersonates puts that impersonation back at its end.
class DesktopUserScope {
public:
    explicit DesktopUserScope(bool force);
    // A scope whose decision is already made, with the token taken from shellUserToken.
    DesktopUserScope(bool actAsDesktopUser, HANDLE (*shellUserToken)());
    ~DesktopUserScope();
    DesktopUserScope(const DesktopUserScope&) = delete;
    DesktopUserScope& operator=(const DesktopUserScope&) = delete;

    // True when this scope started impersonation and reverts at its end.
    bool active() const { return m_active; }

private:
    void Begin(bool actAsDesktopUser, HANDLE (*shellUserToken)());
    bool m_active = false;
    UniqueHandle m_previous;  // the thread's token before this scope, if it had one
};
