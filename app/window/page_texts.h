#pragma once
// The texts of the three pages in reading order, with where and how each page draws them (the
// drawing settings of app/window/main_page_painter.cpp): the high-contrast page draws them from
// here, and the window's accessible object reads them out and locates them.
#include <windows.h>
#include <cstdint>
#include <string>

#include "ui/geometry.h"

enum PageTextId : int {
    TextHeadline,   // "Your valuable advice will make us do better."
    TextApology,    // "Sorry, we can't meet your needs. ..."
    TextGroupLine,  // the feedback group
    TextVersion,    // "Version: 2.12.71"
    TextRingLabel,  // "Uninstalling", in the middle of the ring
    TextThankYou,   // the thank-you page
    kPageTextCount
};

struct PageText {
    int32_t phase;        // the page that shows it
    const wchar_t* key;   // English message key (for the version line, the label before the number)
    float points;
    // Layout rectangle in 96-DPI units; fullWidth: from the client's left edge across its width
    // and down to its bottom, from y on.
    int x, y, width, height;
    bool fullWidth;
    int align, lineAlign;  // GDI+ alignments (ui/text.h)
};

const PageText& PageTextOf(int id);
// The text as the page shows it, translated (the version line with its number).
std::wstring PageTextString(int id);
// Its layout rectangle in the window's client pixels.
Rect PageTextLayout(HWND window, int id);
// Where its letters lie in client pixels, measured as GDI+ lays them out; the layout rectangle
// when it cannot be measured.
Rect PageTextBounds(HWND window, int id);
