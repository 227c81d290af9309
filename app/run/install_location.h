#pragma once
// Which installation is being removed, and where this program and the reader are.
#include <windows.h>

// The running program's own path, refilled from the system on every call (fixed buffer of
// 260 units, owned here).
const wchar_t* OwnExePath();

// Fills g_app.installDir (unless /d named a folder) and g_app.cacheDir (null when the local
// application-data folder cannot be found: the cache step is then skipped).
void ResolvePaths();
// The per-user uninstall entry's "InstallLocation", else the machine-wide one, else the
// program's own folder. A value naming an .exe means its folder. *fromUserValue (may be null)
// tells whether only the per-user value names the folder (the machine-wide one, which only
// administrators write, names another or none). Caller frees.
wchar_t* FindInstallDir(bool* fromUserValue = nullptr);
// g_app.installDir joined with "Lumora.exe"; a fresh string on every call. Caller frees.
wchar_t* ReaderExePath();
