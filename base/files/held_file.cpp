#include "base/files/held_file.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/files/files.h"
#include "base/log/debug_log.h"
#include "base/text/format.h"

namespace {
constexpr DWORD kChunk = 64 * 1024;

// A new file under a name of its own beside the target, removed again unless kept.
class StagedFile {
public:
    ~StagedFile()
    {
        if (m_file && !m_keep) {
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(m_file.get(), FileDispositionInfo, &disposition, sizeof disposition);
        }
    }
    // CREATE_NEW never opens what already holds a name, so nothing planted is written through.
    bool Create(const wchar_t* path, SECURITY_ATTRIBUTES* security)
    {
        for (DWORD attempt = 0; attempt < 16; ++attempt) {
            UniqueWStr name(FormatWStr(L"%s.%lu-%lu.new", path, GetCurrentProcessId(), attempt));
            if (!name) return false;
            m_file.reset(CreateFileW(name.get(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, security, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (m_file) return true;
            DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                DebugLog(L"Cannot create %s (error %lu)", name.get(), error);
                return false;
            }
        }
        return false;
    }
    bool Write(const void* bytes, DWORD size)
    {
        const BYTE* next = static_cast<const BYTE*>(bytes);
        for (DWORD left = size; left > 0;) {
            DWORD written = 0;
            if (!WriteFile(m_file.get(), next, left < kChunk ? left : kChunk, &written, nullptr) || written == 0)
                return false;
            next += written;
            left -= written;
        }
        return true;
    }
    // Gives the file the target's name, replacing a file or a link there as a name.
    bool RenameTo(const wchar_t* path) { return RenameOpenFile(m_file.get(), path, true); }
    HANDLE get() const { return m_file.get(); }
    // Closes the file and leaves it under its new name.
    void CloseAndKeep()
    {
        m_keep = true;
        m_file.reset();
    }

private:
    UniqueFile m_file;
    bool m_keep = false;
};

// Removes an empty folder itself: opened without following a link and confirmed through that
// handle, so that a link to a folder elsewhere is never taken for it.
bool RemoveEmptyFolderOnly(const wchar_t* path)
{
    UniqueFile folder(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!folder || !GetFileInformationByHandleEx(folder.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY)
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};  // refused for a folder that is not empty
    return SetFileInformationByHandle(folder.get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Clears the way for the rename: links and folders are removed as themselves (a rename cannot
// replace them); a file stays for the rename to replace.
bool ClearPlantedName(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing there, or the rename will tell
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (RemoveLinkOnly(path)) return true;
        DebugLog(L"%s is a link that cannot be removed as itself", path);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (RemoveEmptyFolderOnly(path)) return true;
        DebugLog(L"%s is a folder that cannot be removed (error %lu)", path, GetLastError());
        return false;
    }
    return true;
}

// True when held is exactly the staged file (same file, one name, no link) with exactly bytes.
bool HoldsWrittenFile(HANDLE held, const BY_HANDLE_FILE_INFORMATION& staged, const void* bytes, DWORD size)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(held, &info)) return false;
    if (info.dwVolumeSerialNumber != staged.dwVolumeSerialNumber || info.nFileIndexHigh != staged.nFileIndexHigh ||
        info.nFileIndexLow != staged.nFileIndexLow || info.nNumberOfLinks != 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nFileSizeHigh != 0 ||
        info.nFileSizeLow != size)
        return false;
    UniqueHeap<BYTE> chunk(static_cast<BYTE*>(malloc(kChunk)));
    if (!chunk) return false;
    const BYTE* expected = static_cast<const BYTE*>(bytes);
    for (DWORD offset = 0; offset < size;) {
        DWORD read = 0;
        DWORD want = size - offset < kChunk ? size - offset : kChunk;
        if (!ReadFile(held, chunk.get(), want, &read, nullptr) || read == 0 || memcmp(chunk.get(), expected + offset, read))
            return false;
        offset += read;
    }
    BYTE extra;
    DWORD read = 0;
    return ReadFile(held, &extra, 1, &read, nullptr) && read == 0;
}
}  // namespace

bool RenameOpenFile(HANDLE file, const wchar_t* path, bool replaceExisting)
{
    size_t units = wcslen(path);
    size_t bytes = sizeof(FILE_RENAME_INFO) + units * sizeof(wchar_t);
    UniqueHeap<FILE_RENAME_INFO> info(static_cast<FILE_RENAME_INFO*>(calloc(1, bytes)));
    if (!info) return false;
    info->ReplaceIfExists = replaceExisting;
    info->FileNameLength = static_cast<DWORD>(units * sizeof(wchar_t));
    wmemcpy(info->FileName, path, units);
    return SetFileInformationByHandle(file, FileRenameInfo, info.get(), static_cast<DWORD>(bytes)) != FALSE;
}

HeldFileSecurity::HeldFileSecurity()
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY,
                             creator = SECURITY_CREATOR_SID_AUTHORITY;
    m_ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_sids[0]) &&
           AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &m_sids[1]) &&
           AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_sids[2]) &&
           AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0, 0, &m_sids[3]) &&
           InitializeAcl(reinterpret_cast<ACL*>(m_acl), sizeof m_acl, ACL_REVISION);
    const DWORD readAndRun = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    const DWORD rights[] = {FILE_ALL_ACCESS, FILE_ALL_ACCESS, readAndRun, readAndRun};
    for (int i = 0; m_ok && i < 4; ++i)
        m_ok = AddAccessAllowedAce(reinterpret_cast<ACL*>(m_acl), ACL_REVISION, rights[i], m_sids[i]) != FALSE;
    m_ok = m_ok && InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&m_descriptor, TRUE, reinterpret_cast<ACL*>(m_acl), FALSE) &&
           SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
}

HeldFileSecurity::~HeldFileSecurity()
{
    for (PSID sid : m_sids)
        if (sid) FreeSid(sid);
}

UniqueFile WriteHeldFile(const wchar_t* path, const void* bytes, DWORD size)
{
    HeldFileSecurity security;
    if (!security.attributes()) {
        DebugLog(L"Cannot build the permissions of %s", path);
        return {};
    }
    StagedFile staged;
    if (!staged.Create(path, security.attributes())) return {};
    BY_HANDLE_FILE_INFORMATION written{};
    if (!staged.Write(bytes, size) || !GetFileInformationByHandle(staged.get(), &written)) {
        DebugLog(L"Cannot write %s (error %lu)", path, GetLastError());
        return {};
    }
    if (!ClearPlantedName(path)) return {};
    if (!staged.RenameTo(path)) {
        DebugLog(L"Cannot put the copy in place of what holds %s (error %lu)", path, GetLastError());
        return {};
    }
    staged.CloseAndKeep();
    // Reading and running only, and a handle that writes or deletes cannot be open at the same time:
    // from the moment this open succeeds, the file stays exactly as checked below.
    UniqueFile held(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held) {
        DebugLog(L"Cannot hold %s (error %lu)", path, GetLastError());
        return {};
    }
    if (!HoldsWrittenFile(held.get(), written, bytes, size)) {
        DebugLog(L"%s is not the file that was written", path);
        return {};
    }
    return held;
}
