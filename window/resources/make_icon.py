#!/usr/bin/env python3
"""Draws the program icon: a red saturation curve over gray component bars
on a white page, as the window plots it. Writes ortalvin-<size>.png and the
scalable ortalvin.svg of the same design beside this script; the icons are
kept in the repository, so this runs only when the design changes.
"""

import bisect
import math
import pathlib
import struct
import zlib

# Larger sizes come from the installed SVG; a 256-pixel copy in the window's
# own resource would cost more memory than the rest of the icon.
SIZES = (16, 32, 48)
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


def svg():
    # The unit square becomes a 256-unit view box; the round pen is a stroke
    # clipped to the frame's rows, as near_curve() keeps it.
    unit = 256

    def at(value):
        return f"{value * unit:.2f}".rstrip("0").rstrip(".")

    frame_width = FRAME_RIGHT - FRAME_LEFT
    frame_height = FRAME_BOTTOM - FRAME_TOP
    bars = "\n".join(
        f'  <rect x="{at(x - BAR_HALF_WIDTH)}" y="{at(FRAME_TOP)}" width="{at(2 * BAR_HALF_WIDTH)}" '
        f'height="{at(length)}" fill="rgb{GRAY}"/>' for x, length in BARS)
    points = " L".join(f"{at(x)},{at(y)}" for x, y in CURVE_POINTS[::20] + [CURVE_POINTS[-1]])
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{unit}" height="{unit}" viewBox="0 0 {unit} {unit}">
  <defs>
    <clipPath id="frame">
      <rect x="0" y="{at(FRAME_TOP)}" width="{unit}" height="{at(frame_height)}"/>
    </clipPath>
  </defs>
  <rect width="{unit}" height="{unit}" fill="rgb{WHITE}"/>
  <rect x="{at(FRAME_LEFT - BORDER / 2)}" y="{at(FRAME_TOP - BORDER / 2)}" width="{at(frame_width + BORDER)}" height="{at(frame_height + BORDER)}" fill="none" stroke="rgb{FRAME}" stroke-width="{at(BORDER)}"/>
{bars}
  <path d="M{points}" fill="none" stroke="rgb{RED}" stroke-width="{at(2 * CURVE_HALF_WIDTH)}" stroke-linecap="round" stroke-linejoin="round" clip-path="url(#frame)"/>
</svg>
""".replace(", ", ",")


def main():
    folder = pathlib.Path(__file__).resolve().parent
    for size in SIZES:
        (folder / f"ortalvin-{size}.png").write_bytes(png(size, render(size)))
    (folder / "ortalvin.svg").write_text(svg())


if __name__ == "__main__":
    main()
