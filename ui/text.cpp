/*
 * Builds GDI+ fonts for the interface and draws and measures null-terminated text with them.
 * CreateUiFont is the only path to a font: it falls back to the generic sans-serif family when the
 * named family is missing or a font cannot be made. DrawTextIn and MeasureText both return early
 * on a null text or font, so a failed font creation leaves text undrawn.
 */
#include "ui/text.h"

#include "base/text/messages.h"

const wchar_t* UiFontFamilyName()
{
    return Translate(L"Microsoft YaHei");
}

const Gdiplus::FontFamily* GenericSansSerifFamily()
{
    // GDI+ keeps the family once it has been fetched; it is null where the system has none.
    return Gdiplus::FontFamily::GenericSansSerif();
}

std::unique_ptr<Gdiplus::Font> CreateUiFont(const wchar_t* family, float sizePoints, int style)
{
    std::unique_ptr<Gdiplus::Font> font;
    {
        // A null family is passed as an empty name. A failed lookup or an unavailable family
        // switches to the generic family, and the named family object ends with this block.
        Gdiplus::FontFamily named(family ? family : L"");
        const Gdiplus::FontFamily* chosen = &named;
        if (named.GetLastStatus() != Gdiplus::Ok || !named.IsAvailable()) chosen = GenericSansSerifFamily();
        if (chosen) font.reset(new Gdiplus::Font(chosen, sizePoints, style, Gdiplus::UnitPoint));
    }
    // Success counts only when the font itself reports Ok. Otherwise the first attempt is dropped
    // and the generic family is tried once more, so a family that exists but cannot make a font
    // still yields text.
    if (font && font->GetLastStatus() == Gdiplus::Ok) return font;
    font.reset();
    if (const Gdiplus::FontFamily* generic = GenericSansSerifFamily()) {
        font.reset(new Gdiplus::Font(generic, sizePoints, style, Gdiplus::UnitPoint));
        if (font->GetLastStatus() == Gdiplus::Ok) return font;
    }
    return nullptr;
}

Gdiplus::Status DrawTextIn(Gdiplus::Graphics& graphics, const wchar_t* text, const Gdiplus::Font* font,
                           const Gdiplus::RectF& layout, Gdiplus::ARGB color, int align, int lineAlign)
{
    if (!text || !font) return Gdiplus::InvalidParameter;
    // Flags 0 and language 0. The alignments are cast straight to StringAlignment, so they must be
    // 0 to 2, as TextAlign numbers them.
    Gdiplus::StringFormat format(0, 0);
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(align));
    format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(lineAlign));
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    // A length of -1 makes DrawString read up to the terminating null.
    return graphics.DrawString(text, -1, font, layout, &format, &brush);
}

Gdiplus::RectF MeasureText(Gdiplus::Graphics& graphics, const wchar_t* text, const Gdiplus::Font* font)
{
    Gdiplus::RectF box;
    if (!text || !font) return box;
    graphics.MeasureString(text, -1, font, Gdiplus::RectF(0, 0, 0, 0), &box);
    return box;
}
