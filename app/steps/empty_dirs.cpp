#include "app/steps/uninstall_worker.h"

#include "base/files/pinned_entry.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/win/handles.h"

#include <shlwapi.h>

#include <string>
#include <vector>

namespace {
// Removes the empty folders below folder and then folder itself when it is empty; false when one
// could not be removed for another reason than holding something.
bool RemoveEmptyBelow(PinnedFolder& folder)
{
    bool ok = true;
    std::vector<ListedEntry> entries;
    folder.List(&entries);
    for (const ListedEntry& entry : entries) {
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // A junction or folder link leads out of the tree; removing it could even remove
        // its target. It stays, and so does the folder that holds it.
        if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            DebugLog(L"Not entering the link %s\\%s", folder.path().c_str(), entry.name.c_str());
            continue;
        }
        PinnedFolder child;
        EntryOutcome opened = child.OpenChild(folder, entry);
        if (opened == EntryOutcome::Missing) continue;
        if (opened != EntryOutcome::Deleted) {
            ok = false;
            continue;
        }
        ok = RemoveEmptyBelow(child) && ok;
    }
    EntryOutcome removed = folder.Remove();
    DWORD error = GetLastError();
    // A folder that still holds something stays without being an item of its own: its entries are.
    UniqueWStr what(FormatWStr(L"folder %s", ShownPath(folder.path().c_str())));
    if (removed == EntryOutcome::Deleted)
        RecordItem(ItemOutcome::Removed, what.get());
    else if (removed == EntryOutcome::Failed)
        RecordItemFailure(what.get(), error);
    return (removed == EntryOutcome::Deleted || removed == EntryOutcome::NotEmpty) && ok;
}
}  // namespace

bool RemoveEmptyDirs(const wchar_t* folder)
{
    std::wstring path = ExtendedPath(folder);
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;  // already gone
    PinnedFolder top;
    if (!top.OpenTop(folder)) return false;  // a link, or not a folder: left alone
    return RemoveEmptyBelow(top);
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
