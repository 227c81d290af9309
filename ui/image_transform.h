#pragma once
// Our own drawing of a decoded image scaled and turned onto a 32-bit surface: bilinear
// sampling in fixed point, composited over what the surface holds (source over). It stands in
// for GDI+'s DrawImage through a transform, whose resampling under Wine is per-pixel floating
// point (a ring frame 13-31 ms, the sky scaled to 144 DPI about a third of a second; far more
// where x87 code is emulated). The sampling is the one GDI+ does under Wine: destination pixel
// (x, y) maps through the inverse placement to an image point, sampled between the image's
// pixels at whole coordinates; points outside the image leave the pixel as it was.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/gdiplus_include.h"
#include "ui/geometry.h"

// An image's pixels, premultiplied 0xAARRGGBB, top row first.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool Empty() const { return pixels.empty(); }
};

// The bitmap's pixels read once (premultiplied). False (image left empty) when they cannot be read.
bool ReadPixelImage(Gdiplus::Bitmap* bitmap, PixelImage& image);

// Where the image lands: scaled to width x height pixels, its centre at (centerX, centerY) of the
// surface, turned clockwise by degrees about that centre.
struct ImagePlacement {
    double centerX = 0;
    double centerY = 0;
    double width = 0;
    double height = 0;
    double degrees = 0;
};

// A 32-bit top-down surface of pixels (0xAARRGGBB or 0x00RRGGBB) the image is drawn onto.
struct PixelTarget {
    uint32_t* pixels;
    int width;
    int height;
    int stride;  // in pixels
};

// Draws the image onto target, touching only pixels inside clip (target coordinates) that the
// placed image covers. Destination pixels whose centre maps outside the image stay untouched.
void DrawImagePlaced(const PixelTarget& target, const Rect& clip, const PixelImage& image,
                     const ImagePlacement& placement);

// The same onto a device context: the rectangle the image touches within clip is read into a
// 32-bit buffer, drawn on and written back. False when no buffer can be made.
bool DrawImagePlaced(HDC target, const Rect& clip, const PixelImage& image, const ImagePlacement& placement);

// The pixels of a rectangle of a device context (0xAARRGGBB as the surface holds them, top row
// first); empty when they cannot be read.
std::vector<uint32_t> ReadDcPixels(HDC dc, const Rect& r);
