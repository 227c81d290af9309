#!/usr/bin/env python3
"""Writes the small PNG strips the UI tests load (tests/ui/strips/*.png).

Each frame is filled with one opaque colour, so a pixel read back from a painted control
tells which frame was drawn. Only the standard library is needed; run it again after a change
and commit the PNGs it writes.
"""
import os
import struct
import zlib

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
YELLOW = (255, 255, 0)
MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)
ORANGE = (255, 128, 0)


def write_png(path, width, rows):
    """rows: list of rows, each a list of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def strip(path, width, frame_height, colours):
    rows = []
    for colour in colours:
        rows += [[colour + (255,)] * width for _ in range(frame_height)]
    write_png(path, width, rows)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strips")
    os.makedirs(out, exist_ok=True)
    strip(os.path.join(out, "one_frame.png"), 20, 10, [RED])
    strip(os.path.join(out, "two_frames.png"), 20, 10, [RED, GREEN])
    strip(os.path.join(out, "three_frames.png"), 20, 10, [RED, GREEN, BLUE])
    strip(os.path.join(out, "four_frames.png"), 20, 10, [RED, GREEN, BLUE, YELLOW])
    strip(os.path.join(out, "split_arrow.png"), 10, 10, [MAGENTA, CYAN, ORANGE])
    # One frame whose top half is red and bottom half blue: shows a half turn.
    write_png(os.path.join(out, "half_and_half.png"), 20,
              [[RED + (255,)] * 20 for _ in range(10)] + [[BLUE + (255,)] * 20 for _ in range(10)])
    with open(os.path.join(out, "not_a_png.bin"), "wb") as f:
        f.write(b"this is no image at all")


if __name__ == "__main__":
    main()
