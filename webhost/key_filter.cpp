#include "webhost/key_filter.h"

#include <initializer_list>

namespace {

bool IsDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

bool OneOf(UINT key, std::initializer_list<UINT> keys)
{
    for (UINT candidate : keys)
        if (candidate == key) return true;
    return false;
}

}  // namespace

ModifierState CurrentModifiers()
{
    ModifierState state;
    state.ctrl = IsDown(VK_CONTROL);
    state.shift = IsDown(VK_SHIFT);
    state.alt = IsDown(VK_MENU);
    return state;
}

bool IsFilteredKey(UINT key, bool acceleratorKeysEnabled, ModifierState m)
{
    const bool extra = !acceleratorKeysEnabled;
    // Rows in order; a row whose key matches but whose modifiers do not lets the next one try.
    if ((key == VK_F12 || (extra && OneOf(key, {VK_F5, VK_F7}))) && !m.ctrl && !m.shift && !m.alt) return true;
    if ((key == 'U' || (extra && OneOf(key, {'P', 'R'}))) && m.ctrl && !m.shift && !m.alt) return true;
    if (extra && OneOf(key, {'P', 'R'}) && m.ctrl && m.shift && !m.alt) return true;
    return false;
}
