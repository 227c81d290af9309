#pragma once
// Starting other programs and the membership test of the calling thread's token.
#include <windows.h>

// Runs "<program>" <arguments> (the path always quoted); with wait, returns after the program
// has ended. Returns the process handle (the caller closes it) or null.
HANDLE LaunchProcess(const wchar_t* program, const wchar_t* arguments, bool wait);
// True when the thread's effective token (impersonation or process) is in BUILTIN\Administrators.
bool IsAdminMember();
