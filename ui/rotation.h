#pragma once
// Quarter turns of a control's strip frame or glyph about the centre of a rectangle.
#include <cstdint>

#include "ui/gdiplus_include.h"
#include "ui/geometry.h"

// Act only when rotation is 1, 2 or 3 (90, 180, 270 degrees).
void BeginRotation(int32_t rotation, Gdiplus::Graphics& graphics, const Rect& rect);
void EndRotation(int32_t rotation, Gdiplus::Graphics& graphics);
