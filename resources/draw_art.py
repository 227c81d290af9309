#!/usr/bin/python3
"""Draws the uninstaller window's artwork and the program icon into resources/art/.

    /usr/bin/python3 resources/draw_art.py      (needs Debian's python3-pil and fonts-liberation)

The generated files are committed, so building never needs Python; run this again after changing
the art and commit what it wrote. Output is deterministic: the same script gives the same bytes.

Every shape is rasterised at SS times the final size (pixel centres tested against exact polygons)
and box-filtered down, which anti-aliases edges without blurring the ones that fall on pixel
boundaries. Strips are frames of equal height stacked top to bottom, in the order the window's
controls expect them (see images.rc).
"""
import math
import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "art")
FONT_BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"

BLUE = (0x00, 0x7B, 0xFF)          # the product blue, 0xFF007BFF
BLUE_DARK = (0x00, 0x6A, 0xDE)     # pressed / darker bar
BLUE_PALE = (0xB8, 0xDD, 0xFF)     # the window's light-blue accents (divider, unchecked captions)
WHITE = (0xFF, 0xFF, 0xFF)
GREY = (0xBD, 0xC3, 0xCA)          # disabled check box


# ---- rasterising -------------------------------------------------------------------------------

def new_mask(w, h):
    """A coverage mask of a w x h (final pixels) image, at SS resolution."""
    return Image.new("L", (w * SS, h * SS), 0)


def fill_polygon(mask, pts, value=255):
    """Fills the polygon (final-pixel coordinates, even-odd rule) into an SS-resolution mask:
    an SS pixel is set when its centre lies inside, so an edge on a whole final pixel stays crisp."""
    d = ImageDraw.Draw(mask)
    sp = [(x * SS, y * SS) for x, y in pts]
    ys = [p[1] for p in sp]
    j0 = max(0, math.floor(min(ys)))
    j1 = min(mask.height - 1, math.ceil(max(ys)))
    n = len(sp)
    for j in range(j0, j1 + 1):
        yc = j + 0.5
        xs = []
        for k in range(n):
            (xa, ya), (xb, yb) = sp[k], sp[(k + 1) % n]
            if (ya <= yc) != (yb <= yc):
                xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            i0 = max(0, math.ceil(a - 0.5))
            i1 = min(mask.width - 1, math.ceil(b - 0.5) - 1)
            if i1 >= i0:
                d.line([(i0, j), (i1, j)], fill=value)


def shrink(mask, w, h):
    """SS mask -> final coverage (box filter: the mean of the SS x SS samples)."""
    return mask.resize((w, h), Image.BOX)


def layer(w, h, colour, coverage, opacity=1.0):
    """A w x h RGBA layer of one colour whose alpha is the coverage (final size) times opacity."""
    img = Image.new("RGBA", (w, h), colour + (0,))
    if opacity != 1.0:
        coverage = coverage.point(lambda v: round(v * opacity))
    img.putalpha(coverage)
    return img


def over(base, top):
    return Image.alpha_composite(base, top)


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


# ---- shapes (all in final-pixel coordinates) ---------------------------------------------------

def ellipse_pts(cx, cy, rx, ry, steps=96):
    return [(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def round_rect_pts(x0, y0, x1, y1, rx, ry, steps=32):
    """A rectangle whose corners are quarter ellipses of radii rx, ry."""
    pts = []
    for cx, cy, a0 in ((x1 - rx, y0 + ry, -90), (x1 - rx, y1 - ry, 0), (x0 + rx, y1 - ry, 90),
                       (x0 + rx, y0 + ry, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def capsule_pts(p, q, width):
    """A stroke from p to q with round caps."""
    (x0, y0), (x1, y1) = p, q
    ang = math.atan2(y1 - y0, x1 - x0)
    r = width / 2
    pts = []
    for cx, cy, start in ((x1, y1, ang - math.pi / 2), (x0, y0, ang + math.pi / 2)):
        for i in range(25):
            a = start + math.pi * i / 24
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def stroke_mask(w, h, points, width):
    """Polyline with round caps and joins, as a final-size coverage mask."""
    m = new_mask(w, h)
    for p, q in zip(points, points[1:]):
        fill_polygon(m, capsule_pts(p, q, width))
    return shrink(m, w, h)


def shape_mask(w, h, *polys):
    m = new_mask(w, h)
    for poly in polys:
        fill_polygon(m, poly)
    return shrink(m, w, h)


def book_pts(cx, top, width, height, gap, dip):
    """The two pages of an open book seen from the front: each page is a band whose top and bottom
    edges sag towards the spine by `dip`. Returns (left page, right page)."""
    half = width / 2
    pages = []
    for side in (-1, 1):
        edge_top, edge_bottom = [], []
        for i in range(33):
            u = i / 32                                  # 0 at the spine, 1 at the outer edge
            x = cx + side * (gap / 2 + u * (half - gap / 2))
            sag = dip * (1 - u) ** 2
            edge_top.append((x, top + sag))
            edge_bottom.append((x, top + height - dip + sag))
        pages.append(edge_top + edge_bottom[::-1])
    return pages


# ---- the images ---------------------------------------------------------------------------------

def bar_strip(w, frame_h, unit, box, radii, frames):
    """A strip of rounded bars. The button window is clipped to a rounded-rectangle region with
    corner ellipses of half its width and height, which leaves out its last column and row; `box`
    (x0, y0, x1, y1 in units) and the corner `radii` (rx, ry, or None for a pill) keep the bar
    wholly inside that region at 96 and higher DPI, so that its anti-aliased edge never meets the
    region's hard edge."""
    strip = Image.new("RGBA", (w, frame_h * len(frames)), WHITE + (0,))
    x0, y0, x1, y1 = (v * unit for v in box)
    rx, ry = (v * unit for v in radii) if radii else ((y1 - y0) / 2,) * 2
    outer = round_rect_pts(x0, y0, x1, y1, rx, ry)
    t = unit  # the outline is one unit thick: exactly one pixel at 96 DPI
    inner = round_rect_pts(x0 + t, y0 + t, x1 - t, y1 - t, rx - t, ry - t)
    ring = ImageChops.subtract(shape_mask(w, frame_h, outer), shape_mask(w, frame_h, inner))
    for k, (fill, outline) in enumerate(frames):
        frame = Image.new("RGBA", (w, frame_h), WHITE + (0,))
        frame = over(frame, layer(w, frame_h, fill, shape_mask(w, frame_h, outer)))
        if outline is not None:
            frame = over(frame, layer(w, frame_h, outline, ring))
        strip.paste(frame, (0, k * frame_h))
    return strip


def check_box_frame(box_fill, box_outline, tick):
    """One 14 x 14 box: a rounded square from 1 to 13 with a one-pixel border, optionally filled,
    optionally ticked."""
    n = 14
    frame = Image.new("RGBA", (n, n), WHITE + (0,))
    outer = round_rect_pts(1, 1, 13, 13, 2.5, 2.5)
    inner = round_rect_pts(2, 2, 12, 12, 1.5, 1.5)
    if box_fill is not None:
        frame = over(frame, layer(n, n, box_fill, shape_mask(n, n, outer)))
    if box_outline is not None:
        ring = ImageChops.subtract(shape_mask(n, n, outer), shape_mask(n, n, inner))
        frame = over(frame, layer(n, n, box_outline, ring))
    if tick is not None:
        frame = over(frame, layer(n, n, tick, stroke_mask(n, n, [(4.1, 7.1), (6.1, 9.2), (10.0, 4.9)], 1.7)))
    return frame


def strip_of(frames):
    w, h = frames[0].size
    strip = Image.new("RGBA", (w, h * len(frames)), WHITE + (0,))
    for k, f in enumerate(frames):
        strip.paste(f, (0, k * h))
    return strip


def ring_image():
    """148 x 148: a white ring of two arcs separated by two small gaps. Each arc fades towards its
    tail, so the ring reads as turning clockwise (the way the window rotates it)."""
    n, S = 148, 148 * SS
    c = n / 2
    radius, width = 69.5, 7.0
    cap = width / 2
    gap = 22.0                                     # degrees between cap centres
    span = 180.0 - gap
    starts = (-90.0 + gap / 2, 90.0 + gap / 2)     # gaps at the top and bottom
    data = bytearray(S * S)
    for j in range(S):
        y = (j + 0.5) / SS - c
        for i in range(S):
            x = (i + 0.5) / SS - c
            r = math.hypot(x, y)
            if abs(r - radius) > cap:
                continue
            best = None
            theta = math.degrees(math.atan2(y, x))
            for s in starts:
                d = (theta - s) % 360.0
                if d <= span:
                    best = d / span
            if best is None:                       # the round caps beyond each arc's ends
                for s in starts:
                    for d, pos in ((0.0, 0.0), (span, 1.0)):
                        a = math.radians(s + d)
                        if math.hypot(x - radius * math.cos(a), y - radius * math.sin(a)) <= cap:
                            best = pos
            if best is not None:
                data[j * S + i] = round(255 * (0.42 + 0.58 * best ** 1.4))
    mask = Image.frombytes("L", (S, S), bytes(data))
    return layer(n, n, WHITE, shrink(mask, n, n))


def logo_image():
    """278 x 52, shown at half size: a white tile with an open book cut out of it, and the name."""
    w, h = 278, 52
    tile = round_rect_pts(2, 2, 50, 50, 12, 12)
    book = book_pts(26, 15.5, 32, 22, 2.6, 4.0)
    mark = ImageChops.subtract(shape_mask(w, h, tile), shape_mask(w, h, *book))

    font = ImageFont.truetype(FONT_BOLD, 40 * SS)
    text = new_mask(w, h)
    d = ImageDraw.Draw(text)
    left, top, right, bottom = d.textbbox((0, 0), "Lumora", font=font, anchor="ls")
    cap_height = -top                                      # "L" reaches the cap height
    baseline = (26 + cap_height / SS / 2) * SS             # capitals centred on the tile
    d.text((62 * SS, baseline), "Lumora", font=font, fill=255, anchor="ls")
    text = shrink(text, w, h)
    return layer(w, h, WHITE, union(mark, text))


def sky_colour(y):
    """The sky's vertical gradient: close to the product blue down to the text's last line (white
    text keeps a 3:1 contrast there), then lightening quickly into the bottom band."""
    t = y / 403.0
    ease = 0.25 * t ** 2 + 0.75 * t ** 12
    top, bottom = BLUE, (0x60, 0xB0, 0xFF)
    return tuple(round(a + (b - a) * ease) for a, b in zip(top, bottom))


def smooth_curve_pts(w, h, baseline, waves, samples=150):
    """Area below y = baseline + sum(amp * cos(2 pi (x / period) + phase))."""
    pts = []
    for i in range(samples + 1):
        x = -2 + (w + 4) * i / samples
        y = baseline + sum(a * math.cos(2 * math.pi * x / p + ph) for a, p, ph in waves)
        pts.append((x, y))
    return pts + [(w + 2, h + 2), (-2, h + 2)]


def cloud_pts_list(cx, cy, scale):
    """A cumulus of overlapping puffs with a flat base, as a list of polygons."""
    puffs = [(-34, 4, 16), (-14, -8, 22), (12, -14, 26), (36, -2, 18), (52, 8, 11), (-48, 10, 9)]
    polys = [ellipse_pts(cx + dx * scale, cy + dy * scale, r * scale, r * scale) for dx, dy, r in puffs]
    polys.append(round_rect_pts(cx - 56 * scale, cy + 2 * scale, cx + 62 * scale, cy + 20 * scale,
                                9 * scale, 9 * scale))
    return polys


def background_image():
    """600 x 404: blue sky, a soft glow from the upper right, a few faint light discs, low clouds
    and two gentle hills along the bottom. Everything behind the window's white text stays close
    to the product blue; the light shapes live at the edges and in the bottom band."""
    w, h = 600, 404
    img = Image.new("RGBA", (w, h))
    px = img.load()
    for y in range(h):
        c = sky_colour(y)
        for x in range(w):
            px[x, y] = c + (255,)

    # Glow: a broad radial light from above the upper right corner.
    glow = Image.new("L", (w, h))
    gp = glow.load()
    gx, gy, gr = 520.0, -60.0, 430.0
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - gx, y - gy) / gr
            gp[x, y] = round(255 * max(0.0, 1.0 - d) ** 2.0)
    img = over(img, layer(w, h, WHITE, glow, 0.22))

    # Light discs, faint and soft-edged.
    for cx, cy, r, op in ((548, 92, 54, 0.07), (470, 34, 22, 0.08), (60, 118, 34, 0.05),
                          (588, 212, 26, 0.05), (-6, 40, 60, 0.05)):
        disc = shape_mask(w, h, ellipse_pts(cx, cy, r, r)).filter(ImageFilter.GaussianBlur(1.2))
        img = over(img, layer(w, h, WHITE, disc, op))

    # Hills, back to front.
    back = shape_mask(w, h, smooth_curve_pts(w, h, 362, [(12, 520, 0.9), (6, 230, 2.1)]))
    img = over(img, layer(w, h, WHITE, back, 0.10))
    front = shape_mask(w, h, smooth_curve_pts(w, h, 384, [(10, 640, 2.8), (5, 260, 0.4)]))
    img = over(img, layer(w, h, WHITE, front, 0.16))

    # Clouds low on the left and right, clear of the text columns.
    for cx, cy, scale, op in ((92, 318, 0.95, 0.20), (252, 346, 0.55, 0.12), (548, 386, 0.7, 0.16)):
        cloud = shape_mask(w, h, *cloud_pts_list(cx, cy, scale)).filter(ImageFilter.GaussianBlur(2.4))
        img = over(img, layer(w, h, WHITE, cloud, op))

    return img


# ---- the icon ------------------------------------------------------------------------------------

def icon_image(n):
    """n x n: a white open book on a blue rounded tile. The small sizes get whole-pixel geometry."""
    k = n / 16.0
    if n <= 16:
        tile = round_rect_pts(0, 0, 16, 16, 3.5, 3.5)
        book = book_pts(8, 4.0, 12, 8.5, 1.4, 1.6)
    else:
        m = 1.0 * k if n < 256 else 0.5 * k
        r = 3.6 * k
        tile = round_rect_pts(m, m, n - m, n - m, r, r)
        book = book_pts(n / 2, n * 0.285, n * 0.66, n * 0.46, n * 0.055, n * 0.085)
    tile_mask = shape_mask(n, n, tile)
    shade = Image.new("RGBA", (n, n))
    sp = shade.load()
    for y in range(n):
        t = y / max(1, n - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip((0x1E, 0x8C, 0xFF), (0x00, 0x6E, 0xF2)))
        for x in range(n):
            sp[x, y] = c + (255,)
    shade.putalpha(tile_mask)
    return over(shade, layer(n, n, WHITE, shape_mask(n, n, *book)))


def png_bytes(img):
    import io
    buf = io.BytesIO()
    img.save(buf, "PNG", optimize=True)
    return buf.getvalue()


def write_ico(path, images):
    """Writes an .ico: 32-bit DIB entries for the small sizes (every Windows version reads them),
    a PNG entry for 256 px (Vista and later)."""
    blobs = []
    for img in images:
        n = img.width
        if n >= 256:
            blobs.append(png_bytes(img))
            continue
        header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
        rows, mask_rows = [], []
        px = img.load()
        mask_stride = ((n + 31) // 32) * 4
        for y in range(n - 1, -1, -1):                      # bottom-up
            row = bytearray()
            bits = bytearray(mask_stride)
            for x in range(n):
                r, g, b, a = px[x, y]
                row += bytes((b, g, r, a))
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            rows.append(bytes(row))
            mask_rows.append(bytes(bits))
        blobs.append(header + b"".join(rows) + b"".join(mask_rows))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        n = img.width
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blobs))


# ---- main ----------------------------------------------------------------------------------------

def main():
    if not os.path.exists(FONT_BOLD):
        sys.exit("draw_art.py: %s is missing (install fonts-liberation)" % FONT_BOLD)
    os.makedirs(OUT, exist_ok=True)

    def save(name, img, size):
        assert img.size == size, (name, img.size, size)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png_bytes(img))

    save("logo.png", logo_image(), (278, 52))
    save("ring.png", ring_image(), (148, 148))
    save("background.png", background_image(), (600, 404))
    # Completed button, 2 px per unit: white; hover very light blue; disabled light blue. Its
    # caption nearly fills the 230-unit control, so the bar takes the region's own wide shape.
    save("completed_button.png",
         bar_strip(460, 96, 2, (1, 1, 228, 46), (56.5, 11), [(WHITE, None), ((0xEA, 0xF4, 0xFF), None), ((0xCC, 0xE5, 0xFF), None)]),
         (460, 288))
    # Keep-cache box on the white band: normal, checked, disabled, disabled and checked.
    save("keep_cache_box.png",
         strip_of([check_box_frame(None, BLUE, None), check_box_frame(BLUE, None, WHITE),
                   check_box_frame(None, GREY, None), check_box_frame(GREY, None, WHITE)]),
         (14, 56))
    # Reason boxes on the sky: unchecked, checked.
    save("reason_box.png",
         strip_of([check_box_frame(None, BLUE_PALE, None), check_box_frame(WHITE, None, BLUE)]),
         (14, 28))
    save("use_again_button.png", bar_strip(78, 24, 1, (1, 2, 76, 21), None, [(BLUE, None), (BLUE_DARK, None)]), (78, 48))
    save("uninstall_button.png", bar_strip(78, 24, 1, (1, 2, 76, 21), None, [(WHITE, BLUE), (BLUE, None)]), (78, 48))
    write_ico(os.path.join(OUT, "uninstaller.ico"), [icon_image(n) for n in (16, 32, 48, 256)])


if __name__ == "__main__":
    main()
