#include "ui/rotation.h"

#include "ui/skin_control.h"

namespace {
bool Rotates(const SkinControl& control)
{
    return control.rotation >= 1 && control.rotation <= 3;
}
}  // namespace

void BeginRotation(const SkinControl& control, Gdiplus::Graphics& graphics, const Rect& rect)
{
    if (!Rotates(control)) return;
    Gdiplus::REAL w = static_cast<Gdiplus::REAL>(rect.width);
    Gdiplus::REAL h = static_cast<Gdiplus::REAL>(rect.height);
    Gdiplus::REAL cx = static_cast<Gdiplus::REAL>(rect.x) + w * 0.5f;
    Gdiplus::REAL cy = static_cast<Gdiplus::REAL>(rect.y) + h * 0.5f;
    graphics.TranslateTransform(cx, cy, Gdiplus::MatrixOrderPrepend);
    graphics.RotateTransform(90.0f * static_cast<Gdiplus::REAL>(control.rotation), Gdiplus::MatrixOrderPrepend);
    graphics.TranslateTransform(-cx, -cy, Gdiplus::MatrixOrderPrepend);
}

void EndRotation(const SkinControl& control, Gdiplus::Graphics& graphics)
{
    if (!Rotates(control)) return;
    graphics.ResetTransform();
}
