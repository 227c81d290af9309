#pragma once
// Whether the desktop user's own programs can change a folder.
#include <windows.h>

// True when the desktop user's own (unelevated) rights can neither change the folder nor swap
// any folder on its path. False, the safe answer, whenever it cannot be told.
bool OnlyAdministratorsCanChange(const wchar_t* folder);
