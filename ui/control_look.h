#pragma once
// The vocabulary shared by the skinned control and its painters: the kinds of control and the
// colours a control is drawn in.
#include <cstdint>

#include "ui/gdiplus_include.h"

enum ControlKind : int32_t {
    KindButton = 1,
    KindIconButton = 2,
    KindIconAboveText = 3,
    KindIconBesideText = 4,
    KindSplitButton = 5,  // lParam of its command tells whether the arrow part was clicked
    KindCloseGlyph = 6,
    KindMinimizeGlyph = 7,
    KindChevronGlyph = 8,
    KindCheckBox = 9,             // toggles, then sends its command
    KindCheckBoxAfterText = 10,   // toggles, then sends its command
    KindColorSwatch = 11,
    KindColorSwatchMenu = 12,
    KindLink = 13,
};

// Thirteen ARGB colours; 0 means "not set", and a painter skips a fill, frame or line of colour 0.
struct ColorSet {
    Gdiplus::ARGB textNormal = 0;      // caption brush and glyph pen
    Gdiplus::ARGB textHover = 0;       // the same while hovered or checked
    Gdiplus::ARGB textDisabled = 0;
    Gdiplus::ARGB backNormal = 0;      // fill behind everything
    Gdiplus::ARGB backHover = 0;       // while hovered or checked
    Gdiplus::ARGB backDisabled = 0;
    Gdiplus::ARGB checkedText = 0;     // KindCheckBox caption while checked, over the three above
    Gdiplus::ARGB checkedBack = 0;     // background while checked, instead of backHover
    Gdiplus::ARGB borderNormal = 0;
    Gdiplus::ARGB borderHover = 0;
    Gdiplus::ARGB borderDisabled = 0;
    Gdiplus::ARGB underline = 0;       // under a KindLink caption
    Gdiplus::ARGB checkedLine = 0;     // along the bottom of a checked KindSplitButton
};

// The three colours of the current state, as SelectColors picks them.
struct StateColors {
    Gdiplus::ARGB text;
    Gdiplus::ARGB background;
    Gdiplus::ARGB border;
};
