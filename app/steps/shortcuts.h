#pragma once
// The product's shortcuts and pins: start menus, desktop, quick launch and the programs folder.
#include <windows.h>

// "<start menu>\<display name>.lnk" of the all-users (common) or the user's start menu; null
// when that folder cannot be found. Caller frees.
wchar_t* StartMenuShortcutPath(bool common);
// "<roaming application data>\Microsoft\Internet Explorer\Quick Launch". Caller frees.
wchar_t* QuickLaunchDir();
// Unpins the start-menu shortcut (Windows Vista to 8.1), deletes the user's desktop, quick
// launch and programs-folder shortcuts and then the start-menu shortcut. True when the
// start-menu shortcut is gone.
bool RemoveShortcuts(bool common);
