#include "base/files/files.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "base/files/pinned_entry.h"
#include "base/identity/desktop_user.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {
constexpr DWORD kTempPathUnits = 246;

bool IsKept(const ListedEntry& entry, const WStrList* keep)
{
    return keep && keep->Find(PathExtension(entry.name.c_str())) >= 0;
}

// Records in the run's record what became of one entry (kind: "file", "link" or "folder") that
// the walk tried to delete; a missing one is no item, a folder still holding something neither.
void RecordEntry(const wchar_t* kind, const std::wstring& path, EntryOutcome outcome)
{
    DWORD error = GetLastError();
    if (outcome == EntryOutcome::Missing || outcome == EntryOutcome::NotEmpty) return;
    UniqueWStr what(FormatWStr(L"%s %s", kind, ShownPath(path.c_str())));
    if (outcome == EntryOutcome::Deleted)
        RecordItem(ItemOutcome::Removed, what.get());
    else if (outcome == EntryOutcome::Failed)
        RecordItemFailure(what.get(), error);
    else if (!wcscmp(kind, L"link"))
        RecordItem(ItemOutcome::Kept, what.get(), L"it cannot be removed as a link without touching its target");
    else
        RecordItem(ItemOutcome::Failed, what.get(), L"not provably the entry that was listed: left in place");
}

std::wstring ChildOf(const PinnedFolder& folder, const ListedEntry& entry)
{
    return folder.path() + (folder.path().back() == L'\\' ? L"" : L"\\") + entry.name;
}

// Empties one pinned folder and adds the number of files kept in it and below it to *kept;
// false when it cannot be listed. Every entry's fate goes to the run's record.
bool EmptyPinnedFolder(const PinnedFolder& folder, const WStrList* keep, int* keptCount)
{
    std::vector<ListedEntry> entries;
    if (!folder.List(&entries)) return false;
    int kept = 0;
    for (const ListedEntry& entry : entries) {
        bool isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool isLink = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (isFolder && !isLink) {
            PinnedFolder child;
            EntryOutcome opened = child.OpenChild(folder, entry);
            if (opened != EntryOutcome::Deleted) {
                RecordEntry(L"folder", ChildOf(folder, entry), opened);
                continue;
            }
            int inner = 0;
            EmptyPinnedFolder(child, keep, &inner);
            kept += inner;
            if (inner == 0) RecordEntry(L"folder", child.path(), child.Remove());
            continue;
        }
        if (!isFolder && IsKept(entry, keep)) {
            ++kept;
            UniqueWStr what(FormatWStr(L"file %s", ShownPath(ChildOf(folder, entry).c_str())));
            UniqueWStr why(FormatWStr(L"a cached document: %s files are kept", PathExtension(entry.name.c_str())));
            RecordItem(ItemOutcome::Kept, what.get(), why.get());
            continue;
        }
        RecordEntry(isLink ? L"link" : L"file", ChildOf(folder, entry), DeleteListedEntry(folder, entry));
    }
    *keptCount += kept;
    return true;
}
}  // namespace

// Removes a link (reparse point) itself, never what it points to: it is found in its parent's
// listing, opened as itself, proven to be that entry and deleted through that handle. When the
// system opens the target instead (Wine does), the link is left in place.
bool RemoveLinkOnly(const wchar_t* path)
{
    std::wstring full = ExtendedPath(path);
    size_t cut = full.find_last_of(L'\\');
    if (full.empty() || cut == std::wstring::npos) return false;
    PinnedFolder parent;
    ListedEntry entry;
    if (!parent.OpenTop(full.substr(0, cut).c_str()) || !parent.Find(full.c_str() + cut + 1, &entry)) return false;
    if (!(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DebugLog(L"Left %s in place: it is not a link", full.c_str());
        return false;
    }
    return DeleteListedEntry(parent, entry) == EntryOutcome::Deleted;
}

namespace {
// The all-users folders, which belong to no user's profile.
bool IsCommonFolder(int csidl)
{
    for (int common : {CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                       CSIDL_COMMON_APPDATA, CSIDL_COMMON_STARTUP, CSIDL_COMMON_DOCUMENTS})
        if (csidl == common) return true;
    return false;
}
}  // namespace

wchar_t* GetKnownFolder(int csidl, bool create)
{
    // A user's folder is the desktop user's, read from that user's own token (and hive): never
    // the process account's, which may be an administrator's or LocalSystem's.
    HANDLE token = nullptr;
    if (!IsCommonFolder(csidl)) {
        token = RunDesktopUser().token.get();
        if (!token) return nullptr;
    }
    wchar_t path[MAX_PATH] = {};
    int folder = csidl | (create ? CSIDL_FLAG_CREATE : 0);
    if (SHGetFolderPathW(nullptr, folder, token, SHGFP_TYPE_CURRENT, path) != S_OK) return nullptr;
    return WStrDup(path);
}

wchar_t* GetTempDir()
{
    wchar_t path[kTempPathUnits] = {};
    DWORD units = GetTempPathW(kTempPathUnits, path);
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
    if (!file || !GetFileSizeEx(file.get(), &size)) return kNoFileSize;
    return static_cast<uint64_t>(size.QuadPart);
}

char* ReadWholeFile(const wchar_t* path)
{
    uint64_t size = GetFileSize64(path);
    if (size == kNoFileSize || (size >> 32) != 0 || static_cast<uint32_t>(size) >= 0xFFFFFFFDu) return nullptr;
    DWORD bytes = static_cast<DWORD>(size);
    UniqueStr buffer(static_cast<char*>(malloc(static_cast<size_t>(bytes) + 3)));
    if (!buffer || !ReadFileExact(path, buffer.get(), bytes)) return nullptr;
    buffer.get()[bytes] = buffer.get()[bytes + 1] = buffer.get()[bytes + 2] = 0;
    return buffer.release();
}

bool ReadFileExact(const wchar_t* path, void* buffer, DWORD byteCount)
{
    UniqueFile file(OpenFileForRead(path));
    DWORD read = 0;
    return file && ReadFile(file.get(), buffer, byteCount, &read, nullptr) && read == byteCount;
}

bool DeleteFileOrMissing(const wchar_t* path)
{
    return DeleteFileW(path) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool DeleteTreeKeeping(const wchar_t* folder, const WStrList* keep, int* keptCount)
{
    if (!folder) return false;
    PinnedFolder top;
    int kept = 0;
    if (!top.OpenTop(folder) || !EmptyPinnedFolder(top, keep, &kept)) return false;
    if (keptCount) *keptCount += kept;
    if (kept == 0) {
        std::wstring path = top.path();
        RecordEntry(L"folder", path, top.Remove());
    }
    return true;
}

namespace {
bool ReadFileIdentity(const wchar_t* path, UniqueFile* file, BY_HANDLE_FILE_INFORMATION* info)
{
    file->reset(CreateFileW(path, 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return *file && GetFileInformationByHandle(file->get(), info);
}

bool SameFileTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}
}  // namespace

bool IsSameFile(const wchar_t* first, const wchar_t* second)
{
    UniqueFile firstFile, secondFile;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (ReadFileIdentity(first, &firstFile, &a) && ReadFileIdentity(second, &secondFile, &b)) {
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
               a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh &&
               a.nFileSizeLow == b.nFileSizeLow && a.dwFileAttributes == b.dwFileAttributes &&
               a.nNumberOfLinks == b.nNumberOfLinks && SameFileTime(a.ftLastWriteTime, b.ftLastWriteTime) &&
               SameFileTime(a.ftCreationTime, b.ftCreationTime);
    }
    UniqueWStr firstNormal(PathNormalize(first));
    if (!firstNormal) return false;
    UniqueWStr secondNormal(PathNormalize(second));
    return WStrEqualNoCase(firstNormal.get(), secondNormal.get());
}
