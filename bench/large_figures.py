#!/usr/bin/env python3
"""Time and peak memory of large figures, each against its floor, measured in one run.

Makes a 16384 x 4096 and a 3840 x 2160 24-bit figure in a temporary folder and reports:
- ortalvin-render -b the large figure to a BMP in /dev/shm, against cp of the same file
  to the same place (median of the runs, files in the page cache);
- the tool's peak resident memory against the surface's own bytes;
- the window's peak resident memory (bench/first_frame, offscreen) with the 3840 x 2160
  figure, against the same window without a figure.

Usage: bench/large_figures.py [BUILD_DIR] [RUNS]
"""

import os
import pathlib
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024


def write_figure(path, width, height):
    """A 24-bit BMP of horizontal colour bands, written row by row."""
    stride = (width * 3 + 3) // 4 * 4
    size = 54 + stride * height
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", size, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height,
                              2835, 2835, 0, 0))
        for y in range(height):
            shade = 40 + y * 180 // height
            row = bytes((shade, 255 - shade, 128)) * width
            out.write(row + bytes(stride - len(row)))


def surface_bytes(width, height):
    # 24-bit pixels are held in three bytes each, as the file holds them.
    return width * height * 3


def run(command, cwd, environment=None):
    """Seconds, peak resident KiB and page faults of one run of command."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(map(str, command))} failed")
    return seconds, usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt


def median_run(command, cwd, runs, environment=None):
    results = [run(command, cwd, environment) for _ in range(runs)]
    return tuple(statistics.median(result[i] for result in results) for i in range(3))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dev").resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    render = build / "render" / "ortalvin-render"
    first_frame = build / "bench" / "first_frame"
    for program in (render, first_frame):
        if not program.exists():
            sys.exit(f"missing {program}: build the dev preset first")

    with tempfile.TemporaryDirectory(prefix="ortalvin-large-") as scratch, \
            tempfile.TemporaryDirectory(prefix="ortalvin-large-", dir="/dev/shm") as shm:
        scratch = pathlib.Path(scratch)
        large = scratch / "large.bmp"
        write_figure(large, 16384, 4096)
        screen = scratch / "screen" / "afb7.bmp"
        screen.parent.mkdir()
        write_figure(screen, 3840, 2160)
        bare = scratch / "bare"
        bare.mkdir()

        copy = pathlib.Path(shm) / "copy.bmp"
        output = pathlib.Path(shm) / "out.bmp"
        run(["cp", large, copy], scratch)  # the file into the page cache
        cp_seconds, _, cp_faults = median_run(["cp", large, copy], scratch, runs)
        tool_seconds, tool_kib, tool_faults = median_run([render, "-b", large, output], scratch,
                                                         runs)
        surface = surface_bytes(16384, 4096)
        print(f"ortalvin-render 16384 x 4096: {tool_seconds:.2f} s, cp {cp_seconds:.2f} s, "
              f"ratio {tool_seconds / cp_seconds:.1f} (goal at most 3)")
        # Huge pages take one fault per 2 MiB of the surface instead of one per 4 KiB.
        print(f"  page faults {tool_faults:.0f}, cp {cp_faults:.0f}")
        print(f"  peak {tool_kib / 1024:.0f} MiB, surface {surface / MIB:.0f} MiB, "
              f"above the surface {(tool_kib * 1024 - surface) / MIB:.0f} MiB (goal at most 32)")

        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        _, with_figure, _ = median_run([first_frame, "window"], screen.parent, runs, environment)
        _, without, _ = median_run([first_frame, "window"], bare, runs, environment)
        # The window fits the figure, so its backing store is as large as the figure.
        allowance = 1.1 * (surface_bytes(3840, 2160) + 3840 * 2160 * 4)
        print(f"window with a 3840 x 2160 figure: peak {with_figure / 1024:.1f} MiB, "
              f"without {without / 1024:.1f} MiB, difference "
              f"{(with_figure - without) / 1024:.1f} MiB (goal at most {allowance / MIB:.1f})")


if __name__ == "__main__":
    main()
