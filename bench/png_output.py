#!/usr/bin/env python3
"""The tool's PNG output against cp of its figure, and against libpng's defaults, in one run.

Makes three 2048 x 2048 figures in /dev/shm with ImageMagick: a photograph-like one (plasma,
seeded, blurred), the same on the left half of a white page, and a drawing of a few shapes.
Reports, as medians of runs taken in turn:
- ortalvin-render -b the photograph to a PNG in /dev/shm against cp of the figure to the same
  place, and the tool's BMP output beside them, with the peak memory of both;
- for each figure, the PNG writer alone on the tool's picture, with the settings it chooses
  and with libpng's and zlib's defaults (each row's best filter, zlib's default level), and
  both files' sizes; for the photograph also on 1 to 16 threads, and whether the file is the
  same bytes on all of them;
- the same for the handout on the white page (Uniform at 30 %), with the tool's time;
- the peak memory of the tool writing the largest figure it takes (2^26 pixels, 8192 x 8192,
  noise: every band deflates to its full size) to a PNG and to a BMP on standard output.
Run it under taskset -c 0,1 as well to see a two-core machine.

Usage: bench/png_output.py [BUILD_DIR] [RUNS]
"""

import os
import pathlib
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time


PLASMA = ["-seed", "1", "-size", "2048x2048", "plasma:fractal", "-blur", "0x2"]
FIGURES = {
    "photograph": PLASMA,
    "half-photograph": PLASMA + ["-size", "1024x2048", "xc:white", "-gravity", "east",
                                 "-composite"],
    "drawing": ["-size", "2048x2048", "xc:white", "-fill", "#3060c0", "-draw",
                "rectangle 100,100 900,700", "-fill", "#e0e040", "-draw",
                "circle 1400,600 1400,1000", "-stroke", "black", "-strokewidth", "3", "-draw",
                "line 0,1500 2047,1200", "-fill", "none", "-stroke", "#c03030", "-strokewidth",
                "5", "-draw", "ellipse 1000,1600 600,200 0,360"],
}


THREADS = (1, 2, 4, 8, 16)
LARGEST = 8192
MIB = 1024 * 1024


def write_noise(path, side):
    """A 24-bit BMP of seeded noise, written a slice of rows at a time."""
    stride = (side * 3 + 3) // 4 * 4
    noise = random.Random(1)
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", 54 + stride * side, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, stride * side,
                              2835, 2835, 0, 0))
        for _ in range(0, side, 256):
            out.write(noise.randbytes(stride * 256))


def seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_mib(command, cwd):
    """The peak resident memory of one run of command."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(map(str, command))} failed")
    return usage.ru_maxrss / 1024


def medians(commands, cwd, runs):
    """The median seconds of each command, the commands run in turn."""
    for command in commands.values():
        seconds(command, cwd)  # its files into the page cache
    taken = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            taken[name].append(seconds(command, cwd))
    return {name: statistics.median(times) for name, times in taken.items()}


def encoder(png_encode, runs, figure="-", threads=()):
    """The writer's settings, median milliseconds and bytes: chosen, then the defaults; then
    median milliseconds and bytes for each number of threads."""
    command = [png_encode, str(runs), figure] + [str(count) for count in threads]
    lines = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split("\n")
    result, on_threads = {}, []
    for line in filter(None, lines):
        if line.startswith("threads "):
            _, _, milliseconds, size = line.split()
            on_threads.append((float(milliseconds), int(size)))
            continue
        kind, filter_name, deflate, milliseconds, size = line.split()
        result[kind] = (f"{filter_name}/{deflate}", float(milliseconds), int(size))
    return result["chosen"], result["defaults"], on_threads


def report_encoder(chosen, defaults, on_threads, size_goal):
    print(f"  writer alone, {chosen[0]}: {chosen[1]:.1f} ms, {chosen[2]} bytes")
    print(f"  writer alone, {defaults[0]} (before): {defaults[1]:.1f} ms, {defaults[2]} bytes")
    print(f"  {defaults[1] / chosen[1]:.1f} x as fast, file {chosen[2] / defaults[2]:.3f} x "
          f"the size ({size_goal})")
    if on_threads:
        times = ", ".join(f"{milliseconds:.1f}" for milliseconds, _ in on_threads)
        same = len({size for _, size in on_threads}) == 1 and on_threads[0][1] == chosen[2]
        print(f"  writer alone on {', '.join(map(str, THREADS))} threads: {times} ms "
              f"(the same file on all: {'yes' if same else 'NO'})")


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dev").resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    render = build / "render" / "ortalvin-render"
    png_encode = build / "bench" / "png_encode"
    for program in (render, png_encode):
        if not program.exists():
            sys.exit(f"missing {program}: build the dev preset first")

    with tempfile.TemporaryDirectory(prefix="ortalvin-png-", dir="/dev/shm") as folder:
        folder = pathlib.Path(folder)
        for name, drawing in FIGURES.items():
            subprocess.run(["convert", *drawing, "-type", "TrueColor", f"BMP3:{name}.bmp"],
                           cwd=folder, check=True)
        to_png = [render, "-m", "uniform", "-b", "photograph.bmp", "out.png"]
        to_bmp = [render, "-m", "uniform", "-b", "photograph.bmp", "out.bmp"]
        times = medians({
            "cp": ["cp", "photograph.bmp", "copy.bmp"],
            "png": to_png,
            "bmp": to_bmp,
            "page": [render, "-m", "uniform", "page.png"],
        }, folder, runs)
        png_size = (folder / "out.png").stat().st_size
        page_size = (folder / "page.png").stat().st_size
        png_peak, bmp_peak = peak_mib(to_png, folder), peak_mib(to_bmp, folder)

        print(f"2048 x 2048 photograph-like figure ({(folder / 'photograph.bmp').stat().st_size} "
              f"bytes as BMP):")
        print(f"  ortalvin-render to PNG {times['png'] * 1000:.1f} ms, cp of its BMP "
              f"{times['cp'] * 1000:.1f} ms, ratio {times['png'] / times['cp']:.1f} "
              f"(goal at most 10); {png_size} bytes")
        print(f"  ortalvin-render to BMP {times['bmp'] * 1000:.1f} ms, "
              f"ratio {times['bmp'] / times['cp']:.1f}")
        print(f"  peak memory of ortalvin-render: to PNG {png_peak:.1f} MiB, "
              f"to BMP {bmp_peak:.1f} MiB")
        report_encoder(*encoder(png_encode, max(3, runs // 2), str(folder / "photograph.bmp"),
                                THREADS), "goal at most 1.15")
        for name in ("half-photograph", "drawing"):
            print(f"the {name.replace('-', ' ')}:")
            report_encoder(*encoder(png_encode, max(3, runs // 2), str(folder / f"{name}.bmp")),
                           "larger than 1 is the cost of the speed")

        print(f"the white page, Uniform at 30 %: ortalvin-render {times['page'] * 1000:.1f} ms, "
              f"{page_size} bytes")
        report_encoder(*encoder(png_encode, runs * 5), "goal at most 1")

        write_noise(folder / "largest.bmp", LARGEST)
        largest = [render, "-m", "uniform", "-b", "largest.bmp", "-f"]
        largest_png = peak_mib(largest + ["png", "-"], folder)
        largest_bmp = peak_mib(largest + ["bmp", "-"], folder)
        print(f"the largest figure, {LARGEST} x {LARGEST} noise "
              f"({LARGEST * LARGEST * 3 / MIB:.0f} MiB of pixels): peak memory of ortalvin-render "
              f"to PNG {largest_png:.1f} MiB, to BMP {largest_bmp:.1f} MiB, "
              f"{largest_png - largest_bmp:.1f} MiB more")


if __name__ == "__main__":
    main()
