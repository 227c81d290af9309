#include "base/files/pinned_entry.h"

#include <cwchar>

#include "base/log/debug_log.h"
#include "base/win/nt_files.h"

namespace {
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opened as themselves: a link is the link, never its target.
constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | DELETE | SYNCHRONIZE;
constexpr DWORD kEntryAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

std::wstring ChildPath(const std::wstring& parent, const std::wstring& name)
{
    return parent.back() == L'\\' ? parent + name : parent + L'\\' + name;
}

// False when the volume of the open file has no reparse points (no links can exist on it).
bool SupportsLinks(HANDLE file)
{
    if (WalkSeamsForTesting().noFileIds) return false;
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

// Opens name relative to folder, as itself, without following a link anywhere on the way.
nt::Status OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG kind, UniqueFile* out)
{
    nt::FileFunctions& f = nt::Files();
    USHORT bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    nt::UnicodeString text{bytes, bytes, name.c_str()};
    auto open = [&](ULONG objectFlags) {
        nt::ObjectAttributes attributes{sizeof attributes, folder, &text, objectFlags, nullptr, nullptr};
        nt::IoStatusBlock io{};
        HANDLE handle = nullptr;
        nt::Status status = f.OpenFile(&handle, access, &attributes, &io, kShareAll,
                                       kind | nt::kFileSynchronousIoNonAlert | nt::kFileOpenForBackupIntent |
                                           nt::kFileOpenReparsePoint);
        if (status >= 0) out->reset(handle);
        return status;
    };
    ULONG dontReparse = f.dontReparse.load(std::memory_order_relaxed);
    nt::Status status = open(dontReparse);
    // A system from before Windows 10 1709 refuses the attribute it does not know: when the open
    // without it is not refused the same way, the system is one of those.
    if (status == nt::kInvalidParameter && dontReparse) {
        status = open(0);
        if (status != nt::kInvalidParameter) f.dontReparse.store(0, std::memory_order_relaxed);
    }
    return status;
}

// Opens the listed entry of parent relative to parent's handle and proves that the object is that
// entry: the same file id and the same kind, read from the handle. A swap of the name between the
// listing and this open yields another object, which is refused. A volume without file ids (FAT)
// lists 0; it has no links either, so the kind is the proof there.
EntryOutcome OpenListed(const PinnedFolder& parent, const ListedEntry& entry, ACCESS_MASK access, UniqueFile* out)
{
    // The open itself proves a plain file or folder to be of its kind; a link's kind is read back.
    ULONG kind = IsLink(entry.attributes) ? 0 : IsFolder(entry.attributes) ? nt::kFileDirectoryFile
                                                                            : nt::kFileNonDirectoryFile;
    UniqueFile handle;
    nt::Status status = OpenRelative(parent.handle(), entry.name, access, kind, &handle);
    if (status == nt::kObjectNameNotFound || status == nt::kObjectPathNotFound) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return EntryOutcome::Missing;
    }
    if (status == nt::kFileIsADirectory || status == nt::kNotADirectory || status == nt::kReparsePointEncountered) {
        LogLeft(L"it is not provably the entry that was listed", ChildPath(parent.path(), entry.name), 0);
        return EntryOutcome::NotProvable;
    }
    if (status < 0) {
        LogLeft(L"it cannot be opened", ChildPath(parent.path(), entry.name), nt::ErrorOf(status));
        return EntryOutcome::Failed;
    }
    nt::FileFunctions& f = nt::Files();
    nt::IoStatusBlock io{};
    LARGE_INTEGER id{};
    nt::AttributeTagInformation tag{};
    status = f.QueryInformationFile(handle.get(), &io, &id, sizeof id, nt::kFileInternalInformation);
    if (status >= 0)
        status = f.QueryInformationFile(handle.get(), &io, &tag, sizeof tag, nt::kFileAttributeTagInformation);
    if (status < 0) {
        LogLeft(L"it cannot be examined", ChildPath(parent.path(), entry.name), nt::ErrorOf(status));
        return EntryOutcome::Failed;
    }
    bool sameId = id.QuadPart == entry.fileId.QuadPart || (entry.fileId.QuadPart == 0 && !parent.linksPossible());
    bool same = sameId && IsFolder(tag.FileAttributes) == IsFolder(entry.attributes) &&
                IsLink(tag.FileAttributes) == IsLink(entry.attributes);
    if (!same) {
        LogLeft(L"it is not provably the entry that was listed", ChildPath(parent.path(), entry.name), 0);
        return EntryOutcome::NotProvable;
    }
    *out = std::move(handle);
    return EntryOutcome::Deleted;  // opened; the caller decides what follows
}

// Deletes the open entry in one call: with POSIX semantics its name goes at once, even while
// another program holds it open (sharing its deletion), so its folder can go right after it.
// Where the system has no such call (before Windows 10 1607, Wine) or the file system refuses it
// (FAT, network shares), the classic deletion at the last close.
nt::Status MarkForDeletion(HANDLE handle)
{
    nt::FileFunctions& f = nt::Files();
    nt::IoStatusBlock io{};
    if (f.posixDeletion.load(std::memory_order_relaxed)) {
        ULONG flags = nt::kDispositionDelete | nt::kDispositionPosixSemantics;
        nt::Status status = f.SetInformationFile(handle, &io, &flags, sizeof flags, nt::kFileDispositionInformationEx);
        if (status >= 0) return status;
        if (status == nt::kInvalidInfoClass || status == nt::kNotImplemented)
            f.posixDeletion.store(false, std::memory_order_relaxed);
        else if (status != nt::kInvalidParameter && status != nt::kNotSupported && status != nt::kInvalidDeviceRequest)
            return status;  // the deletion itself is refused (read-only, a folder that holds something)
    }
    BOOLEAN deleteIt = TRUE;
    return f.SetInformationFile(handle, &io, &deleteIt, sizeof deleteIt, nt::kFileDispositionInformation);
}
}  // namespace

WalkSeams& WalkSeamsForTesting()
{
    static WalkSeams seams;
    return seams;
}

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

bool PinnedFolder::OpenTop(const wchar_t* folder, TopLink link)
{
    m_handle.reset();
    m_path = ExtendedPath(folder);
    if (m_path.empty()) return false;
    while (m_path.size() > 7 && m_path.back() == L'\\') m_path.pop_back();  // "\\?\C:\" keeps its own
    // Wine opens a link's target even when asked for the link: the path's own attributes tell.
    DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsFolder(attributes)) return false;
    bool throughLink = IsLink(attributes);
    if (throughLink && link == TopLink::NotEntered) {
        DebugLog(L"Not entering %s: it is a link", m_path.c_str());
        return false;
    }
    DWORD flags = throughLink ? FILE_FLAG_BACKUP_SEMANTICS : kAsItself;
    UniqueFile handle(CreateFileW(m_path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    // A folder whose content may go although it may not go itself is still walked: one the rights
    // keep, and one that a program holds as its working folder (which shares no deletion).
    if (!handle && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION))
        handle.reset(CreateFileW(m_path.c_str(), kFolderAccess & ~DELETE, kShareAll, nullptr, OPEN_EXISTING, flags,
                                 nullptr));
    FILE_BASIC_INFO info{};
    if (!handle || !GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info)) {
        LogLeft(L"it cannot be opened", m_path, GetLastError());
        return false;
    }
    // Through a link, the handle is the folder it leads to, which must be a folder of its own.
    if (IsLink(info.FileAttributes) || !IsFolder(info.FileAttributes)) {
        DebugLog(L"Not entering %s: it is a link", m_path.c_str());
        return false;
    }
    if (throughLink) DebugLog(L"Entering %s through its link", m_path.c_str());
    m_linksPossible = SupportsLinks(handle.get());
    m_handle = std::move(handle);
    return true;
}

EntryOutcome PinnedFolder::OpenChild(const PinnedFolder& parent, const ListedEntry& entry)
{
    m_handle.reset();
    m_path = ChildPath(parent.path(), entry.name);
    m_linksPossible = parent.linksPossible();
    return OpenListed(parent, entry, kFolderAccess, &m_handle);
}

bool PinnedFolder::List(std::vector<ListedEntry>* entries) const
{
    entries->clear();
    if (!m_handle) return false;
    alignas(8) BYTE buffer[16384];
    bool noIds = WalkSeamsForTesting().noFileIds;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(m_handle.get(), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (BYTE* at = buffer;;) {
            auto* info = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(at);
            const wchar_t* name = info->FileName;
            size_t units = info->FileNameLength / sizeof(wchar_t);
            bool dots = (units == 1 && name[0] == L'.') || (units == 2 && name[0] == L'.' && name[1] == L'.');
            if (!dots) {
                entries->push_back({std::wstring(name, units), info->FileAttributes, info->FileId});
                if (noIds) entries->back().fileId.QuadPart = 0;
            }
            if (!info->NextEntryOffset) break;
            at += info->NextEntryOffset;
        }
    }
    DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        DebugLog(L"Cannot list %s (system error %lu)", m_path.c_str(), error);
        return false;
    }
    if (WalkSeamsForTesting().listed) WalkSeamsForTesting().listed(m_path);
    return true;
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
    nt::Status status = MarkForDeletion(m_handle.get());
    m_handle.reset();
    if (status >= 0) return EntryOutcome::Deleted;
    DWORD error = nt::ErrorOf(status);
    SetLastError(error);
    if (status == nt::kDirectoryNotEmpty) return EntryOutcome::NotEmpty;
    LogLeft(L"the folder cannot be removed", m_path, error);
    return EntryOutcome::Failed;
}

EntryOutcome DeleteListedEntry(const PinnedFolder& parent, const ListedEntry& entry)
{
    UniqueFile handle;
    EntryOutcome outcome = OpenListed(parent, entry, kEntryAccess, &handle);
    if (!handle) {
        // Wine opens a link's target even when asked for the link: that is never deleted.
        if (IsLink(entry.attributes) && outcome == EntryOutcome::NotProvable)
            DebugLog(L"Left link %s in place: it cannot be opened as a link", ChildPath(parent.path(), entry.name).c_str());
        return outcome;
    }
    nt::Status status = MarkForDeletion(handle.get());
    if (status < 0) {
        LogLeft(L"it cannot be deleted", ChildPath(parent.path(), entry.name), nt::ErrorOf(status));
        return EntryOutcome::Failed;
    }
    return EntryOutcome::Deleted;
}

EntryOutcome DeleteEntryBelow(const wchar_t* folder, const wchar_t* relative, TopLink link)
{
    std::wstring path = ExtendedPath(folder);
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return EntryOutcome::Missing;
    PinnedFolder current;
    if (!current.OpenTop(folder, link)) return EntryOutcome::NotProvable;
    // Each folder on the way is found in its parent's listing and opened as itself.
    std::wstring rest = relative;
    for (size_t cut; (cut = rest.find(L'\\')) != std::wstring::npos; rest.erase(0, cut + 1)) {
        ListedEntry step;
        if (!current.Find(rest.substr(0, cut).c_str(), &step)) return EntryOutcome::Missing;
        if (!IsFolder(step.attributes) || IsLink(step.attributes)) {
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
    if (IsFolder(entry.attributes) && !IsLink(entry.attributes)) {
        DebugLog(L"Left %s\\%s in place: it is a folder", path.c_str(), relative);
        return EntryOutcome::Failed;
    }
    return DeleteListedEntry(current, entry);
}
