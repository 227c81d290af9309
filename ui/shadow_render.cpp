// The software rendering of the drop shadow: the window's outline, eroded and blurred with a
// disc-shaped kernel stamped along its edges, then filled and cut out where the window lies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/win/handles.h"
#include "ui/shadow_window.h"

namespace {
struct Span {
    int32_t left;
    int32_t right;  // exclusive; left >= right means empty
};

using UniqueRegion = UniqueAny<HRGN, handles_detail::DeleteObjectFn, handles_detail::Null<HRGN>>;

// Window spans of each row of the window's outline: [first inside column, last + 1), or the
// empty span (w, 0) for a row with no inside point. Each row is searched from its ends inward.
std::vector<Span> WindowSpans(HWND hooked, int32_t w, int32_t h)
{
    UniqueRegion region(CreateRectRgn(0, 0, w, h));
    if (hooked && region) GetWindowRgn(hooked, region.get());  // keeps the rectangle on ERROR
    std::vector<Span> spans(static_cast<size_t>(std::max(h, 0)), Span{w, 0});
    if (!region) return spans;
    for (int32_t j = 0; j < h; ++j) {
        int32_t first = 0;
        while (first < w && !PtInRegion(region.get(), first, j)) ++first;
        if (first == w) continue;
        int32_t last = w - 1;
        while (last > first && !PtInRegion(region.get(), last, j)) --last;
        spans[static_cast<size_t>(j)] = Span{first, last + 1};
    }
    return spans;
}
}  // namespace

uint32_t PremultiplyColor(COLORREF color, uint32_t alpha)
{
    uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    return (r * alpha / 255) << 16 | (g * alpha / 255) << 8 | (b * alpha / 255);
}

void ShadowWindow::RenderShadow(uint32_t* pixels, HWND hooked, const RECT& r) const
{
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    const int32_t S = shadowSize;
    const int32_t K = sharpness;
    const int32_t D = darkness;
    const int32_t ox = offsetX;
    const int32_t oy = offsetY;
    const int32_t W = w + 2 * S;
    const int32_t H = h + 2 * S;
    if (w <= 0 || h <= 0 || S < 0 || K < 0 || W <= 0 || H <= 0) return;

    // The bitmap is bottom-up: image row y (counted from the top) is stored at H - 1 - y.
    auto row = [&](int32_t y) { return pixels + static_cast<size_t>(H - 1 - y) * static_cast<size_t>(W); };

    // 1-2. Window spans, then one shadow span per image row plus an empty sentinel row at each end.
    const std::vector<Span> windowSpans = WindowSpans(hooked, w, h);
    const Span empty{w, 0};
    std::vector<Span> spans(static_cast<size_t>(H) + 2, empty);
    for (int32_t j = 0; j < h; ++j) {
        const Span& s = windowSpans[static_cast<size_t>(j)];
        if (s.left < s.right) spans[static_cast<size_t>(S + j) + 1] = Span{s.left + S, s.right + S};
    }

    // 3. Erode by sharpness - shadowSize pixels on every side.
    std::vector<Span> next(spans.size(), empty);
    for (int32_t pass = 0; pass < std::max(0, K - S); ++pass) {
        for (size_t i = 1; i + 1 < spans.size(); ++i) {
            next[i].left = std::max({spans[i - 1].left, spans[i].left, spans[i + 1].left}) + 1;
            next[i].right = std::min({spans[i - 1].right, spans[i].right, spans[i + 1].right}) - 1;
        }
        spans.swap(next);
    }
    auto span = [&](int32_t y) -> const Span& { return spans[static_cast<size_t>(y) + 1]; };

    // 4. Kernel: full darkness inside E, then a linear fade to the radius R.
    const int32_t R = std::max(K, S);
    const int32_t E = std::max(0, S - K);
    const int32_t side = 2 * R + 1;
    std::vector<uint32_t> kernel(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    for (int32_t dy = -R; dy <= R; ++dy) {
        for (int32_t dx = -R; dx <= R; ++dx) {
            double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            uint32_t alpha = 0;
            if (d < E) {
                alpha = static_cast<uint32_t>(D);
            } else if (d <= R) {
                // D x (1 - (d - E) / (K + 1)), ordered so that whole distances give exact values.
                double value = D * ((K + 1) - (d - E)) / (K + 1);
                alpha = value > 0 ? static_cast<uint32_t>(value) : 0;
            }
            if (alpha != 0) {
                kernel[static_cast<size_t>((dy + R) * side + (dx + R))] = PremultiplyColor(color, alpha) | alpha << 24;
            }
        }
    }
    auto stamp = [&](int32_t cx, int32_t cy) {
        for (int32_t dy = -R; dy <= R; ++dy) {
            int32_t y = cy + dy;
            if (y < 0 || y >= H) continue;
            uint32_t* line = row(y);
            const uint32_t* entries = &kernel[static_cast<size_t>((dy + R) * side)];
            int32_t from = std::max(-R, -cx), to = std::min(R, W - 1 - cx);
            for (int32_t dx = from; dx <= to; ++dx) {
                uint32_t value = entries[dx + R];
                uint32_t& pixel = line[cx + dx];
                if (value > pixel) pixel = value;
            }
        }
    };

    // 5. Stamp the edges of the eroded shape: on a rectangle its whole top and bottom rows and
    // the two end pixels of every row between.
    for (int32_t y = R; y <= H - R - 1; ++y) {
        const Span& s = span(y);
        if (s.left >= s.right) continue;
        const Span& above = span(y - 1);
        const Span& below = span(y + 1);
        int32_t x = s.left;
        for (; x < std::min(s.right, std::max(above.left, below.left) + 1); ++x) stamp(x, y);
        for (x = std::max(x, std::min(above.right, below.right) - 1); x < s.right; ++x) stamp(x, y);
    }

    // 6. Core and cut-out: the eroded shape at full darkness, and nothing where the window lies.
    const uint32_t core = PremultiplyColor(color, static_cast<uint32_t>(D)) | static_cast<uint32_t>(D) << 24;
    auto fill = [&](uint32_t* line, int32_t from, int32_t to, uint32_t value) {
        from = std::max(from, 0);
        to = std::min(to, W);
        for (int32_t x = from; x < to; ++x) line[x] = value;
    };
    const int32_t startRow = std::clamp(S - oy, 0, R);
    const int32_t endRow = std::min(H, std::max(H - R, std::min(h + 2 * S, S - oy + h)));
    for (int32_t y = startRow; y < endRow; ++y) {
        const Span& s = span(y);
        uint32_t* line = row(y);
        int32_t j = y + oy - S;
        if (j < 0 || j >= h) {
            fill(line, s.left, s.right, core);
            continue;
        }
        const Span& ws = windowSpans[static_cast<size_t>(j)];
        int32_t wl = ws.left + S - ox;
        int32_t wr = ws.right + S - ox;
        fill(line, s.left, std::min(s.right, wl), core);
        fill(line, wl, wr, 0);
        fill(line, std::max(s.left, wr), s.right, core);
    }
}
