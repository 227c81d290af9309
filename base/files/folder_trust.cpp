#include "base/files/folder_trust.h"

#include <aclapi.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "base/files/pinned_entry.h"
#include "base/identity/desktop_user.h"
#include "base/log/debug_log.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {
// Rights on a folder that let their holder change what the folder holds.
constexpr ACCESS_MASK kChangeContent = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
// Rights on a folder that let their holder put another one in its place, or give themselves
// the rights to do so.
constexpr ACCESS_MASK kSwapFolder = DELETE | WRITE_DAC | WRITE_OWNER;

// The rights that token is granted on the open folder; false when that cannot be told.
bool GrantedRights(HANDLE folder, HANDLE token, ACCESS_MASK* granted)
{
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD bytes = 0;
    GetKernelObjectSecurity(folder, parts, nullptr, 0, &bytes);
    if (bytes == 0) return false;
    UniqueHeap<void> descriptor(malloc(bytes));
    if (!descriptor || !GetKernelObjectSecurity(folder, parts, descriptor.get(), bytes, &bytes)) return false;
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privilegeBytes = sizeof privileges;
    BOOL status = FALSE;
    *granted = 0;
    if (!AccessCheck(descriptor.get(), token, MAXIMUM_ALLOWED, &mapping, &privileges, &privilegeBytes, granted,
                     &status))
        return false;
    if (!status) *granted = 0;
    return true;
}

// Whether a SID is one only administrators can act as: SYSTEM, Administrators, TrustedInstaller
// (the service that owns the system's own files). Anything else that a grant may name could be a
// standard user's: the well-known groups (Users, Authenticated Users, Everyone, INTERACTIVE,
// LOCAL, CONSOLE LOGON, NETWORK, the local-account groups, Guests, Power Users, Remote Desktop
// Users, This Organization, ANONYMOUS LOGON, which any program may impersonate, ...), any account
// of this machine, a domain or Entra ID, and SIDs this program has never heard of.
bool IsAdministrativeSid(PSID sid)
{
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
        if (IsWellKnownSid(sid, type)) return true;
    // NT SERVICE\TrustedInstaller: S-1-5-80- and the SHA-1 of "TRUSTEDINSTALLER" (UTF-16).
    static const DWORD kTrustedInstaller[] = {SECURITY_SERVICE_ID_BASE_RID, 956008885u, 3418522649u, 1831038044u,
                                              1853292631u, 2271478464u};
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
    const BYTE nt[6] = SECURITY_NT_AUTHORITY;
    if (memcmp(authority->Value, nt, 6) || *GetSidSubAuthorityCount(sid) != 6) return false;
    for (DWORD i = 0; i < 6; ++i)
        if (*GetSidSubAuthority(sid, i) != kTrustedInstaller[i]) return false;
    return true;
}

// Entry types the newest systems know that mingw's headers do not yet name.
#ifndef SYSTEM_PROCESS_TRUST_LABEL_ACE_TYPE
#define SYSTEM_PROCESS_TRUST_LABEL_ACE_TYPE 0x14
#endif
#ifndef SYSTEM_ACCESS_FILTER_ACE_TYPE
#define SYSTEM_ACCESS_FILTER_ACE_TYPE 0x15
#endif

// Whether an entry of this type is known to grant nothing: a deny, an audit or alarm, or one of
// the system's labels, attributes and policies. Every other type may grant, the ones this
// program has never heard of included (a later system's access check may honour them).
bool GrantsNothing(BYTE type)
{
    switch (type) {
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_ACE_TYPE:
    case SYSTEM_ALARM_ACE_TYPE:
    case SYSTEM_AUDIT_OBJECT_ACE_TYPE:
    case SYSTEM_ALARM_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_ACE_TYPE:
    case SYSTEM_ALARM_CALLBACK_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_ALARM_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
    case SYSTEM_RESOURCE_ATTRIBUTE_ACE_TYPE:
    case SYSTEM_SCOPED_POLICY_ID_ACE_TYPE:
    case SYSTEM_PROCESS_TRUST_LABEL_ACE_TYPE:
    case SYSTEM_ACCESS_FILTER_ACE_TYPE:
        return true;
    default:
        return false;
    }
}

// The SID an allow entry of a type that names one SID names; null for any other entry. An
// object entry carries its SID after the object types its flags say it has.
PSID AllowedSid(ACE_HEADER* header)
{
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(header);
        BYTE* sid = reinterpret_cast<BYTE*>(&ace->ObjectType);
        if (ace->Flags & ACE_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
        if (ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
        return sid;
    }
    default:
        return nullptr;
    }
}

// Whether an allow entry's grant may be a standard user's. Counted unless it names one of the
// administrative SIDs, or CREATOR OWNER or CREATOR GROUP: those two match no token in an access
// check; they stand for whoever creates a child, and the child's own entry names that creator
// (and is judged where the child is on a path; creating it at all needs a right counted here).
// OWNER RIGHTS grants the owner, whoever that is: it counts when the owner does.
bool GrantMayBeAStandardUsers(PSID sid, bool ownerCounts)
{
    if (!IsValidSid(sid)) return true;
    if (IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid)) return false;
    if (IsWellKnownSid(sid, WinCreatorOwnerRightsSid)) return ownerCounts;
    return !IsAdministrativeSid(sid);
}

}  // namespace

// Deny entries are not subtracted: they could only make the answer less cautious. Only entry
// types known to grant nothing are passed over; one of a type unknown here counts as granting all.
bool StandardUserRightsIn(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK* granted)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return false;
    *granted = 0;
    const bool ownerCounts = !owner || !IsValidSid(owner) || !IsAdministrativeSid(owner);
    if (ownerCounts) *granted |= WRITE_DAC | READ_CONTROL;
    if (!present || !dacl) {
        *granted = FILE_ALL_ACCESS;  // no access list: everyone may do everything
        return true;
    }
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (GrantsNothing(header->AceType)) continue;
        ACCESS_MASK mask = FILE_ALL_ACCESS;  // an entry of a type no rule here knows
        if (PSID sid = AllowedSid(header)) {
            if (!GrantMayBeAStandardUsers(sid, ownerCounts)) continue;
            mask = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->Mask;
        } else if (header->AceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE) {
            // A server's grant on a client's behalf (two SIDs): counted whoever they are.
            mask = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->Mask;
        }
        MapGenericMask(&mask, &mapping);
        *granted |= mask;
    }
    return true;
}

namespace {
bool StandardUserRights(HANDLE folder, ACCESS_MASK* granted)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    UniqueLocal held(descriptor);
    return StandardUserRightsIn(descriptor, granted);
}

// Opens one folder of the path as itself; empty when it is missing, not a folder, or a link.
UniqueFile OpenPathFolder(const wchar_t* path)
{
    // Wine opens a link's target even when asked for the link: the path's own attributes tell.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    UniqueFile folder(CreateFileW(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !GetFileInformationByHandle(folder.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return folder;
}

// "\\?\X:\..." of a path on a local fixed drive, without a trailing separator (the root keeps
// its own); empty when the path is anything else.
std::wstring LocalFullPath(const wchar_t* folder)
{
    if (!folder || !folder[0]) return {};
    const wchar_t* plain = folder;
    if (!wcsncmp(plain, L"\\\\?\\", 4)) plain += 4;
    std::wstring full = FullPathName(plain);
    // Only "X:\..." names a folder whose security descriptor this machine's rules decide.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\' || !iswalpha(full[0])) return {};
    wchar_t root[] = {full[0], L':', L'\\', 0};
    if (GetDriveTypeW(root) != DRIVE_FIXED) return {};
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return L"\\\\?\\" + full;
}

// From the folder up to the drive's root: the folder's content, then each folder that could be
// swapped for another, and the right of its parent to delete it. rights tells what the user in
// question is granted on one open folder.
template <typename Rights> bool NoFolderOnThePathChangeable(const wchar_t* folder, Rights rights)
{
    std::wstring path = LocalFullPath(folder);
    if (path.empty()) {
        DebugLog(L"%s is not a folder on a local fixed drive: the desktop user's rights apply", folder ? folder : L"");
        return false;
    }
    const size_t rootUnits = 4 + 3;  // "\\?\X:\"
    bool first = true;
    for (;;) {
        UniqueFile handle(OpenPathFolder(path.c_str()));
        ACCESS_MASK granted = 0;
        if (!handle || !rights(handle.get(), &granted)) {
            DebugLog(L"Cannot tell who may change %s: the desktop user's rights apply", path.c_str());
            return false;
        }
        ACCESS_MASK forbidden = kSwapFolder | FILE_DELETE_CHILD | (first ? kChangeContent : 0);
        if (path.size() <= rootUnits) forbidden &= ~DELETE;  // a drive's root cannot be deleted
        if (granted & forbidden) return false;
        first = false;
        if (path.size() <= rootUnits) return true;
        size_t cut = path.find_last_of(L'\\');
        path.resize(cut < rootUnits ? rootUnits : cut);
    }
}
}  // namespace

bool OnlyAdministratorsCanChangeAt(const wchar_t* folder, HANDLE token, DWORD integrityRid)
{
    if (!token) return false;
    // Below medium a token is refused writes that its user has: folders would look unchangeable.
    if (integrityRid < SECURITY_MANDATORY_MEDIUM_RID) {
        DebugLog(L"The desktop user's token is below medium integrity: %s counts as changeable by that user",
                 folder ? folder : L"");
        return false;
    }
    UniqueHandle check;
    if (!DuplicateToken(token, SecurityIdentification, check.put())) return false;
    return NoFolderOnThePathChangeable(
        folder, [&](HANDLE open, ACCESS_MASK* granted) { return GrantedRights(open, check.get(), granted); });
}

bool OnlyAdministratorsCanChangeFor(const wchar_t* folder, HANDLE token)
{
    return token && OnlyAdministratorsCanChangeAt(folder, token, TokenIntegrityRid(token));
}

bool NoStandardUserCanChange(const wchar_t* folder) { return NoFolderOnThePathChangeable(folder, StandardUserRights); }

bool OnlyAdministratorsCanChange(const wchar_t* folder)
{
    const DesktopUser& user = RunDesktopUser();
    if (user.token) return OnlyAdministratorsCanChangeFor(folder, user.token.get());
    bool closed = NoStandardUserCanChange(folder);
    DebugLog(L"No desktop user: %s %s", folder ? folder : L"",
             closed ? L"grants no standard user any right to change it" : L"counts as changeable");
    return closed;
}
