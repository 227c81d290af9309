#pragma once
// Where the temporary copy of the uninstaller is written and started, and where the installed
// program's own file waits with /wait. An elevated copy is never written, started or scheduled
// for deletion at restart in a folder that a program of the user can change.
#include <windows.h>

#include "base/win/handles.h"

struct CopyFolder {
    UniqueWStr path;         // no trailing separator; null when there is no folder to use
    bool isPrivate = false;  // a new folder of this run's own in the system's temporary folder
};

// Elevated: a new folder of its own in the system's temporary folder (%SystemRoot%\Temp) with
// access for SYSTEM and the administrators alone and nothing inherited, used once
// OnlyAdministratorsCanChange confirms it. Otherwise, and when no such folder can be made or
// confirmed, the user's temporary folder, as the log says.
CopyFolder ChooseCopyFolder();
// The same with the answers given: systemTemp is where the private folder is made, confirm the
// check it must pass (it is asked about the new folder itself).
CopyFolder ChooseCopyFolderGiven(bool elevated, const wchar_t* systemTemp, bool (*confirm)(const wchar_t* folder));
// The user's temporary folder (made when missing), or no path after logging why.
CopyFolder UsersTemporaryFolder();
// True when the process's token is elevated (or the system cannot tell it apart: before Vista).
bool IsProcessElevated();
