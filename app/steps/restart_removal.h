#pragma once
// Installed files that a running program holds open (the reader the user keeps working in) go
// at the next restart instead of staying for ever, and so do the installation folders that will
// then be empty. Only where only administrators can change the folders: the restart's deletions
// run with full rights, and a folder the desktop user can change could be turned into a link to
// anything before then.
#include <windows.h>

#include "base/text/str_list.h"

// What became of the installation's files and folders, for the walk that ends the removal.
struct InstallationRemoval {
    // False where the installation is worked on with the desktop user's rights: nothing is then
    // scheduled, since the restart's deletions run with full rights.
    bool mayScheduleForRestart = false;
    WStrList scheduled;  // full paths of files scheduled for the next restart
    WStrList failed;     // full paths of installed files that stay
};

enum class InstalledFileFate { Missing, Removed, Scheduled, Stays };

// Deletes one installed file (relative: "name" or "sub\name" below installDir, each folder on
// the way found in its parent's listing and the file deleted through its own handle) and records
// its fate. A file that cannot be deleted because it is in use is scheduled for deletion at the
// next restart when that is allowed and only administrators can change the folder that holds it.
InstalledFileFate RemoveInstalledFile(const wchar_t* installDir, const wchar_t* relative, InstallationRemoval* removal);

// The error codes with which deleting a file fails while a program holds it: a running
// program's file (access denied), a file opened without delete sharing, a locked range, a file
// mapped into a process.
bool IsHeldFileError(DWORD error);

// Walks what is left of the installation folder after its files and emptied folders went:
// records the files that stay as kept (they are not the installation's: the user's own), and
// schedules every folder that will be empty once its scheduled files are gone, deepest first and
// after its files. Links are never entered.
void FinishInstallationFolder(const wchar_t* installDir, InstallationRemoval* removal);
