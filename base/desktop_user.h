#pragma once
// Who sits at the desktop, and running per-user work as that user when the program was
// elevated with another account's credentials.
#include <windows.h>

#include "base/handles.h"

// Cached once per process (thread-safe); the strings are borrowed, never freed by callers.
const wchar_t* GetProcessUserSid();    // "S-1-5-21-..." or null
const wchar_t* GetSessionUserName();   // the session's user name or null
// The session user's privilege from the local account database; true also when it cannot be
// told. Not used to decide whose rights apply: a domain or Entra ID account is missing from the
// local database, so the look-up fails for it (see IsDesktopUserAnotherAccount).
bool IsSessionUserAdmin();

// A new primary token of the taskbar's ("Shell_TrayWnd") user, or null. Caller closes it.
HANDLE GetShellUserToken();
// The user SID of the taskbar's token as text ("S-1-5-21-..."), or null when there is no
// taskbar. Asked afresh on every call (the shell may start later). Caller frees.
wchar_t* GetDesktopUserSid();
// True when the taskbar's user is another account than the process's: an administrator's
// credentials were given over the shoulder of the desktop user. Decided by the two tokens' user
// SIDs, whatever kind of account either is; false when there is no taskbar.
bool IsDesktopUserAnotherAccount();

// Windows 7 or later, the thread's token is an administrator's, and (force or the desktop user
// is another account).
bool ShouldActAsDesktopUser(bool force);
// The same decision from supplied answers (sameAccount: the desktop user is the process's account).
bool ShouldActAsDesktopUserGiven(bool force, bool osAtLeastWin7, bool adminMember, bool sameAccount);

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
    // True when the thread runs with the desktop user's token in this scope.
    bool impersonating() const { return m_impersonating; }

private:
    void Begin(bool actAsDesktopUser, HANDLE (*shellUserToken)());
    bool m_active = false;
    bool m_impersonating = false;
    UniqueHandle m_previous;  // the thread's token before this scope, if it had one
};
