#pragma once
// Images decoded from the program's own resources of type "PNG".
#include "ui/gdiplus_include.h"

// The decoded bitmap and the locked movable block holding the resource bytes it was decoded
// from (GDI+ may read the stream for as long as the bitmap lives).
class PngImage {
public:
    PngImage() = default;
    ~PngImage() { Release(); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    // Deletes the bitmap, then unlocks and frees the block.
    void Release();
    bool Empty() const { return m_bitmap == nullptr; }
    Gdiplus::Bitmap* bitmap() const { return m_bitmap; }
    int Width() const;   // pixels; 0 when empty
    int Height() const;  // pixels; 0 when empty

private:
    friend bool LoadPngResource(PngImage& image, int resourceId);
    friend bool DecodePngResource(PngImage& image, int resourceId);
    Gdiplus::Bitmap* m_bitmap = nullptr;
    HGLOBAL m_block = nullptr;
};

// Releases what image held, then decodes the "PNG" resource resourceId of the program's own
// module into it, or copies the image decoded ahead by PrefetchPngResources. False (logged,
// image left empty) when the resource is missing, empty or cannot be decoded.
bool LoadPngResource(PngImage& image, int resourceId);

// Decodes resources ahead, on the calling thread (while another one makes windows), so that
// LoadPngResource copies their pixels instead of decoding them where it is called. The images
// are kept until ReleasePrefetchedPngs, which must come before GDI+ shuts down.
void PrefetchPngResources(const int* resourceIds, size_t count);
void ReleasePrefetchedPngs();
