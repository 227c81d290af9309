/*
 * Wraps GDI+ drawing in a quarter-turn transform. BeginRotation prepends translate, rotate and
 * translate back, so that drawing turns about the rectangle's centre. EndRotation resets the whole
 * transform, so each rotated draw must sit between the pair.
 */
#include "ui/rotation.h"

namespace {
bool Rotates(int32_t rotation)
{
    // Other values, 0 included, leave the transform untouched.
    return rotation >= 1 && rotation <= 3;
}
}  // namespace

void BeginRotation(int32_t rotation, Gdiplus::Graphics& graphics, const Rect& rect)
{
    if (!Rotates(rotation)) return;
    Gdiplus::REAL w = static_cast<Gdiplus::REAL>(rect.width);
    Gdiplus::REAL h = static_cast<Gdiplus::REAL>(rect.height);
    Gdiplus::REAL cx = static_cast<Gdiplus::REAL>(rect.x) + w * 0.5f;
    Gdiplus::REAL cy = static_cast<Gdiplus::REAL>(rect.y) + h * 0.5f;
    graphics.TranslateTransform(cx, cy, Gdiplus::MatrixOrderPrepend);
    graphics.RotateTransform(90.0f * static_cast<Gdiplus::REAL>(rotation), Gdiplus::MatrixOrderPrepend);
    graphics.TranslateTransform(-cx, -cy, Gdiplus::MatrixOrderPrepend);
}

void EndRotation(int32_t rotation, Gdiplus::Graphics& graphics)
{
    if (!Rotates(rotation)) return;
    graphics.ResetTransform();
}
