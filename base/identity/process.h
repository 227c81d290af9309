#pragma once
// Starting other programs and the membership test of the calling thread's token.
#include <windows.h>

#include "base/win/handles.h"

// Runs "<program>" <arguments> (the path always quoted); with wait, returns after the program
// has ended. Returns the process handle (the caller closes it) or null.
HANDLE LaunchProcess(const wchar_t* program, const wchar_t* arguments, bool wait);
// Runs "<program>" <arguments> in workingFolder with another user's primary token (another
// logon's: started through the secondary-logon service, CreateProcessWithTokenW). Returns the
// process handle (the caller closes it) or null.
HANDLE LaunchWithToken(HANDLE token, const wchar_t* program, const wchar_t* arguments, const wchar_t* workingFolder);
// The SID of BUILTIN\Administrators; empty when it cannot be made.
UniqueSid MakeAdministratorsSid();
// True when the thread's effective token (impersonation or process) is in BUILTIN\Administrators.
bool IsAdminMember();
