#pragma once
// Whether the desktop user's own programs can change a folder. The elevated uninstaller uses its
// own rights only in folders they cannot change: anywhere else a program of that user could
// swap what the uninstaller is about to delete, run or schedule for deletion at restart.
#include <windows.h>

// True when the desktop user's own (unelevated) rights can neither change the folder (add,
// delete or rename entries in it, delete it, change its owner or access list) nor swap any
// folder on its path (delete or rename it, or change its owner or access list). The rights are
// those that an access check of each folder's security descriptor grants the run's desktop
// user's token (RunDesktopUser); without a desktop user, those that the folders grant any
// standard user (NoStandardUserCanChange). False, the safe answer, whenever it cannot be told:
// a path that is not on a local fixed drive, a link (reparse point) anywhere on the path, a
// folder that cannot be opened or read, a token below medium integrity. To decide about a
// file, ask about the folder that directly holds it.
bool OnlyAdministratorsCanChange(const wchar_t* folder);
// The same test against the rights of the given token (primary or impersonation; it needs
// TOKEN_DUPLICATE and TOKEN_QUERY) at its own integrity level. Null token: false.
bool OnlyAdministratorsCanChangeFor(const wchar_t* folder, HANDLE token);
// The same with the token's integrity level (SECURITY_MANDATORY_*_RID) supplied.
bool OnlyAdministratorsCanChangeAt(const wchar_t* folder, HANDLE token, DWORD integrityRid);
// Whether no folder of the path grants a standard user any of those rights: not Users,
// Authenticated Users, Everyone, INTERACTIVE, nor any account (a user of this machine, a domain
// or Entra ID, which may be a standard user), neither by an entry of its access list nor as its
// owner.
bool NoStandardUserCanChange(const wchar_t* folder);
