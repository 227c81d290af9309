// The three pages of the main window: feedback, progress ring and thank-you.
#include <memory>

#include "app/app_state.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/messages.h"
#include "ui/back_buffer.h"
#include "ui/dpi.h"
#include "ui/main_window.h"
#include "ui/png_image.h"
#include "ui/text.h"

namespace {
constexpr int kLogoImage = 100;
constexpr int kRingImage = 101;
constexpr int kBackgroundImage = 102;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kDividerColor = 0xFFB8DDFF;

Gdiplus::RectF Units(const WindowDpi* dpi, int x, int y, int width, int height)
{
    // Each field is scaled along its own axis: at 144 DPI, Units(dpi, 320, 330, 270, 30) becomes
    // (480, 495, 405, 45).
    return Rect{ScaleX(dpi, x), ScaleY(dpi, y), ScaleX(dpi, width), ScaleY(dpi, height)}.ToRectF();
}

// The whole image scaled into destination.
void DrawWholeImage(Gdiplus::Graphics& graphics, const PngImage& image, const Gdiplus::RectF& destination)
{
    // The source rectangle is the whole image in pixels, so the image is stretched to destination
    // whatever its own size.
    graphics.DrawImage(image.bitmap(), destination, 0.0f, 0.0f, static_cast<Gdiplus::REAL>(image.Width()),
                       static_cast<Gdiplus::REAL>(image.Height()), Gdiplus::UnitPixel);
}

void DrawPageText(Gdiplus::Graphics& graphics, const wchar_t* englishText, float points, const Gdiplus::RectF& layout,
                  int align, int lineAlign)
{
    // A new font is made for each call and released when the call returns.
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), points, 0);
    DrawTextIn(graphics, Translate(englishText), font.get(), layout, kWhite, align, lineAlign);
}

void PaintFeedbackTexts(Gdiplus::Graphics& graphics, const WindowDpi* dpi, const Rect& cr)
{
    // These settings stay on graphics after the function returns; PaintMainWindow then resets only
    // compositing quality and the text hint.
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    {
        UniqueWStr version(FormatWStr(L"%s: %s", Translate(L"Version"), ProductVersion));
        std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), 11.0f, 0);
        // AlignFar puts the version against the right edge of the box, which starts at 320 and is
        // 270 units wide.
        DrawTextIn(graphics, version.get(), font.get(), Units(dpi, 320, 330, 270, 30), kWhite, AlignFar, AlignCenter);
    }

    Gdiplus::Pen divider(Gdiplus::Color(kDividerColor), static_cast<Gdiplus::REAL>(ScaleX(dpi, 2)));
    // A vertical divider at x 285, running from y 130 to 260 and ScaleX(2) pixels thick.
    graphics.DrawLine(&divider, ScaleX(dpi, 285), ScaleY(dpi, 130), ScaleX(dpi, 285), ScaleY(dpi, 260));

    // The headline uses gamma-corrected compositing and greyscale antialiasing; the smaller texts
    // below switch back to ClearType.
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    DrawPageText(graphics, L"Your valuable advice will make us do better.", 14.0f,
                 Rect{cr.x, ScaleY(dpi, 80), cr.width, cr.height}.ToRectF(), AlignCenter, AlignNear);

    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    DrawPageText(graphics,
                 L"Sorry, we can't meet your needs. We will try our best to do better. We look forward to meeting "
                 L"you again next time.",
                 10.0f, Units(dpi, 304, 140, 280, 60), AlignNear, AlignNear);
    DrawPageText(graphics, L"Lumora Reader Feedback QQ group: 902817364", 10.0f, Units(dpi, 304, 210, 280, 60),
                 AlignNear, AlignNear);
}

void PaintRing(Gdiplus::Graphics& graphics, const WindowDpi* dpi, PngImage& image)
{
    Rect r = RingRect();
    if (LoadPngResource(image, kRingImage)) {
        // Translating to the ring's centre before rotating makes the image, drawn centred on the
        // origin, turn about that centre. At 96 DPI it spans (-74, -74) to (74, 74).
        graphics.TranslateTransform(static_cast<Gdiplus::REAL>(r.x + r.width / 2),
                                    static_cast<Gdiplus::REAL>(r.y + r.height / 2));
        graphics.RotateTransform(static_cast<Gdiplus::REAL>(g_app.ringAngle));
        int w = ScaleX(dpi, 148);
        int h = ScaleY(dpi, 148);
        DrawWholeImage(graphics, image, Rect{-w / 2, -h / 2, w, h}.ToRectF());
        // The transform is reset so the caption below is not rotated.
        graphics.ResetTransform();
    }
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    // The caption is drawn even when the ring image fails to load.
    DrawPageText(graphics, L"Uninstalling", 17.0f, r.ToRectF(), AlignCenter, AlignCenter);
}
}  // namespace

Rect RingRect()
{
    const WindowDpi* dpi = GetWindowDpi(g_app.mainWindow);
    Rect client = ClientRectOf(g_app.mainWindow);
    Rect ring;
    // This uses the same rounding as ScaleX and ScaleY. At 120 DPI the ring is 237.5, rounded to
    // 238 pixels, and on a 750-wide client x = (750 - 238) / 2 = 256.
    ring.width = MulDiv(190, dpi->dpiX, 96);
    ring.height = MulDiv(190, dpi->dpiY, 96);
    ring.x = (client.width - ring.width) / 2;
    ring.y = MulDiv(86, dpi->dpiY, 96);
    return ring;
}

void PaintMainWindow(HWND window, HDC paintDc)
{
    const Rect cr = ClientRectOf(window);
    const WindowDpi* dpi = GetWindowDpi(window);
    const int32_t phase = g_app.phase;  // one read: the worker may change it meanwhile

    // Everything is drawn on buffer.dc(); paintDc receives it only through buffer.Blit at the end.
    BackBuffer buffer(window, cr);
    {
        Gdiplus::Graphics graphics(buffer.dc());
        graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPageUnit(Gdiplus::UnitPixel);

        PngImage image;  // one holder for every image of the paint
        if (LoadPngResource(image, kBackgroundImage)) {
            // The background is 404 units tall, the main window's height at 96 DPI.
            DrawWholeImage(graphics, image, Rect{cr.x, cr.y, cr.width, ScaleY(dpi, 404)}.ToRectF());
        }

        // The white band under the feedback page; below the window's edge on the other pages.
        Gdiplus::SolidBrush white{Gdiplus::Color(kWhite)};
        const int bandTop = ScaleY(dpi, phase == PhaseFeedback ? 360 : 404);
        // The band's height is the 148 units between 360 and 508 whichever top applies: 148 pixels
        // at 96 DPI, 635 - 450 = 185 at 120 DPI.
        graphics.FillRectangle(&white, cr.x, bandTop, cr.width, ScaleY(dpi, 508) - ScaleY(dpi, 360));

        if (LoadPngResource(image, kLogoImage)) DrawWholeImage(graphics, image, Units(dpi, 20, 20, 139, 26));

        if (phase == PhaseFeedback) PaintFeedbackTexts(graphics, dpi, cr);

        graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);

        if (phase == PhaseFinished) {
            DrawPageText(graphics, L"Thank you for your support and look forward to our next meeting.", 18.0f,
                         Rect{cr.x, ScaleY(dpi, 105), cr.width, cr.height}.ToRectF(), AlignCenter, AlignNear);
        }
        if (phase == PhaseUninstalling) PaintRing(graphics, dpi, image);

        // FlushIntentionSync waits until GDI+ has finished drawing into the buffer, so the copy to
        // paintDc includes every part.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        buffer.Blit(paintDc);
    }
}
