#pragma once
// Registry access on predefined roots with private copies of the sub-key path. Per-user
// requests may be redirected to the process account's hive (RegMapCurrentUser); reads from
// HKEY_LOCAL_MACHINE that find nothing are repeated once in the 64-bit view.
#include <windows.h>

// When HKEY_CURRENT_USER must mean the process account (elevated administrator serving a
// non-administrator desktop user): root becomes HKEY_USERS, *subKey becomes "<SID>\<subKey>"
// (the old heap string is freed and replaced).
void RegMapCurrentUser(HKEY* root, wchar_t** subKey);
// The same rewrite with the system's answers supplied: whether the desktop user is to be
// served and the process account's SID text (null or empty: no rewrite).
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
