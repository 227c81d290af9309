/*
 * Draws the keyboard focus cue of skinned controls, and their high-contrast parts, with GDI+.
 * Glyph kinds get a filled plate from DrawFocusPlate, which runs before the painter because it
 * rewrites the colours the painter then uses. Every other kind gets an outline from DrawFocusFrame
 * afterwards. Frames and high-contrast button outlines follow the window region through
 * AddOutline. The line drawing runs inside a CrispLines scope, which turns smoothing and pixel
 * offset off and restores the caller's modes when the scope ends.
 */
#include "ui/focus_cue.h"

#include "ui/dpi.h"
#include "ui/high_contrast.h"

namespace {
constexpr Gdiplus::ARGB kDarkGlyph = 0xFF1F1F1F;
constexpr Gdiplus::ARGB kLightGlyph = 0xFFFFFFFF;

bool IsCheckKind(int32_t kind)
{
    return kind == KindCheckBox || kind == KindCheckBoxAfterText;
}
bool IsGlyphKind(int32_t kind)
{
    return kind == KindCloseGlyph || kind == KindMinimizeGlyph || kind == KindChevronGlyph;
}

Gdiplus::ARGB CueColor(const SkinControl& control, const StateColors& colors)
{
    // The colour is chosen in this order: COLOR_HIGHLIGHT in high contrast, then the state's
    // caption colour, then the control's normal text colour, then opaque black when both colours
    // are zero.
    if (control.highContrast) return SystemColor(COLOR_HIGHLIGHT);
    if (colors.text) return colors.text;
    return control.colors.textNormal ? control.colors.textNormal : 0xFF000000;
}

// A rectangle with corners of an ellipse ellipseWidth x ellipseHeight, as CreateRoundRectRgn cuts.
void AddRoundRect(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& r, float ellipseWidth, float ellipseHeight)
{
    if (ellipseWidth <= 0 || ellipseHeight <= 0) {
        path.AddRectangle(r);
        return;
    }
    const float w = ellipseWidth, h = ellipseHeight;
    // GDI+ angles run clockwise from the positive x axis, so the quarter arcs go top-left,
    // top-right, bottom-right, bottom-left. Consecutive arcs in one figure are joined by straight
    // edges.
    path.AddArc(r.X, r.Y, w, h, 180, 90);
    path.AddArc(r.X + r.Width - w, r.Y, w, h, 270, 90);
    path.AddArc(r.X + r.Width - w, r.Y + r.Height - h, w, h, 0, 90);
    path.AddArc(r.X, r.Y + r.Height - h, w, h, 90, 90);
    path.CloseFigure();
}

// The control's outline inset by inset pixels: rounded like its window region, if it has one.
void AddOutline(Gdiplus::GraphicsPath& path, const SkinControl& control, const Rect& rect, float inset)
{
    // One pixel comes off each size so that a 1-pixel pen lands inside rect. For example, width
    // 100 with inset 3 gives a path from x+3 to x+96, leaving three pixels clear on each side.
    Gdiplus::RectF r(rect.x + inset, rect.y + inset, rect.width - 1 - 2 * inset, rect.height - 1 - 2 * inset);
    RECT box{};
    // Any window region counts as rounded. The corner ellipse is then half the path's width and
    // height, so each corner radius is a quarter of that size: a 93-pixel-wide path gets 23.25.
    const bool rounded = control.window && GetWindowRgnBox(control.window, &box) != ERROR;
    AddRoundRect(path, r, rounded ? r.Width / 2 : 0, rounded ? r.Height / 2 : 0);
}

// Lines of the cue: crisp, not smoothed, restored afterwards.
class CrispLines {
public:
    explicit CrispLines(Gdiplus::Graphics& graphics)
        : m_graphics(graphics), m_smoothing(graphics.GetSmoothingMode()), m_offset(graphics.GetPixelOffsetMode())
    {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
    }
    ~CrispLines()
    {
        m_graphics.SetSmoothingMode(m_smoothing);
        m_graphics.SetPixelOffsetMode(m_offset);
    }

private:
    Gdiplus::Graphics& m_graphics;
    Gdiplus::SmoothingMode m_smoothing;
    Gdiplus::PixelOffsetMode m_offset;
};
}  // namespace

bool ShowsFocusCue(const SkinControl& control)
{
    return control.window && control.focused && control.focusCuesShown;
}

void DrawFocusPlate(Gdiplus::Graphics& graphics, const SkinControl& control, StateColors& colors, const Rect& rect)
{
    // Only glyph kinds get a plate, and DrawFocusFrame skips exactly those kinds, so each control
    // gets one cue or the other.
    if (!IsGlyphKind(control.kind) || !ShowsFocusCue(control)) return;
    const Gdiplus::ARGB plate = CueColor(control, colors);
    Gdiplus::SolidBrush brush{Gdiplus::Color(plate)};
    graphics.FillRectangle(&brush, rect.ToRectF());
    colors.background = plate;  // a painter that fills its background keeps the plate
    if (control.highContrast) {
        colors.text = SystemColor(COLOR_HIGHLIGHTTEXT);
        return;
    }
    const Gdiplus::Color c(plate);
    // This is weighted brightness with weights 299/587/114. A plate of (0, 120, 215) gives (0 +
    // 70440 + 24510) / 1000 = 94, so the glyph turns light. A white plate gives 255 and a dark
    // glyph.
    const int luminance = (c.GetR() * 299 + c.GetG() * 587 + c.GetB() * 114) / 1000;
    colors.text = luminance > 128 ? kDarkGlyph : kLightGlyph;
}

void DrawFocusFrame(Gdiplus::Graphics& graphics, const SkinControl& control, const StateColors& colors,
                    const Rect& rect)
{
    if (IsGlyphKind(control.kind) || !ShowsFocusCue(control)) return;
    CrispLines crisp(graphics);
    Gdiplus::Pen pen(Gdiplus::Color(CueColor(control, colors)), 1.0f);
    // High contrast draws a solid pen ScaleX(2) wide in place of the dotted 1-pixel line.
    if (control.highContrast) {
        pen.SetWidth(static_cast<Gdiplus::REAL>(ScaleX(control.window, 2)));
    } else {
        pen.SetDashStyle(Gdiplus::DashStyleDot);
    }
    // Check boxes frame their whole row (box and caption); buttons get the frame inside their bar.
    const float inset = IsCheckKind(control.kind) ? 0.0f : static_cast<float>(ScaleX(control.window, 3));
    Gdiplus::GraphicsPath path;
    // The extra pixel moves the wider pen's path further in. At 120 DPI a button's frame path
    // starts MulDiv(3, 120, 96) = 4, plus 1, which is 5 pixels inside.
    AddOutline(path, control, rect, inset + (control.highContrast ? 1.0f : 0.0f));
    graphics.DrawPath(&pen, &path);
}

StateColors HighContrastColors(const SkinControl& control)
{
    if (!control.enabled) return {SystemColor(COLOR_GRAYTEXT), SystemColor(COLOR_WINDOW), 0};
    if (control.hovered && !IsCheckKind(control.kind)) {
        return {SystemColor(COLOR_HIGHLIGHTTEXT), SystemColor(COLOR_HIGHLIGHT), 0};
    }
    return {SystemColor(COLOR_WINDOWTEXT), SystemColor(COLOR_WINDOW), 0};
}

void DrawHighContrastParts(Gdiplus::Graphics& graphics, const SkinControl& control, const StateColors& colors,
                           const Rect& rect)
{
    HWND window = control.window;
    if (control.kind == KindCheckBox) {
        // The box where the strip showed it, and the tick while checked.
        CrispLines crisp(graphics);
        // The size is one pixel less than the scaled size because a 1-pixel frame drawn on the
        // rectangle covers both edges. At 96 DPI the box is 13 x 13 and its frame spans 14 pixels.
        const float edgeX = static_cast<float>(ScaleX(window, 14) - 1);
        const float edgeY = static_cast<float>(ScaleY(window, 14) - 1);
        const Gdiplus::RectF box(static_cast<float>(rect.x), static_cast<float>(ScaleY(window, 2)), edgeX, edgeY);
        Gdiplus::Pen frame(Gdiplus::Color(colors.text), static_cast<Gdiplus::REAL>(ScaleX(window, 1)));
        graphics.DrawRectangle(&frame, box);
        if (control.checked) {
            Gdiplus::Pen tick(Gdiplus::Color(colors.text), static_cast<Gdiplus::REAL>(ScaleX(window, 2)));
            // The tick's points sit at fixed fractions of the box. For a 13 x 13 box at (x, 2)
            // they are (x+2.6, 8.5), (x+5.46, 11.75) and (x+10.4, 5.25): a short stroke down and a
            // long one up.
            const Gdiplus::PointF points[3] = {
                {box.X + box.Width * 0.2f, box.Y + box.Height * 0.5f},
                {box.X + box.Width * 0.42f, box.Y + box.Height * 0.75f},
                {box.X + box.Width * 0.8f, box.Y + box.Height * 0.25f},
            };
            graphics.DrawLines(&tick, points, 3);
        }
        return;
    }
    // Glyph kinds and the check box with its caption first get nothing here; only the remaining
    // kinds get an outline.
    if (IsGlyphKind(control.kind) || IsCheckKind(control.kind)) return;
    // Buttons: the outline their strip drew, in the text colour.
    CrispLines crisp(graphics);
    // Antialiasing is switched on inside the CrispLines scope, whose destructor still puts back
    // the caller's smoothing mode.
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The outline colour depends only on enabled, not on colors, so a hovered button keeps a
    // window-text outline around its highlight fill.
    Gdiplus::Pen pen(Gdiplus::Color(SystemColor(control.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)),
                     static_cast<Gdiplus::REAL>(ScaleX(window, 1)));
    Gdiplus::GraphicsPath path;
    AddOutline(path, control, rect, 0.5f);
    graphics.DrawPath(&pen, &path);
}
