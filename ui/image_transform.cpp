/*
 * Draws a premultiplied image, scaled and rotated, onto a 32-bit pixel surface using fixed point.
 * ReadPixelImage turns a GDI+ bitmap once into a premultiplied PixelImage. DrawImagePlaced maps
 * each destination pixel inside the clipped placement bounds back to a 16.16 image position,
 * samples it bilinearly with Sample and composites it with Over. The HDC overload copies the
 * affected rectangle of a device context into a PixelBuffer DIB, draws there and copies it back.
 * ReadDcPixels uses the same kind of buffer to read pixels out.
 */
#include "ui/image_transform.h"

#include <algorithm>
#include <cmath>

#include "base/log/debug_log.h"
#include "base/win/handles.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// In 16.16 fixed point the upper 16 bits are the whole pixel and the lower 16 bits the fraction;
// kFixedOne equals 1 << kFixedShift.
constexpr int kFixedShift = 16;
constexpr double kFixedOne = 65536.0;

// a and b blended by the 8-bit weight f of b, two channels at a time (masks 0x00FF00FF).
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    // With f = 0 the weight of a is 256, so a comes back exactly. Each 16-bit lane holds at most
    // 255 * 256 = 65280, so the two channels sharing a register cannot carry into each other.
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f)) & 0xFF00FF00;
    return rb | ag;
}

// A premultiplied pixel over dst: dst * (255 - alpha) / 255, rounded, plus the pixel.
inline uint32_t Over(uint32_t dst, uint32_t src)
{
    const uint32_t alpha = src >> 24;
    // An opaque source replaces dst; a fully transparent one, which is 0 when premultiplied,
    // leaves dst as it is.
    if (alpha == 255) return src;
    if (src == 0) return dst;
    const uint32_t keep = 255 - alpha;
    // Adding 0x80 and a shifted copy before the final shift divides by 255 with rounding. A
    // channel of 200 under alpha 128: 200 * 127 = 25400, + 128 = 25528, + 99 = 25627, >> 8 = 100
    // (exactly 99.6).
    uint32_t rb = (dst & 0x00FF00FF) * keep + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((dst >> 8) & 0x00FF00FF) * keep + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    // A premultiplied channel never exceeds its alpha, and the kept dst part is at most 255 -
    // alpha, so each byte's sum stays within 255.
    return (rb | ag) + src;
}

// The image's pixel, transparent outside it.
inline uint32_t Tap(const PixelImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

// The bilinear sample at the fixed-point lattice position (s, t): pixel centres at whole values.
inline uint32_t Sample(const PixelImage& image, int32_t s, int32_t t)
{
    const int x = s >> kFixedShift, y = t >> kFixedShift;
    // Only the top eight bits of the fraction are used as weights. For example, s = 0x28000 (2.5)
    // gives x = 2 and fx = 128, halfway between columns 2 and 3.
    const uint32_t fx = (s >> 8) & 0xFF, fy = (t >> 8) & 0xFF;
    uint32_t p00, p01, p10, p11;
    // The 2 x 2 block is read directly when all four pixels exist. At the last row or column, Tap
    // supplies the missing neighbours as transparent, so edges fade out.
    if (x >= 0 && y >= 0 && x + 1 < image.width && y + 1 < image.height) {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width + x;
        p00 = row[0];
        p01 = row[1];
        p10 = row[image.width];
        p11 = row[image.width + 1];
    } else {
        p00 = Tap(image, x, y);
        p01 = Tap(image, x + 1, y);
        p10 = Tap(image, x, y + 1);
        p11 = Tap(image, x + 1, y + 1);
    }
    return Lerp(Lerp(p00, p01, fx), Lerp(p10, p11, fx), fy);
}

// The placement's bounding box in target pixels (whole pixels any of whose centres it may cover).
Rect PlacedBounds(const ImagePlacement& p)
{
    const double radians = p.degrees * kPi / 180.0;
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // This is the rotated rectangle's extent. A 148 x 148 image at 45 degrees has halfW = 148 *
    // 0.7071 = 104.65, so centred at 100 the box runs from floor(-4.65) - 1 = -6 to ceil(204.65) +
    // 1 = 206, which is 212 wide.
    const double halfW = (p.width * c + p.height * s) / 2, halfH = (p.width * s + p.height * c) / 2;
    const int left = static_cast<int>(std::floor(p.centerX - halfW)) - 1;
    const int top = static_cast<int>(std::floor(p.centerY - halfH)) - 1;
    const int right = static_cast<int>(std::ceil(p.centerX + halfW)) + 1;
    const int bottom = static_cast<int>(std::ceil(p.centerY + halfH)) + 1;
    return Rect{left, top, right - left, bottom - top};
}

Rect Intersection(const Rect& a, const Rect& b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return Rect{};
    return Rect{left, top, right - left, bottom - top};
}
}  // namespace

bool ReadPixelImage(Gdiplus::Bitmap* bitmap, PixelImage& image)
{
    // The image is cleared first, so every false return leaves it empty.
    image = PixelImage{};
    if (!bitmap) return false;
    const int width = static_cast<int>(bitmap->GetWidth()), height = static_cast<int>(bitmap->GetHeight());
    if (width <= 0 || height <= 0) return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Read as the decoder holds them (straight alpha: a plain copy) and premultiplied here;
    // GDI+'s own conversion goes pixel by pixel through a general converter.
    Gdiplus::BitmapData data{};
    data.Width = width;
    data.Height = height;
    data.Stride = width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = pixels.data();
    Gdiplus::Rect all(0, 0, width, height);
    // ImageLockModeUserInputBuf makes GDI+ write the pixels straight into the vector through
    // data.Scan0, so nothing needs copying after UnlockBits.
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        DebugLog(L"ReadPixelImage: the %dx%d bitmap's pixels cannot be read", width, height);
        return false;
    }
    bitmap->UnlockBits(&data);
    for (uint32_t& pixel : pixels) {
        const uint32_t alpha = pixel >> 24;
        if (alpha == 255) continue;
        // Zero alpha would make every premultiplied channel zero anyway; this skips the
        // arithmetic.
        if (alpha == 0) {
            pixel = 0;
            continue;
        }
        uint32_t rb = (pixel & 0x00FF00FF) * alpha + 0x00800080;
        rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        // Green is scaled on its own because the other lane of its pair holds alpha, which must
        // stay unscaled.
        uint32_t g = (pixel & 0x0000FF00) * alpha + 0x00008000;
        g = ((g + ((g >> 8) & 0x0000FF00)) >> 8) & 0x0000FF00;
        pixel = (alpha << 24) | rb | g;
    }
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return true;
}

void DrawImagePlaced(const PixelTarget& target, const Rect& clip, const PixelImage& image,
                     const ImagePlacement& placement)
{
    if (image.Empty() || placement.width <= 0 || placement.height <= 0) return;
    const Rect area = Intersection(Intersection(clip, Rect{0, 0, target.width, target.height}),
                                   PlacedBounds(placement));
    if (area.width <= 0) return;

    // Destination pixel (x, y) back to the image: turned back and scaled to the image's pixels,
    // sampled between the image's pixels at whole coordinates, as GDI+ under Wine samples.
    const double radians = placement.degrees * kPi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // These are image pixels per target pixel: an image 200 wide placed 100 wide steps two image
    // pixels for each target pixel.
    const double scaleX = image.width / placement.width, scaleY = image.height / placement.height;
    const double uPerX = c * scaleX, vPerX = -s * scaleY;  // a step right on the target
    const double uPerY = s * scaleX, vPerY = c * scaleY;   // a step down
    // Only each row's start is computed in floating point; along the row, u and v advance by these
    // rounded steps.
    const int32_t du = static_cast<int32_t>(std::lround(uPerX * kFixedOne));
    const int32_t dv = static_cast<int32_t>(std::lround(vPerX * kFixedOne));
    const int32_t uLimit = image.width << kFixedShift, vLimit = image.height << kFixedShift;

    for (int y = area.y; y < area.y + area.height; ++y) {
        // Distances are measured from the integer pixel coordinate. With no turn or scale, a
        // centre of 50 on a 100-wide image gives u = x - 50 + 50 = x.
        const double dx = area.x - placement.centerX, dy = y - placement.centerY;
        int32_t u = static_cast<int32_t>(std::lround((dx * uPerX + dy * uPerY + image.width / 2.0) * kFixedOne));
        int32_t v = static_cast<int32_t>(std::lround((dx * vPerX + dy * vPerY + image.height / 2.0) * kFixedOne));
        uint32_t* out = target.pixels + static_cast<size_t>(y) * target.stride + area.x;
        // A du of exactly 1 << 16 with dv 0 means unit scale and no turn. With u and v also whole,
        // every fraction is zero, so the image pixels go through Over directly without bilinear
        // sampling.
        if (du == (1 << kFixedShift) && dv == 0 && !(u & 0xFFFF) && !(v & 0xFFFF)) {
            // Unscaled and unturned on whole pixels (the sky at 96 DPI): each sample is a pixel.
            const int row = v >> kFixedShift;
            if (row < 0 || row >= image.height) continue;
            const uint32_t* in = image.pixels.data() + static_cast<size_t>(row) * image.width;
            for (int x = 0, column = u >> kFixedShift; x < area.width; ++x, ++column) {
                if (column >= 0 && column < image.width) out[x] = Over(out[x], in[column]);
            }
            continue;
        }
        for (int x = 0; x < area.width; ++x, u += du, v += dv) {
            // Positions outside the image, measured in fixed point, leave the destination pixel
            // untouched.
            if (u < 0 || v < 0 || u >= uLimit || v >= vLimit) continue;
            out[x] = Over(out[x], Sample(image, u, v));
        }
    }
}

namespace {
// A 32-bit top-down bitmap selected into a memory context, for reading and writing pixels.
struct PixelBuffer {
    UniqueGdiObject bitmap;
    UniqueMemoryDc dc;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    PixelBuffer(HDC compatible, int width, int height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // The DIB section's memory is reachable through bits, which is where pixels points.
        bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc.reset(CreateCompatibleDC(compatible));
        // On failure pixels stays null, and both callers check that before using the buffer.
        if (!bitmap || !dc || !bits) {
            DebugLog(L"PixelBuffer: no %dx%d buffer (error %lu)", width, height, GetLastError());
            return;
        }
        old = SelectObject(dc.get(), bitmap.get());
        pixels = static_cast<uint32_t*>(bits);
    }
    ~PixelBuffer()
    {
        // The members are destroyed after this body in reverse declaration order, dc before
        // bitmap.
        if (old) SelectObject(dc.get(), old);  // the bitmap leaves the context before either goes
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
};
}  // namespace

bool DrawImagePlaced(HDC target, const Rect& clip, const PixelImage& image, const ImagePlacement& placement)
{
    // Nothing to draw counts as success; false is kept for a buffer that cannot be made.
    if (image.Empty()) return true;
    const Rect area = Intersection(clip, PlacedBounds(placement));
    if (area.width <= 0) return true;
    PixelBuffer buffer(target, area.width, area.height);
    if (!buffer.pixels) return false;
    BitBlt(buffer.dc.get(), 0, 0, area.width, area.height, target, area.x, area.y, SRCCOPY);
    // GDI may batch calls, so GdiFlush completes the BitBlt before the DIB's bits are read
    // directly.
    GdiFlush();
    // The centre moves into buffer coordinates: a centre at (300, 200) with the area at (250, 150)
    // becomes (50, 50).
    ImagePlacement local = placement;
    local.centerX -= area.x;
    local.centerY -= area.y;
    DrawImagePlaced(PixelTarget{buffer.pixels, area.width, area.height, area.width},
                    Rect{0, 0, area.width, area.height}, image, local);
    // The buffer holds the old background with the image composited on it, so copying the whole
    // area back changes only the pixels the image covered.
    BitBlt(target, area.x, area.y, area.width, area.height, buffer.dc.get(), 0, 0, SRCCOPY);
    return true;
}

std::vector<uint32_t> ReadDcPixels(HDC dc, const Rect& r)
{
    if (r.width <= 0 || r.height <= 0) return {};
    PixelBuffer buffer(dc, r.width, r.height);
    if (!buffer.pixels) return {};
    BitBlt(buffer.dc.get(), 0, 0, r.width, r.height, dc, r.x, r.y, SRCCOPY);
    GdiFlush();
    return std::vector<uint32_t>(buffer.pixels, buffer.pixels + static_cast<size_t>(r.width) * r.height);
}
