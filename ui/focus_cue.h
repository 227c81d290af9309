#pragma once
// The focus cue of a skinned control, drawn in its skin, and its look in high contrast.
//
// The cue shows while the control has the focus and its UI state does not hide focus cues: they
// stay hidden until the keyboard is used, unless the user asked the system for them always
// (WM_UPDATEUISTATE, SPI_GETKEYBOARDCUES; the control keeps the state it is told, since Wine keeps
// none). A mouse user therefore sees the control exactly as before. The cue takes the caption
// colour of the control's state, which the skin already sets apart from the control's own fill;
// in high contrast it is COLOR_HIGHLIGHT.
#include "ui/gdiplus_include.h"
#include "ui/geometry.h"
#include "ui/skin_control.h"

// The control has the focus and its UI state shows focus cues.
bool ShowsFocusCue(const SkinControl& control);

// Before the painter: a control too small for a frame around its glyph (the close cross) gets a
// plate of the cue colour, and its glyph turns to the plate's contrast colour in colors.
void DrawFocusPlate(Gdiplus::Graphics& graphics, const SkinControl& control, StateColors& colors, const Rect& rect);
// After the painter: the dotted frame inside the control (following its rounded region).
void DrawFocusFrame(Gdiplus::Graphics& graphics, const SkinControl& control, const StateColors& colors,
                    const Rect& rect);

// High contrast: the system's colours for the control's state (window text on the window
// colour; highlight while hovered; grey text while disabled).
StateColors HighContrastColors(const SkinControl& control);
// High contrast, after the painter (which leaves the image strip out): the parts the strip
// showed, drawn in the system's colours: a check box's box and tick, a button's outline.
void DrawHighContrastParts(Gdiplus::Graphics& graphics, const SkinControl& control, const StateColors& colors,
                           const Rect& rect);
