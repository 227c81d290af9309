#pragma once
// Registry access on predefined roots with private copies of the sub-key path. Per-user
// requests go to the desktop user's own hive when that user is another account than the
// process's (RegMapCurrentUser); reads from
// HKEY_LOCAL_MACHINE that find nothing are repeated once in the 64-bit view.
#include <windows.h>

// When the run's desktop user is another account than the process's (RunDesktopUser), whatever
// source told who it is, HKEY_CURRENT_USER would mean the process account's hive: root becomes
// HKEY_USERS, *subKey becomes "<desktop user's SID>\<subKey>" (the old heap string is freed and
// replaced).
void RegMapCurrentUser(HKEY* root, wchar_t** subKey);
// The same rewrite with the answers supplied: whether to map and the SID text of the hive
// (null or empty: no rewrite).
void RegMapCurrentUserWith(HKEY* root, wchar_t** subKey, bool actAsDesktopUser, const wchar_t* processUserSid);

// Value data as a new string (null value name: the default value); null when missing.
wchar_t* RegReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, bool mapCurrentUser);
// Default value as REG_SZ; the key is created when missing.
bool RegWriteDefaultString(HKEY root, const wchar_t* subKey, const wchar_t* text);
// Replaces the key's DACL with one entry granting full access to the calling thread's account.
void RegUnlockKey(HKEY root, const wchar_t* subKey);
// True when the key and all below it are gone or were never there.
bool RegRemoveKey(bool unlock, HKEY root, const wchar_t* subKey);
// True when the value is gone or was never there.
bool RegRemoveValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName);

// Views of a 32-bit program on 64-bit Windows: KEY_WOW64_32KEY or KEY_WOW64_64KEY. Each of these
// works in the one view it is given, with no fallback to the other.
wchar_t* RegReadStringInView(HKEY root, const wchar_t* subKey, const wchar_t* valueName, REGSAM view);
bool RegKeyExistsInView(HKEY root, const wchar_t* subKey, REGSAM view);
// True when the key and all below it are gone from that view or were never there; a failure
// is logged with the system's error.
bool RegRemoveKeyInView(HKEY root, const wchar_t* subKey, REGSAM view);
