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
// Whether no folder of the path grants a standard user any of those rights (StandardUserRightsIn),
// neither by an entry of its access list nor as its owner.
bool NoStandardUserCanChange(const wchar_t* folder);
// The rights a standard user may hold on a folder of this security descriptor, with no token to
// ask: every allow entry counts, and the owner's implicit rights (change the access list), except
// those of SYSTEM, Administrators and TrustedInstaller, which only administrators can act as
// (and of CREATOR OWNER and CREATOR GROUP, which stand for the creator of a child to come). Only
// the entry types known to grant nothing (deny, audit, alarm, the system's labels and policies)
// are passed over: a compound allow entry counts its grant whoever it names, an entry of a type
// unknown here counts as granting everything. False when the descriptor cannot be read.
bool StandardUserRightsIn(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK* granted);
