// The page's sky scaled and its ring turned by our own code (ui/image_transform.h) against the
// GDI+ drawing the page used before, with the page's settings (high-quality bicubic, pixels
// offset by half, source over), at the sizes of 96 to 192 DPI: unscaled and unturned the same
// pixel for pixel; scaled or turned, every channel within kTolerance of GDI+'s and at most
// kMaxOffShare of the pixels off by more than 1 (measured: 2 at most, 0.07% of a ring frame).
// Both sample the same image bilinearly at the same points with weights of 8 bits; they differ
// only in rounding (GDI+ under Wine blends non-premultiplied colours weighted by alpha and
// premultiplies the result; we interpolate premultiplied colours), which one step of each
// rounding, a channel value of 2, bounds.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/gdiplus_include.h"
#include "ui/image_transform.h"
#include "ui/png_image.h"

namespace {

constexpr int kRingImage = 101;
constexpr int kBackgroundImage = 102;
constexpr int kTolerance = 2;           // per channel, of 255
constexpr double kMaxOffShare = 0.002;  // of the compared area, differing by more than 1

// A 32-bit top-down surface filled with one colour, usable by GDI+ and by our code.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    int width, height;
    Surface(int w, int h, uint32_t fill) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        pixels = static_cast<uint32_t*>(bits);
        for (int i = 0; i < w * h; ++i) pixels[i] = fill;
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// The page's settings when it draws the sky and the ring.
void ApplyPageSettings(Gdiplus::Graphics& graphics)
{
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
}

struct Comparison {
    int maxDifference = 0;
    int offByMore = 0;  // pixels with a channel differing by more than 1
    int compared = 0;
    std::string Describe() const
    {
        char text[120];
        snprintf(text, sizeof text, "largest channel difference %d, %d of %d pixels differ by more than 1",
                 maxDifference, offByMore, compared);
        return text;
    }
};

Comparison Compare(const Surface& a, const Surface& b)
{
    Comparison result;
    for (int i = 0; i < a.width * a.height; ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            worst = std::max(worst, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
        }
        result.maxDifference = std::max(result.maxDifference, worst);
        if (worst > 1) ++result.offByMore;
        ++result.compared;
    }
    return result;
}

class OwnDrawingTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr), Gdiplus::Ok);
        s_ring = new PngImage();
        s_sky = new PngImage();
        ASSERT_TRUE(LoadPngResource(*s_ring, kRingImage));
        ASSERT_TRUE(LoadPngResource(*s_sky, kBackgroundImage));
    }
    static void TearDownTestSuite()
    {
        delete s_ring;
        delete s_sky;
        Gdiplus::GdiplusShutdown(s_gdiplus);
    }
    static ULONG_PTR s_gdiplus;
    static PngImage* s_ring;
    static PngImage* s_sky;
};
ULONG_PTR OwnDrawingTest::s_gdiplus = 0;
PngImage* OwnDrawingTest::s_ring = nullptr;
PngImage* OwnDrawingTest::s_sky = nullptr;

TEST_F(OwnDrawingTest, SkyScaledAsGdiplusScalesIt)
{
    PixelImage sky;
    ASSERT_TRUE(ReadPixelImage(s_sky->bitmap(), sky));
    // The window's size at 96, 120, 144 and 192 DPI.
    for (int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(testing::Message() << dpi << " DPI");
        const int width = 600 * dpi / 96, height = 404 * dpi / 96;
        Surface theirs(width, height, 0), ours(width, height, 0);
        {
            Gdiplus::Graphics graphics(theirs.dc);
            ApplyPageSettings(graphics);
            graphics.DrawImage(s_sky->bitmap(), Gdiplus::RectF(0, 0, float(width), float(height)), 0.0f, 0.0f,
                               float(sky.width), float(sky.height), Gdiplus::UnitPixel);
            graphics.Flush(Gdiplus::FlushIntentionSync);
        }
        ASSERT_TRUE(DrawImagePlaced(ours.dc, Rect{0, 0, width, height}, sky,
                                    ImagePlacement{width / 2.0, height / 2.0, double(width), double(height), 0}));
        GdiFlush();
        const Comparison c = Compare(ours, theirs);
        if (dpi == 96) {
            EXPECT_EQ(c.maxDifference, 0) << c.Describe();
        } else {
            EXPECT_LE(c.maxDifference, kTolerance) << c.Describe();
            EXPECT_LE(c.offByMore, c.compared * kMaxOffShare) << c.Describe();
        }
    }
}

TEST_F(OwnDrawingTest, RingTurnedAsGdiplusTurnsIt)
{
    PixelImage ring;
    ASSERT_TRUE(ReadPixelImage(s_ring->bitmap(), ring));
    // The ring's rectangle and image at 96 and 144 DPI, over the sky's blue.
    for (int dpi : {96, 144}) {
        const int box = 190 * dpi / 96, size = 148 * dpi / 96;
        for (int angle : {0, 4, 30, 45, 90, 134, 180, 272, 356}) {
            SCOPED_TRACE(testing::Message() << dpi << " DPI, " << angle << " degrees");
            Surface theirs(box, box, 0xFF2060C0), ours(box, box, 0xFF2060C0);
            {
                Gdiplus::Graphics graphics(theirs.dc);
                ApplyPageSettings(graphics);
                graphics.TranslateTransform(float(box / 2), float(box / 2));
                graphics.RotateTransform(float(angle));
                graphics.DrawImage(s_ring->bitmap(),
                                   Gdiplus::RectF(float(-size / 2), float(-size / 2), float(size), float(size)), 0.0f,
                                   0.0f, float(ring.width), float(ring.height), Gdiplus::UnitPixel);
                graphics.Flush(Gdiplus::FlushIntentionSync);
            }
            const double center = box / 2 - size / 2 + size / 2.0;
            ASSERT_TRUE(DrawImagePlaced(ours.dc, Rect{0, 0, box, box}, ring,
                                        ImagePlacement{center, center, double(size), double(size), double(angle)}));
            GdiFlush();
            const Comparison c = Compare(ours, theirs);
            EXPECT_LE(c.maxDifference, kTolerance) << c.Describe();
            EXPECT_LE(c.offByMore, c.compared * kMaxOffShare) << c.Describe();
        }
    }
}

}  // namespace
