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
import random
import shlex
import shutil
import struct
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
# Figures the tool writes to PNG in bands on several threads: noise on every
# pixel (a photograph, deflated with Huffman codes alone) and on half of
# them (run lengths), made by write_photograph.
PHOTOGRAPHS = {"photograph.bmp": 640, "half-photograph.bmp": 320}
PHOTOGRAPH_SIZE = (640, 480)


def write_photograph(path, noisy_columns):
    """A 24-bit BMP of seeded noise in its first columns, white in the others."""
    width, height = PHOTOGRAPH_SIZE
    stride = (width * 3 + 3) // 4 * 4
    noise = random.Random(path.name)
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", 54 + stride * height, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height,
                              2835, 2835, 0, 0))
        for _ in range(height):
            row = noise.randbytes(noisy_columns * 3) + b"\xff" * ((width - noisy_columns) * 3)
            out.write(row + bytes(stride - len(row)))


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


def cases(models, bmpsuite, photographs):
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
    for figure in PHOTOGRAPHS:
        table.append((f"{figure}-{models[0]}-50",
                      ["-b", str(photographs / figure), "-m", models[0], "-p", "50"]))
    return table


def run(tool, arguments, output, folder):
    # An empty folder of its own: no afb7.bmp there for the tool to pick up.
    result = subprocess.run(tool + arguments + [output], cwd=folder, capture_output=True,
                            text=True, timeout=300)
    data = (Path(folder) / output).read_bytes() if result.returncode == 0 else b""
    return result.returncode, result.stderr, data


def picture_problem(output, ref, got):
    """What differs between two pictures, or None: BMP files byte for byte,
    PNG files pixel for pixel."""
    if ref == got:
        return None
    if not output.endswith(".png"):
        first = next((i for i, (x, y) in enumerate(zip(ref, got)) if x != y),
                     min(len(ref), len(got)))
        differing = sum(x != y for x, y in zip(ref, got))
        return (f"{output}: {differing} of {len(ref)} bytes differ, "
                f"the first at offset {first}")
    w1, h1, c1, pixels1 = read_rgb_png(ref)
    w2, h2, c2, pixels2 = read_rgb_png(got)
    if (w1, h1, c1) != (w2, h2, c2):
        return f"{output}: {w2}x{h2}x{c2}, expected {w1}x{h1}x{c1}"
    differing = [(i // c1 % w1, i // c1 // w1) for i in range(0, len(pixels1), c1)
                 if pixels1[i:i + c1] != pixels2[i:i + c1]]
    if differing:
        return f"{output}: {len(differing)} pixels differ, the first at {differing[0]}"
    return None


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
            elif problem := picture_problem(output, ref[2], got[2]):
                problems.append(problem)
    return name, problems


# Names outside ASCII, standard output, an OUTPUT that is the figure, and the
# exit statuses: each case runs in a folder holding a figure as
# Zoë/figuur.bmp, and must end with the status given, the same messages and
# standard output as the reference's, and the same files left in the folder.
# FIGURE stands for the bmpsuite's own copy of the figure. A case marked
# READ_ONLY runs with Zoë/figuur.bmp read-only, which Windows programs under
# Wine see as the read-only attribute; root may write any file, so a Linux
# tool, native or emulated, is run as nobody there.
NAMED_FIGURE = "pal8.bmp"
READ_ONLY = "read-only"
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
NAMED_CASES = [
    ("unicode-bmp", 0, ["-b", "Zoë/figuur.bmp", "-p", "65", "Zoë/tekening.bmp"]),
    ("unicode-png", 0, ["-b", "Zoë/figuur.bmp", "-m", "linear", "Zoë/tekening.png"]),
    ("unicode-new-folder-name", 0, ["-m", "uniform", "Zoë/ëën.png"]),
    ("stdout-bmp", 0, ["-b", "Zoë/figuur.bmp", "-f", "bmp", "-"]),
    ("stdout-png", 0, ["-p", "45", "-f", "png", "-"]),
    # An existing file that is not the figure is replaced, not refused.
    ("replace-existing-file", 0, ["-b", "FIGURE", "-f", "bmp", "Zoë/figuur.bmp"]),
    # Unless it is read-only: the user may not write it, as cp and copy find.
    ("read-only-output", 1, ["-f", "bmp", "Zoë/figuur.bmp"], READ_ONLY),
    ("output-is-figure", 1, ["-b", "Zoë/figuur.bmp", "Zoë/figuur.bmp"]),
    ("output-is-figure-other-name", 1, ["-b", "Zoë/../Zoë/figuur.bmp", "-f", "bmp",
                                        "Zoë/./figuur.bmp"]),
    ("missing-figure", 1, ["-b", "Zoë/geen.bmp", "Zoë/uit.png"]),
    ("missing-folder", 1, ["Geen/uit.png"]),
    ("bad-percent", 2, ["-p", "0", "uit.png"]),
    ("unknown-option", 2, ["--kleur", "rood", "uit.png"]),
    ("bad-extension", 2, ["uit.gif"]),
    ("no-output", 2, ["-p", "30"]),
]


def run_named(tool, arguments, folder, figure, backslashes, read_only, linux):
    (folder / "Zoë").mkdir()
    shutil.copyfile(figure, folder / "Zoë" / "figuur.bmp")
    if read_only:
        (folder / "Zoë" / "figuur.bmp").chmod(0o444)
        if linux and os.geteuid() == 0:
            folder.chmod(0o755)
            tool = AS_NOBODY + tool
    arguments = [str(figure) if word == "FIGURE" else word for word in arguments]
    if backslashes:
        arguments = [word.replace("/", "\\") for word in arguments]
    result = subprocess.run(tool + arguments, cwd=folder, capture_output=True, timeout=300)
    messages = result.stderr.decode("utf-8").replace("\r\n", "\n")
    if backslashes:
        messages = messages.replace("\\", "/")
    files = {str(path.relative_to(folder)): path.read_bytes()
             for path in sorted(folder.rglob("*")) if path.is_file()}
    return result.returncode, messages, result.stdout, files


def compare_named(case, reference, candidate, figure, backslashes, linux_candidate):
    name, status, arguments = case[:3]
    read_only = READ_ONLY in case[3:]
    problems = []
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        ref = run_named(reference, arguments, Path(a), figure, False, read_only, True)
        got = run_named(candidate, arguments, Path(b), figure, backslashes, read_only,
                        linux_candidate)
    if ref[0] != status:
        problems.append(f"the reference ended with status {ref[0]}, expected {status}")
    if got[:2] != ref[:2]:
        problems.append(f"status {got[0]} {got[1]!r}, expected {ref[0]} {ref[1]!r}")
    if "-" in arguments and status == 0 and not ref[2]:
        problems.append("the reference wrote nothing to standard output")
    kind = arguments[arguments.index("-f") + 1] if "-f" in arguments else "bytes"
    if problem := picture_problem(f"stdout.{kind}", ref[2], got[2]):
        problems.append(f"standard output: {problem}")
    if sorted(got[3]) != sorted(ref[3]):
        problems.append(f"files {sorted(got[3])}, expected {sorted(ref[3])}")
    else:
        for file in ref[3]:
            if problem := picture_problem(file, ref[3][file], got[3][file]):
                problems.append(problem)
    return name + ("-backslashes" if backslashes else ""), problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True, help="the tool whose pictures are right")
    parser.add_argument("--candidate", required=True, help="the tool to check")
    parser.add_argument("--emulator", default="", help="command that runs the candidate")
    parser.add_argument("--bmpsuite", default=str(SOURCE / "tests" / "data" / "bmpsuite"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--backslashes", action="store_true",
                        help="also give the candidate its names with backslashes, as on Windows")
    options = parser.parse_args()

    reference = [str(Path(options.reference).resolve())]
    emulator = shlex.split(options.emulator)
    candidate = emulator + [str(Path(options.candidate).resolve())]
    # Windows programs run under Wine; any other emulator runs a Linux tool.
    linux_candidate = not any(Path(word).name.startswith("wine") for word in emulator)
    models = model_names(reference)
    if model_names(candidate) != models:
        sys.exit("the two tools name different models")
    with tempfile.TemporaryDirectory(prefix="ortalvin-compare-") as photographs:
        photographs = Path(photographs)
        for figure, noisy_columns in PHOTOGRAPHS.items():
            write_photograph(photographs / figure, noisy_columns)
        table = cases(models, Path(options.bmpsuite).resolve(), photographs)

        figure = Path(options.bmpsuite).resolve() / "g" / NAMED_FIGURE
        checks = [lambda c=case: compare(c, reference, candidate) for case in table]
        for backslashes in [False, True] if options.backslashes else [False]:
            checks += [lambda c=case, s=backslashes: compare_named(c, reference, candidate,
                                                                   figure, s, linux_candidate)
                       for case in NAMED_CASES]

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            for name, problems in pool.map(lambda check: check(), checks):
                if problems:
                    failed += 1
                    for problem in problems:
                        print(f"MISMATCH {name}: {problem}")
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
