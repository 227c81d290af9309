/*
 * Checks the painter functions that draw each kind of skinned control, by reading back the pixels
 * of controls created on the test parent. PainterForKind maps a control's kind to its painter, and
 * an unknown kind maps to none. Each test sets colours, a strip image and state flags on a
 * SkinControl: hovered, checked, arrowHot, rotation, or a disabled window. It then repaints
 * through the fixture's Paint and locates the drawn pixels against kParentFill and known colours.
 * CheckBoxText is also called directly, without a window. Some sizes are compared with MeasureText
 * results for the same font.
 */
#include <gtest/gtest.h>

#include "tests/ui/control_fixture.h"
#include "tests/ui/test_strips.h"
#include "ui/control_painters.h"
#include "ui/text.h"

namespace {
using uitest::ControlTest;
using uitest::Pixels;
using uitest::kParentFill;
using uitest::kWhite;

// The controls' colour fields take Gdiplus ARGB values, while read-back pixels are compared with
// uitest colours such as kWhite, so the two are kept as separate constants.
constexpr Gdiplus::ARGB kWhiteArgb = 0xFFFFFFFF;

// Pixels that are neither the parent's fill nor the given colours: what the painter added.
int CountOther(const Pixels& pixels, std::initializer_list<uint32_t> known, const Rect& area)
{
    int count = 0;
    // Scans the area's half-open rows and columns. A pixel counts only when it matches neither
    // kParentFill nor any entry of known. For example, a 24×24 swatch of white, red and dark grey
    // with 10 anti-aliased ring pixels gives 10.
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            uint32_t p = pixels.At(x, y);
            bool isKnown = p == kParentFill;
            for (uint32_t k : known) isKnown = isKnown || p == k;
            if (!isKnown) ++count;
        }
    }
    return count;
}

// Adds MakeOver, so that any pixel other than the parent's fill is something a painter drew.
class Painters : public ControlTest {
protected:
    // A transparent control (the parent's pixels behind it), as the window uses them.
    std::unique_ptr<SkinControl> MakeOver(int32_t kind, int x, int y, int width, int height,
                                          const wchar_t* caption = nullptr)
    {
        auto c = Make(kind, x, y, width, height, caption);
        // With transparent set, the control shows the parent's pixels behind it, and kParentFill
        // marks "nothing drawn".
        c->transparent = true;
        return c;
    }
};

TEST_F(Painters, EveryKindHasItsPainterAndOthersNone)
{
    EXPECT_EQ(PainterForKind(KindButton), PaintButton);
    EXPECT_EQ(PainterForKind(KindIconButton), PaintIconButton);
    EXPECT_EQ(PainterForKind(KindIconAboveText), PaintIconAboveText);
    EXPECT_EQ(PainterForKind(KindIconBesideText), PaintIconBesideText);
    EXPECT_EQ(PainterForKind(KindSplitButton), PaintSplitButton);
    // All three glyph kinds share one painter.
    for (int32_t kind : {KindCloseGlyph, KindMinimizeGlyph, KindChevronGlyph}) EXPECT_EQ(PainterForKind(kind), PaintGlyph);
    EXPECT_EQ(PainterForKind(KindCheckBox), PaintCheckBox);
    EXPECT_EQ(PainterForKind(KindCheckBoxAfterText), PaintCheckBoxAfterText);
    EXPECT_EQ(PainterForKind(KindColorSwatch), PaintColorSwatch);
    EXPECT_EQ(PainterForKind(KindColorSwatchMenu), PaintColorSwatch);
    EXPECT_EQ(PainterForKind(KindLink), PaintLink);
    // Kinds outside the known set, including 0, 14, negative and large values, get no painter.
    for (int32_t kind : {0, 14, -1, 100}) EXPECT_EQ(PainterForKind(kind), nullptr) << kind;

    // An unknown kind shows only its captured background, whatever its colours and strip.
    auto c = MakeOver(99, 10, 10, 60, 30, L"Uninstall");
    c->colors.backNormal = 0xFFFF0000;
    c->colors.textNormal = kWhiteArgb;
    c->SetStripImage(TEST_STRIP_ONE, {1});
    // 60 × 30 = 1800 pixels are all parent fill, so the red back colour, white text and strip set
    // here are all ignored.
    EXPECT_EQ(Paint(*c).Count(kParentFill), 60 * 30);
}

TEST_F(Painters, ButtonDrawsItsStripAcrossTheControlThenBorderAndCentredCaption)
{
    // No caption: the strip frame and nothing else.
    auto bare = MakeOver(KindButton, 10, 10, 78, 24);
    bare->SetStripImage(TEST_STRIP_TWO, {1, 3});
    Pixels pixels = Paint(*bare);
    // Scaling blends the frame's outermost pixels; its inside is the frame's colour.
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{3, 3, 72, 18}), 72 * 18);
    EXPECT_EQ(pixels.Count(kWhite), 0) << "no caption";
    // textAlign stays -1 when there is no caption, so the painter chooses an alignment only when
    // it has text to place.
    EXPECT_EQ(bare->textAlign, -1) << "no caption, no alignment chosen";

    // Background, border and a white caption centred on the strip.
    auto c = MakeOver(KindButton, 10, 50, 160, 40, L"Use again");
    c->colors.backNormal = 0xFF00FF00;
    c->colors.borderNormal = 0xFF0000FF;
    c->colors.textNormal = kWhiteArgb;
    pixels = Paint(*c);
    EXPECT_EQ(c->textAlign, AlignCenter);
    // The 2-pixel pen is centred on the edge: one pixel of it lies inside the control.
    EXPECT_EQ(pixels.Count(uitest::kBlue, Rect{0, 0, 160, 1}), 160);
    EXPECT_EQ(pixels.Count(uitest::kBlue, Rect{0, 0, 1, 40}), 40);
    // Just inside the border, the background colour fills the control.
    EXPECT_EQ(pixels.At(3, 20), uitest::kGreen);
    // Within the 2-pixel inset, anything not green is caption, so these bounds are the caption's
    // box.
    Rect text = pixels.BoundsNotEqual(uitest::kGreen, Rect{2, 2, 156, 36});
    ASSERT_GT(text.width, 20);
    int centre = text.x + text.width / 2;
    // Centred means within 4 pixels of 160 / 2 = 80 across and 40 / 2 = 20 down.
    EXPECT_NEAR(centre, 80, 4);
    EXPECT_NEAR(text.y + text.height / 2, 20, 4);

    // The text offsets move the caption.
    c->textOffsetX = 30;
    pixels = Paint(*c);
    Rect moved = pixels.BoundsNotEqual(uitest::kGreen, Rect{2, 2, 156, 36});
    // A 30-unit textOffsetX shifts the caption's left edge by 30, give or take 2 pixels of
    // rendering.
    EXPECT_NEAR(moved.x - text.x, 30, 2);
}

TEST_F(Painters, CloseGlyphIsACrossInTheTextColourOfTheState)
{
    auto c = MakeOver(KindCloseGlyph, 20, 20, 12, 12);
    c->colors.textNormal = kWhiteArgb;
    c->colors.textHover = 0xFFB8DDFF;
    Pixels pixels = Paint(*c);
    // Both diagonals are lit; the middle of each edge is not.
    EXPECT_EQ(pixels.At(6, 6), kWhite);
    EXPECT_EQ(pixels.At(2, 2), kWhite);
    EXPECT_EQ(pixels.At(9, 9), kWhite);
    EXPECT_EQ(pixels.At(2, 9), kWhite);
    EXPECT_EQ(pixels.At(9, 2), kWhite);
    // The middles of the edges stay unpainted, which tells a cross from a box outline.
    EXPECT_EQ(pixels.At(6, 0), kParentFill);
    EXPECT_EQ(pixels.At(0, 6), kParentFill);

    c->hovered = true;
    pixels = Paint(*c);
    // While hovered, the cross takes textHover instead of textNormal, and no pixel keeps the
    // normal white.
    EXPECT_EQ(pixels.At(6, 6), uitest::Rgb(0xB8, 0xDD, 0xFF));
    EXPECT_EQ(pixels.Count(kWhite), 0);

    // A disabled cross has no colour: nothing is drawn.
    EnableWindow(c->window, FALSE);
    // With no disabled text colour set, all 12 × 12 = 144 pixels stay parent fill.
    EXPECT_EQ(Paint(*c).Count(kParentFill), 144);
}

TEST_F(Painters, MinimizeGlyphIsOneLineThroughTheMiddle)
{
    auto c = MakeOver(KindMinimizeGlyph, 20, 20, 24, 24);
    c->colors.textNormal = kWhiteArgb;
    Pixels pixels = Paint(*c);
    Rect drawn = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 24, 24});
    // The drawn band must be centred within 1.5 of row 12, be at most 4 rows tall, and be 12 to 16
    // columns wide.
    EXPECT_NEAR(drawn.y + drawn.height / 2.0, 12, 1.5);
    EXPECT_LE(drawn.height, 4);
    EXPECT_GE(drawn.width, 12);
    EXPECT_LE(drawn.width, 16);
}

// Width of the glyph's drawing in its topmost and bottommost drawn rows.
std::pair<int, int> EndRowWidths(const Pixels& pixels)
{
    // First finds the bounds of everything drawn, then the bounds of the non-fill pixels in only
    // its first and its last row. An upward chevron's apex row is narrower than the row holding
    // its arm ends.
    Rect drawn = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, pixels.width, pixels.height});
    Rect top = pixels.BoundsNotEqual(kParentFill, Rect{0, drawn.y, pixels.width, 1});
    Rect bottom = pixels.BoundsNotEqual(kParentFill, Rect{0, drawn.y + drawn.height - 1, pixels.width, 1});
    return {top.width, bottom.width};
}

TEST_F(Painters, ChevronPointsUpAndAHalfTurnPointsItDown)
{
    // The glyph's numbers suit a control about as high as its 12-unit box.
    auto up = MakeOver(KindChevronGlyph, 20, 20, 16, 16);
    up->colors.textNormal = kWhiteArgb;
    auto [upTop, upBottom] = EndRowWidths(Paint(*up));
    EXPECT_LT(upTop, upBottom) << "apex at the top";

    auto down = MakeOver(KindChevronGlyph, 60, 20, 16, 16);
    down->colors.textNormal = kWhiteArgb;
    // Per the test's name, a rotation of 2 turns the glyph half round, so the narrow row moves to
    // the bottom.
    down->rotation = 2;
    auto [downTop, downBottom] = EndRowWidths(Paint(*down));
    EXPECT_GT(downTop, downBottom) << "apex at the bottom";
}

TEST_F(Painters, CheckBoxDrawsItsBoxTwoUnitsBelowTheTopWhateverItsHeight)
{
    auto c = MakeOver(KindCheckBox, 10, 10, 200, 40, L"Printing error");
    // Auto-size is off so that the 200×40 layout is kept and the box position can be checked at a
    // height other than the box's own.
    c->autoSize = false;
    c->colors.textNormal = kWhiteArgb;
    c->SetStripImage(TEST_STRIP_TWO, {1, 3});
    Pixels pixels = Paint(*c);
    // In the first 16 columns the drawing is only the 14-unit box, placed 2 units below the top
    // even in a 40-high control.
    EXPECT_EQ(pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 16, 40}), (Rect{0, 2, 14, 14}));
    // The box's 12×12 inside shows the strip's unchecked frame in red, and after checked is set it
    // shows green.
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{1, 3, 12, 12}), 144);
    EXPECT_EQ(c->textAlign, AlignNear);
    // The caption starts 17 units in and is centred vertically.
    Rect text = pixels.BoundsNotEqual(kParentFill, Rect{16, 0, 184, 40});
    // The caption starts 17 to 20 units in, allowing for the glyphs' left bearing.
    EXPECT_GE(text.x, 17);
    EXPECT_LE(text.x, 20);
    EXPECT_NEAR(text.y + text.height / 2.0, 20, 3);

    c->checked = true;
    pixels = Paint(*c);
    EXPECT_EQ(pixels.Count(uitest::kGreen, Rect{1, 3, 12, 12}), 144);
}

TEST_F(Painters, CheckBoxNarrowsToItsCaptionOnItsFirstPaintOnly)
{
    auto c = MakeOver(KindCheckBox, 95, 135, 300, 20, L"Printing error");
    c->colors.textNormal = kWhiteArgb;
    Paint(*c);
    Rect sized = ChildRectInParent(c->window);
    // The first paint records the narrowed rectangle in autoSizeRect, and the window is moved to
    // it.
    EXPECT_EQ(c->autoSizeRect, sized);
    EXPECT_EQ(sized.x, 95);
    EXPECT_EQ(sized.y, 135);
    EXPECT_EQ(sized.height, 20);
    EXPECT_LT(sized.width, 200);

    // The caption's measured width plus the control's height.
    Gdiplus::Bitmap bitmap(1, 1, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&bitmap);
    auto font = CreateUiFont(c->fontName.get(), 10.0f, 0);
    Gdiplus::RectF box = MeasureText(graphics, L"Printing error", font.get());
    // The expected width is the truncated measured width plus the control's height. For example, a
    // measured width of 85.6 at a height of 20 gives 105, within 1.
    EXPECT_NEAR(sized.width, static_cast<int>(box.Width) + 20, 1);

    // Later paints keep that width even when the caption changes.
    c->caption.reset(_wcsdup(L"Find other better readers and much more text"));
    Paint(*c);
    EXPECT_EQ(ChildRectInParent(c->window), sized);

    // With auto-size off the control keeps its width.
    auto fixed = MakeOver(KindCheckBox, 10, 200, 300, 20, L"x");
    fixed->autoSize = false;
    Paint(*fixed);
    // With autoSize off, a one-letter caption leaves the 300-wide control as it is.
    EXPECT_EQ(ChildRectInParent(fixed->window).width, 300);
}

TEST_F(Painters, CheckBoxTextIsCutAtItsCutCharAndStrippedOfItsStripChars)
{
    // The caption is cut at the first cutChar, and every character listed in stripChars is then
    // removed. For example, "a-b_c-d|e-f" is cut to "a-b_c-d", and removing '-' and '_' leaves
    // "abcd". With no caption the result is an empty string, not null.
    struct Case {
        const wchar_t* caption;
        const wchar_t* cut;
        const wchar_t* strip;
        const wchar_t* shown;
    } cases[] = {
        {L"Printing error|ignored", L"|", L"", L"Printing error"},
        {L"Printing error", L"|", L"", L"Printing error"},
        {L"&Print&ing e&rror", nullptr, L"&", L"Printing error"},
        {L"a-b_c-d|e-f", L"|", L"-_", L"abcd"},
        {L"|all cut", L"|", L"", L""},
        {nullptr, L"|", L"x", L""},
    };
    for (const Case& k : cases) {
        SkinControl c;
        if (k.caption) c.caption.reset(_wcsdup(k.caption));
        if (k.cut) c.cutChar.reset(_wcsdup(k.cut));
        c.stripChars.Append(k.strip);
        UniqueWStr text(CheckBoxText(c));
        // The result is an owned string, and it is never null in any of these cases.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), k.shown) << (k.caption ? k.caption : L"(null)");
    }

    // On screen: a cut caption sizes the box like the text before the cut.
    auto cut = MakeOver(KindCheckBox, 10, 10, 300, 20, L"Printing error|and more words after it");
    cut->colors.textNormal = kWhiteArgb;
    cut->cutChar.reset(_wcsdup(L"|"));
    auto plain = MakeOver(KindCheckBox, 10, 40, 300, 20, L"Printing error");
    plain->colors.textNormal = kWhiteArgb;
    Pixels cutPixels = Paint(*cut);
    Pixels plainPixels = Paint(*plain);
    // A cut caption yields both the same width and identical pixels as the caption written without
    // its tail.
    EXPECT_EQ(ChildRectInParent(cut->window).width, ChildRectInParent(plain->window).width);
    EXPECT_EQ(cutPixels.data, plainPixels.data);
}

TEST_F(Painters, CheckBoxTabColumnsPutTheLastPartFlushRight)
{
    auto c = MakeOver(KindCheckBox, 10, 10, 300, 20, L"Left\tRight");
    c->colors.textNormal = kWhiteArgb;
    c->tabColumns = true;
    Pixels pixels = Paint(*c);
    // tabColumns turns auto-size narrowing off, so the control and autoSizeRect both keep the 300
    // layout width.
    EXPECT_EQ(ChildRectInParent(c->window).width, 300) << "columns keep the layout width";
    EXPECT_EQ(c->autoSizeRect.width, 300);
    Rect left = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 150, 20});
    Rect right = pixels.BoundsNotEqual(kParentFill, Rect{150, 0, 150, 20});
    EXPECT_GE(left.x, 17);
    EXPECT_LE(left.x, 20);
    // The part after the tab ends no more than 6 pixels from the control's right edge.
    EXPECT_GE(right.x + right.width, 294) << "the last column ends at the right edge";

    // Without tabColumns the tab is just part of the text.
    auto flat = MakeOver(KindCheckBox, 10, 40, 300, 20, L"Left\tRight");
    flat->colors.textNormal = kWhiteArgb;
    Paint(*flat);
    // Without tabColumns the same caption narrows the control, as any check box caption does.
    EXPECT_LT(ChildRectInParent(flat->window).width, 300);
}

TEST_F(Painters, CheckBoxAfterTextPutsTheBoxBehindTheCaption)
{
    auto c = MakeOver(KindCheckBoxAfterText, 10, 10, 200, 20, L"Mute");
    c->colors.textNormal = kWhiteArgb;
    c->SetStripImage(TEST_STRIP_TWO, {1, 3});
    Pixels pixels = Paint(*c);
    Rect box = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 200, 20});
    Rect red{0, 0, 0, 0};
    // Row 9 is the middle of a 14-high box placed at 2 (2 + 7). The first red pixel on that row
    // marks the box's left edge.
    for (int x = 0; x < 200 && red.width == 0; ++x) {
        if (pixels.At(x, 9) == uitest::kRed) red = Rect{x, 2, 14, 14};
    }
    ASSERT_GT(red.width, 0) << "box drawn";
    Gdiplus::Bitmap bitmap(1, 1, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&bitmap);
    auto font = CreateUiFont(c->fontName.get(), 10.0f, 0);
    int measured = static_cast<int>(MeasureText(graphics, L"Mute", font.get()).Width);
    // The box starts where the measured caption ends, within 1 pixel, so the text comes first with
    // no gap.
    EXPECT_NEAR(red.x, measured, 1);
    EXPECT_LT(box.x, red.x) << "text first";
    EXPECT_EQ(c->textAlign, AlignNear);
}

TEST_F(Painters, IconButtonCentresItsIconAndCanFillARoundBackground)
{
    auto c = MakeOver(KindIconButton, 10, 10, 40, 40);
    c->SetStripImage(TEST_STRIP_ONE, {1});
    Pixels pixels = Paint(*c);
    // A 16-unit icon in a 40-unit control sits at (40 − 16) / 2 = 12 on both axes, and its 12×12
    // inside is pure red.
    EXPECT_EQ(pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 40, 40}), (Rect{12, 12, 16, 16}));
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{14, 14, 12, 12}), 144);

    // Raising iconSize to 24 places the icon at (40 − 24) / 2 = 8. roundBack fills an ellipse in
    // the hover colour over a backNormal square, so the corners stay blue.
    c->iconSize = 24;
    c->roundBack = true;
    c->colors.backNormal = 0xFF0000FF;  // corners
    c->colors.backHover = 0xFF00FF00;   // the ellipse while hovered
    c->hovered = true;
    pixels = Paint(*c);
    EXPECT_EQ(pixels.At(0, 0), uitest::kBlue);
    EXPECT_EQ(pixels.At(39, 39), uitest::kBlue);
    EXPECT_EQ(pixels.At(20, 3), uitest::kGreen);
    EXPECT_EQ(pixels.BoundsNotEqual(uitest::kGreen, Rect{6, 6, 28, 28}), (Rect{8, 8, 24, 24}));
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{10, 10, 20, 20}), 20 * 20);
}

TEST_F(Painters, IconAboveTextAndBesideTextPlaceIconAndCaption)
{
    auto above = MakeOver(KindIconAboveText, 10, 10, 60, 48, L"Open");
    above->colors.textNormal = kWhiteArgb;
    above->SetStripImage(TEST_STRIP_ONE, {1});
    Pixels pixels = Paint(*above);
    // A 16-unit icon centred 6 units below the top.
    EXPECT_EQ(pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 60, 22}), (Rect{22, 6, 16, 16}));
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{24, 8, 12, 12}), 144);
    Rect caption = pixels.BoundsNotEqual(kParentFill, Rect{0, 22, 60, 26});
    EXPECT_GT(caption.width, 10);
    EXPECT_NEAR(caption.x + caption.width / 2.0, 30, 3);

    auto beside = MakeOver(KindIconBesideText, 10, 70, 120, 24, L"Open");
    beside->colors.textNormal = kWhiteArgb;
    beside->SetStripImage(TEST_STRIP_ONE, {1});
    pixels = Paint(*beside);
    // Beside the text, the icon is as large as the 24-unit control height, so it fills the first
    // 24×24.
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{2, 2, 20, 20}), 20 * 20) << "icon is the control's height";
    EXPECT_EQ(pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 24, 24}), (Rect{0, 0, 24, 24}));
    Rect text = pixels.BoundsNotEqual(kParentFill, Rect{24, 0, 96, 24});
    EXPECT_GT(text.width, 10);
    // Centred in the space after the icon, 3 units short of the right edge.
    EXPECT_NEAR(text.x + text.width / 2.0, 24 + (120 - 24 - 3) / 2.0, 3);
}

TEST_F(Painters, SplitButtonShowsItsArrowItsHoverPartAndItsCheckedLine)
{
    // Unlike the others, this control is not transparent, because the split button paints its own
    // background.
    auto c = Make(KindSplitButton, 10, 10, 100, 24, L"Open");
    c->colors.backNormal = 0xFF0000FF;
    c->colors.backHover = 0xFF00FF00;
    c->colors.checkedBack = 0xFFFFFF00;
    c->colors.checkedLine = 0xFFFF0000;
    Pixels pixels = Paint(*c);
    EXPECT_EQ(pixels.At(5, 5), uitest::kBlue);
    // The arrow strip (resource 217 of this test program): its first frame while enabled.
    EXPECT_EQ(pixels.At(100 - 14 + 5, 12), uitest::Rgb(255, 0, 255));

    // Hovering the main part lights it; the arrow part keeps the normal background.
    c->hovered = true;
    c->arrowHot = false;
    pixels = Paint(*c);
    EXPECT_EQ(pixels.At(5, 5), uitest::kGreen);
    // x 84 follows the arrow part's hover state, not the main part's, so the main part's highlight
    // stops before it.
    EXPECT_EQ(pixels.At(84, 2), uitest::kBlue);
    // Hovering the arrow part lights only that part.
    c->arrowHot = true;
    pixels = Paint(*c);
    EXPECT_EQ(pixels.At(5, 5), uitest::kBlue);
    EXPECT_EQ(pixels.At(84, 2), uitest::kGreen);

    // Checked: its checked background and a 2-pixel line along the bottom.
    c->hovered = false;
    c->checked = true;
    pixels = Paint(*c);
    EXPECT_EQ(pixels.At(5, 5), uitest::kYellow);
    // The checked line covers rows 21 and 22 across all 100 columns, which is 200 pixels.
    EXPECT_EQ(pixels.Count(uitest::kRed, Rect{0, 21, 100, 2}), 200);

    // Disabled: the arrow's third frame.
    c->checked = false;
    EnableWindow(c->window, FALSE);
    pixels = Paint(*c);
    // When the window is disabled, the same arrow pixel shows the strip's third frame.
    EXPECT_EQ(pixels.At(100 - 14 + 5, 12), uitest::Rgb(255, 128, 0));
}

TEST_F(Painters, ColorSwatchDrawsNothingWithoutItsColour)
{
    auto none = MakeOver(KindColorSwatch, 10, 10, 24, 24);
    // Without backNormal set, the swatch leaves all 576 pixels as parent fill.
    EXPECT_EQ(Paint(*none).Count(kParentFill), 24 * 24) << "not even the white fill";

    auto c = MakeOver(KindColorSwatchMenu, 50, 10, 24, 24);
    c->colors.backNormal = 0xFFFF0000;
    Pixels pixels = Paint(*c);
    EXPECT_EQ(pixels.At(0, 0), kWhite);
    EXPECT_EQ(pixels.At(12, 12), uitest::kRed);
    EXPECT_EQ(pixels.At(21, 21), uitest::Rgb(0x66, 0x66, 0x66)) << "the menu corner";
    // The grey ring may be exact 0xA0A0A0 pixels or anti-aliased ones, which CountOther catches as
    // colours other than white, red and the corner grey.
    EXPECT_GT(pixels.Count(uitest::Rgb(0xA0, 0xA0, 0xA0)) + CountOther(pixels, {kWhite, uitest::kRed,
                                                                                 uitest::Rgb(0x66, 0x66, 0x66)},
                                                                       Rect{0, 0, 24, 24}),
              0)
        << "an unselected swatch has a grey ring";

    // Selected (hovered): the outer ring instead of the inner one.
    c->hovered = true;
    pixels = Paint(*c);
    // While hovered, the selected ring reaches row 1, which would otherwise still be the white
    // fill.
    EXPECT_NE(pixels.At(12, 1), kWhite);
}

TEST_F(Painters, LinkUnderlinesItsCaption)
{
    auto c = MakeOver(KindLink, 10, 10, 200, 30, L"Feedback");
    c->colors.textNormal = kWhiteArgb;
    c->colors.underline = 0xFFFF0000;
    // AlignNear puts the caption, and so its underline, at the control's left edge.
    c->textAlign = AlignNear;
    Pixels pixels = Paint(*c);
    Rect line = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 200, 30});
    int redRow = -1;
    // The underline is the first row with more than 20 red pixels, and the caption lies in the
    // rows above it.
    for (int y = 0; y < 30 && redRow < 0; ++y) {
        if (pixels.Count(uitest::kRed, Rect{0, y, 200, 1}) > 20) redRow = y;
    }
    ASSERT_GE(redRow, 0);
    Rect text = pixels.BoundsNotEqual(kParentFill, Rect{0, 0, 200, redRow});
    EXPECT_GT(text.width, 20);
    // The underline's red run is at least as wide as the caption's drawn bounds.
    EXPECT_GE(pixels.Count(uitest::kRed, Rect{0, redRow, 200, 1}), text.width) << "as wide as the caption";
    EXPECT_EQ(line.x, 0);
}

}  // namespace
