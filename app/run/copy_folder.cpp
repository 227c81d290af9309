/*
 * Picks the folder where the uninstaller's temporary copy is written. ChooseCopyFolder takes the
 * system's Windows folder from the system rather than from the environment, joins Temp onto it and
 * hands that path to ChooseCopyFolderGiven, together with the process's elevation and
 * OnlyAdministratorsCanChange as the check. A process that is not elevated goes straight to
 * UsersTemporaryFolder. An elevated one gets a new folder from MakePrivateFolder, which must then
 * pass the check. Any failure on that road falls back to the user's temporary folder after a log
 * line, so a caller always gets either a path or an empty CopyFolder.
 */
#include "app/run/copy_folder.h"

#include <objbase.h>

#include "base/files/files.h"
#include "base/files/folder_trust.h"
#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/text/paths.h"
#include "base/text/strings.h"
#include "base/win/admin_security.h"

namespace {

// A new folder with access for SYSTEM and the administrators alone. Its name cannot be guessed,
// and creating fails on a name that is taken: what a user made there first is never used.
UniqueWStr MakePrivateFolder(const wchar_t* systemTemp)
{
    AdministratorsOnlySecurity security(true);
    if (!security.attributes()) return {};
    // Up to eight fresh names are tried: a taken name only means another try, and any other
    // failure ends the search.
    for (int attempt = 0; attempt < 8; ++attempt) {
        GUID guid{};
        if (FAILED(CoCreateGuid(&guid))) return {};
        // Data1, Data2 and Data3 give 8 + 4 + 4 = 16 hex digits after the "orv~" prefix.
        UniqueWStr name(FormatWStr(L"orv~%08lX%04X%04X", guid.Data1, guid.Data2, guid.Data3));
        UniqueWStr folder(name ? PathJoin(systemTemp, name.get()) : nullptr);
        if (!folder) return {};
        if (CreateDirectoryW(folder.get(), security.attributes())) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            DebugLog(L"Cannot create a private folder in %s (error %lu)", systemTemp, GetLastError());
            return {};
        }
    }
    // All eight names were taken: no private folder is made, and the caller falls back.
    return {};
}

}  // namespace

CopyFolder UsersTemporaryFolder()
{
    CopyFolder chosen;
    UniqueWStr tempDir(GetTempDir());
    if (!tempDir) {
        RecordError(Translate(L"Couldn't obtain temporary directory"));
        return chosen;
    }
    // The system's answer may name a folder that does not exist yet, so it is made here. A failure
    // is logged and recorded as a translated error.
    if (!EnsureDir(tempDir.get())) {
        LogLastError();
        RecordError(Translate(L"Couldn't create temporary directory"));
        return chosen;
    }
    // Trailing separators are cut, but never below 3 units, so a root keeps its separator:
    // "C:\Temp\\" becomes "C:\Temp" and "C:\" stays "C:\".
    size_t length = WStrLength(tempDir.get());
    while (length > 3 && IsPathSeparator(tempDir.get()[length - 1])) tempDir.get()[--length] = 0;
    chosen.path = std::move(tempDir);
    return chosen;
}

bool IsProcessElevated()
{
    HANDLE raw = nullptr;
    // A token that cannot be opened counts as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &bytes))
        return elevation.TokenIsElevated != 0;
    return GetLastError() == ERROR_INVALID_PARAMETER;  // no such class before Vista: no UAC either
}

CopyFolder ChooseCopyFolderGiven(bool elevated, const wchar_t* systemTemp, bool (*confirm)(const wchar_t* folder))
{
    if (!elevated) {
        DebugLog(L"Not elevated: the temporary copy goes to the user's temporary folder");
        return UsersTemporaryFolder();
    }
    // A null systemTemp, meaning the Windows folder could not be read, goes straight to the
    // fallback.
    UniqueWStr folder(systemTemp ? MakePrivateFolder(systemTemp) : nullptr);
    if (!folder) {
        DebugLog(L"No private folder can be made in %s: the temporary copy goes to the user's temporary folder",
                 systemTemp ? systemTemp : L"the system's temporary folder");
        return UsersTemporaryFolder();
    }
    // The check is made on the created folder itself. When it fails, the new folder is removed
    // again.
    if (!confirm(folder.get())) {
        RemoveDirectoryW(folder.get());  // new and empty: nothing of anyone else's is in it
        DebugLog(L"The private folder %s can be changed by the desktop user: the temporary copy goes to the "
                 L"user's temporary folder",
                 folder.get());
        return UsersTemporaryFolder();
    }
    DebugLog(L"The temporary copy goes to the private folder %s", folder.get());
    CopyFolder chosen;
    chosen.path = std::move(folder);
    chosen.isPrivate = true;
    return chosen;
}

CopyFolder ChooseCopyFolder()
{
    // The system's own answer: the environment the process was started with is the user's to set.
    wchar_t windows[MAX_PATH] = {};
    // The call returns 0 on failure and at least MAX_PATH when the buffer is too small. Either way
    // systemTemp stays null.
    UINT units = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    UniqueWStr systemTemp(units > 0 && units < MAX_PATH ? PathJoin(windows, L"Temp") : nullptr);
    return ChooseCopyFolderGiven(IsProcessElevated(), systemTemp.get(), OnlyAdministratorsCanChange);
}
