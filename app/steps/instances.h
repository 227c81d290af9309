#pragma once
// Ending running processes of a given executable (the reader before an uninstall, other copies
// of the installed uninstaller during it).
#include <windows.h>

// Ends every process whose executable is exePath (by file identity, not by name) and, when any
// was ended, repaints the taskbar and the desktop. Number ended, or -1 when the process list
// cannot be read. The process spareProcessId (0: none) is left running.
int TerminateInstances(const wchar_t* exePath, DWORD spareProcessId = 0);
// TerminateInstances for a program of the installation folder. A folder that only the desktop
// user's own uninstall entry names may be any other program's (any program of that user can
// write the entry, and a link makes a path another): there only processes that user could end
// themselves are ended, with that user's rights, and none without a desktop user.
int TerminateInstancesOfInstallation(const wchar_t* exePath, DWORD spareProcessId = 0);
// The id of the process that started this one, or 0 when it cannot be read.
DWORD ParentProcessId();
// Ends process id (waiting up to 10 seconds for it) when it runs exePath.
bool TerminateIfImage(DWORD processId, const wchar_t* exePath);
