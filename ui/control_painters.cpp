/*
 * Draws each kind of skinned control with GDI+, reading only the ControlPaint description and
 * reporting back through PaintOutcome. PainterForKind maps a kind to its painter function, and
 * several glyph and swatch kinds share one painter. The painters are built from shared helpers:
 * FillBackground, DrawBorder and DrawCaption draw nothing for colour 0, and DrawStrip draws the
 * current image frame. PaintSplitButton paints its main part through PaintIconBesideText and then
 * draws the arrow part over it. CheckBoxText feeds both PaintCheckBox and CheckBoxFitWidth, so the
 * measured width matches the drawn text.
 */
#include "ui/control_painters.h"

#include <cwchar>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "ui/dpi.h"
#include "ui/rotation.h"
#include "ui/text.h"

using Gdiplus::ARGB;
using Gdiplus::REAL;
using Gdiplus::RectF;

namespace {
// The width of the split button's arrow part in 96-DPI units; PaintSplitButton fills that width
// and PaintIconBesideText shortens the caption by it, so both must use the same value.
constexpr int kSplitArrowUnits = 18;

REAL F(int32_t value)
{
    return static_cast<REAL>(value);
}

void FillBackground(Gdiplus::Graphics& graphics, ARGB color, const Rect& rect)
{
    // Colour 0 means "not set", so whatever is already on the surface stays visible.
    if (color == 0) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    graphics.FillRectangle(&brush, rect.ToRectF());
}

// A pen made with width 1 and then set to 2 units: half of it falls outside and is clipped.
void DrawBorder(Gdiplus::Graphics& graphics, const ControlPaint& control, ARGB color, const Rect& rect)
{
    if (color == 0) return;
    Gdiplus::Pen pen(Gdiplus::Color(color), 1.0f);
    pen.SetWidth(F(ScaleX(control.window, 2)));
    graphics.DrawRectangle(&pen, rect.ToRectF());
}

// The caption layout rectangle: the control's rectangle moved by the text offsets.
RectF CaptionLayout(const ControlPaint& control, const Rect& rect)
{
    RectF layout = rect.ToRectF();
    // The offsets are pixels and are added without DPI scaling.
    layout.X += F(control.textOffsetX);
    layout.Y += F(control.textOffsetY);
    return layout;
}

// The control's alignment, or the kind's default, which the outcome then hands to the control.
int CaptionAlign(const ControlPaint& control, int kindDefault, PaintOutcome& outcome)
{
    // An explicit alignment leaves outcome.textAlign at -1, so the control takes over the default
    // only while it has none of its own.
    if (control.textAlign != -1) return control.textAlign;
    outcome.textAlign = kindDefault;
    return kindDefault;
}

std::unique_ptr<Gdiplus::Font> CaptionFont(const ControlPaint& control)
{
    return CreateUiFont(control.fontName, F(control.fontSize), control.fontStyle);
}

UniqueWStr TranslatedCaption(const ControlPaint& control)
{
    if (!control.caption) return nullptr;
    // The caption is looked up again at every paint; the copy is owned by the UniqueWStr and freed
    // when the painter returns.
    return UniqueWStr(WStrDup(Translate(control.caption)));
}

void DrawCaption(Gdiplus::Graphics& graphics, const ControlPaint& control, const wchar_t* text, ARGB color,
                 const RectF& layout, int align)
{
    if (!text || color == 0) return;
    auto font = CaptionFont(control);
    DrawTextIn(graphics, text, font.get(), layout, color, align, Gdiplus::StringAlignmentCenter);
}

// The icon edge of the icon kinds: iconSize units when set, else the given default.
int32_t IconEdge(const ControlPaint& control, int32_t defaultPixels)
{
    // For example, iconSize 24 gives ScaleX(window, 24), while 0 or -1 gives the caller's default.
    return control.iconSize > 0 ? ScaleX(control.window, control.iconSize) : defaultPixels;
}
}  // namespace

void DrawStrip(Gdiplus::Graphics& graphics, const ControlPaint& control, const Rect& destination)
{
    const StripFrame& strip = control.strip;
    // Without a strip the rotation is never begun, so no EndRotation is owed.
    if (!strip.bitmap) return;
    BeginRotation(control.rotation, graphics, destination);
    Gdiplus::PixelOffsetMode previous = graphics.GetPixelOffsetMode();
    // The pixel offset mode is set inside the rotation and restored before EndRotation, so the
    // graphics state is left as it was found.
    graphics.SetPixelOffsetMode(control.defaultPixelOffset ? Gdiplus::PixelOffsetModeDefault
                                                           : Gdiplus::PixelOffsetModeHalf);
    // The source is column 0, rows strip.top to strip.top + strip.height, strip.width wide, scaled
    // to fill destination.
    graphics.DrawImage(strip.bitmap, destination.ToRectF(), 0.0f, F(strip.top), F(strip.width), F(strip.height),
                       Gdiplus::UnitPixel);
    graphics.SetPixelOffsetMode(previous);
    EndRotation(control.rotation, graphics);
}

PaintOutcome PaintButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                         const Rect& rect)
{
    // The border is drawn after the strip so that it stays on top, and the caption is drawn last.
    FillBackground(graphics, colors.background, rect);
    DrawStrip(graphics, control, rect);
    DrawBorder(graphics, control, colors.border, rect);
    PaintOutcome outcome;
    UniqueWStr text = TranslatedCaption(control);
    if (text) DrawCaption(graphics, control, text.get(), colors.text, CaptionLayout(control, rect),
                          CaptionAlign(control, Gdiplus::StringAlignmentCenter, outcome));
    return outcome;
}

PaintOutcome PaintIconButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                             const Rect& rect)
{
    int32_t s = IconEdge(control, ScaleX(control.window, 16));
    // The icon is centred relative to the client origin: a 24x24 rect with s = 16 puts it at (4,
    // 4).
    Rect icon{(rect.width - s) / 2, (rect.height - s) / 2, s, s};
    if (colors.background != 0) {
        // The square is first filled in the normal colour so its corners outside the ellipse look
        // unhovered, and then the ellipse is filled in the state colour.
        if (control.roundBack) {
            FillBackground(graphics, control.colors.backNormal, rect);
            Gdiplus::SolidBrush brush{Gdiplus::Color(colors.background)};
            graphics.FillEllipse(&brush, rect.ToRectF());
        } else {
            FillBackground(graphics, colors.background, rect);
        }
    }
    DrawStrip(graphics, control, icon);
    DrawBorder(graphics, control, colors.border, rect);
    return {};
}

PaintOutcome PaintIconAboveText(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                                const Rect& rect)
{
    HWND window = control.window;
    int32_t s = IconEdge(control, ScaleX(window, 16));
    // The icon is centred horizontally 6 units from the top, and the caption box starts 22 units
    // down and is 22 units tall.
    Rect icon{(rect.width - s) / 2, ScaleY(window, 6), s, s};
    FillBackground(graphics, colors.background, rect);
    DrawStrip(graphics, control, icon);
    DrawBorder(graphics, control, colors.border, rect);
    PaintOutcome outcome;
    UniqueWStr text = TranslatedCaption(control);
    if (!text) return outcome;
    RectF layout(F(rect.x), F(ScaleY(window, 22)), F(rect.width), F(ScaleY(window, 22)));
    layout.X += F(control.textOffsetX);
    layout.Y += F(control.textOffsetY);
    DrawCaption(graphics, control, text.get(), colors.text, layout,
                CaptionAlign(control, Gdiplus::StringAlignmentCenter, outcome));
    return outcome;
}

PaintOutcome PaintIconBesideText(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                                 const Rect& rect)
{
    HWND window = control.window;
    // With the default edge (the rect's height) m is 0. With height 32 and s = 16, m = 8, so the
    // icon sits at (8, 8, 16, 16) and the text starts at x = 24.
    int32_t s = IconEdge(control, rect.height);
    int32_t m = (rect.height - s) / 2;
    FillBackground(graphics, colors.background, rect);
    DrawStrip(graphics, control, Rect{m, m, s, s});
    DrawBorder(graphics, control, colors.border, rect);
    PaintOutcome outcome;
    UniqueWStr text = TranslatedCaption(control);
    if (!text || text.get()[0] == L'\0') return outcome;
    // The text gets what is left after the icon and a 3-unit gap. At 96 DPI, width 120 with m = 8
    // and s = 16 gives 93. A split button takes off 18 units for the arrow and gives back 6, which
    // leaves 81.
    int32_t width = rect.width - (m + s) - ScaleX(window, 3);
    if (control.kind == KindSplitButton) width = width - ScaleX(window, kSplitArrowUnits) + ScaleX(window, 6);
    RectF layout(F(m + s + control.textOffsetX), F(rect.y + control.textOffsetY), F(width), F(rect.height));
    DrawCaption(graphics, control, text.get(), colors.text, layout,
                CaptionAlign(control, Gdiplus::StringAlignmentCenter, outcome));
    return outcome;
}

PaintOutcome PaintSplitButton(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                              const Rect& rect)
{
    HWND window = control.window;
    const ColorSet& set = control.colors;
    ARGB mainBack = colors.background;
    ARGB arrowBack = colors.background;
    // While enabled, the main and arrow halves pick the hover colour independently by arrowHot, on
    // a base of checkedBack or backNormal; while disabled, both keep the given background.
    if (control.enabled) {
        ARGB base = control.checked ? set.checkedBack : set.backNormal;
        mainBack = (control.hovered && !control.arrowHot) ? set.backHover : base;
        arrowBack = (control.hovered && control.arrowHot) ? set.backHover : base;
    }
    StateColors mainColors{colors.text, mainBack, colors.border};
    // The main paint covers the whole rect, including the arrow part, which is painted over it
    // next.
    PaintOutcome outcome = PaintIconBesideText(graphics, control, mainColors, rect);

    int32_t arrowWidth = ScaleX(window, kSplitArrowUnits);
    // The arrow part is filled only while hovered; otherwise the main fill shows beneath it.
    if (control.hovered) FillBackground(graphics, arrowBack, Rect{rect.width - arrowWidth, rect.y, arrowWidth, rect.height});

    const PngImage* arrow = control.arrowImage;
    if (arrow && !arrow->Empty()) {
        // The arrow image holds three stacked frames, and only 0 (enabled) or 2 (disabled) is
        // drawn. A 30-pixel-tall image gives 10-pixel frames, and disabled reads rows 20 to 29.
        int frameHeight = arrow->Height() / 3;
        int frame = control.enabled ? 0 : 2;
        // The arrow is 10x10 units, vertically centred, with its right edge 4 units from the
        // control's right edge.
        RectF target(F(rect.width - ScaleX(window, 10) - ScaleX(window, 4)),
                     F(rect.height - ScaleY(window, 10)) * 0.5f, F(ScaleX(window, 10)), F(ScaleY(window, 10)));
        Gdiplus::PixelOffsetMode previous = graphics.GetPixelOffsetMode();
        graphics.SetPixelOffsetMode(control.defaultPixelOffset ? Gdiplus::PixelOffsetModeDefault
                                                               : Gdiplus::PixelOffsetModeHalf);
        graphics.DrawImage(arrow->bitmap(), target, 0.0f, F(frame * frameHeight), F(arrow->Width()),
                           F(frameHeight), Gdiplus::UnitPixel);
        graphics.SetPixelOffsetMode(previous);
    }

    if (control.checked && set.checkedLine != 0) {
        Gdiplus::Pen pen(Gdiplus::Color(set.checkedLine), 2.0f);
        // A 2-pixel pen centred on height - 2 covers rows height - 3 to height - 1.
        graphics.DrawLine(&pen, 0, rect.height - 2, rect.width, rect.height - 2);
    }
    return outcome;
}

PaintOutcome PaintGlyph(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                        const Rect& rect)
{
    HWND window = control.window;
    FillBackground(graphics, colors.background, rect);
    // Without a text colour a glyph is only its background.
    if (colors.text == 0) return {};
    Gdiplus::Pen pen(Gdiplus::Color(colors.text), 1.0f);
    pen.SetWidth(F(ScaleX(window, 2)));
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);

    // A 12-unit box centred in rect; cx and cy are the rect's centre.
    int32_t s = ScaleX(window, 12);
    int32_t t = ScaleY(window, 12);
    int32_t left = (rect.width - s) / 2 + rect.x;
    int32_t right = left + s;
    int32_t top = (rect.height - t) / 2 + rect.y;
    int32_t bottom = top + t;
    int32_t cx = rect.width / 2 + rect.x;
    int32_t cy = rect.height / 2 + rect.y;

    switch (control.kind) {
    case KindCloseGlyph:
        graphics.DrawLine(&pen, left, top, right, bottom);
        graphics.DrawLine(&pen, left, bottom, right, top);
        break;
    case KindMinimizeGlyph:
        graphics.DrawLine(&pen, left, cy, right, cy);
        break;
    case KindChevronGlyph: {
        BeginRotation(control.rotation, graphics, rect);
        // The chevron's apex is at (cx, top + q) and its arms end at bottom - q, where q is a
        // quarter of the rect's height; both lines lie inside the rotation, so they turn with
        // control.rotation.
        int32_t q = rect.height / 4;
        graphics.DrawLine(&pen, left, bottom - q, cx, top + q);  // pointing up before rotation
        graphics.DrawLine(&pen, cx, top + q, right, bottom - q);
        EndRotation(control.rotation, graphics);
        break;
    }
    default:
        break;
    }
    return {};
}

wchar_t* CheckBoxText(const ControlPaint& control)
{
    // A null caption becomes an empty string, so the result is never null unless WStrDup fails.
    const wchar_t* source = control.caption ? Translate(control.caption) : L"";
    size_t length = WStrLength(source);
    // The text is cut at the first occurrence of cutChar's first unit: "Save\tCtrl+S" with cutChar
    // "\t" gives "Save".
    if (control.cutChar && control.cutChar[0] != L'\0') {
        if (const wchar_t* cut = wcschr(source, control.cutChar[0])) length = static_cast<size_t>(cut - source);
    }
    std::wstring text(source, length);
    // Exactly stripCharsLength units are read, so stripChars needs no terminator. Each pass
    // removes every copy of one unit: stripChars "&" turns "&Save" into "Save".
    for (uint32_t i = 0; i < control.stripCharsLength; ++i) {
        wchar_t unit = control.stripChars[i];
        std::wstring kept;
        for (wchar_t c : text) {
            if (c != unit) kept.push_back(c);
        }
        text.swap(kept);
    }
    return WStrDup(text.c_str());
}

PaintOutcome PaintCheckBox(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                           const Rect& rect)
{
    HWND window = control.window;
    FillBackground(graphics, colors.background, rect);
    // The box is 14x14 units, 2 units down at rect.x; the text starts 17 units in.
    DrawStrip(graphics, control, Rect{rect.x, ScaleY(window, 2), ScaleX(window, 14), ScaleY(window, 14)});

    RectF layout(F(ScaleX(window, 17) + control.textOffsetX), F(rect.y + control.textOffsetY), F(rect.width),
                 F(rect.height));
    PaintOutcome outcome;
    int align = CaptionAlign(control, Gdiplus::StringAlignmentNear, outcome);
    UniqueWStr text(CheckBoxText(control));
    auto font = CaptionFont(control);
    // A null caption draws nothing, even though CheckBoxText returns an empty string for it.
    bool drawText = control.caption && colors.text != 0;

    bool columns = control.tabColumns && text && wcschr(text.get(), L'\t');
    if (columns) {
        std::vector<std::wstring> parts;
        std::wstring all(text.get());
        size_t start = 0;
        // Splitting at tabs: "A\tB\tC" gives "A", "B", "C", and "A\t" gives "A" and "".
        for (size_t tab; (tab = all.find(L'\t', start)) != std::wstring::npos; start = tab + 1) {
            parts.push_back(all.substr(start, tab - start));
        }
        parts.push_back(all.substr(start));
        for (size_t i = 0; i < parts.size(); ++i) {
            // Only the last part moves: it is far-aligned over the width starting at x 0, so it
            // ends at the right edge, while earlier parts keep the caption's layout and alignment.
            if (i + 1 == parts.size()) {
                // The last column is right-aligned against the control's right edge.
                align = Gdiplus::StringAlignmentFar;
                layout.X = 0;
            }
            if (drawText) DrawTextIn(graphics, parts[i].c_str(), font.get(), layout, colors.text, align,
                                     Gdiplus::StringAlignmentCenter);
        }
    } else if (drawText) {
        DrawTextIn(graphics, text.get(), font.get(), layout, colors.text, align, Gdiplus::StringAlignmentCenter);
    }

    // The fit width is measured on the same graphics after drawing, so it carries this paint's
    // settings.
    if (control.autoSizePending) outcome.autoSizeWidth = CheckBoxFitWidth(graphics, control, rect);
    return outcome;
}

int32_t CheckBoxFitWidth(Gdiplus::Graphics& graphics, const ControlPaint& control, const Rect& rect)
{
    UniqueWStr text(CheckBoxText(control));
    // Tab-separated columns keep the control's width; a caption gets its text's width plus the
    // control's height.
    if (control.tabColumns && text && wcschr(text.get(), L'\t')) return rect.width;
    auto font = CaptionFont(control);
    RectF box = MeasureText(graphics, text.get(), font.get());
    // The measured width is truncated: 80.6 pixels of text at height 20 gives 100.
    return static_cast<int32_t>(box.Width) + rect.height;
}

PaintOutcome PaintCheckBoxAfterText(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                                    const Rect& rect)
{
    HWND window = control.window;
    UniqueWStr text = TranslatedCaption(control);
    auto font = CaptionFont(control);
    PaintOutcome outcome;
    int align = CaptionAlign(control, Gdiplus::StringAlignmentNear, outcome);
    if (text && colors.text != 0) {
        DrawTextIn(graphics, text.get(), font.get(), CaptionLayout(control, rect), colors.text, align,
                   Gdiplus::StringAlignmentCenter);
    }
    // The box is placed right after the measured caption, at x = measured width and 2 units down;
    // the caption's text offsets do not move it.
    RectF box = MeasureText(graphics, text.get(), font.get());
    DrawStrip(graphics, control, Rect{static_cast<int32_t>(box.Width), ScaleY(window, 2), ScaleX(window, 14),
                                      ScaleY(window, 14)});
    return outcome;
}

PaintOutcome PaintColorSwatch(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                              const Rect& rect)
{
    // A swatch with no colour draws nothing at all, not even its white ground.
    if (colors.background == 0) return {};
    HWND window = control.window;
    // A selected swatch (hovered or checked) gets a grey ring on the outer ellipse; an unselected
    // one gets a lighter outline on the inner disc instead.
    bool selected = control.hovered || control.checked;
    FillBackground(graphics, 0xFFFFFFFF, rect);

    int32_t outerInset = ScaleX(window, 1);
    RectF outer(F(rect.x + outerInset), F(rect.y + outerInset), F(rect.width - 2 * outerInset),
                F(rect.height - 2 * outerInset));
    if (selected) {
        Gdiplus::Pen pen(Gdiplus::Color(0xFF808080), 1.0f);
        graphics.DrawEllipse(&pen, outer);
    }
    int32_t innerInset = ScaleX(window, 2);
    // Insets of 1 and then 2 units: a 24x24 swatch at 96 DPI gives outer (1, 1, 22, 22) and inner
    // (3, 3, 18, 18).
    RectF inner(outer.X + F(innerInset), outer.Y + F(innerInset), outer.Width - F(2 * innerInset),
                outer.Height - F(2 * innerInset));
    Gdiplus::SolidBrush fill{Gdiplus::Color(colors.background)};
    graphics.FillEllipse(&fill, inner);
    if (!selected) {
        Gdiplus::Pen pen(Gdiplus::Color(0xFFA0A0A0), 1.0f);
        graphics.DrawEllipse(&pen, inner);
    }
    if (control.kind == KindColorSwatchMenu) {
        // The menu marker is a small corner triangle at fixed 17 to 22 unit coordinates from the
        // client origin; it does not follow the rect's size.
        Gdiplus::PointF corner[3] = {{F(ScaleX(window, 17)), F(ScaleX(window, 22))},
                                     {F(ScaleX(window, 22)), F(ScaleX(window, 22))},
                                     {F(ScaleX(window, 22)), F(ScaleX(window, 17))}};
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF666666)};
        graphics.FillPolygon(&brush, corner, 3);
    }
    return {};
}

PaintOutcome PaintLink(Gdiplus::Graphics& graphics, const ControlPaint& control, const StateColors& colors,
                       const Rect& rect)
{
    FillBackground(graphics, colors.background, rect);
    DrawBorder(graphics, control, colors.border, rect);
    PaintOutcome outcome;
    UniqueWStr text = TranslatedCaption(control);
    if (!text) return outcome;
    auto font = CaptionFont(control);
    int align = CaptionAlign(control, Gdiplus::StringAlignmentCenter, outcome);
    if (colors.text != 0) {
        DrawTextIn(graphics, text.get(), font.get(), CaptionLayout(control, rect), colors.text, align,
                   Gdiplus::StringAlignmentCenter);
    }
    // The underline depends only on its own colour, so it is drawn even when the text colour is 0.
    if (control.colors.underline == 0) return outcome;
    RectF box = MeasureText(graphics, text.get(), font.get());
    // The line lies at the measured text height below rect.y: a box height of 17 draws at rect.y +
    // 17, across the measured width from box.X.
    int32_t y = static_cast<int32_t>(box.Height) + rect.y;
    int32_t x = static_cast<int32_t>(box.X);
    Gdiplus::Pen pen(Gdiplus::Color(control.colors.underline), F(ScaleX(control.window, 1)));
    graphics.DrawLine(&pen, F(x), F(y), F(x) + box.Width, F(y));
    return outcome;
}

ControlPainter PainterForKind(int32_t kind)
{
    // Several kinds share one painter; any other value gives null, which the caller has to check
    // before calling.
    switch (kind) {
    case KindButton: return PaintButton;
    case KindIconButton: return PaintIconButton;
    case KindIconAboveText: return PaintIconAboveText;
    case KindIconBesideText: return PaintIconBesideText;
    case KindSplitButton: return PaintSplitButton;
    case KindCloseGlyph:
    case KindMinimizeGlyph:
    case KindChevronGlyph: return PaintGlyph;
    case KindCheckBox: return PaintCheckBox;
    case KindCheckBoxAfterText: return PaintCheckBoxAfterText;
    case KindColorSwatch:
    case KindColorSwatchMenu: return PaintColorSwatch;
    case KindLink: return PaintLink;
    default: return nullptr;
    }
}
