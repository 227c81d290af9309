#pragma once
// The pages of the main window: the feedback page, the turning ring and the thank-you page.
//
// What the user sees is the page as PaintWholePage draws it in one pass. The window
// paints it in layers that give the same pixels at a fraction of the cost: the decoded images
// are kept across paints; the sky is scaled into a base layer once per size and DPI; each page
// (band, logo and texts over a copy of the base) is composed once per size, DPI and language;
// the ring's rectangle (page, turned ring and label) is drawn once per angle; and a paint copies
// only its dirty rectangle. A ring tick therefore copies just the ring's rectangle. The sky is
// scaled and the ring turned by our own code (ui/image_transform.h), in the one-pass paint too.
#include <windows.h>
#include <cstdint>
#include <vector>

#include "ui/geometry.h"

// What a page shows: the phase picks the page, ringAngle turns the ring (degrees).
struct PageView {
    int32_t phase;
    int32_t ringAngle;
};

// The ring's rectangle in the window's client coordinates, from the window's size and DPI.
Rect RingRectOf(HWND window);

// WM_PAINT of the main window: the dirty rectangle (client coordinates) of the page view
// shows, through the kept layers, and is copied to paintDc.
void PaintPage(HWND window, HDC paintDc, const RECT& dirty, const PageView& view);
// The one-pass paint: the whole page drawn into a back buffer from the decoded
// images and copied to target. The reference the layers must equal; also the way out when no
// layer can be made.
void PaintWholePage(HWND window, HDC target, const PageView& view);
// Draws the ring's frame for this angle ahead of its tick (in idle time). True when it drew
// one; false when the frame was already there or cannot be made.
bool PrepareRingFrame(HWND window, int32_t angle);
// What the window about to be made will need first.
struct ArtAhead {
    std::vector<int> controlStrips;  // PNG resources its controls are about to load
    int width = 0, height = 0;       // its client area in pixels; 0: unknown
    int dpiX = 96, dpiY = 96;        // its DPI
};
// Starts decoding the feedback page's images on another thread, so that they are ready when the
// window's first paint needs them (the window and its controls are made meanwhile). The same
// thread first decodes the controls' images (ui/png_image.h) and, once the page's images are
// decoded, composes the feedback page's layer for the window's size and DPI, which its first
// paint then only copies. Needs GDI+ running.
void PreparePageArt(const ArtAhead& ahead = {});
// Drops the decoded images, the control images decoded ahead and every composed layer; the next
// paint decodes and composes again. Called when the window goes, and wherever the art would change.
void ReleasePageArt();
