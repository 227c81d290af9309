/*
 * Holds the fixed table of page texts and turns each entry into what the high-contrast page and
 * screen readers need. That means the translated string, its layout rectangle scaled from 96-DPI
 * units to the window's DPI, and the rectangle its letters actually cover. PageTextBounds builds
 * on PageTextLayout and PageTextString and measures with the font size and alignments from the
 * table.
 */
#include "app/window/page_texts.h"

#include <memory>

#include "app/run/app_state.h"
#include "app/window/main_page_painter.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/win/handles.h"
#include "ui/dpi.h"
#include "ui/text.h"

namespace {
// Indexed by PageTextId, so the order must match that enum; full-width entries leave x, width and
// height at 0, and the ring label's numbers go unused because its rectangle comes from the ring.
const PageText kTexts[kPageTextCount] = {
    {PhaseFeedback, L"Your valuable advice will make us do better.", 14.0f, 0, 80, 0, 0, true, AlignCenter, AlignNear},
    {PhaseFeedback,
     L"Sorry, we can't meet your needs. We will try our best to do better. We look forward to meeting you again "
     L"next time.",
     10.0f, 304, 140, 280, 60, false, AlignNear, AlignNear},
    {PhaseFeedback, L"Lumora Reader Feedback QQ group: 902817364", 10.0f, 304, 210, 280, 60, false, AlignNear,
     AlignNear},
    {PhaseFeedback, L"Version", 11.0f, 320, 330, 270, 30, false, AlignFar, AlignCenter},
    {PhaseUninstalling, L"Uninstalling", 17.0f, 0, 0, 0, 0, false, AlignCenter, AlignCenter},
    {PhaseFinished, L"Thank you for your support and look forward to our next meeting.", 18.0f, 0, 105, 0, 0, true,
     AlignCenter, AlignNear},
};
}  // namespace

const PageText& PageTextOf(int id)
{
    // An id out of range falls back to the headline entry instead of reading outside the table.
    return kTexts[id >= 0 && id < kPageTextCount ? id : 0];
}

std::wstring PageTextString(int id)
{
    if (id == TextVersion) {
        // Built as the translated label, a colon and the number; a failed format gives an empty
        // string.
        UniqueWStr line(FormatWStr(L"%s: %s", Translate(L"Version"), ProductVersion));
        return line ? std::wstring(line.get()) : std::wstring();
    }
    return Translate(PageTextOf(id).key);
}

Rect PageTextLayout(HWND window, int id)
{
    if (id == TextRingLabel) return RingRectOf(window);
    const PageText& text = PageTextOf(id);
    const WindowDpi* dpi = GetWindowDpi(window);
    const Rect client = ClientRectOf(window);
    // Only y is scaled here; x and width come from the client rectangle.
    if (text.fullWidth) return Rect{client.x, ScaleY(dpi, text.y), client.width, client.height};
    return Rect{ScaleX(dpi, text.x), ScaleY(dpi, text.y), ScaleX(dpi, text.width), ScaleY(dpi, text.height)};
}

Rect PageTextBounds(HWND window, int id)
{
    const PageText& text = PageTextOf(id);
    const Rect layout = PageTextLayout(window, id);
    const std::wstring string = PageTextString(id);
    WindowDc dc(window);
    if (!dc.get()) return layout;
    Gdiplus::Graphics graphics(dc.get());
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), text.points, 0);
    if (!font) return layout;
    Gdiplus::StringFormat format(0, 0);
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(text.align));
    format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(text.lineAlign));
    Gdiplus::RectF box;
    if (graphics.MeasureString(string.c_str(), -1, font.get(), layout.ToRectF(), &format, &box) != Gdiplus::Ok)
        return layout;
    // Edges are truncated and sizes are rounded up, so the box covers any pixel the letters touch;
    // a width of 120.2 gives 121, while exactly 120.0 stays 120.
    Rect bounds{static_cast<int32_t>(box.X), static_cast<int32_t>(box.Y), static_cast<int32_t>(box.Width + 0.999f),
                static_cast<int32_t>(box.Height + 0.999f)};
    // An empty measurement, such as for an empty string, falls back to the layout rectangle.
    return bounds.width > 0 && bounds.height > 0 ? bounds : layout;
}
