#include "base/pinned_entry.h"

#include <cwchar>

#include "base/debug_log.h"

namespace {
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opened as themselves: a link is the link, never its target.
constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | DELETE | SYNCHRONIZE;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

std::wstring ChildPath(const std::wstring& parent, const std::wstring& name)
{
    return parent.back() == L'\\' ? parent + name : parent + L'\\' + name;
}

// False when the volume of the open file has no reparse points (no links can exist on it).
bool SupportsLinks(HANDLE file)
{
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return true;
    return (flags & FILE_SUPPORTS_REPARSE_POINTS) != 0;
}

// Logs why an entry stays, with the system's error when there is one, and leaves that error as
// the thread's last error for callers that report item by item.
void LogLeft(const wchar_t* why, const std::wstring& path, DWORD error)
{
    DebugLog(L"Left %s in place: %s (system error %lu)", path.c_str(), why, error);
    if (error) LogLastError(error);
    SetLastError(error);
}

// Opens path as itself and proves that the object is the listed entry of parent: the same
// volume, the same file id and the same kind. A swap of anything on the path between the
// listing and this open yields another object, which is refused.
EntryOutcome OpenListed(const std::wstring& path, DWORD parentVolume, const ListedEntry& entry, DWORD access,
                        UniqueFile* out, BY_HANDLE_FILE_INFORMATION* info)
{
    UniqueFile handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, kAsItself, nullptr));
    if (!handle) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return EntryOutcome::Missing;
        LogLeft(L"it cannot be opened", path, error);
        return EntryOutcome::Failed;
    }
    if (!GetFileInformationByHandle(handle.get(), info)) {
        LogLeft(L"it cannot be examined", path, GetLastError());
        return EntryOutcome::Failed;
    }
    bool sameId = info->nFileIndexHigh == static_cast<DWORD>(entry.fileId.HighPart) &&
                  info->nFileIndexLow == entry.fileId.LowPart;
    // A file system without file ids (FAT) lists 0; it has no links either.
    if (!sameId && entry.fileId.QuadPart == 0) sameId = !SupportsLinks(handle.get());
    bool same = info->dwVolumeSerialNumber == parentVolume && sameId &&
                IsFolder(info->dwFileAttributes) == IsFolder(entry.attributes) &&
                IsLink(info->dwFileAttributes) == IsLink(entry.attributes);
    if (!same) {
        LogLeft(L"it is not provably the entry that was listed", path, 0);
        return EntryOutcome::NotProvable;
    }
    *out = std::move(handle);
    return EntryOutcome::Deleted;  // opened; the caller decides what follows
}

bool MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}
}  // namespace

std::wstring FullPathName(const wchar_t* path)
{
    DWORD units = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (units == 0) return {};
    std::wstring full(units, L'\0');
    units = GetFullPathNameW(path, units, &full[0], nullptr);
    if (units == 0 || units >= full.size()) return {};
    full.resize(units);
    return full;
}

std::wstring ExtendedPath(const wchar_t* path)
{
    if (!path || !path[0]) return {};
    if (!wcsncmp(path, L"\\\\?\\", 4)) return path;
    std::wstring full = FullPathName(path);
    if (full.empty()) return {};
    if (!wcsncmp(full.c_str(), L"\\\\.\\", 4)) return {};  // a device, not a file
    if (!wcsncmp(full.c_str(), L"\\\\", 2)) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool PinnedFolder::OpenTop(const wchar_t* folder)
{
    m_handle.reset();
    m_path = ExtendedPath(folder);
    if (m_path.empty()) return false;
    while (m_path.size() > 7 && m_path.back() == L'\\') m_path.pop_back();  // "\\?\C:\" keeps its own
    // Wine opens a link's target even when asked for the link: the path's own attributes tell.
    DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsFolder(attributes)) return false;
    if (IsLink(attributes)) {
        DebugLog(L"Not entering %s: it is a link", m_path.c_str());
        return false;
    }
    UniqueFile handle(CreateFileW(m_path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING, kAsItself, nullptr));
    // A folder whose content may go although it may not go itself is still walked: one the rights
    // keep, and one that a program holds as its working folder (which shares no deletion).
    if (!handle && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION))
        handle.reset(CreateFileW(m_path.c_str(), kFolderAccess & ~DELETE, kShareAll, nullptr, OPEN_EXISTING, kAsItself,
                                 nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !GetFileInformationByHandle(handle.get(), &info)) {
        LogLeft(L"it cannot be opened", m_path, GetLastError());
        return false;
    }
    if (IsLink(info.dwFileAttributes) || !IsFolder(info.dwFileAttributes)) {
        DebugLog(L"Not entering %s: it is a link", m_path.c_str());
        return false;
    }
    m_volume = info.dwVolumeSerialNumber;
    m_handle = std::move(handle);
    return true;
}

EntryOutcome PinnedFolder::OpenChild(const PinnedFolder& parent, const ListedEntry& entry)
{
    m_handle.reset();
    m_path = ChildPath(parent.path(), entry.name);
    BY_HANDLE_FILE_INFORMATION info{};
    EntryOutcome outcome = OpenListed(m_path, parent.volume(), entry, kFolderAccess, &m_handle, &info);
    if (m_handle) m_volume = info.dwVolumeSerialNumber;
    return outcome;
}

bool PinnedFolder::List(std::vector<ListedEntry>* entries) const
{
    entries->clear();
    if (!m_handle) return false;
    alignas(8) BYTE buffer[16384];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(m_handle.get(), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (BYTE* at = buffer;;) {
            auto* info = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries->push_back({name, info->FileAttributes, info->FileId});
            if (!info->NextEntryOffset) break;
            at += info->NextEntryOffset;
        }
    }
    DWORD error = GetLastError();
    if (error == ERROR_NO_MORE_FILES) return true;
    DebugLog(L"Cannot list %s (system error %lu)", m_path.c_str(), error);
    return false;
}

bool PinnedFolder::Find(const wchar_t* name, ListedEntry* found) const
{
    std::vector<ListedEntry> entries;
    if (!List(&entries)) return false;
    const ListedEntry* match = nullptr;
    for (const ListedEntry& entry : entries) {
        if (entry.name == name) {
            match = &entry;
            break;
        }
        // Names differ in case only on a case-insensitive file system, where they are the same entry.
        if (!match && CompareStringOrdinal(entry.name.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL) match = &entry;
    }
    if (!match) return false;
    *found = *match;
    return true;
}

EntryOutcome PinnedFolder::Remove()
{
    if (!m_handle) return EntryOutcome::Failed;
    bool removed = MarkForDeletion(m_handle.get());
    DWORD error = removed ? 0 : GetLastError();
    m_handle.reset();
    if (removed) return EntryOutcome::Deleted;
    if (error == ERROR_DIR_NOT_EMPTY) return EntryOutcome::NotEmpty;
    LogLeft(L"the folder cannot be removed", m_path, error);
    return EntryOutcome::Failed;
}

EntryOutcome DeleteListedEntry(const PinnedFolder& parent, const ListedEntry& entry)
{
    std::wstring path = ChildPath(parent.path(), entry.name);
    UniqueFile handle;
    BY_HANDLE_FILE_INFORMATION info{};
    EntryOutcome outcome =
        OpenListed(path, parent.volume(), entry, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &handle, &info);
    if (!handle) {
        // Wine opens a link's target even when asked for the link: that is never deleted.
        if (IsLink(entry.attributes) && outcome == EntryOutcome::NotProvable)
            DebugLog(L"Left link %s in place: it cannot be opened as a link", path.c_str());
        return outcome;
    }
    if (!MarkForDeletion(handle.get())) {
        LogLeft(L"it cannot be deleted", path, GetLastError());
        return EntryOutcome::Failed;
    }
    return EntryOutcome::Deleted;
}

EntryOutcome DeleteEntryBelow(const wchar_t* folder, const wchar_t* relative)
{
    std::wstring path = ExtendedPath(folder);
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return EntryOutcome::Missing;
    PinnedFolder current;
    if (!current.OpenTop(folder)) return EntryOutcome::NotProvable;
    // Each folder on the way is found in its parent's listing and opened as itself.
    std::wstring rest = relative;
    for (size_t cut; (cut = rest.find(L'\\')) != std::wstring::npos; rest.erase(0, cut + 1)) {
        ListedEntry step;
        if (!current.Find(rest.substr(0, cut).c_str(), &step)) return EntryOutcome::Missing;
        if (!(step.attributes & FILE_ATTRIBUTE_DIRECTORY) || (step.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            DebugLog(L"Left %s\\%s in place: %s is not a folder of its own", path.c_str(), relative, step.name.c_str());
            return EntryOutcome::NotProvable;
        }
        PinnedFolder next;
        EntryOutcome opened = next.OpenChild(current, step);
        if (!next.ok()) return opened;
        current = std::move(next);
    }
    ListedEntry entry;
    if (!current.Find(rest.c_str(), &entry)) return EntryOutcome::Missing;
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DebugLog(L"Left %s\\%s in place: it is a folder", path.c_str(), relative);
        return EntryOutcome::Failed;
    }
    return DeleteListedEntry(current, entry);
}
