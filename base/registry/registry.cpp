#include "base/registry/registry.h"

#include <aclapi.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cwchar>

#include "base/identity/desktop_user.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {
// A private copy of the sub-key, mapped to the process account's hive when that applies.
struct MappedKey {
    HKEY root;
    UniqueWStr subKey;
};

bool CopyKey(HKEY root, const wchar_t* subKey, bool map, MappedKey* out)
{
    out->root = root;
    out->subKey.reset(WStrDup(subKey ? subKey : L""));
    if (!out->subKey) return false;
    if (map) {
        wchar_t* text = out->subKey.release();
        RegMapCurrentUser(&out->root, &text);
        out->subKey.reset(text);
    }
    return true;
}

LSTATUS ReadStringOnce(HKEY root, const wchar_t* subKey, const wchar_t* valueName, REGSAM access, wchar_t** result)
{
    *result = nullptr;
    UniqueHkey key;
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, access, key.put());
    if (status != ERROR_SUCCESS) return status;
    DWORD bytes = 0;
    status = RegQueryValueExW(key.get(), valueName, nullptr, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return status;
    // One zero unit more than the data: a value stored without its terminator still ends.
    UniqueWStr buffer(static_cast<wchar_t*>(calloc(bytes / 2 + 1, sizeof(wchar_t))));
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    status = RegQueryValueExW(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.get()), &bytes);
    if (status == ERROR_SUCCESS) *result = buffer.release();
    return status;
}

const wchar_t* RootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) return L"HKEY_USERS";
    return L"(key)";
}

// Records a removal's outcome in the run's record: a key or value that was there and went, or
// one that stays (a missing one is no item).
void RecordRemoval(LSTATUS status, const MappedKey& key, const wchar_t* valueName, bool isValue)
{
    if (status == ERROR_FILE_NOT_FOUND) return;
    UniqueWStr what(isValue ? FormatWStr(L"value %s\\%s [%s]", RootName(key.root), key.subKey.get(),
                                         valueName && valueName[0] ? valueName : L"(default)")
                            : FormatWStr(L"key %s\\%s", RootName(key.root), key.subKey.get()));
    if (!what) return;
    if (status == ERROR_SUCCESS)
        RecordItem(ItemOutcome::Removed, what.get());
    else
        RecordItemFailure(what.get(), static_cast<DWORD>(status));
}

// The user SID of the token the calling thread runs with (its impersonation token, else the
// process token), in a heap buffer owned by the caller.
UniqueHeap<TOKEN_USER> ReadThreadUser()
{
    UniqueHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) {
        if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            return nullptr;
    }
    DWORD bytes = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return nullptr;
    UniqueHeap<TOKEN_USER> user(static_cast<TOKEN_USER*>(malloc(bytes)));
    if (!user || !GetTokenInformation(token.get(), TokenUser, user.get(), bytes, &bytes)) return nullptr;
    return user;
}
}  // namespace

void RegMapCurrentUserWith(HKEY* root, wchar_t** subKey, bool actAsDesktopUser, const wchar_t* processUserSid)
{
    if (*root != HKEY_CURRENT_USER || !actAsDesktopUser || !processUserSid || !*processUserSid) return;
    wchar_t* mapped = (*subKey && **subKey) ? FormatWStr(L"%s\\%s", processUserSid, *subKey) : WStrDup(processUserSid);
    if (!mapped) return;
    free(*subKey);
    *subKey = mapped;
    *root = HKEY_USERS;
}

void RegMapCurrentUser(HKEY* root, wchar_t** subKey)
{
    // The decision is only worth making for per-user requests.
    if (*root != HKEY_CURRENT_USER) return;
    // HKEY_CURRENT_USER is the process account's hive, which the system keeps open for the
    // process and impersonation does not switch: another desktop user's own hive (whatever told
    // who that is, the console session's user of a LocalSystem run included) is opened by SID.
    const DesktopUser& user = RunDesktopUser();
    RegMapCurrentUserWith(root, subKey, user.anotherAccount, user.sid.get());
}

wchar_t* RegReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, bool mapCurrentUser)
{
    MappedKey key;
    if (!CopyKey(root, subKey, mapCurrentUser, &key)) return nullptr;
    wchar_t* result = nullptr;
    LSTATUS status = ReadStringOnce(key.root, key.subKey.get(), valueName, KEY_READ, &result);
    // A 32-bit process sees HKLM\Software through Wow6432Node; the value may live in the 64-bit view.
    if (status == ERROR_FILE_NOT_FOUND && key.root == HKEY_LOCAL_MACHINE)
        ReadStringOnce(key.root, key.subKey.get(), valueName, KEY_READ | KEY_WOW64_64KEY, &result);
    return result;
}

bool RegWriteDefaultString(HKEY root, const wchar_t* subKey, const wchar_t* text)
{
    MappedKey key;
    if (!CopyKey(root, subKey, true, &key)) return false;
    if (!text) text = L"";
    DWORD bytes = static_cast<DWORD>((WStrLength(text) + 1) * sizeof(wchar_t));
    return SHSetValueW(key.root, key.subKey.get(), nullptr, REG_SZ, text, bytes) == ERROR_SUCCESS;
}

void RegUnlockKey(HKEY root, const wchar_t* subKey)
{
    UniqueHkey key;
    if (RegOpenKeyExW(root, subKey, 0, WRITE_DAC, key.put()) != ERROR_SUCCESS) return;
    UniqueHeap<TOKEN_USER> user = ReadThreadUser();
    if (!user) return;
    PSID sid = user->User.Sid;
    DWORD aclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    UniqueHeap<ACL> acl(static_cast<ACL*>(malloc(aclBytes)));
    SECURITY_DESCRIPTOR descriptor;
    if (!acl || !InitializeAcl(acl.get(), aclBytes, ACL_REVISION) ||
        !AddAccessAllowedAce(acl.get(), ACL_REVISION, KEY_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl.get(), FALSE))
        return;
    RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor);
}

bool RegRemoveKey(bool unlock, HKEY root, const wchar_t* subKey)
{
    // An empty path would name the whole root hive.
    if (!subKey || !*subKey) {
        DebugLog(L"Refused to remove a registry root: no sub-key given");
        return false;
    }
    MappedKey key;
    if (!CopyKey(root, subKey, true, &key)) return false;
    if (unlock) RegUnlockKey(key.root, key.subKey.get());
    LSTATUS status = SHDeleteKeyW(key.root, key.subKey.get());
    if (status == ERROR_ACCESS_DENIED) status = RegDeleteKeyW(key.root, key.subKey.get());
    RecordRemoval(status, key, nullptr, false);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RegRemoveValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName)
{
    MappedKey key;
    if (!CopyKey(root, subKey, true, &key)) return false;
    LSTATUS status = SHDeleteValueW(key.root, key.subKey.get(), valueName);
    RecordRemoval(status, key, valueName, true);
    bool removed = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    // Callers log a failure with LogLastError; the registry call itself does not set it.
    if (!removed) SetLastError((DWORD)status);
    return removed;
}

wchar_t* RegReadStringInView(HKEY root, const wchar_t* subKey, const wchar_t* valueName, REGSAM view)
{
    wchar_t* result = nullptr;
    ReadStringOnce(root, subKey, valueName, KEY_READ | view, &result);
    return result;
}

bool RegKeyExistsInView(HKEY root, const wchar_t* subKey, REGSAM view)
{
    UniqueHkey key;
    return RegOpenKeyExW(root, subKey, 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

bool RegRemoveKeyInView(HKEY root, const wchar_t* subKey, REGSAM view)
{
    if (!subKey || !*subKey) {
        DebugLog(L"Refused to remove a registry root: no sub-key given");
        return false;
    }
    // The key is opened in the view and emptied through that handle, then removed by its full
    // path in the same view: no step of the removal falls back into the other view.
    UniqueHkey key;
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, KEY_READ | KEY_SET_VALUE | DELETE | view, key.put());
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status == ERROR_SUCCESS) status = RegDeleteTreeW(key.get(), nullptr);
    key.reset();
    if (status == ERROR_SUCCESS) status = RegDeleteKeyExW(root, subKey, view, 0);
    MappedKey shown{root, UniqueWStr(FormatWStr(L"%s (%s view)", subKey, view == KEY_WOW64_64KEY ? L"64-bit" : L"32-bit"))};
    if (shown.subKey) RecordRemoval(status, shown, nullptr, false);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        DebugLog(L"Cannot remove %s in the %s registry view (system error %ld)", subKey,
                 view == KEY_WOW64_64KEY ? L"64-bit" : L"32-bit", status);
        return false;
    }
    return true;
}
