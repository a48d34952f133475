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
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
from png_rgb import read_rgb_png  # noqa: E402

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
                w1, h1, c1, pixels1 = read_rgb_png(ref[2])
                w2, h2, c2, pixels2 = read_rgb_png(got[2])
                if (w1, h1, c1) != (w2, h2, c2):
                    problems.append(f"{output}: {w2}x{h2}x{c2}, expected {w1}x{h1}x{c1}")
                else:
                    differing = [(i // c1 % w1, i // c1 // w1) for i in range(0, len(pixels1), c1)
                                 if pixels1[i:i + c1] != pixels2[i:i + c1]]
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
