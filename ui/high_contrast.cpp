/*
 * Answers whether high contrast is on through a replaceable query function, which falls back to
 * the system question. Also converts system colours to opaque ARGB.
 */
#include "ui/high_contrast.h"

namespace {
bool AskTheSystem()
{
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0)) return false;
    return (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

HighContrastQuery g_query = AskTheSystem;
}  // namespace

bool HighContrastOn()
{
    return g_query();
}

HighContrastQuery SetHighContrastQuery(HighContrastQuery query)
{
    HighContrastQuery previous = g_query;
    g_query = query ? query : AskTheSystem;
    // Reporting the system query as null means that handing the returned value back to
    // SetHighContrastQuery restores the earlier query in both cases.
    return previous == AskTheSystem ? nullptr : previous;
}

Gdiplus::ARGB SystemColor(int index)
{
    COLORREF c = GetSysColor(index);
    // COLORREF keeps red in its low byte; the macros pull out each channel before it is repacked
    // with alpha 255.
    return Gdiplus::Color::MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c));
}
