#pragma once
// Which key presses the library keeps from the browser (marks handled), by key and modifiers.
#include <windows.h>

struct ModifierState {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The modifiers as the calling thread's keyboard state has them (GetKeyState).
ModifierState CurrentModifiers();

// True when the key press is to be marked handled, so that the browser does not act on it:
//   F12 alone; Ctrl+U; and, with the browser's accelerator keys switched off, also F5 and F7
//   alone, Ctrl+P, Ctrl+R, Ctrl+Shift+P and Ctrl+Shift+R. Nothing with Alt down.
bool IsFilteredKey(UINT key, bool acceleratorKeysEnabled, ModifierState modifiers);
