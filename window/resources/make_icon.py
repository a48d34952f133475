#!/usr/bin/env python3
"""Draws the program icon: a red saturation curve over gray component bars
on a white page, as the window plots it. Writes ortalvin-<size>.png beside
this script; the icons are kept in the repository, so this runs only when
the design changes.
"""

import bisect
import math
import pathlib
import struct
import zlib

SIZES = (16, 32, 48, 256)
# Each pixel is the average of SUPERSAMPLE × SUPERSAMPLE samples, for smooth edges.
SUPERSAMPLE = 4

WHITE = (255, 255, 255)
FRAME = (96, 96, 96)
GRAY = (128, 128, 128)
RED = (255, 0, 0)

# The design on a unit square, y downward: the plot frame, the bars hanging
# from its top edge and the curve rising from its bottom left corner.
FRAME_LEFT, FRAME_RIGHT, FRAME_TOP, FRAME_BOTTOM = 0.14, 0.88, 0.12, 0.86
BORDER = 0.035
BARS = ((0.26, 0.42), (0.40, 0.30), (0.54, 0.21), (0.68, 0.14), (0.82, 0.09))
BAR_HALF_WIDTH = 0.028
CURVE_HALF_WIDTH = 0.045
EXPIRY = 0.28


def curve_y(x):
    t = (x - FRAME_LEFT) / (FRAME_RIGHT - FRAME_LEFT)
    level = 1 - math.exp(-t / EXPIRY)
    return FRAME_BOTTOM - level * (FRAME_BOTTOM - FRAME_TOP)


CURVE_XS = [FRAME_LEFT + (FRAME_RIGHT - FRAME_LEFT) * i / 2000 for i in range(2001)]
CURVE_POINTS = [(x, curve_y(x)) for x in CURVE_XS]


def near_curve(x, y):
    # A round pen along the curve, kept inside the frame.
    if not FRAME_TOP <= y <= FRAME_BOTTOM:
        return False
    first = bisect.bisect_left(CURVE_XS, x - CURVE_HALF_WIDTH)
    last = bisect.bisect_right(CURVE_XS, x + CURVE_HALF_WIDTH)
    limit = CURVE_HALF_WIDTH * CURVE_HALF_WIDTH
    return any((x - cx) ** 2 + (y - cy) ** 2 <= limit for cx, cy in CURVE_POINTS[first:last])


def colour_at(x, y):
    if near_curve(x, y):
        return RED
    for bar_x, length in BARS:
        if abs(x - bar_x) <= BAR_HALF_WIDTH and FRAME_TOP <= y <= FRAME_TOP + length:
            return GRAY
    inside_outer = (FRAME_LEFT - BORDER <= x <= FRAME_RIGHT + BORDER
                    and FRAME_TOP - BORDER <= y <= FRAME_BOTTOM + BORDER)
    inside_inner = FRAME_LEFT <= x <= FRAME_RIGHT and FRAME_TOP <= y <= FRAME_BOTTOM
    if inside_outer and not inside_inner:
        return FRAME
    return WHITE


def render(size):
    rows = []
    samples = SUPERSAMPLE * SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = (px + (sx + 0.5) / SUPERSAMPLE) / size
                    y = (py + (sy + 0.5) / SUPERSAMPLE) / size
                    for channel, value in enumerate(colour_at(x, y)):
                        total[channel] += value
            row.extend(round(value / samples) for value in total)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    pixels = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    folder = pathlib.Path(__file__).resolve().parent
    for size in SIZES:
        (folder / f"ortalvin-{size}.png").write_bytes(png(size, render(size)))


if __name__ == "__main__":
    main()
