/*
 * Paints the main window's pages while the system's high-contrast setting is on, and switches the
 * window and its controls between that look and the normal one. ApplyHighContrast records the
 * setting in g_applied and g_on, repaints, and hands it to each control. When the setting goes
 * off, the normal page is drawn off screen so that transparent controls get the background they
 * would capture. PaintHighContrastPage fills with the window colour and draws the logo, ring and
 * the phase's texts in the window text colour. The artwork is decoded on first use and freed by
 * ReleaseHighContrastArt.
 */
#include "app/window/high_contrast_page.h"

#include <memory>

#include "app/run/app_state.h"
#include "app/window/main_window.h"
#include "app/window/page_texts.h"
#include "base/win/handles.h"
#include "ui/back_buffer.h"
#include "ui/dpi.h"
#include "ui/high_contrast.h"
#include "ui/offscreen_surface.h"
#include "ui/png_image.h"
#include "ui/skin_control.h"
#include "ui/text.h"

namespace {
constexpr int kLogoImage = 100;
constexpr int kRingImage = 101;

// False until the first ApplyHighContrast, so that first call always applies the setting, even
// when it is off.
bool g_applied = false;
bool g_on = false;

struct Artwork {
    PngImage logo, ring;
};
// Owned here and created by Art on the first high-contrast paint; only ReleaseHighContrastArt
// deletes it.
Artwork* g_art = nullptr;

Artwork& Art()
{
    if (!g_art) {
        g_art = new Artwork();
        LoadPngResource(g_art->logo, kLogoImage);
        LoadPngResource(g_art->ring, kRingImage);
    }
    return *g_art;
}

// The image's shapes in one colour, its transparency kept.
void DrawTinted(Gdiplus::Graphics& graphics, const PngImage& image, const Gdiplus::RectF& target, Gdiplus::ARGB argb)
{
    if (image.Empty()) return;
    const Gdiplus::Color color(argb);
    // The colour rows are zeroed and the last row adds the target colour, while alpha passes
    // through unchanged. An opaque white pixel and a half-transparent black one both come out in
    // argb's RGB, at alpha 255 and about 128; argb's own alpha is ignored.
    Gdiplus::ColorMatrix matrix = {{
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0},
        {color.GetR() / 255.0f, color.GetG() / 255.0f, color.GetB() / 255.0f, 0, 1},
    }};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    graphics.DrawImage(image.bitmap(), target, 0.0f, 0.0f, static_cast<Gdiplus::REAL>(image.Width()),
                       static_cast<Gdiplus::REAL>(image.Height()), Gdiplus::UnitPixel, &attributes);
}

// The page beneath each transparent control, as the control's first paint captures it from the
// screen. Drawn off screen here: the screen still shows the controls' high-contrast look, which
// the page's own paint leaves alone.
void GiveControlsThePageBeneath(HWND window)
{
    const Rect cr = ClientRectOf(window);
    OffscreenSurface page;
    WindowDc screen(window);
    // Without a screen DC or surface the controls keep no captured background, since
    // ApplyHighContrast has just reset them.
    if (!screen.get() || !page.Create(window, cr.width, cr.height)) return;
    // Drawn with the normal painter, since g_on is already false by the time this runs.
    PaintWholePage(window, page.dc(), PageView{g_app.phase, g_app.ringAngle});
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        SkinControl* control = MainControl(slot);
        if (!control || !control->window || !control->transparent) continue;
        const Rect place = ChildRectInParent(control->window);
        UniqueGdiObject bitmap(CreateCompatibleBitmap(screen.get(), place.width, place.height));
        UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
        if (!bitmap || !memory) continue;
        {
            // The scope deselects the bitmap before FromHBITMAP, because GDI+ requires a bitmap
            // that is not selected into a DC.
            SelectScope select(memory.get(), bitmap.get());
            BitBlt(memory.get(), 0, 0, place.width, place.height, page.dc(), place.x, place.y, SRCCOPY);
        }
        control->capturedBackground.reset(
            Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(bitmap.get()), nullptr));
    }
}

void DrawText(Gdiplus::Graphics& graphics, HWND window, int id, Gdiplus::ARGB color)
{
    const PageText& text = PageTextOf(id);
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), text.points, 0);
    DrawTextIn(graphics, PageTextString(id).c_str(), font.get(), PageTextLayout(window, id).ToRectF(), color,
               text.align, text.lineAlign);
}
}  // namespace

bool PageInHighContrast()
{
    return g_on;
}

void ApplyHighContrast(HWND window)
{
    const bool on = HighContrastOn();
    // A later call with an unchanged setting does nothing.
    if (g_applied && on == g_on) return;
    // Within this branch on differs from g_on, so this is true only when an applied setting goes
    // from on to off. A first call that finds it off leaves it false.
    const bool switchedOff = g_applied && !on;
    g_applied = true;
    g_on = on;
    // g_on is updated before this repaint, so PageInHighContrast already reports the new setting
    // while the window paints.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        SkinControl* control = MainControl(slot);
        if (!control) continue;
        control->highContrast = on;
        // Backgrounds captured under the old look would be wrong under the new one, so each
        // control captures again on its next paint.
        control->capturedBackground.reset();
        if (control->window) InvalidateRect(control->window, nullptr, FALSE);
    }
    if (switchedOff) GiveControlsThePageBeneath(window);
}

void PaintHighContrastPage(HWND window, HDC paintDc, const PageView& view)
{
    const Rect cr = ClientRectOf(window);
    const WindowDpi* dpi = GetWindowDpi(window);
    const Gdiplus::ARGB text = SystemColor(COLOR_WINDOWTEXT);
    Artwork& art = Art();
    BackBuffer buffer(window, cr);
    {
        Gdiplus::Graphics graphics(buffer.dc());
        graphics.SetPageUnit(Gdiplus::UnitPixel);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        Gdiplus::SolidBrush plain{Gdiplus::Color(SystemColor(COLOR_WINDOW))};
        graphics.FillRectangle(&plain, cr.ToRectF());

        // The same place, in 96-DPI units, that the normal page gives the logo.
        const Rect logo{ScaleX(dpi, 20), ScaleY(dpi, 20), ScaleX(dpi, 139), ScaleY(dpi, 26)};
        DrawTinted(graphics, art.logo, logo.ToRectF(), text);

        if (view.phase == PhaseFeedback) {
            // The divider, and a line where the white band begins.
            Gdiplus::Pen line(Gdiplus::Color(SystemColor(COLOR_GRAYTEXT)), static_cast<Gdiplus::REAL>(ScaleX(dpi, 1)));
            graphics.DrawLine(&line, ScaleX(dpi, 285), ScaleY(dpi, 130), ScaleX(dpi, 285), ScaleY(dpi, 260));
            // Drawn at y = 360, where the normal feedback page's white band begins.
            graphics.DrawLine(&line, cr.x, ScaleY(dpi, 360), cr.x + cr.width, ScaleY(dpi, 360));
        }
        if (view.phase == PhaseUninstalling) {
            const Rect r = RingRectOf(window);
            // Moving the origin to the ring's centre and drawing the image centred on it (−w/2,
            // −h/2) makes the rotation turn the ring in place.
            graphics.TranslateTransform(static_cast<Gdiplus::REAL>(r.x + r.width / 2),
                                        static_cast<Gdiplus::REAL>(r.y + r.height / 2));
            graphics.RotateTransform(static_cast<Gdiplus::REAL>(view.ringAngle));
            const int w = ScaleX(dpi, 148), h = ScaleY(dpi, 148);
            DrawTinted(graphics, art.ring, Rect{-w / 2, -h / 2, w, h}.ToRectF(), text);
            // Reset so that the texts that follow are drawn unrotated.
            graphics.ResetTransform();
        }
        for (int id = 0; id < kPageTextCount; ++id) {
            // Only the texts whose phase matches the page being shown are drawn.
            if (PageTextOf(id).phase == view.phase) DrawText(graphics, window, id, text);
        }
        // Flushed before the Graphics goes out of scope and before the buffer is copied to the
        // screen.
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    buffer.Blit(paintDc);
}

void ReleaseHighContrastArt()
{
    // The Artwork is deleted here so that the next Art call decodes it again.
    delete g_art;
    g_art = nullptr;
    g_applied = false;  // a new window takes the setting afresh
    g_on = false;
}
