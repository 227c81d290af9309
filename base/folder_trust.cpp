#include "base/folder_trust.h"

// Placeholder until the access check of the folder's security lands: never trusted.
bool OnlyAdministratorsCanChange(const wchar_t*) { return false; }
