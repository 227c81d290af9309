#pragma once
// How each kind of skinned control draws itself. Every painter gets the surface (page unit
// pixels), the state colours chosen by SelectColors and the client rectangle, and reads the
// control's fields; layout numbers are 96-DPI units scaled with the control window's DPI.
#include "ui/skin_control.h"

using ControlPainter = void (*)(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                                const Rect& rect);

void PaintButton(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors, const Rect& rect);
void PaintIconButton(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                     const Rect& rect);
void PaintIconAboveText(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                        const Rect& rect);
void PaintIconBesideText(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                         const Rect& rect);
void PaintSplitButton(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                      const Rect& rect);
// KindCloseGlyph, KindMinimizeGlyph and KindChevronGlyph.
void PaintGlyph(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors, const Rect& rect);
void PaintCheckBox(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                   const Rect& rect);
void PaintCheckBoxAfterText(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                            const Rect& rect);
// KindColorSwatch and KindColorSwatchMenu.
void PaintColorSwatch(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors,
                      const Rect& rect);
void PaintLink(Gdiplus::Graphics& graphics, SkinControl& control, const StateColors& colors, const Rect& rect);

// The painter of a kind; null for kinds outside 1 to 13.
ControlPainter PainterForKind(int32_t kind);

// The text a KindCheckBox draws: its translated caption cut before cutChar, then without any
// of stripChars. A new heap string (empty for a null caption).
wchar_t* CheckBoxText(const SkinControl& control);
