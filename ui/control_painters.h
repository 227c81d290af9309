#pragma once
// How each kind of skinned control draws itself. A painter gets the surface (page unit pixels),
// a description of the control taken from its fields at this paint, the state colours chosen by
// SelectColors and the client rectangle; it changes nothing of the control and reports what the
// control has to take over in its outcome. Layout numbers are 96-DPI units scaled with the
// control window's DPI.
#include <cstdint>

#include "ui/control_look.h"
#include "ui/geometry.h"
#include "ui/png_image.h"

// One frame of a control's image strip: the rows [top, top + height) of a bitmap.
struct StripFrame {
    Gdiplus::Bitmap* bitmap = nullptr;  // borrowed from the control; null: no strip
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What a painter reads of a control. Texts and images are borrowed from the control, which
// outlives the paint.
struct ControlPaint {
    HWND window = nullptr;                 // for its DPI
    int32_t kind = KindButton;
    const wchar_t* caption = nullptr;      // English message key, translated when drawn; null: none
    const wchar_t* fontName = nullptr;
    int32_t fontSize = 10;                 // points
    int32_t fontStyle = 0;                 // GDI+ font style bits
    ColorSet colors;
    bool hovered = false;
    bool arrowHot = false;                 // KindSplitButton: the pointer is over the arrow part
    bool checked = false;
    bool enabled = true;
    int32_t textOffsetX = 0;               // pixels
    int32_t textOffsetY = 0;               // pixels
    int32_t textAlign = -1;                // 0 near, 1 centre, 2 far; -1: the kind's default
    int32_t iconSize = -1;                 // 96-DPI units; <= 0: the kind's default
    int32_t rotation = 0;                  // quarter turns of the strip frame and of the chevron
    bool defaultPixelOffset = true;        // images drawn with the default pixel offset, else half
    bool roundBack = false;                // KindIconButton fills its background as an ellipse
    StripFrame strip;                      // the frame of the current state
    const PngImage* arrowImage = nullptr;  // KindSplitButton drop-down arrow; null or empty: none
    // KindCheckBox only.
    bool tabColumns = false;               // tab-separated caption drawn as columns
    const wchar_t* cutChar = nullptr;      // its first unit cuts the caption
    const wchar_t* stripChars = nullptr;   // units removed from the caption
    uint32_t stripCharsLength = 0;
    bool autoSizePending = false;          // narrow the control to its caption at this paint
};

// What a painter leaves for the control to take over.
struct PaintOutcome {
    int32_t textAlign = -1;      // the kind's default alignment, when the caption used it; else -1
    int32_t autoSizeWidth = -1;  // KindCheckBox: the width to narrow the control to; else -1
};

using ControlPainter = PaintOutcome (*)(Gdiplus::Graphics& graphics, const ControlPaint& control,
                                        const StateColors& colors, const Rect& rect);

PaintOutcome PaintButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                         const Rect& rect);
PaintOutcome PaintIconButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                             const Rect& rect);
PaintOutcome PaintIconAboveText(Gdiplus::Graphics& graphics, const ControlPaint& control,
                                const StateColors& colors, const Rect& rect);
PaintOutcome PaintIconBesideText(Gdiplus::Graphics& graphics, const ControlPaint& control,
                                 const StateColors& colors, const Rect& rect);
PaintOutcome PaintSplitButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                              const Rect& rect);
// KindCloseGlyph, KindMinimizeGlyph and KindChevronGlyph.
PaintOutcome PaintGlyph(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                        const Rect& rect);
PaintOutcome PaintCheckBox(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                           const Rect& rect);
// The width a KindCheckBox of rect narrows itself to on its first paint: box, gap, its text
// measured on graphics (which carries the paint's settings) and some slack.
int32_t CheckBoxFitWidth(Gdiplus::Graphics& graphics, const ControlPaint& control, const Rect& rect);
PaintOutcome PaintCheckBoxAfterText(Gdiplus::Graphics& graphics, const ControlPaint& control,
                                    const StateColors& colors, const Rect& rect);
// KindColorSwatch and KindColorSwatchMenu.
PaintOutcome PaintColorSwatch(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                              const Rect& rect);
PaintOutcome PaintLink(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                       const Rect& rect);

// The painter of a kind; null for kinds outside 1 to 13.
ControlPainter PainterForKind(int32_t kind);

// The strip frame scaled into destination, turned by the rotation and drawn with the pixel
// offset rule of the description; nothing without a strip.
void DrawStrip(Gdiplus::Graphics& graphics, const ControlPaint& control, const Rect& destination);

// The text a KindCheckBox draws: its translated caption cut before cutChar, then without any
// of stripChars. A new heap string (empty for a null caption).
wchar_t* CheckBoxText(const ControlPaint& control);
