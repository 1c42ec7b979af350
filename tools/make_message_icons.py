#!/usr/bin/env python3
"""Draws the four 34 x 34 icons of the message window as 24-bit BMP files (fuchsia is the
transparent colour): stop, warning ("figy"), information and question ("kerd").

Run once by hand when an icon changes; the results live in resources/bitmaps/.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_bitmaps import Picture  # noqa: E402

SIZE = 34
RED, DARK_RED, WHITE = (220, 30, 30), (140, 0, 0), (255, 255, 255)
YELLOW, DARK_YELLOW, BLACK = (255, 215, 0), (150, 110, 0), (0, 0, 0)
PALE_BLUE, MID_BLUE, DARK_BLUE = (200, 225, 250), (90, 130, 190), (0, 40, 140)


def stop():
    p = Picture(SIZE, SIZE)
    c = SIZE / 2
    p.fill(lambda x, y: math.hypot(x - c, y - c) <= 16, DARK_RED)
    p.fill(lambda x, y: math.hypot(x - c, y - c) <= 14.5, RED)
    p.thick_line([(10.5, 10.5), (23.5, 23.5)], 4.2, WHITE)
    p.thick_line([(23.5, 10.5), (10.5, 23.5)], 4.2, WHITE)
    return p


def triangle_inside(x, y, top, bottom, half):
    if not top <= y <= bottom:
        return False
    w = half * (y - top) / (bottom - top)
    return abs(x - SIZE / 2) <= w


def warning():
    p = Picture(SIZE, SIZE)
    p.fill(lambda x, y: triangle_inside(x, y, 1, 32, 16.5), DARK_YELLOW)
    p.fill(lambda x, y: triangle_inside(x, y, 3.5, 30.5, 14.2), YELLOW)
    c = SIZE / 2
    p.thick_line([(c, 11), (c, 21.5)], 3.4, BLACK)
    p.fill(lambda x, y: math.hypot(x - c, y - 26.2) <= 1.9, BLACK)
    return p


def bubble():
    p = Picture(SIZE, SIZE)
    cx, cy, rx, ry = 17, 14.5, 16, 13

    def inside(x, y, grow):
        return ((x - cx) / (rx + grow)) ** 2 + ((y - cy) / (ry + grow)) ** 2 <= 1

    def tail(x, y, grow):
        # A small triangle from the bubble's lower left down to the corner.
        return 25 <= y <= 33 + grow and 6 - grow <= x <= 15 + grow - (y - 25) * 1.1

    p.fill(lambda x, y: inside(x, y, 0) or tail(x, y, 0), MID_BLUE)
    p.fill(lambda x, y: inside(x, y, -1.4) or tail(x, y, -1.4), PALE_BLUE)
    return p


def info():
    p = bubble()
    c = 17
    p.fill(lambda x, y: math.hypot(x - c, y - 7.5) <= 2.1, DARK_BLUE)
    p.thick_line([(c, 12), (c, 21.5)], 3.6, DARK_BLUE)
    p.thick_line([(c - 3, 22), (c + 3, 22)], 1.6, DARK_BLUE)
    return p


def question():
    p = bubble()
    c = 17
    # The hook: from the left, over the top and down the right side towards the centre.
    arc = [(c - 5 * math.cos(a), 10 - 4.5 * math.sin(a)) for a in
           [i * math.pi / 10 for i in range(0, 16)]]
    p.thick_line(arc + [(c, 16.5), (c, 19)], 3.2, DARK_BLUE)
    p.fill(lambda x, y: math.hypot(x - c, y - 23.2) <= 2.0, DARK_BLUE)
    return p


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    stop().save(out / "msg_stop34.bmp")
    warning().save(out / "msg_figy34.bmp")
    info().save(out / "msg_info34.bmp")
    question().save(out / "msg_kerd34.bmp")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "bitmaps")
