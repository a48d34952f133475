#!/usr/bin/env python3
"""Runs two builds of ortalvin-render on one table of cases and checks that
they draw the same pictures: byte-identical BMP files, and PNG files with the
same pixels (the compressed bytes may differ with the zlib at hand).

Meant for a cross build against the native one, e.g.

    compare_render.py --reference build/release/render/ortalvin-render \\
        --candidate build/arm64/render/ortalvin-render --emulator qemu-aarch64

Ends with 'N passed, N failed'; exit status 0 when every case matched.
"""

import argparse
import concurrent.futures
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
SPINS = range(5, 101, 5)
# Several sizes (127x64, 127x32, 124x61 to 126x63) and every pixel format the
# reader keeps: 1, 4 and 8 bits with a colour table (plain, RLE, OS/2 header,
# top-down), 16 bits 555 and 565, 24 bits, 32 bits plain and with bit fields.
FIGURES = [
    "pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp", "pal8nonsquare.bmp", "pal8os2.bmp",
    "pal8rle.bmp", "pal8topdown.bmp", "pal8w124.bmp", "pal8w125.bmp", "pal8w126.bmp",
    "rgb16.bmp", "rgb16-565.bmp", "rgb24.bmp", "rgb32.bmp", "rgb32bf.bmp",
]
FIGURE_SPINS = (5, 50, 100)
LARGE_PAGE = "770x642"
LARGE_PAGE_SPINS = (15, 60)


def model_names(tool):
    """The models the tool's --help lists after -m."""
    help_text = subprocess.run(tool + ["--help"], capture_output=True, text=True,
                               check=True).stdout
    lines = help_text.splitlines()
    start = next(i for i, line in enumerate(lines) if "--model" in line)
    text = lines[start].split(">", 1)[1]
    for line in lines[start + 1:]:
        if line.lstrip().startswith("-"):
            break
        text += " " + line.strip()
    text = text.split("(default", 1)[0]
    return [name.strip() for name in text.split("|") if name.strip()]


def cases(models, bmpsuite):
    """(name, arguments before OUTPUT) for every case of the table."""
    table = []
    for model in models:
        for spin in SPINS:
            table.append((f"page-{model}-{spin}", ["-m", model, "-p", str(spin)]))
    for figure in FIGURES:
        path = bmpsuite / "g" / figure
        for model in models:
            for spin in FIGURE_SPINS:
                table.append((f"{figure}-{model}-{spin}",
                              ["-b", str(path), "-m", model, "-p", str(spin)]))
    for model in models:
        for spin in LARGE_PAGE_SPINS:
            table.append((f"page{LARGE_PAGE}-{model}-{spin}",
                          ["--size", LARGE_PAGE, "-m", model, "-p", str(spin)]))
    return table


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_pixels(data):
    """(width, height, rows of RGBA tuples) of a non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, palette, alphas = 8, b"", [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace:
                raise ValueError("interlaced PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits_per_pixel = channels * depth
    stride = (width * bits_per_pixel + 7) // 8
    step = max(1, bits_per_pixel // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            upper_left = previous[i - step] if i >= step else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2,
                                  paeth(left, up, upper_left))[kind]) & 0xFF
        previous = line
        samples = []
        if depth < 8:
            for x in range(width * channels):
                bit = x * depth
                samples.append((line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1))
        elif depth == 8:
            samples = list(line)
        else:
            samples = [v >> 8 for v in struct.unpack(f">{len(line) // 2}H", line)]
        row = []
        for x in range(width):
            s = samples[x * channels:(x + 1) * channels]
            if colour == 3:
                rgb = palette[s[0]]
                row.append(rgb + (alphas[s[0]] if s[0] < len(alphas) else 255,))
            else:
                if depth < 8:
                    s = [v * 255 // ((1 << depth) - 1) for v in s]
                if colour == 0:
                    row.append((s[0], s[0], s[0], 255))
                elif colour == 4:
                    row.append((s[0], s[0], s[0], s[1]))
                elif colour == 2:
                    row.append((s[0], s[1], s[2], 255))
                else:
                    row.append(tuple(s))
        rows.append(row)
    return width, height, rows


def run(tool, arguments, output, folder):
    # An empty folder of its own: no afb7.bmp there for the tool to pick up.
    result = subprocess.run(tool + arguments + [output], cwd=folder, capture_output=True,
                            text=True, timeout=300)
    data = (Path(folder) / output).read_bytes() if result.returncode == 0 else b""
    return result.returncode, result.stderr, data


def compare(case, reference, candidate):
    name, arguments = case
    problems = []
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        for output in ("out.bmp", "out.png"):
            ref = run(reference, arguments, output, a)
            got = run(candidate, arguments, output, b)
            if ref[:2] != got[:2]:
                problems.append(f"{output}: status {got[0]} {got[1]!r}, "
                                f"expected {ref[0]} {ref[1]!r}")
            elif ref[0] != 0:
                problems.append(f"{output}: both fail with status {ref[0]} {ref[1]!r}")
            elif output.endswith(".bmp") and ref[2] != got[2]:
                first = next((i for i, (x, y) in enumerate(zip(ref[2], got[2])) if x != y),
                             min(len(ref[2]), len(got[2])))
                differing = sum(x != y for x, y in zip(ref[2], got[2]))
                problems.append(f"{output}: {differing} of {len(ref[2])} bytes differ, "
                                f"the first at offset {first}")
            elif output.endswith(".png") and ref[2] != got[2]:
                w1, h1, rows1 = png_pixels(ref[2])
                w2, h2, rows2 = png_pixels(got[2])
                if (w1, h1) != (w2, h2):
                    problems.append(f"{output}: {w2}x{h2}, expected {w1}x{h1}")
                else:
                    differing = [(x, y) for y in range(h1) for x in range(w1)
                                 if rows1[y][x] != rows2[y][x]]
                    if differing:
                        problems.append(f"{output}: {len(differing)} pixels differ, "
                                        f"the first at {differing[0]}")
    return name, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True, help="the tool whose pictures are right")
    parser.add_argument("--candidate", required=True, help="the tool to check")
    parser.add_argument("--emulator", default="", help="command that runs the candidate")
    parser.add_argument("--bmpsuite", default=str(SOURCE / "tests" / "data" / "bmpsuite"))
    parser.add_argument("--jobs", type=int, default=2)
    options = parser.parse_args()

    reference = [str(Path(options.reference).resolve())]
    candidate = shlex.split(options.emulator) + [str(Path(options.candidate).resolve())]
    models = model_names(reference)
    if model_names(candidate) != models:
        sys.exit("the two tools name different models")
    table = cases(models, Path(options.bmpsuite).resolve())

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for name, problems in pool.map(lambda c: compare(c, reference, candidate), table):
            if problems:
                failed += 1
                for problem in problems:
                    print(f"MISMATCH {name}: {problem}")
    print(f"{len(table) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
