#pragma once
// The image-skinned control: a "Button" child window whose painting the program does itself
// and whose mouse input it interprets, reporting clicks to its parent as WM_COMMAND.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/str_list.h"
#include "base/win/handles.h"
#include "ui/accessible_object.h"
#include "ui/control_look.h"
#include "ui/geometry.h"
#include "ui/png_image.h"

// What each frame of an image strip shows, top frame first. Other values mark frames that are
// never chosen.
enum ControlState : int32_t {
    StateNormal = 1,
    StateHover = 2,
    StateChecked = 3,
    StateDisabled = 4,
    StateCheckedDisabled = 5,
};

// Timers of a control window.
constexpr UINT_PTR RepeatTimer = 1;      // 500 ms, once: auto-repeat starts
constexpr UINT_PTR RepeatTickTimer = 2;  // every 100 ms while repeating: the command is posted
constexpr UINT_PTR TouchGuardTimer = 3;  // 100 ms, once: mouse moves count again after a touch

// Mask and value of GetMessageExtraInfo for mouse messages made from touch or pen input.
constexpr uint32_t kTouchSignatureMask = 0xFF515700u;

class SkinControl {
public:
    SkinControl();
    // Removes the subclass, unregisters the tooltip and destroys both windows.
    virtual ~SkinControl();
    SkinControl(const SkinControl&) = delete;
    SkinControl& operator=(const SkinControl&) = delete;

    // Creates the "Button" child of parent at the given pixel rectangle and subclasses it. False
    // (logged) when the window cannot be created.
    bool CreateSkinControl(HWND parent, int32_t commandId, int x, int y, int width, int height,
                           const wchar_t* caption, int32_t kind);

    // Loads the strip resourceId whose frames show the states of stateCodes, top first; nothing
    // when the id is the current one or the list is empty.
    void SetStripImage(int resourceId, const std::vector<int32_t>& stateCodes);
    void SetChecked(bool value);
    // A KindCheckBox that narrows itself to its caption does it now, as its first paint would:
    // called once caption and font are set, before the window shows, it spares the paint that
    // moves the control a second paint of it and of its parent beneath.
    void FitToCaption();
    // Clips the window to a rounded rectangle with a corner ellipse of half its width and height.
    void ApplyRoundRegion();

    StateColors SelectColors() const;
    // Index of the strip frame for the current state.
    int SelectFrame() const;
    // The current frame scaled into destination (rotation and pixel offset rule applied);
    // nothing without a strip.
    void DrawStripFrame(Gdiplus::Graphics& graphics, const Rect& destination) const;
    // Registers (add) or unregisters the tooltip tool over the client rectangle; the first tool
    // with text creates the tooltip window.
    void UpdateTooltip(bool add);
    // What a click inside does, for the keyboard, BM_CLICK and a screen reader's default action:
    // a check box toggles, then the command goes to the parent. Nothing while disabled.
    void Click();
    // WM_GETOBJECT: the control's accessible object for OBJID_CLIENT (ui/skin_control_accessible.cpp),
    // created on the first request and cut loose when the window goes; 0 otherwise.
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);

    // Fields, set by owners directly after creation.
    int32_t iconSize = -1;        // 96-DPI units; <= 0: the kind's default
    Rect autoSizeRect;            // set once a check box has narrowed itself to its caption
    HWND window = nullptr;
    HWND tooltipWindow = nullptr;  // null until a tool with text is first registered
    int32_t commandId = 0;        // wParam of WM_COMMAND (all 32 bits)
    UniqueWStr fontName;          // Translate("Microsoft YaHei") at construction
    UniqueWStr caption;           // English message key, translated when drawn
    UniqueWStr tooltipText;       // English message key
    int32_t fontSize = 10;        // points
    int32_t fontStyle = 0;        // GDI+ font style bits
    int32_t kind = KindButton;
    PngImage image;               // frames of equal height stacked top to bottom
    std::vector<int32_t> stateList;
    int32_t imageWidth = 0;
    int32_t frameHeight = 0;
    int32_t imageId = 0;
    bool defaultPixelOffset = true;  // strip drawn with the default pixel offset, else half
    bool transparent = false;        // the parent's pixels beneath are the background
    bool handCursor = false;
    int32_t textOffsetX = 0;         // pixels
    int32_t textOffsetY = 0;         // pixels
    bool autoSize = true;            // KindCheckBox narrows itself to its caption on first paint
    PngImage arrowImage;             // KindSplitButton drop-down arrow, PNG 217
    int32_t rotation = 0;            // quarter turns of the strip frame and of the chevron
    ColorSet colors;
    std::unique_ptr<Gdiplus::Bitmap> capturedBackground;
    bool painted = false;            // drawn at least once, by its own paint or its parent's
    int32_t textAlign = -1;          // 0 near, 1 centre, 2 far; -1: the kind's default
    bool hoverRepaint = true;
    bool hovered = false;
    bool arrowHot = false;           // KindSplitButton: the pointer is over the arrow part
    bool checked = false;
    bool enabled = true;
    bool tabColumns = false;         // KindCheckBox: tab-separated caption drawn as columns
    WStrBuilder stripChars;          // removed from a KindCheckBox caption before drawing
    UniqueWStr cutChar;              // one unit: a KindCheckBox caption is cut before it
    bool autoRepeat = false;
    int32_t repeatState = 0;         // 0 idle, 1 waiting for the first repeat, 2 repeating
    bool mouseTracking = true;       // off for 100 ms after a touch press
    bool roundBack = false;          // KindIconButton fills its background as an ellipse
    bool focused = false;            // the control's window has the keyboard focus
    bool spaceHeld = false;          // Space went down on the control; its release clicks
    bool focusCuesShown = false;     // the UI state shows focus cues (WM_UPDATEUISTATE; at creation
                                     // only when the system asks for them always)
    bool highContrast = false;       // drawn in the system's colours, without the strip (set by owners)
    AccessibleRef accessible;        // its MSAA object, once a screen reader asked

    static LRESULT CALLBACK SkinControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR subclassId, DWORD_PTR refData);

private:
    void CreateTooltipWindow();
    void OnPointerMove(int x, int y);
    void OnLeave();
    void OnPress();
    void OnRelease(int x, int y);
    void OnTimer(UINT_PTR id);
    void OnEnable(bool value);
    void NotifyParent(bool post);
    void StopRepeat();
    void OnWindowGone();
    // Keyboard and focus (ui/skin_control_keyboard.cpp); true when the key was the control's.
    LRESULT OnGetDlgCode(const MSG* message) const;
    bool OnKeyDown(WPARAM key, LPARAM flags);
    bool OnKeyUp(WPARAM key);
    void OnFocusChange(bool gained);
    void OnUiStateChange(WPARAM wParam);
};

// The control's name for a screen reader: its caption as shown, translated; a glyph without a
// caption is named after what it does ("Close").
std::wstring AccessibleName(const SkinControl& control);

// Paints the control for WM_PAINT: its state colours and the painter of its kind, through a
// back buffer; a transparent control first copies its parent's pixels once.
void PaintSkinControl(SkinControl& control);
// Called by the parent's paint, after it has drawn its own pixels into parentDc: a visible
// control that waits for its first paint and lies wholly inside the parent's dirty rectangle is
// drawn there as its own paint would draw it (its background read from those pixels, clipped to
// its window region), and its window is validated. The page and its controls then reach the
// screen in one pass, without a paint message for each control. False when the control is left
// to its own paint (a check box still to be narrowed, a framed window, one not fully covered).
bool PaintSkinControlWithParent(SkinControl& control, HDC parentDc, const RECT& parentDirty);

// The text a KindCheckBox draws (see the painters' CheckBoxText).
wchar_t* CheckBoxText(const SkinControl& control);
