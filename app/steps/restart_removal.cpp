/*
 * Deletes installed files one at a time and, when a running program holds one, schedules it for
 * deletion at the next restart, but only where scheduling is allowed and only administrators can
 * change its folder. Each file's path is collected in the InstallationRemoval's scheduled or
 * failed list. FinishInstallationFolder must run after every RemoveInstalledFile call, because its
 * walk reads both lists to tell installed files from the user's own. A folder is scheduled only
 * after its subfolders and files have been, so the restart queue removes contents before the
 * folder.
 */
#include "app/steps/restart_removal.h"

#include "base/files/folder_trust.h"
#include "base/files/pinned_entry.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

#include <cwchar>

namespace {

// Whole paths are compared ordinally and case-insensitively, so "C:\App\X.dll" matches
// "c:\app\x.dll"; the search is linear.
bool ListHolds(const WStrList& list, const wchar_t* path)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (CompareStringOrdinal(list[i], -1, path, -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

// True when anything listed lies inside folder.
bool ListHoldsBelow(const WStrList& list, const wchar_t* folder)
{
    size_t length = WStrLength(folder);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        // For folder "C:\A" (length 4), "C:\A\b.dll" matches because index 4 is a separator;
        // "C:\AB\x" fails on 'B', and "C:\A" itself fails the length test.
        if (WStrLength(list[i]) > length && IsPathSeparator(list[i][length]) &&
            CompareStringOrdinal(list[i], static_cast<int>(length), folder, static_cast<int>(length), TRUE) ==
                CSTR_EQUAL)
            return true;
    }
    return false;
}

UniqueWStr Described(const wchar_t* kind, const wchar_t* path)
{
    return UniqueWStr(FormatWStr(L"%s %s", kind, path));
}

// Schedules path (a file, or a folder that will be empty) for deletion at the next restart;
// records the outcome. False when it could not be scheduled.
bool ScheduleForRestart(const wchar_t* kind, const wchar_t* path, const wchar_t* why)
{
    UniqueWStr what(Described(kind, path));
    if (MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        RecordItem(ItemOutcome::Scheduled, what.get(), why);
        return true;
    }
    // The error is read before any other call can overwrite it, so the recorded text belongs to
    // MoveFileExW.
    DWORD error = GetLastError();
    UniqueWStr text(SystemErrorText(error));
    UniqueWStr detail(FormatWStr(L"%s; it cannot be scheduled for the next restart: %s", why, text.get()));
    RecordItem(ItemOutcome::Failed, what.get(), detail.get());
    return false;
}

// Gone means the folder is absent, EmptyAtRestart means it was scheduled, and Stays means it keeps
// something or could not be scheduled.
enum class FolderFate { Gone, EmptyAtRestart, Stays };

FolderFate FinishFolder(const wchar_t* folder, InstallationRemoval* removal)
{
    DWORD attributes = GetFileAttributesW(folder);
    // A missing folder does not fill its parent, so the parent can still be scheduled.
    if (attributes == INVALID_FILE_ATTRIBUTES) return FolderFate::Gone;
    bool staysFilled = false;
    UniqueWStr pattern(PathJoin(folder, L"*"));
    WIN32_FIND_DATAW entry;
    UniqueFind find(pattern ? FindFirstFileW(pattern.get(), &entry) : INVALID_HANDLE_VALUE);
    // When the listing cannot start, the contents are unknown, so the folder stays and so do its
    // parents.
    if (!find) return FolderFate::Stays;
    do {
        if (!wcscmp(entry.cFileName, L".") || !wcscmp(entry.cFileName, L"..")) continue;
        UniqueWStr child(PathJoin(folder, entry.cFileName));
        // A child whose path cannot be built is treated as content that stays.
        if (!child) {
            staysFilled = true;
            continue;
        }
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RecordItem(ItemOutcome::Kept, Described(L"link", child.get()).get(), L"a link is never entered");
            staysFilled = true;
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The recursion schedules the subfolder before this folder; a subfolder that is gone
            // or empty at restart leaves this folder emptiable.
            if (FinishFolder(child.get(), removal) == FolderFate::Stays) staysFilled = true;
        } else if (!ListHolds(removal->scheduled, child.get())) {
            // An installed file that stays has been recorded as failed already.
            if (!ListHolds(removal->failed, child.get()))
                RecordItem(ItemOutcome::Kept, Described(L"file", child.get()).get(),
                           L"not installed with the reader: the user's own file");
            // Only unscheduled files keep the folder filled; files already scheduled will be gone
            // at restart.
            staysFilled = true;
        }
    } while (FindNextFileW(find.get(), &entry));
    // The search handle is closed before the folder itself is scheduled.
    find.reset();

    if (staysFilled) return FolderFate::Stays;
    // Empty now, yet not removed (a program's working folder, for example): not ours to schedule.
    if (!ListHoldsBelow(removal->scheduled, folder)) return FolderFate::Stays;
    if (!removal->mayScheduleForRestart || !OnlyAdministratorsCanChange(folder)) {
        RecordItem(ItemOutcome::Kept, Described(L"folder", folder).get(),
                   L"its files go at the next restart, but the desktop user can change the folder");
        return FolderFate::Stays;
    }
    return ScheduleForRestart(L"folder", folder, L"empty once its scheduled files are gone") ? FolderFate::EmptyAtRestart
                                                                                          : FolderFate::Stays;
}

}  // namespace

bool IsHeldFileError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE;
}

InstalledFileFate RemoveInstalledFile(const wchar_t* installDir, const wchar_t* relative, InstallationRemoval* removal)
{
    UniqueWStr path(PathJoin(installDir, relative));
    if (!path) return InstalledFileFate::Stays;
    UniqueWStr what(Described(L"file", path.get()));
    EntryOutcome outcome = DeleteEntryBelow(installDir, relative);
    // The error is captured at once, because RecordItem and the formatting calls below may change
    // it.
    DWORD error = GetLastError();
    if (outcome == EntryOutcome::Missing) return InstalledFileFate::Missing;
    if (outcome == EntryOutcome::Deleted) {
        RecordItem(ItemOutcome::Removed, what.get());
        return InstalledFileFate::Removed;
    }
    if (outcome == EntryOutcome::Failed && IsHeldFileError(error)) {
        UniqueWStr text(SystemErrorText(error));
        UniqueWStr folder(PathParent(path.get()));
        if (removal->mayScheduleForRestart && folder && OnlyAdministratorsCanChange(folder.get())) {
            UniqueWStr why(FormatWStr(L"in use: %s", text.get()));
            // If scheduling fails, ScheduleForRestart has already recorded the failure, and the
            // file falls through to the failed list.
            if (ScheduleForRestart(L"file", path.get(), why.get())) {
                removal->scheduled.Append(WStrDup(path.get()));
                return InstalledFileFate::Scheduled;
            }
        } else {
            // The restart's deletion would run with full rights on a path the user can change.
            UniqueWStr detail(FormatWStr(
                L"%s; not scheduled for the next restart: the desktop user can change the folder", text.get()));
            RecordItem(ItemOutcome::Failed, what.get(), detail.get());
        }
    } else if (outcome == EntryOutcome::Failed) {
        UniqueWStr text(SystemErrorText(error));
        RecordItem(ItemOutcome::Failed, what.get(), text.get());
    } else {
        RecordItem(ItemOutcome::Failed, what.get(), L"not provably the installed file: left in place");
    }
    // Every file that stays is listed here so that FinishFolder does not record it a second time
    // as the user's own.
    removal->failed.Append(WStrDup(path.get()));
    return InstalledFileFate::Stays;
}

void FinishInstallationFolder(const wchar_t* installDir, InstallationRemoval* removal)
{
    // An empty folder name would make the "*" pattern relative to the working folder.
    if (!installDir || !installDir[0]) return;
    FinishFolder(installDir, removal);
}
