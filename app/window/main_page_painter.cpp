// The three pages of the main window: feedback, progress ring and thank-you.
#include "app/window/main_page_painter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/run/app_state.h"
#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/win/handles.h"
#include "ui/back_buffer.h"
#include "ui/dpi.h"
#include "ui/image_transform.h"
#include "ui/offscreen_surface.h"
#include "ui/png_image.h"
#include "ui/text.h"

namespace {
constexpr int kLogoImage = 100;
constexpr int kRingImage = 101;
constexpr int kBackgroundImage = 102;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kDividerColor = 0xFFB8DDFF;
constexpr float kRingLabelPoints = 17.0f;

// The page's images, decoded once. A failed decode is not retried: the image stays undrawn,
// as it would on every paint. The sky and the ring are drawn scaled and turned by our own code
// (ui/image_transform.h) from their pixels, read once.
struct PageArt {
    PngImage background, logo, ring;
    PixelImage sky, ringPixels;
    bool ringLoaded = false;  // the ring is decoded when first needed: the feedback page shows none
    double ringHole = 0;      // HoleRadius of the ring
};

// One composed layer and what it was composed for; a layer whose key differs is composed again.
struct LayerKey {
    HWND window = nullptr;
    int width = 0, height = 0;
    int dpiX = 0, dpiY = 0;
    int32_t phase = -1;
    int language = -2;
    bool operator==(const LayerKey& o) const
    {
        return window == o.window && width == o.width && height == o.height && dpiX == o.dpiX && dpiY == o.dpiY &&
               phase == o.phase && language == o.language;
    }
};
struct Layer {
    LayerKey key;
    OffscreenSurface surface;
};

// Everything kept across paints: owned here, released by ReleasePageArt (never at exit, when
// GDI+ may already be shut down).
struct PageCache {
    PageArt art;
    Layer base;      // the sky, scaled to the window
    Layer pages[3];  // feedback, uninstalling, finished: band, logo and texts over the base
    Layer frame;     // window-sized scratch surface in which ring frames are drawn and pages assembled
    // The uninstalling page with the ring's label and without the ring, and whether the ring
    // can be laid over it: true when no pixel of the label meets a pixel of the ring at any angle,
    // so that page, ring, label in that order and page, label, ring give the same pixels.
    Layer labelled;
    bool ringOverLabel = false;
    // The ring's rectangle as it shows at each angle (page, ring and label), drawn once per angle
    // for the uninstalling page's key.
    LayerKey ringKey;
    std::unique_ptr<OffscreenSurface> ringFrames[360];
    // Decoding the feedback page's images, started by PreparePageArt; the first paint waits for it.
    HANDLE artThread = nullptr;
    ArtAhead ahead;  // what the same thread does before and after the page's images
};
PageCache* g_cache = nullptr;

// The images the feedback page shows: the sky (its pixels read too) and the logo.
void LoadPageImages(PageArt& art)
{
    LoadPngResource(art.background, kBackgroundImage);
    LoadPngResource(art.logo, kLogoImage);
    ReadPixelImage(art.background.bitmap(), art.sky);
}

const OffscreenSurface* StaticPage(PageCache& cache, HWND window, const Rect& cr, const WindowDpi* dpi,
                                   int32_t phase);

DWORD WINAPI LoadPageImagesThread(void* param)
{
    try {
        auto& cache = *static_cast<PageCache*>(param);
        const ArtAhead& ahead = cache.ahead;
        // GDI+ reads the system's fonts on the first font it makes: here, rather than when the
        // window's thread first measures a caption.
        CreateUiFont(UiFontFamilyName(), 10.0f, 0);
        PrefetchPngResources(ahead.controlStrips.data(), ahead.controlStrips.size());
        LoadPageImages(cache.art);
        if (ahead.width > 0 && ahead.height > 0) {
            // Composed for a window not made yet: its first paint adopts the layer when its
            // size, DPI and language are these (ui/dpi.h's record is the UI thread's own).
            const WindowDpi dpi{nullptr, ahead.dpiX, ahead.dpiY, nullptr};
            StaticPage(cache, nullptr, Rect{0, 0, ahead.width, ahead.height}, &dpi, PhaseFeedback);
        }
    } catch (...) {
        DebugLog(L"LoadPageImagesThread: the page's images cannot be decoded");  // the paint then draws without them
    }
    return 0;
}

// Waits for the decoding begun ahead, if any.
void FinishPageImages(PageCache& cache)
{
    if (!cache.artThread) return;
    WaitForSingleObject(cache.artThread, INFINITE);
    CloseHandle(cache.artThread);
    cache.artThread = nullptr;
}

PageCache& Cache()
{
    if (!g_cache) {
        g_cache = new PageCache();
        LoadPageImages(g_cache->art);
    }
    FinishPageImages(*g_cache);
    return *g_cache;
}

double HoleRadius(const PixelImage& image);

// The ring's image, decoded and read on its first use.
void LoadRing(PageArt& art)
{
    if (art.ringLoaded) return;
    art.ringLoaded = true;
    LoadPngResource(art.ring, kRingImage);
    ReadPixelImage(art.ring.bitmap(), art.ringPixels);
    art.ringHole = HoleRadius(art.ringPixels);
}

Layer& PageLayer(PageCache& cache, int32_t phase)
{
    switch (phase) {
    case PhaseUninstalling: return cache.pages[1];
    case PhaseFinished: return cache.pages[2];
    default: return cache.pages[0];
    }
}

Gdiplus::RectF Units(const WindowDpi* dpi, int x, int y, int width, int height)
{
    return Rect{ScaleX(dpi, x), ScaleY(dpi, y), ScaleX(dpi, width), ScaleY(dpi, height)}.ToRectF();
}

// The whole image scaled into destination; nothing for an image that did not decode.
void DrawWholeImage(Gdiplus::Graphics& graphics, const PngImage& image, const Gdiplus::RectF& destination)
{
    if (image.Empty()) return;
    graphics.DrawImage(image.bitmap(), destination, 0.0f, 0.0f, static_cast<Gdiplus::REAL>(image.Width()),
                       static_cast<Gdiplus::REAL>(image.Height()), Gdiplus::UnitPixel);
}

void DrawPageText(Gdiplus::Graphics& graphics, const wchar_t* englishText, float points, const Gdiplus::RectF& layout,
                  int align, int lineAlign)
{
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), points, 0);
    DrawTextIn(graphics, Translate(englishText), font.get(), layout, kWhite, align, lineAlign);
}

// The page's surface settings at the start of a paint.
void ApplyPageSettings(Gdiplus::Graphics& graphics)
{
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
}

// The settings from the thank-you text on: gamma-corrected compositing, anti-aliased text.
void ApplyLateSettings(Gdiplus::Graphics& graphics)
{
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
}

// The sky scaled to the window's width and 404 units: the first thing on a fresh surface.
void DrawBackground(HDC dc, const PageArt& art, const WindowDpi* dpi, const Rect& cr)
{
    const Rect sky{cr.x, cr.y, cr.width, ScaleY(dpi, 404)};
    ImagePlacement placement;
    placement.centerX = sky.x + sky.width / 2.0;
    placement.centerY = sky.y + sky.height / 2.0;
    placement.width = sky.width;
    placement.height = sky.height;
    DrawImagePlaced(dc, cr, art.sky, placement);
}

void DrawFeedbackTexts(Gdiplus::Graphics& graphics, const WindowDpi* dpi, const Rect& cr)
{
    // The page's settings again, but with pixels offset by half.
    ApplyPageSettings(graphics);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    {
        UniqueWStr version(FormatWStr(L"%s: %s", Translate(L"Version"), ProductVersion));
        std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), 11.0f, 0);
        DrawTextIn(graphics, version.get(), font.get(), Units(dpi, 320, 330, 270, 30), kWhite, AlignFar, AlignCenter);
    }

    Gdiplus::Pen divider(Gdiplus::Color(kDividerColor), static_cast<Gdiplus::REAL>(ScaleX(dpi, 2)));
    graphics.DrawLine(&divider, ScaleX(dpi, 285), ScaleY(dpi, 130), ScaleX(dpi, 285), ScaleY(dpi, 260));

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

// Everything of a page after the sky: band, logo and the page's texts; leaves the late settings.
void DrawPageStatic(Gdiplus::Graphics& graphics, const PageArt& art, const WindowDpi* dpi, const Rect& cr,
                    int32_t phase)
{
    // The white band under the feedback page; below the window's edge on the other pages.
    Gdiplus::SolidBrush white{Gdiplus::Color(kWhite)};
    const int bandTop = ScaleY(dpi, phase == PhaseFeedback ? 360 : 404);
    graphics.FillRectangle(&white, cr.x, bandTop, cr.width, ScaleY(dpi, 508) - ScaleY(dpi, 360));

    DrawWholeImage(graphics, art.logo, Units(dpi, 20, 20, 139, 26));

    if (phase == PhaseFeedback) DrawFeedbackTexts(graphics, dpi, cr);

    ApplyLateSettings(graphics);

    if (phase == PhaseFinished) {
        DrawPageText(graphics, L"Thank you for your support and look forward to our next meeting.", 18.0f,
                     Rect{cr.x, ScaleY(dpi, 105), cr.width, cr.height}.ToRectF(), AlignCenter, AlignNear);
    }
}

// The ring turned by angle about the centre of r, over whatever the surface holds.
void DrawRingImage(HDC dc, const PageArt& art, const WindowDpi* dpi, const Rect& r, int32_t angle)
{
    // The image's corner half its size (whole pixels) before the rectangle's centre (whole pixels).
    const int w = ScaleX(dpi, 148), h = ScaleY(dpi, 148);
    ImagePlacement placement;
    placement.centerX = r.x + r.width / 2 - w / 2 + w / 2.0;
    placement.centerY = r.y + r.height / 2 - h / 2 + h / 2.0;
    placement.width = w;
    placement.height = h;
    placement.degrees = angle;
    DrawImagePlaced(dc, r, art.ringPixels, placement);
}

// The ring's label over whatever the surface holds: the page's settings and the late ones.
void DrawRingLabel(HDC dc, const Rect& r)
{
    Gdiplus::Graphics graphics(dc);
    ApplyPageSettings(graphics);
    ApplyLateSettings(graphics);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), kRingLabelPoints, 0);
    DrawTextIn(graphics, Translate(L"Uninstalling"), font.get(), r.ToRectF(), kWhite, AlignCenter, AlignCenter);
    graphics.Flush(Gdiplus::FlushIntentionSync);
}

// The ring turned by angle and its label on top.
void DrawRing(HDC dc, const PageArt& art, const WindowDpi* dpi, const Rect& r, int32_t angle)
{
    DrawRingImage(dc, art, dpi, r, angle);
    DrawRingLabel(dc, r);
}

// Whether the layer is kept for this key; a layer composed ahead, for no window yet, becomes the
// window's when everything else matches.
bool Holds(Layer& layer, const LayerKey& key)
{
    if (layer.surface.Empty()) return false;
    if (layer.key == key) return true;
    LayerKey ahead = layer.key;
    if (ahead.window || !key.window) return false;
    ahead.window = key.window;
    if (!(ahead == key)) return false;
    layer.key = key;
    return true;
}

LayerKey KeyFor(HWND window, const Rect& cr, const WindowDpi* dpi, int32_t phase)
{
    LayerKey key;
    key.window = window;
    key.width = cr.width;
    key.height = cr.height;
    key.dpiX = dpi->dpiX;
    key.dpiY = dpi->dpiY;
    key.phase = phase;
    key.language = UiLanguageIndex();
    return key;
}

// The base layer (the sky) for this size and DPI, composed when it is missing or stale.
const OffscreenSurface* BaseLayer(PageCache& cache, HWND window, const Rect& cr, const WindowDpi* dpi)
{
    LayerKey key = KeyFor(window, cr, dpi, -1);
    key.language = -1;  // no text on the sky
    Layer& layer = cache.base;
    if (!Holds(layer, key)) {
        layer.key = LayerKey{};
        if (!layer.surface.Create(window, cr.width, cr.height)) return nullptr;
        DrawBackground(layer.surface.dc(), cache.art, dpi, cr);
        layer.key = key;
    }
    return &layer.surface;
}

// The page's layer for this phase, size, DPI and language, composed when missing or stale.
const OffscreenSurface* StaticPage(PageCache& cache, HWND window, const Rect& cr, const WindowDpi* dpi,
                                   int32_t phase)
{
    const LayerKey key = KeyFor(window, cr, dpi, phase);
    Layer& layer = PageLayer(cache, phase);
    if (Holds(layer, key)) return &layer.surface;

    layer.key = LayerKey{};
    const OffscreenSurface* base = BaseLayer(cache, window, cr, dpi);
    if (!base || !layer.surface.Create(window, cr.width, cr.height)) return nullptr;
    layer.surface.CopyFrom(*base, cr);
    {
        // A fresh surface with the paint's starting settings, as after the sky in one pass.
        Gdiplus::Graphics graphics(layer.surface.dc());
        ApplyPageSettings(graphics);
        DrawPageStatic(graphics, cache.art, dpi, cr, phase);
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    layer.key = key;
    return &layer.surface;
}

// The window-sized scratch surface, kept for the window's size.
OffscreenSurface* FrameSurface(PageCache& cache, HWND window, const Rect& cr)
{
    LayerKey key;
    key.window = window;
    key.width = cr.width;
    key.height = cr.height;
    Layer& layer = cache.frame;
    if (!(layer.key == key) || layer.surface.Empty()) {
        layer.key = LayerKey{};
        if (!layer.surface.Create(window, cr.width, cr.height)) return nullptr;
        layer.key = key;
    }
    return &layer.surface;
}

int NormalAngle(int32_t angle)
{
    return ((angle % 360) + 360) % 360;
}

// The smallest distance, in the image's pixels, from its centre to a pixel that is not fully
// transparent (pixels at whole points, as ui/image_transform.h samples them): the ring's hole.
double HoleRadius(const PixelImage& image)
{
    double best = 1e9;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!(image.pixels[static_cast<size_t>(y) * image.width + x] >> 24)) continue;
            const double dx = x - image.width / 2.0, dy = y - image.height / 2.0;  // pixels sit at whole points
            best = std::min(best, dx * dx + dy * dy);
        }
    }
    return std::sqrt(best);
}

// Whether the label's pixels (where labelled differs from page) all lie inside the ring's hole,
// where no angle of the ring draws: a bilinear sample reaches less than 1.5 image pixels.
bool LabelInsideHole(const PageArt& art, const WindowDpi* dpi, const Rect& ring, const std::vector<uint32_t>& page,
                     const std::vector<uint32_t>& labelled)
{
    if (art.ringPixels.Empty() || page.size() != labelled.size() || page.empty()) return false;
    // The label's pixels against the hole's edge, in the window's pixels.
    const double w = ScaleX(dpi, 148), h = ScaleY(dpi, 148);
    const double centerX = ring.width / 2 - ScaleX(dpi, 148) / 2 + w / 2.0;
    const double centerY = ring.height / 2 - ScaleY(dpi, 148) / 2 + h / 2.0;
    const double perPixel = std::max(art.ringPixels.width / w, art.ringPixels.height / h);
    const double reach = art.ringHole - 1.5;
    if (reach <= 0) return false;
    const double limit = reach * reach / (perPixel * perPixel);  // squared, in target pixels
    for (int y = 0; y < ring.height; ++y) {
        for (int x = 0; x < ring.width; ++x) {
            const size_t i = static_cast<size_t>(y) * ring.width + x;
            if (((page[i] ^ labelled[i]) & 0x00FFFFFF) == 0) continue;
            const double dx = x - centerX, dy = y - centerY;
            if (dx * dx + dy * dy >= limit) return false;
        }
    }
    return true;
}

// The uninstalling page with the ring's label and without the ring, composed when missing or
// stale; decides whether ring frames may lay the ring over it.
const OffscreenSurface* LabelledPage(PageCache& cache, HWND window, const Rect& cr, const WindowDpi* dpi)
{
    const LayerKey key = KeyFor(window, cr, dpi, PhaseUninstalling);
    Layer& layer = cache.labelled;
    if (layer.key == key && !layer.surface.Empty()) return &layer.surface;

    layer.key = LayerKey{};
    LoadRing(cache.art);
    const OffscreenSurface* page = StaticPage(cache, window, cr, dpi, PhaseUninstalling);
    if (!page || !layer.surface.Create(window, cr.width, cr.height)) return nullptr;
    const Rect ring = RingRectOf(window);
    layer.surface.CopyFrom(*page, cr);
    DrawRingLabel(layer.surface.dc(), ring);
    cache.ringOverLabel = LabelInsideHole(cache.art, dpi, ring, ReadDcPixels(page->dc(), ring),
                                          ReadDcPixels(layer.surface.dc(), ring));
    layer.key = key;
    return &layer.surface;
}

// The ring's rectangle at this angle, drawn when missing: the uninstalling page's pixels with the
// ring and its label on top, drawn in window coordinates so that every pixel lands where the
// one-pass paint puts it. Where the label lies in the ring's hole the ring is laid over the
// labelled page, which gives the same pixels without drawing text. Null when no surface can be made.
const OffscreenSurface* RingFrame(PageCache& cache, HWND window, const Rect& cr, const WindowDpi* dpi, int32_t angle)
{
    const LayerKey key = KeyFor(window, cr, dpi, PhaseUninstalling);
    if (!(cache.ringKey == key)) {
        for (auto& frame : cache.ringFrames) frame.reset();
        cache.ringKey = key;
    }
    std::unique_ptr<OffscreenSurface>& slot = cache.ringFrames[NormalAngle(angle)];
    if (slot) return slot.get();

    const OffscreenSurface* labelled = LabelledPage(cache, window, cr, dpi);
    const OffscreenSurface* page = StaticPage(cache, window, cr, dpi, PhaseUninstalling);
    OffscreenSurface* scratch = page && labelled ? FrameSurface(cache, window, cr) : nullptr;
    auto frame = std::make_unique<OffscreenSurface>();
    const Rect ring = RingRectOf(window);
    if (!scratch || !frame->Create(window, ring.width, ring.height)) return nullptr;
    if (cache.ringOverLabel) {
        scratch->CopyFrom(*labelled, ring);
        DrawRingImage(scratch->dc(), cache.art, dpi, ring, angle);
    } else {
        scratch->CopyFrom(*page, ring);
        DrawRing(scratch->dc(), cache.art, dpi, ring, angle);
    }
    scratch->CopyTo(frame->dc(), Rect{0, 0, ring.width, ring.height}, ring.x, ring.y);
    slot = std::move(frame);
    return slot.get();
}

Rect Intersect(const Rect& a, const RECT& b)
{
    RECT ra = a.ToRECT(), out{};
    if (!IntersectRect(&out, &ra, &b)) return Rect{};
    return NormalizeRect(out);
}
}  // namespace

Rect RingRectOf(HWND window)
{
    const WindowDpi* dpi = GetWindowDpi(window);
    Rect client = ClientRectOf(window);
    Rect ring;
    ring.width = MulDiv(190, dpi->dpiX, 96);
    ring.height = MulDiv(190, dpi->dpiY, 96);
    ring.x = (client.width - ring.width) / 2;
    ring.y = MulDiv(86, dpi->dpiY, 96);
    return ring;
}

void PaintWholePage(HWND window, HDC target, const PageView& view)
{
    const Rect cr = ClientRectOf(window);
    const WindowDpi* dpi = GetWindowDpi(window);
    PageCache& cache = Cache();

    BackBuffer buffer(window, cr);
    DrawBackground(buffer.dc(), cache.art, dpi, cr);
    {
        Gdiplus::Graphics graphics(buffer.dc());
        ApplyPageSettings(graphics);
        DrawPageStatic(graphics, cache.art, dpi, cr, view.phase);
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    if (view.phase == PhaseUninstalling) {
        LoadRing(cache.art);
        DrawRing(buffer.dc(), cache.art, dpi, RingRectOf(window), view.ringAngle);
    }
    buffer.Blit(target);
}

void PaintPage(HWND window, HDC paintDc, const RECT& dirty, const PageView& view)
{
    const Rect cr = ClientRectOf(window);
    const Rect area = Intersect(cr, dirty);
    if (area.width <= 0 || area.height <= 0) return;
    const WindowDpi* dpi = GetWindowDpi(window);
    PageCache& cache = Cache();

    const OffscreenSurface* page = StaticPage(cache, window, cr, dpi, view.phase);
    if (!page) {
        PaintWholePage(window, paintDc, view);  // no memory for the layers: the one-pass paint
        return;
    }
    const Rect ring = RingRectOf(window);
    const Rect ringPart = view.phase == PhaseUninstalling ? Intersect(ring, area.ToRECT()) : Rect{};
    if (ringPart.width <= 0 || ringPart.height <= 0) {
        page->CopyTo(paintDc, area);
        return;
    }
    const OffscreenSurface* frame = RingFrame(cache, window, cr, dpi, view.ringAngle);
    if (!frame) {
        PaintWholePage(window, paintDc, view);
        return;
    }
    if (ringPart == area) {
        // A ring tick: only the ring's rectangle reaches the screen.
        frame->CopyTo(paintDc, area, area.x - ring.x, area.y - ring.y);
        return;
    }
    // More than the ring: the page and the ring are put together off screen, then shown at once.
    OffscreenSurface* scratch = FrameSurface(cache, window, cr);
    if (!scratch) {
        PaintWholePage(window, paintDc, view);
        return;
    }
    scratch->CopyFrom(*page, area);
    frame->CopyTo(scratch->dc(), ringPart, ringPart.x - ring.x, ringPart.y - ring.y);
    scratch->CopyTo(paintDc, area);
}

bool PrepareRingFrame(HWND window, int32_t angle)
{
    PageCache& cache = Cache();
    const Rect cr = ClientRectOf(window);
    const WindowDpi* dpi = GetWindowDpi(window);
    if (cr.width <= 0 || cr.height <= 0) return false;
    if (cache.ringKey == KeyFor(window, cr, dpi, PhaseUninstalling) && cache.ringFrames[NormalAngle(angle)]) {
        return false;
    }
    return RingFrame(cache, window, cr, dpi, angle) != nullptr;
}

void PreparePageArt(const ArtAhead& ahead)
{
    if (g_cache) return;
    g_cache = new PageCache();
    g_cache->ahead = ahead;
    g_cache->artThread = CreateThread(nullptr, 0, LoadPageImagesThread, g_cache, 0, nullptr);
    if (!g_cache->artThread) LoadPageImages(g_cache->art);  // the controls decode their own
}

void ReleasePageArt()
{
    if (g_cache) FinishPageImages(*g_cache);
    delete g_cache;
    g_cache = nullptr;
    ReleasePrefetchedPngs();
}
