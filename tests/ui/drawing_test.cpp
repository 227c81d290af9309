/*
 * Exercises the drawing helpers by drawing through each one and reading the result back as pixels
 * or transform values. Window tests draw on a uitest::TestParent filled with a known colour, then
 * capture it with Pixels. Text tests draw into a GDI+ Surface and count the pixels that changed.
 * Two tests touch process-wide state and put it back: the PNG test fills a prefetch cache on
 * another thread and releases it, and the composition test swaps a function pointer in g_optional
 * and restores it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/win/system_info.h"
#include "tests/support/debug_capture.h"
#include "tests/ui/test_strips.h"
#include "tests/ui/ui_fixture.h"
#include "ui/back_buffer.h"
#include "ui/png_image.h"
#include "ui/rotation.h"
#include "ui/text.h"
#include "ui/window_helpers.h"

namespace {
using uitest::Pixels;

TEST(BackBuffer, DrawsOffScreenAndBlitsAtTheRectanglesPlace)
{
    uitest::TestParent window(200, 150, RGB(0, 0, 0));
    {
        // Rect holds x, y, width and height, so the red fill covers 60 x 40 = 2400 pixels, the
        // count checked after the blit.
        Rect area{20, 30, 60, 40};
        BackBuffer buffer(window.hwnd(), area);
        ASSERT_TRUE(buffer.HasMemoryDc());
        // Callers draw in window coordinates: fill exactly the rectangle, in red.
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT fill = area.ToRECT();
        FillRect(buffer.dc(), &fill, red);
        DeleteObject(red);
        // Nothing reaches the window before the blit.
        EXPECT_EQ(Pixels(window.hwnd()).Count(uitest::kRed), 0);
        HDC target = GetDC(window.hwnd());
        buffer.Blit(target);
        ReleaseDC(window.hwnd(), target);
    }
    // The buffer went out of scope at the closing brace; the blitted pixels stay in the window
    // after it is destroyed.
    Pixels after(window.hwnd());
    // Every non-black pixel lies inside the buffer's rectangle, so nothing was drawn outside it.
    EXPECT_EQ(after.BoundsNotEqual(0, Rect{0, 0, 200, 150}), (Rect{20, 30, 60, 40}));
    EXPECT_EQ(after.Count(uitest::kRed), 60 * 40);
}

TEST(BackBuffer, ZeroSizedRectangleDrawsStraightToTheWindow)
{
    uitest::TestParent window(100, 100, RGB(0, 0, 0));
    // A zero width gives no memory DC. dc() still returns a usable DC that paints the window
    // directly, so the 10 x 10 fill shows 100 green pixels without a blit.
    BackBuffer buffer(window.hwnd(), Rect{0, 0, 0, 50});
    EXPECT_FALSE(buffer.HasMemoryDc());
    ASSERT_NE(buffer.dc(), nullptr);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT fill{0, 0, 10, 10};
    FillRect(buffer.dc(), &fill, green);
    DeleteObject(green);
    HDC target = GetDC(window.hwnd());
    buffer.Blit(target);  // does nothing
    ReleaseDC(window.hwnd(), target);
    EXPECT_EQ(Pixels(window.hwnd()).Count(uitest::kGreen), 100);
}

TEST(CaptureWindowPixels, CopiesTheWindowsCurrentPixels)
{
    uitest::TestParent window(120, 80, RGB(10, 200, 30));
    // Takes a 30 x 20 region at (10, 10); all of it holds the parent's fill colour.
    HBITMAP copy = CaptureWindowPixels(window.hwnd(), 10, 10, 30, 20);
    ASSERT_NE(copy, nullptr);
    Pixels pixels = Pixels::FromBitmap(copy);
    DeleteObject(copy);
    EXPECT_EQ(pixels.width, 30);
    EXPECT_EQ(pixels.height, 20);
    EXPECT_EQ(pixels.Count(uitest::Rgb(10, 200, 30)), 30 * 20);

    // A null window yields no bitmap.
    EXPECT_EQ(CaptureWindowPixels(nullptr, 0, 0, 10, 10), nullptr);
}

TEST(LoadPngResource, DecodesStripsAndKeepsTheirSize)
{
    struct Case {
        int id, width, height;
    } cases[] = {{TEST_STRIP_ONE, 20, 10}, {TEST_STRIP_FOUR, 20, 40}, {TEST_STRIP_HALVES, 20, 20}};
    for (const Case& c : cases) {
        PngImage image;
        ASSERT_TRUE(LoadPngResource(image, c.id)) << c.id;
        EXPECT_FALSE(image.Empty());
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        Gdiplus::Color pixel;
        image.bitmap()->GetPixel(5, 5, &pixel);
        EXPECT_EQ(pixel.GetValue(), 0xFFFF0000u);  // every strip starts red
    }
}

TEST(LoadPngResource, MissingOrUndecodableResourceLeavesTheHolderEmptyAndIsLogged)
{
    PngImage image;
    ASSERT_TRUE(LoadPngResource(image, TEST_STRIP_TWO));
    // Capturing starts after the first good load, so the log holds only the messages from the
    // failing loads.
    DebugCapture log;
    // A failed load releases what the holder had.
    EXPECT_FALSE(LoadPngResource(image, TEST_STRIP_MISSING));
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_TRUE(log.Contains("no PNG resource 1099")) << log.Text();

    EXPECT_FALSE(LoadPngResource(image, TEST_STRIP_GARBAGE));
    EXPECT_TRUE(image.Empty());
    EXPECT_TRUE(log.Contains("PNG resource 1006 cannot be decoded")) << log.Text();

    // The holder is usable again afterwards.
    EXPECT_TRUE(LoadPngResource(image, TEST_STRIP_THREE));
    EXPECT_EQ(image.Height(), 30);
}

// Every pixel of a decoded image, row by row.
std::vector<uint32_t> AllPixels(const PngImage& image)
{
    // Holds ARGB values in row-major order, so two images compare equal only if their sizes and
    // every pixel match.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            Gdiplus::Color c;
            image.bitmap()->GetPixel(x, y, &c);
            pixels.push_back(c.GetValue());
        }
    }
    return pixels;
}

// Images decoded ahead on another thread are copied, not shared: each holder owns its own
// pixels, equal to a decoding of its own, also after the images ahead are released. Ids that
// cannot be decoded are left to the load where they are used, which fails as it always did.
TEST(LoadPngResource, CopiesWhatAnotherThreadDecodedAhead)
{
    PngImage decodedHere;
    ASSERT_TRUE(LoadPngResource(decodedHere, TEST_STRIP_FOUR));
    // Reference pixels come from a decoding on this thread, before any prefetch exists.
    const std::vector<uint32_t> expected = AllPixels(decodedHere);

    // The list has a duplicate id and a missing one. Prefetching logs the missing id and goes on
    // with the rest.
    const int ahead[] = {TEST_STRIP_FOUR, TEST_STRIP_MISSING, TEST_STRIP_FOUR};
    DebugCapture log;
    std::thread decoder([&] { PrefetchPngResources(ahead, 3); });
    // Joining first means the cache is complete and the log is written before anything is checked.
    decoder.join();
    EXPECT_TRUE(log.Contains("no PNG resource 1099")) << log.Text();

    PngImage first, second;
    ASSERT_TRUE(LoadPngResource(first, TEST_STRIP_FOUR));
    ASSERT_TRUE(LoadPngResource(second, TEST_STRIP_FOUR));
    // Two loads of the same id give distinct bitmaps, so each holder has its own copy.
    EXPECT_NE(first.bitmap(), second.bitmap());
    EXPECT_EQ(AllPixels(first), expected);
    // Releasing the prefetched images must leave the copy in second intact.
    ReleasePrefetchedPngs();
    EXPECT_EQ(AllPixels(second), expected) << "a copy outlives the images decoded ahead";
    // The missing id was never cached, so this load fails as a direct load does and empties the
    // holder.
    EXPECT_FALSE(LoadPngResource(first, TEST_STRIP_MISSING));
    EXPECT_TRUE(first.Empty());
}

// A bitmap surface to draw text on, and the number of pixels that were touched.
struct Surface {
    // A 200 x 60 ARGB bitmap cleared to opaque black (0xFF000000). Touched counts every pixel that
    // differs from that value.
    Surface() : bitmap(200, 60, PixelFormat32bppARGB), graphics(&bitmap) { graphics.Clear(Gdiplus::Color(0xFF000000)); }
    int Touched()
    {
        int count = 0;
        for (UINT y = 0; y < bitmap.GetHeight(); ++y) {
            for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
                Gdiplus::Color c;
                bitmap.GetPixel(x, y, &c);
                if (c.GetValue() != 0xFF000000) ++count;
            }
        }
        return count;
    }
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
};

TEST(Fonts, UnknownFamilyFallsBackToTheGenericSansSerif)
{
    ASSERT_NE(GenericSansSerifFamily(), nullptr) << "the test prefix maps a generic sans-serif family";
    // Repeated calls return the same pointer.
    EXPECT_EQ(GenericSansSerifFamily(), GenericSansSerifFamily());  // fetched once and kept

    // An unknown name, the configured UI family and an empty name must each yield a font that
    // draws.
    for (const wchar_t* family : {L"No Such Family 4711", UiFontFamilyName(), L""}) {
        auto font = CreateUiFont(family, 10.0f, 0);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetLastStatus(), Gdiplus::Ok);
        Surface surface;
        EXPECT_EQ(DrawTextIn(surface.graphics, L"Keep cached files", font.get(), Gdiplus::RectF(0, 0, 200, 60),
                             0xFFFFFFFF, AlignNear, AlignCenter),
                  Gdiplus::Ok);
        // More than 50 changed pixels shows glyphs were actually drawn, not just an Ok status.
        EXPECT_GT(surface.Touched(), 50);
    }
    // The configured name is reported as is, even though the test environment falls back for it.
    EXPECT_STREQ(UiFontFamilyName(), L"Microsoft YaHei");
    auto bold = CreateUiFont(L"No Such Family 4711", 12.0f, Gdiplus::FontStyleBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetStyle(), Gdiplus::FontStyleBold);
    EXPECT_EQ(bold->GetUnit(), Gdiplus::UnitPoint);
    EXPECT_FLOAT_EQ(bold->GetSize(), 12.0f);
}

TEST(Text, MeasuringIsUnlimitedAndGrowsWithTheText)
{
    Surface surface;
    auto font = CreateUiFont(UiFontFamilyName(), 10.0f, 0);
    ASSERT_NE(font, nullptr);
    Gdiplus::RectF shortBox = MeasureText(surface.graphics, L"Use", font.get());
    Gdiplus::RectF longBox = MeasureText(surface.graphics, L"Use again and again and again and again and again",
                                         font.get());
    EXPECT_GT(shortBox.Width, 0.0f);
    EXPECT_GT(shortBox.Height, 0.0f);
    // Wider than the 200-pixel surface yet the same height as the short text, so the long text was
    // measured on one line without wrapping.
    EXPECT_GT(longBox.Width, 200.0f);  // wider than any surface: the layout does not limit it
    EXPECT_FLOAT_EQ(longBox.Height, shortBox.Height);

    // Null text measures zero width. Drawing it returns a non-Ok status and leaves every pixel
    // black.
    Gdiplus::RectF none = MeasureText(surface.graphics, nullptr, font.get());
    EXPECT_EQ(none.Width, 0.0f);
    EXPECT_NE(DrawTextIn(surface.graphics, nullptr, font.get(), Gdiplus::RectF(0, 0, 10, 10), 0xFFFFFFFF, 0, 0),
              Gdiplus::Ok);
    EXPECT_EQ(surface.Touched(), 0);
}

TEST(Text, AlignmentPlacesTheText)
{
    auto font = CreateUiFont(UiFontFamilyName(), 10.0f, 0);
    ASSERT_NE(font, nullptr);
    int leftmost[3];
    // The alignment values index leftmost, so AlignNear, AlignCenter and AlignFar must be 0, 1 and
    // 2.
    for (int align : {AlignNear, AlignCenter, AlignFar}) {
        Surface surface;
        DrawTextIn(surface.graphics, L"Abc", font.get(), Gdiplus::RectF(0, 0, 200, 60), 0xFFFFFFFF, align,
                   AlignCenter);
        // Starts at the surface width, meaning no drawn pixel found yet.
        leftmost[align] = 200;
        for (UINT y = 0; y < 60; ++y) {
            for (UINT x = 0; x < 200; ++x) {
                Gdiplus::Color c;
                surface.bitmap.GetPixel(x, y, &c);
                if (c.GetValue() != 0xFF000000 && static_cast<int>(x) < leftmost[align]) leftmost[align] = x;
            }
        }
    }
    // In a 200-pixel box, near text starts at the left edge. Centred "Abc" starts a little left of
    // the middle, between 70 and 100. Far-aligned text starts past 150.
    EXPECT_LT(leftmost[AlignNear], 10);
    EXPECT_GT(leftmost[AlignCenter], 70);
    EXPECT_LT(leftmost[AlignCenter], 100);
    EXPECT_GT(leftmost[AlignFar], 150);
}

TEST(Rotation, TurnsAboutTheRectanglesCentreOnlyForOneToThree)
{
    Gdiplus::Bitmap bitmap(10, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&bitmap);
    // Each step is a quarter turn about (30, 30). (10, 20) is offset (-20, -10) from the centre;
    // one turn maps it to offset (10, -20), giving (40, 10). Two turns give (50, 40), three give
    // (20, 50). Values 0, 4 and -1 leave the point unmoved.
    Rect r{10, 20, 40, 20};  // centre (30, 30)
    struct Case {
        int rotation;
        Gdiplus::PointF in, out;
    } cases[] = {
        {0, {10, 20}, {10, 20}},  {1, {10, 20}, {40, 10}}, {2, {10, 20}, {50, 40}},
        {3, {10, 20}, {20, 50}},  {4, {10, 20}, {10, 20}}, {-1, {10, 20}, {10, 20}},
    };
    for (const Case& c : cases) {
        BeginRotation(c.rotation, graphics, r);
        Gdiplus::Matrix matrix;
        graphics.GetTransform(&matrix);
        Gdiplus::PointF p = c.in;
        matrix.TransformPoints(&p, 1);
        EXPECT_NEAR(p.X, c.out.X, 1e-3) << c.rotation;
        EXPECT_NEAR(p.Y, c.out.Y, 1e-3) << c.rotation;
        // EndRotation with the same value returns the transform to identity, so each case starts
        // clean.
        EndRotation(c.rotation, graphics);
        graphics.GetTransform(&matrix);
        EXPECT_TRUE(matrix.IsIdentity()) << c.rotation;
    }
}

TEST(CachedCursor, LoadsEachTableCursorOnce)
{
    for (LPCWSTR id : {IDC_ARROW, IDC_IBEAM, IDC_HAND, IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS, IDC_NO, IDC_CROSS,
                       IDC_SIZENESW, IDC_SIZENWSE}) {
        // Each of the ten table cursors returns one handle on every call.
        HCURSOR first = CachedCursor(id);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(CachedCursor(id), first);
        // The handle is the shared system cursor that LoadCursorW returns.
        EXPECT_EQ(first, LoadCursorW(nullptr, id));  // the shared system cursor
    }
    EXPECT_NE(CachedCursor(IDC_WAIT), nullptr);  // outside the table: loaded each time
    EXPECT_NE(CachedCursor(IDC_ARROW), CachedCursor(IDC_HAND));
}

HRESULT WINAPI CompositionOn(BOOL* enabled)
{
    *enabled = TRUE;
    return S_OK;
}
HRESULT WINAPI CompositionOff(BOOL* enabled)
{
    *enabled = FALSE;
    return S_OK;
}
HRESULT WINAPI CompositionFails(BOOL* enabled)
{
    *enabled = TRUE;
    return E_FAIL;
}
HRESULT WINAPI CompositionOddSuccess(BOOL* enabled)
{
    *enabled = TRUE;
    return S_FALSE;
}

TEST(IsCompositionEnabled, TrueOnlyWhenTheCallSucceedsAndReportsOn)
{
    EXPECT_FALSE(IsCompositionEnabled()) << "Wine reports composition off";
    // g_optional is process-wide, so the real pointer is put back after the cases.
    auto saved = g_optional.DwmIsCompositionEnabled;
    struct Case {
        HRESULT(WINAPI* function)(BOOL*);
        bool expected;
    } cases[] = {{nullptr, false},  // no dwmapi.dll
                 {CompositionOn, true},
                 {CompositionOff, false},
                 {CompositionFails, false},
                 {CompositionOddSuccess, false}};
    // A null pointer counts as off. S_FALSE is a success code, but it still counts as off even
    // with the flag set, as does a failure.
    for (const Case& c : cases) {
        g_optional.DwmIsCompositionEnabled = c.function;
        EXPECT_EQ(IsCompositionEnabled(), c.expected);
    }
    g_optional.DwmIsCompositionEnabled = saved;
}

TEST(GetMaximizedWorkArea, OverwritesOnlyForAMaximizedWindow)
{
    uitest::TestParent window(300, 200, RGB(0, 0, 0), 50, 50, WS_OVERLAPPEDWINDOW);
    // A value no real window rectangle would have, so any write to the rectangle shows.
    const RECT untouched{1, 2, 3, 4};
    // Normal, minimized and restored windows leave the rectangle exactly as it was.
    for (int show : {SW_SHOWNORMAL, SW_MINIMIZE, SW_RESTORE}) {
        ShowWindow(window.hwnd(), show);
        uitest::PumpMessages();
        RECT rect = untouched;
        GetMaximizedWorkArea(window.hwnd(), &rect);
        EXPECT_TRUE(EqualRect(&rect, &untouched)) << show;
    }
    ShowWindow(window.hwnd(), SW_MAXIMIZE);
    uitest::PumpMessages();
    RECT rect = untouched;
    GetMaximizedWorkArea(window.hwnd(), &rect);
    RECT work{};
    // Once maximized, the rectangle equals the work area reported by SPI_GETWORKAREA.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&rect, &work));
}

TEST(InitWindowClass, FillsTheProgramsDefaults)
{
    WNDCLASSEXW windowClass;
    // Filling with 0xCD makes any field the function leaves alone non-zero, so the zero and null
    // checks below prove it writes them.
    memset(&windowClass, 0xCD, sizeof(windowClass));
    InitWindowClass(&windowClass, L"SomeClass", DefWindowProcW);
    EXPECT_EQ(windowClass.cbSize, sizeof(WNDCLASSEXW));
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(windowClass.lpfnWndProc, DefWindowProcW);
    EXPECT_EQ(windowClass.hInstance, GetModuleHandleW(nullptr));
    // The arrow cursor comes from the cursor cache, the same handle CachedCursor returns.
    EXPECT_EQ(windowClass.hCursor, CachedCursor(IDC_ARROW));
    EXPECT_STREQ(windowClass.lpszClassName, L"SomeClass");
    EXPECT_EQ(windowClass.hIcon, nullptr);
    EXPECT_EQ(windowClass.hIconSm, nullptr);
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
}

}  // namespace
