#pragma once
// Who sits at the desktop: the user whose traces the per-user steps remove, with whose rights
// they run, decided once per run from sources no unelevated program controls.
#include <windows.h>

#include "base/win/handles.h"

// Cached once per process (thread-safe); the strings are borrowed, never freed by callers.
const wchar_t* GetProcessUserSid();    // "S-1-5-21-..." or null
const wchar_t* GetSessionUserName();   // the session's user name or null

enum class DesktopUserSource {
    None,            // no source answered: no per-user step runs
    LinkedToken,     // elevated with the user's own account: the process's own linked, unelevated token
    ShellWindow,     // elevated with another account: the process of the shell window (GetShellWindow)
    Taskbar,         // the same, from the taskbar's process where there is no shell window
    ConsoleSession,  // run as LocalSystem: the user signed in at the console
};
// "linked token", "shell window's process", "taskbar's process", "console session", "none".
const wchar_t* DesktopUserSourceText(DesktopUserSource source);

struct DesktopUser {
    DesktopUserSource source = DesktopUserSource::None;
    UniqueHandle token;      // a primary token to impersonate and start programs with; empty: none
    UniqueWStr sid;          // "S-1-5-21-..."
    UniqueWStr account;      // "DOMAIN\name", or the SID where the account has no name
    bool anotherAccount = false;  // not the process's account: its hive is HKEY_USERS\<sid>
};

// Each source answers with a new primary token of its user, or null when it does not apply or
// does not qualify. The real ones are below; tests supply others.
struct DesktopUserSources {
    bool runsAsLocalSystem;
    HANDLE (*consoleSession)();
    HANDLE (*linkedToken)();
    HANDLE (*shellWindow)();
    HANDLE (*taskbar)();
};
DesktopUserSources SystemDesktopUserSources();
// As LocalSystem only the console session is asked; otherwise the linked token, then the
// shell window's process, then the taskbar's.
DesktopUser DecideDesktopUser(const DesktopUserSources& sources);

// The run's desktop user, decided on the first call and logged once:
//   Desktop user: <account> (<source>)
const DesktopUser& RunDesktopUser();
// "Desktop user: <account> (<source>)" of the decision made. Caller frees.
wchar_t* RunDesktopUserLine();
// Replaces the run's desktop user (tests: one source or none on every road in this process).
void SetRunDesktopUser(DesktopUser user);
// A new handle to the run's desktop user's token, or null. Caller closes it.
HANDLE DuplicateDesktopUserToken();

// The real sources.
// The user at the console session, when this process runs as LocalSystem (WTSQueryUserToken).
HANDLE ConsoleSessionUserToken();
// The process's linked token, only when the process is elevated (its token is the full one of a
// split pair) and that token's user is the user of the process's session.
HANDLE LinkedTokenOfSessionUser();
// The token of the process owning the shell window, or the taskbar, when that process
// qualifies (ShellProcessQualifies).
HANDLE ShellWindowProcessToken();
HANDLE TaskbarProcessToken();

// The rules, with the facts supplied.
// The system's explorer.exe: "<Windows folder>\explorer.exe", or under its System32 (Wine's).
bool IsSystemExplorer(const wchar_t* image, const wchar_t* windowsFolder);
// The shell's process stands for the desktop user only when it runs the system's explorer.exe,
// in this process's session, at medium integrity or above (a low-integrity process has fewer
// rights than its user: folders would look unchangeable to it).
bool ShellProcessQualifies(const wchar_t* image, const wchar_t* windowsFolder, DWORD processSession,
                           DWORD ownSession, DWORD integrityRid);
// The linked token stands for the desktop user only when this process is the elevated half of
// the pair and the linked token's account is the session's user (another administrator's
// elevated process has its own linked token).
bool LinkedTokenIsSessionUser(TOKEN_ELEVATION_TYPE elevation, const wchar_t* linkedAccount,
                              const wchar_t* sessionAccount);

// The mandatory integrity level (SECURITY_MANDATORY_*_RID) of a token; medium where the
// system has no integrity levels.
DWORD TokenIntegrityRid(HANDLE token);

// Impersonates a user on this thread while it lives: the run's desktop user, or the given token.
// A scope opened while the thread already impersonates puts that impersonation back at its end.
class DesktopUserScope {
public:
    DesktopUserScope();
    explicit DesktopUserScope(HANDLE token);  // null: the scope does nothing
    ~DesktopUserScope();
    DesktopUserScope(const DesktopUserScope&) = delete;
    DesktopUserScope& operator=(const DesktopUserScope&) = delete;

    // True when the thread runs with the user's token in this scope.
    bool impersonating() const { return m_impersonating; }

private:
    void Begin(HANDLE token);
    bool m_impersonating = false;
    UniqueHandle m_previous;  // the thread's token before this scope, if it had one
};
