// Measures the drawing work of the skinned interface under a real display:
//   - RenderShadow for a 600 x 404 and a 1200 x 808 window (the page at 96 and 192 DPI), next
//     to a plain fill of the same shadow bitmap, and the whole UpdateShadow of the smaller one;
//   - a full PaintSkinControl (WM_PAINT through the back buffer) of each control kind, next to
//     a plain fill of the same control's bitmap through the same buffer and blit.
// Prints one line per measurement: median and mean time of one run, and the ratio to its
// yardstick. Usage: ui_bench [repetitions]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "base/win/system_info.h"
#include "ui/back_buffer.h"
#include "ui/gdiplus_include.h"
#include "ui/shadow_window.h"
#include "ui/skin_control.h"

namespace {

// Times the skin's drawing code against plain-fill yardsticks and prints one line per measurement.
// Measure runs a callable once untimed, then the requested number of times under the performance
// counter, and reduces the sorted run times to a median and a mean in milliseconds; Report prints
// a timing with its ratio to a yardstick's median. BenchShadow times RenderShadow on bitmaps grown
// by the shadow size on every side, then a full UpdateShadow on a page shown by MakePage.
// BenchControls creates each control kind on such a page and times a forced repaint against a
// back-buffer fill and blit. GDI+ and the common controls are started before either bench runs,
// and GDI+ is shut down after both.
struct Timing {
    double median;  // milliseconds
    double mean;
};

Timing Measure(int repetitions, const std::function<void()>& run)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The untimed first run keeps one-time setup costs out of the sorted times, so the median
    // reflects steady drawing.
    run();  // warm up: first-use caches (fonts, DPI, cursors, captured backgrounds)
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        run();
        QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    // For an even count this takes the upper middle value: with 50 runs it is times[25], the 26th
    // smallest.
    return Timing{times[times.size() / 2], sum / times.size()};
}

void Report(const char* what, const Timing& t, const Timing& yardstick)
{
    // A zero yardstick median prints a ratio of 0 instead of dividing by zero; for example, 2.5 ms
    // against 0.25 ms prints 10.0x.
    printf("%-40s %9.3f ms median %9.3f ms mean   %8.1fx plain fill (%.3f ms)\n", what, t.median, t.mean,
           yardstick.median > 0 ? t.median / yardstick.median : 0.0, yardstick.median);
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning 1 reports the background as erased, and BeginPaint/EndPaint validate the region,
    // so the page itself costs nothing to draw.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakePage()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumoraBenchPage";
    // The second MakePage call finds the class already registered, so this call fails there, but
    // the existing class still serves CreateWindowExW.
    RegisterClassExW(&wc);
    HWND page = CreateWindowExW(0, L"LumoraBenchPage", L"bench", WS_POPUP, 100, 100, 600, 404, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ShowWindow(page, SW_SHOWNOACTIVATE);
    // UpdateWindow delivers the first WM_PAINT now, outside any measurement.
    UpdateWindow(page);
    return page;
}

void BenchShadow(int repetitions)
{
    printf("\nDrop shadow (darkness 90, sharpness 10, size 6)\n");
    ShadowWindow shadow;
    for (SIZE size : {SIZE{600, 404}, SIZE{1200, 808}}) {
        int w = size.cx, h = size.cy;
        // For example, with a shadowSize of 6, the 600 x 404 window gives a 612 x 416 bitmap, the
        // size allocated for the live update below.
        int W = w + 2 * shadow.shadowSize, H = h + 2 * shadow.shadowSize;
        std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
        RECT r{100, 100, 100 + w, 100 + h};
        Timing fill = Measure(repetitions, [&] { std::fill(pixels.begin(), pixels.end(), 0u); });
        Timing render = Measure(repetitions, [&] {
            // The bitmap is cleared first on every run, so the yardstick's work is also part of
            // this timing.
            std::fill(pixels.begin(), pixels.end(), 0u);
            shadow.RenderShadow(pixels.data(), nullptr, r);
        });
        char label[64];
        snprintf(label, sizeof(label), "RenderShadow %dx%d (%dx%d bitmap)", w, h, W, H);
        Report(label, render, fill);
    }
    // The whole update of a shown 600 x 404 window: bitmap, outline, rendering, layered window.
    HWND page = MakePage();
    ShadowWindow* live = CreateShadow(page);
    // When no shadow window is created, the update is not measured and only the page is destroyed.
    if (live) {
        std::vector<uint32_t> pixels(612 * 416);
        Timing fill = Measure(repetitions, [&] { std::fill(pixels.begin(), pixels.end(), 0u); });
        Timing update = Measure(repetitions, [&] { live->UpdateShadow(page); });
        Report("UpdateShadow 600x404 (layered window)", update, fill);
    }
    DestroyWindow(page);
}

struct KindCase {
    const char* name;
    int32_t kind;
    int width, height;
    const wchar_t* caption;
    int stripId;
    std::vector<int32_t> states;
};

void BenchControls(int repetitions)
{
    printf("\nFull PaintSkinControl per kind (transparent, 96-DPI sizes, program artwork)\n");
    HWND page = MakePage();
    const KindCase cases[] = {
        {"KindButton 230x48 (completed)", KindButton, 230, 48, L"Uninstallation completed", 105, {1, 2, 4}},
        {"KindButton 78x24 (uninstall)", KindButton, 78, 24, L"Uninstall", 110, {1, 3}},
        {"KindIconButton 32x32", KindIconButton, 32, 32, nullptr, 106, {1, 3, 4, 5}},
        {"KindIconAboveText 64x48", KindIconAboveText, 64, 48, L"Version", 106, {1, 3, 4, 5}},
        {"KindIconBesideText 120x24", KindIconBesideText, 120, 24, L"Version", 106, {1, 3, 4, 5}},
        {"KindSplitButton 120x24", KindSplitButton, 120, 24, L"Version", 106, {1, 3, 4, 5}},
        {"KindCloseGlyph 12x12", KindCloseGlyph, 12, 12, nullptr, 0, {}},
        {"KindMinimizeGlyph 12x12", KindMinimizeGlyph, 12, 12, nullptr, 0, {}},
        {"KindChevronGlyph 12x12", KindChevronGlyph, 12, 12, nullptr, 0, {}},
        {"KindCheckBox 300x20 (reason)", KindCheckBox, 300, 20, L"Printing error", 107, {1, 3}},
        {"KindCheckBoxAfterText 150x20", KindCheckBoxAfterText, 150, 20, L"Keep cached files", 106, {1, 3, 4, 5}},
        {"KindColorSwatch 24x24", KindColorSwatch, 24, 24, nullptr, 0, {}},
        {"KindColorSwatchMenu 24x24", KindColorSwatchMenu, 24, 24, nullptr, 0, {}},
        {"KindLink 120x20", KindLink, 120, 20, L"Version", 0, {}},
    };
    for (const KindCase& k : cases) {
        SkinControl control;
        // A control that cannot be created is skipped, and no line is printed for it.
        if (!control.CreateSkinControl(page, 1, 20, 20, k.width, k.height, k.caption, k.kind)) continue;
        control.transparent = true;
        if (k.stripId) control.SetStripImage(k.stripId, k.states);
        // The colours are reset to the defaults before the four ARGB values are set, all of them
        // with full alpha.
        control.colors = ColorSet{};
        control.colors.textNormal = 0xFF007BFF;
        control.colors.backNormal = 0xFFEEEEEE;
        control.colors.underline = 0xFF007BFF;
        control.colors.checkedLine = 0xFF007BFF;
        if (k.kind == KindButton) control.ApplyRoundRegion();
        HWND window = control.window;
        Timing paint = Measure(repetitions, [&] {
            // FALSE asks for no erase; UpdateWindow sends WM_PAINT synchronously, so the whole
            // paint falls inside the timed span.
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        });
        Rect client = ClientRectOf(window);  // after a check box has sized itself
        HBRUSH brush = CreateSolidBrush(RGB(0xEE, 0xEE, 0xEE));
        Timing fill = Measure(repetitions, [&] {
            // The yardstick builds the same back buffer on each run, fills it with the same grey
            // as backNormal and blits it, so the ratio leaves mostly the control's own drawing.
            BackBuffer buffer(window, client);
            RECT all = client.ToRECT();
            FillRect(buffer.dc(), &all, brush);
            HDC target = GetDC(window);
            buffer.Blit(target);
            ReleaseDC(window, target);
        });
        DeleteObject(brush);
        Report(k.name, paint, fill);
    }
    DestroyWindow(page);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // The count is at least 3: "ui_bench 1" or a non-numeric argument, which _wtoi reads as 0,
    // gives 3. Without an argument the count is 50.
    int repetitions = argc > 1 ? std::max(3, _wtoi(argv[1])) : 50;
    LoadOptionalFunctions();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // Without GDI+ the program exits with 1 before any window is created.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        fprintf(stderr, "GDI+ cannot be started\n");
        return 1;
    }
    printf("ui_bench: %d repetitions per measurement\n", repetitions);
    BenchShadow(repetitions);
    BenchControls(repetitions);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
