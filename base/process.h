#pragma once
// Starting other programs and the membership test of the calling thread's token.
#include <windows.h>

#include "base/handles.h"
#include "base/step_rights.h"

// Runs "<program>" <arguments> (the path always quoted); with wait, returns after the program
// has ended. Returns the process handle (the caller closes it) or null.
HANDLE LaunchProcess(const wchar_t* program, const wchar_t* arguments, bool wait);
// Runs "<program>" <arguments> in workingFolder without the process's elevation: with the
// taskbar user's token (StepRights::DesktopUser), else with this process's account stripped of
// its administrators group and privileges at medium integrity (StepRights::UnelevatedProcess).
// *rights tells which (StepRights::NotRun when neither could start it). Returns the process
// handle (the caller closes it) or null.
HANDLE LaunchAsDesktopUser(const wchar_t* program, const wchar_t* arguments, const wchar_t* workingFolder,
                           StepRights* rights);
// The SID of BUILTIN\Administrators; empty when it cannot be made.
UniqueSid MakeAdministratorsSid();
// This process's token without the administrators group (deny-only) and without privileges,
// at medium integrity: what the account may do unelevated. Empty when it cannot be made.
UniqueHandle MakeUnelevatedProcessToken();
// True when the thread's effective token (impersonation or process) is in BUILTIN\Administrators.
bool IsAdminMember();
