#pragma once
// The uninstall itself: the fixed sequence of steps that hands over the report and removes the
// installation, and the completion signal that ends a windowed run.
#include <windows.h>

// Posted to the main window one second after the work has finished (windowed runs only).
constexpr UINT UninstallDoneMessage = WM_APP + 1;

// Files the uninstall deletes from the installation folder, in this order (UTF-8).
constexpr int kInstalledFileCount = 8;
extern const char* const InstalledFiles[kInstalledFileCount];

// Runs every step whatever the earlier ones achieved, logging failures; ends in PhaseFinished.
// Thread entry in a windowed run (lpParameter unused), called directly in a silent run. Returns 0.
DWORD WINAPI UninstallWorker(void* unused = nullptr);

// Whether the last run of the worker found any of the installed files in the installation folder
// (the installation's Uninstaller.exe counts also where it waits, g_app.parkedUninstaller).
bool InstalledFilesFound();
// Whether the installation folder holds any of the installed files now, or the installation's
// Uninstaller.exe waits where g_app.parkedUninstaller names: only then is there an installation.
bool InstallationFound();

// Removes every empty folder of the tree, deepest first; files are never touched and links to
// folders are never entered. False when a folder could not be removed for another reason than
// being non-empty or missing.
bool RemoveEmptyDirs(const wchar_t* folder);
// True when path names the root of a drive or share (so walking it would mean the whole disk).
bool IsDriveRoot(const wchar_t* path);
