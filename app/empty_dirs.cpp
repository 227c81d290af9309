#include "app/uninstall_worker.h"

#include "base/debug_log.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/run_log.h"

#include <shlwapi.h>

bool RemoveEmptyDirs(const wchar_t* folder)
{
    bool ok = true;
    UniqueWStr pattern(PathJoin(folder, L"*"));
    WIN32_FIND_DATAW entry;
    UniqueFind find(pattern ? FindFirstFileW(pattern.get(), &entry) : INVALID_HANDLE_VALUE);
    if (find) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            if (!wcscmp(entry.cFileName, L".") || !wcscmp(entry.cFileName, L"..")) continue;
            UniqueWStr child(PathJoin(folder, entry.cFileName));
            if (!child) continue;
            // A junction or folder link leads out of the tree; removing it could even remove
            // its target. It stays, and so does the folder that holds it.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                DebugLog(L"Not entering the link %s", child.get());
                continue;
            }
            ok = RemoveEmptyDirs(child.get()) && ok;
        } while (FindNextFileW(find.get(), &entry));
    }
    if (!RemoveDirectoryW(folder)) {
        DWORD error = GetLastError();
        if (error != ERROR_DIR_NOT_EMPTY && error != ERROR_FILE_NOT_FOUND) {
            LogLastError(error);
            UniqueWStr what(FormatWStr(L"folder %s", folder));
            RecordItemFailure(what.get(), error);
            ok = false;
        }
    } else {
        UniqueWStr what(FormatWStr(L"folder %s", folder));
        RecordItem(ItemOutcome::Removed, what.get());
    }
    return ok;
}

bool IsDriveRoot(const wchar_t* path)
{
    // The folder a walk lists is "<path>\*": so "C:" and "C:\x\.." are the root of C: too.
    UniqueWStr withSeparator(PathJoin(path, L""));
    UniqueWStr full(withSeparator ? PathNormalize(withSeparator.get()) : nullptr);
    if (!full) return false;
    if (PathIsRootW(full.get())) return true;
    // A share's root counts only without its last separator.
    size_t length = wcslen(full.get());
    while (length > 0 && IsPathSeparator(full.get()[length - 1])) full.get()[--length] = 0;
    return PathIsRootW(full.get());
}
