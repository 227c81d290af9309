/*
 * Wraps Win32 file calls: known and temporary folders, existence and size checks, whole-file
 * reads, and a recursive delete that spares files by extension. DeleteTreeKeeping lists a folder
 * and hands each entry to DeleteTreeEntry. That function recurses into real subfolders, removes
 * links through RemoveLinkOnly and files through DeleteFileW, and records each outcome with
 * RecordItem. The kept count flows back up, so a folder is removed only when nothing below it was
 * kept. ReadWholeFile sizes the file with GetFileSize64, then fills a buffer through
 * ReadFileExact; each opens its own handle through OpenFileForRead.
 */
#include "base/files.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

#include "base/debug_log.h"
#include "base/format.h"
#include "base/desktop_user.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/run_log.h"
#include "base/str_list.h"
#include "base/strings.h"

namespace {
constexpr DWORD kTempPathUnits = 246;
// Every entry path of a tree walk is built in a buffer of this many units.
constexpr size_t kEntryPathUnits = 1024;

// Writes folder + '\' + name into buffer; false (buffer untouched) when it does not fit,
// so that a long path is never cut into the name of something else.
bool BuildEntryPath(wchar_t (&buffer)[kEntryPathUnits], const wchar_t* folder, const wchar_t* name)
{
    size_t folderUnits = wcslen(folder);
    size_t nameUnits = wcslen(name);
    // Both terminators count: with a 1000-unit folder, a 22-unit name needs 1000+1+22+1 = 1024 and
    // fits, while a 23-unit name needs 1025 and is refused.
    if (folderUnits + 1 + nameUnits + 1 > kEntryPathUnits) return false;
    wmemcpy(buffer, folder, folderUnits);
    buffer[folderUnits] = L'\\';
    wmemcpy(buffer + folderUnits + 1, name, nameUnits + 1);
    return true;
}

bool IsDotEntry(const wchar_t* name)
{
    // Only "." and ".." match; names such as ".x" or "..." are real entries.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

// Removes a link (reparse point) itself, never what it points to. The link is opened as
// itself and deleted through that handle; when the system opens the target instead (Wine
// does), the link is left in place: deleting through it would remove the target.
bool RemoveLinkOnly(const wchar_t* path)
{
    // FILE_FLAG_OPEN_REPARSE_POINT asks for the link rather than its target, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a link that is a folder be opened at all.
    UniqueFile link(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!link) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // The handle's own attributes show whether the link or its target was opened.
    if (!GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DebugLog(L"Left link %s in place: it cannot be opened as a link", path);
        return false;
    }
    // Marks the link for deletion; it goes when the last handle closes, including the one released
    // on return.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

namespace {
bool IsKept(const WIN32_FIND_DATAW& entry, const WStrList* keep)
{
    return keep && keep->Find(PathExtension(entry.cFileName)) >= 0;
}

void DeleteTreeEntry(const wchar_t* path, const WIN32_FIND_DATAW& entry, const WStrList* keep, int* keptCount)
{
    bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A folder that is also a link goes to the link branch, so the walk never enters it.
    if (isFolder && !isLink) {
        int inner = 0;
        DeleteTreeKeeping(path, keep, &inner);
        *keptCount += inner;
        return;
    }
    UniqueWStr what(FormatWStr(isLink ? L"link %s" : L"file %s", path));
    // Folders, including folder links, are never kept by extension.
    if (!isFolder && IsKept(entry, keep)) {
        ++*keptCount;
        UniqueWStr why(FormatWStr(L"a cached document: %s files are kept", PathExtension(entry.cFileName)));
        RecordItem(ItemOutcome::Kept, what.get(), why.get());
        return;
    }
    if (isLink) {
        if (RemoveLinkOnly(path))
            RecordItem(ItemOutcome::Removed, what.get());
        else
            RecordItem(ItemOutcome::Kept, what.get(), L"it cannot be removed as a link without touching its target");
    } else if (DeleteFileW(path)) {
        RecordItem(ItemOutcome::Removed, what.get());
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        RecordItemFailure(what.get());
    }
}
}  // namespace

wchar_t* GetKnownFolder(int csidl, bool create)
{
    DesktopUserScope scope(false);
    wchar_t path[MAX_PATH] = {};
    int folder = csidl | (create ? CSIDL_FLAG_CREATE : 0);
    if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return nullptr;
    return WStrDup(path);
}

wchar_t* GetTempDir()
{
    DesktopUserScope scope(false);
    wchar_t path[kTempPathUnits] = {};
    DWORD units = GetTempPathW(kTempPathUnits, path);
    // A result of kTempPathUnits or more means the path did not fit, so it is refused rather than
    // returned cut.
    if (units == 0 || units >= kTempPathUnits) return nullptr;
    return WStrDup(path);
}

HANDLE OpenFileForRead(const wchar_t* path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool FileExists(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Without backup semantics, attribute queries work on folders here, and the directory bit
    // alone tells them from files.
    return path && GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return path && GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnsureDir(const wchar_t* path)
{
    if (CreateDirectoryW(path, nullptr)) return true;
    // "Already exists" is also the answer when a file holds the name: only a folder will do.
    return GetLastError() == ERROR_ALREADY_EXISTS && DirExists(path);
}

uint64_t GetFileSize64(const wchar_t* path)
{
    if (!path) return kNoFileSize;
    UniqueFile file(OpenFileForRead(path));
    LARGE_INTEGER size;
    // A folder cannot be opened without backup semantics, so it also yields kNoFileSize.
    if (!file || !GetFileSizeEx(file.get(), &size)) return kNoFileSize;
    return static_cast<uint64_t>(size.QuadPart);
}

char* ReadWholeFile(const wchar_t* path)
{
    uint64_t size = GetFileSize64(path);
    // Rejects sizes whose two high words are set or whose low word is 0xFFFFFFFD or more, so bytes
    // + 3 stays within 32 bits.
    if (size == kNoFileSize || (size >> 32) != 0 || static_cast<uint32_t>(size) >= 0xFFFFFFFDu) return nullptr;
    DWORD bytes = static_cast<DWORD>(size);
    UniqueStr buffer(static_cast<char*>(malloc(static_cast<size_t>(bytes) + 3)));
    if (!buffer || !ReadFileExact(path, buffer.get(), bytes)) return nullptr;
    // A 10-byte file gets a 13-byte buffer with zeros at offsets 10, 11 and 12, ending it as
    // narrow or UTF-16 text even at an odd length.
    buffer.get()[bytes] = buffer.get()[bytes + 1] = buffer.get()[bytes + 2] = 0;
    return buffer.release();
}

bool ReadFileExact(const wchar_t* path, void* buffer, DWORD byteCount)
{
    UniqueFile file(OpenFileForRead(path));
    DWORD read = 0;
    // One ReadFile call is made, and a short read counts as failure.
    return file && ReadFile(file.get(), buffer, byteCount, &read, nullptr) && read == byteCount;
}

bool DeleteFileOrMissing(const wchar_t* path)
{
    // GetLastError is read only after DeleteFileW fails, because of the short-circuit.
    return DeleteFileW(path) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool DeleteTreeKeeping(const wchar_t* folder, const WStrList* keep, int* keptCount)
{
    if (!folder) return false;
    wchar_t entryPath[kEntryPathUnits];
    if (!BuildEntryPath(entryPath, folder, L"*.*")) {
        DebugLog(L"Cannot list %s: the path is too long", folder);
        return false;
    }
    WIN32_FIND_DATAW entry;
    // The "*.*" pattern shares the entry buffer, which each entry's path then overwrites.
    UniqueFind listing(FindFirstFileW(entryPath, &entry));
    if (!listing) return false;

    int kept = 0;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        if (!BuildEntryPath(entryPath, folder, entry.cFileName)) {
            // Cutting the path would name something else: leave the entry alone.
            DebugLog(L"Skipped %s\\%s: the path is too long", folder, entry.cFileName);
            continue;
        }
        // kept is passed down, so files kept in subfolders also block this folder's removal.
        DeleteTreeEntry(entryPath, entry, keep, &kept);
    } while (FindNextFileW(listing.get(), &entry));
    // The find handle is closed first so the listing no longer holds the folder open when it is
    // removed.
    listing.reset();

    if (keptCount) *keptCount += kept;
    // Any kept file below means this folder still holds something, so removal is not attempted.
    if (kept == 0) {
        UniqueWStr what(FormatWStr(L"folder %s", folder));
        if (RemoveDirectoryW(folder)) {
            RecordItem(ItemOutcome::Removed, what.get());
        } else {
            // A folder that is not empty holds an entry whose fate is recorded already.
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_DIR_NOT_EMPTY) RecordItemFailure(what.get(), error);
        }
    }
    return true;
}
