#pragma once
// The relaunch from a temporary copy: the uninstaller never works from inside the folder it
// removes. With /wait the installed program's own file waits beside the copy and goes back when
// the installation stays.
#include <windows.h>

#include "base/win/handles.h"

// "<temporary folder>\orv~inst.exe", or null after logging why. Caller frees.
wchar_t* GetTempUninstallerPath();
// This program written to tempPath and held there, unchangeable, until the handle is closed
// (WriteHeldFile); empty after logging why.
UniqueFile WriteTemporaryCopy(const wchar_t* tempPath);
// When running from the installation folder: copies this program to the folder ChooseCopyFolder
// gives (app/run/copy_folder.h), starts the copy there (not in a working folder it would keep from
// being removed) with /d "<full path of installDir>" (and /s, /wait, /log "<file>" as given),
// schedules the copy's deletion (and a private folder's) at the next restart and returns true
// (this process is then to end, or with /wait to wait for the copy, whose process handle goes to
// copyProcess when it is given). With /wait the
// running program's own file is first moved beside the copy, out of the installation folder, and
// when it is the installation's Uninstaller.exe the copy is told where with /parked "<file>".
bool RelaunchFromTemp(UniqueHandle* copyProcess = nullptr);
// With /wait, after a copy that left the installation in place, whole or in part (closed
// window, no installation, a failure, a copy that crashed or was ended): puts this program's own
// file back in the installation folder it was moved out of, so that the command can run again.
void ReturnParkedUninstaller();
// After a copy that removed the installation (0 or 3010): lets this program's parked file go,
// to be deleted at the next restart (asked for again if asking when the copy started failed).
void ReleaseParkedUninstaller();
// Which folder a handle or a path is, whatever it is named later; unknown when it cannot be told.
struct FolderId {
    bool known = false;
    DWORD volume = 0;
    ULONGLONG index = 0;
};
FolderId FolderIdOf(HANDLE folder);
FolderId FolderIdOf(const wchar_t* path);
// The folder at path opened as itself and held without delete sharing (it can be neither renamed
// nor deleted while held), with the rights to move a file into it; empty when it is missing, not
// a folder, a link (asked of the handle and of the path), or, when sameAs is known, another
// folder than that one (a folder above it made a link, or the folder replaced).
UniqueFile HoldFolderAsItself(const wchar_t* path, const FolderId& sameAs = FolderId{});
// Moves an open file (opened with DELETE access) into the held folder under name, a bare name,
// relative to the folder's handle: no folder above it is looked up again. Never replaces what is
// there. False with the last error set when it fails.
bool MoveOpenFileIntoFolder(HANDLE file, HANDLE folder, const wchar_t* name);
// The arguments of the relaunched copy: /d "<folder>" <mode>. Trailing backslashes of the
// folder are doubled, so that the closing quote still closes it. Caller frees.
wchar_t* BuildRelaunchArguments(const wchar_t* installDir, bool silent);
// The same followed by " /wait" and " /log \"<file>\"" when they are asked for.
wchar_t* BuildRelaunchArguments(const wchar_t* installDir, bool silent, bool wait, const wchar_t* logFile);
