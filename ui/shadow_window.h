#pragma once
// The soft drop shadow the program draws itself around a frameless window when desktop
// composition is off: a click-through, per-pixel-alpha layered window that follows the window
// it hooks (its procedure is replaced by ShadowParentProc).
#include <windows.h>
#include <cstdint>

enum ShadowFlag : uint8_t {
    ShadowEnabled = 1,
    ShadowShown = 2,
    ShadowParentVisible = 4,
    ShadowComposition = 8,
};

class ShadowWindow {
public:
    ShadowWindow() = default;
    // Destroys the layered window if it still exists.
    virtual ~ShadowWindow();
    ShadowWindow(const ShadowWindow&) = delete;
    ShadowWindow& operator=(const ShadowWindow&) = delete;

    HWND window = nullptr;          // the layered shadow window
    WNDPROC previousProc = nullptr; // the hooked window's procedure before the hook
    uint8_t flags = 0;              // ShadowFlag bits
    int32_t darkness = 90;          // alpha of the core
    int32_t sharpness = 10;         // blur radius in pixels; never below shadowSize
    int32_t shadowSize = 6;         // reach of the fade beyond the window edge, in pixels
    int8_t offsetX = 0;
    int8_t offsetY = 0;
    uint16_t lastWidth = 0;         // from the last WM_SIZE
    uint16_t lastHeight = 0;
    bool updatePending = false;     // redraw at the hooked window's next WM_PAINT
    COLORREF color = 0;             // red in the low byte

    // Renders and shows the shadow at the hooked window's current place and size.
    void UpdateShadow(HWND hooked);
    // Fills a zeroed, bottom-up, premultiplied 32-bit bitmap of (w + 2 shadowSize) x
    // (h + 2 shadowSize) pixels for the hooked window's rectangle r (its window region, if
    // any, gives the outline). hooked may be null: the outline is then the rectangle.
    void RenderShadow(uint32_t* pixels, HWND hooked, const RECT& r) const;
    // Recomputes the shown and visible bits from the hooked window's state and shows or hides.
    void RefreshShadowVisibility(HWND hooked);
};

// Which shadow belongs to a hooked window. An entry is made by CreateShadow and removed, with
// its shadow, when the hooked window receives WM_NCDESTROY.
class ShadowRegistry {
public:
    static ShadowWindow* Find(HWND hooked);
    static size_t Count();
};

// Creates the shadow of the window and hooks it. Null, and nothing hooked, when the system
// has no UpdateLayeredWindow or the shadow window cannot be created. A window already hooked
// keeps its shadow.
ShadowWindow* CreateShadow(HWND hooked);
LRESULT CALLBACK ShadowParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A child window's rectangle in its parent's client coordinates, else its screen rectangle.
RECT ShadowAnchorRect(HWND window);
// (r * alpha / 255) << 16 | (g * alpha / 255) << 8 | (b * alpha / 255); the caller adds alpha << 24.
uint32_t PremultiplyColor(COLORREF color, uint32_t alpha);
