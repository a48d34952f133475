#!/usr/bin/env python3
"""Start-up to the first painted window: ortalvin.exe under Wine against the
Qt window on Linux, on the same Xvfb screen in the same run. A window counts
as painted once the screen shows its red curve; screenshots are taken as fast
as ImageMagick's import allows (some 50 to 100 ms apart), so each time is good
to about that much. Wine's own server and prefix are started before timing,
as on a running desktop.

Usage: bench/win32_startup.py --exe ortalvin.exe --probe window_probe.exe
           --qt build/dev/window/ortalvin --prefix WINEPREFIX [--runs 5]
"""

import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "win32"))
from wine_session import WineSession  # noqa: E402

RED = b"\xff\x00\x00"


def red_on_screen(env):
    screen = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env,
                            stdout=subprocess.PIPE, check=True).stdout
    return RED in screen and any(screen[i:i + 3] == RED for i in range(0, len(screen), 3))


def time_to_paint(start, env):
    began = time.monotonic()
    process = start()
    try:
        while not red_on_screen(env):
            if time.monotonic() - began > 60:
                raise RuntimeError("no window painted in 60 s")
        return time.monotonic() - began
    finally:
        process.terminate()
        process.wait()
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, type=pathlib.Path)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--qt", required=True, type=pathlib.Path)
    parser.add_argument("--prefix", required=True, type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    exe, qt = args.exe.resolve(), args.qt.resolve()
    with WineSession(args.prefix, args.probe) as session, \
            tempfile.TemporaryDirectory() as folder:
        qt_env = dict(session.env, QT_QPA_PLATFORM="xcb")

        def start_wine():
            return session.wine(exe, cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

        def start_qt():
            return subprocess.Popen([str(qt)], cwd=folder, env=qt_env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time_to_paint(start_wine, session.env)  # the file cache, for both
        time_to_paint(start_qt, session.env)
        wine = [time_to_paint(start_wine, session.env) for _ in range(args.runs)]
        native = [time_to_paint(start_qt, session.env) for _ in range(args.runs)]
    wine_ms, qt_ms = statistics.median(wine) * 1000, statistics.median(native) * 1000
    print(f"start-up to the first painted window, median of {args.runs}: "
          f"ortalvin.exe under Wine {wine_ms:.0f} ms, Qt window {qt_ms:.0f} ms, "
          f"ratio {wine_ms / qt_ms:.2f}")


if __name__ == "__main__":
    main()
