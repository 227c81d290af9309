#pragma once
// Fonts with the generic sans-serif fallback, and the conventions for drawing and measuring text.
#include <memory>

#include "ui/gdiplus_include.h"

// Font family of every text of the user interface: Translate("Microsoft YaHei").
const wchar_t* UiFontFamilyName();
// GDI+'s generic sans-serif family, fetched once per process; null when the system has none.
const Gdiplus::FontFamily* GenericSansSerifFamily();
// A font of family (looked up by name, else the generic sans-serif family) in points with a
// GDI+ style (0 regular); retried once with the generic family when creation fails. Null when
// no font can be made: callers then draw no text.
std::unique_ptr<Gdiplus::Font> CreateUiFont(const wchar_t* family, float sizePoints, int style);

// String alignments as GDI+ numbers them.
enum TextAlign : int { AlignNear = 0, AlignCenter = 1, AlignFar = 2 };

// DrawString of a null-terminated text into a layout rectangle with a solid brush and a
// string format (flags 0, language 0) of the given alignment and line alignment. Nothing for
// a null text or font.
Gdiplus::Status DrawTextIn(Gdiplus::Graphics& graphics, const wchar_t* text, const Gdiplus::Font* font,
                           const Gdiplus::RectF& layout, Gdiplus::ARGB color, int align, int lineAlign);
// Bounding box of the text measured against the unlimited layout (0, 0, 0, 0) with no string
// format; an empty box for a null text or font.
Gdiplus::RectF MeasureText(Gdiplus::Graphics& graphics, const wchar_t* text, const Gdiplus::Font* font);
