#!/usr/bin/env python3
"""Draws the program's small pictures as 24-bit BMP files (fuchsia is the transparent colour).

Run once by hand when a picture changes; the results live in resources/bitmaps/.
"""
import math
import struct
import sys
from pathlib import Path

FUCHSIA = (255, 0, 255)


class Picture:
    def __init__(self, w, h, bg=FUCHSIA):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, inside, c):
        """Paints every pixel whose centre satisfies inside(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def thick_line(self, pts, width, c):
        def dist(px, py, a, b):
            (ax, ay), (bx, by) = a, b
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(px - ax - t * dx, py - ay - t * dy)

        segs = list(zip(pts, pts[1:]))
        self.fill(lambda x, y: any(dist(x, y, a, b) <= width / 2 for a, b in segs), c)

    def save(self, path):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in reversed(range(self.h)):
            line = bytearray()
            for r, g, b in self.px[y]:
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        Path(path).write_bytes(header + info + data)


def check_mark(size, width):
    p = Picture(size, size)
    s = size / 24.0
    p.thick_line([(4 * s, 12.5 * s), (9.5 * s, 18 * s), (20 * s, 5.5 * s)], width * s, (0, 150, 40))
    return p


def triangle(size):
    p = Picture(size, size)
    p.fill(lambda x, y: x >= 5 and x - 5 <= (8 - abs(y - 8)) * 0.9 and 3 <= y <= 13, (0, 0, 0))
    return p


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    check_mark(24, 3.6).save(out / "start_check24.bmp")
    triangle(16).save(out / "step_arrow16.bmp")
    check_mark(16, 3.2).save(out / "step_done16.bmp")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "bitmaps")
