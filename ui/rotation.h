#pragma once
// Quarter turns of a control's strip frame or glyph about the centre of a rectangle.
#include "ui/gdiplus_include.h"
#include "ui/geometry.h"

class SkinControl;

// Act only when the control's rotation is 1, 2 or 3 (90, 180, 270 degrees).
void BeginRotation(const SkinControl& control, Gdiplus::Graphics& graphics, const Rect& rect);
void EndRotation(const SkinControl& control, Gdiplus::Graphics& graphics);
