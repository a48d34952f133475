#!/usr/bin/env python3
"""The real window under Wayland, in weston with the pixman renderer.

First on weston's headless backend: the window opens and its image area, found
in a screenshot of weston's output, equals ortalvin-render's picture. The
headless backend has no input devices, so the clicks and keys run on weston's
X11 backend inside Xvfb, where xdotool's input reaches weston as a seat's
pointer and keyboard: a click on Uniform and, after a step up and Shift+Tab to
the button, Return each redraw the image area, which again equals
ortalvin-render's picture. Screenshots come from weston-screenshooter, which
weston allows with --debug.

weston's X11 backend takes the pointer's place only when the pointer enters its
window, and after that moves it by the difference between successive X events.
If the pointer is already in the window when weston maps it, weston may handle
that entry before its first repaint, while the output's inverse matrix is still
zero: the place comes out as 0/0, weston's pointer stays at the top left, every
later move misses by that offset and a click lands on the panel. So the X screen
is wider than weston's window, the pointer waits beside it while weston starts,
and each click enters the window afresh.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from window_e2e import (DEADLINE, SPIN_UP, Display, Failure, item_point, private_environment,
                        programs_given, read_png, run_with_tools, stop, wait_until)

TOOLS = ("weston", "weston-screenshooter", "convert", "Xvfb", "xdotool", "xwininfo")
OUTPUT = (1280, 1024)
# A strip of the X screen right of weston's window, where the pointer is outside it.
BESIDE = (OUTPUT[0] + 16, OUTPUT[1] // 2)


class Weston:
    """weston on a socket of its own, with screenshots allowed."""

    def __init__(self, scratch, backend, environment):
        self.scratch = scratch
        self.socket = f"ortalvin-{os.getpid()}-{backend}"
        self.environment = dict(environment, WAYLAND_DISPLAY=self.socket)
        self.process = subprocess.Popen(
            ["weston", f"--backend={backend}-backend.so", "--use-pixman", "--debug",
             "--no-config", f"--socket={self.socket}",
             f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}", "--idle-time=0"],
            env=environment, stdout=subprocess.DEVNULL,
            stderr=open(scratch / f"weston-{backend}.log", "wb"))
        socket = pathlib.Path(environment["XDG_RUNTIME_DIR"]) / self.socket
        wait_until(lambda: self.running() and socket.exists(), f"weston's {backend} backend")

    def running(self):
        if self.process.poll() is not None:
            raise Failure(f"weston ended with status {self.process.returncode}")
        return True

    def screenshot(self):
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.scratch))
        subprocess.run(["weston-screenshooter"], cwd=folder, env=self.environment, check=True,
                       capture_output=True, timeout=DEADLINE)
        shot = next(folder.glob("*.png"))
        # Raw RGB rows with no header, searched as bytes: quicker than pixel tuples.
        data = subprocess.run(["convert", str(shot), "-depth", "8", "rgb:-"], check=True,
                              capture_output=True, timeout=DEADLINE).stdout
        shutil.rmtree(folder)
        stride = OUTPUT[0] * 3
        if len(data) != stride * OUTPUT[1]:
            raise Failure(f"the screenshot has {len(data)} bytes, not {OUTPUT[0]} x {OUTPUT[1]}")
        return [data[top:top + stride] for top in range(0, len(data), stride)]

    def close(self):
        stop(self.process)


def find(shot_rows, expected):
    """Where the expected picture lies in the screenshot's rows, as (x, y), or None."""
    expected_rows = [bytes(channel for pixel in row for channel in pixel) for row in expected.rows]
    # A row with the most colours, so that it matches in few places.
    key = max(range(expected.height), key=lambda y: len(set(expected.rows[y])))
    for y in range(key, len(shot_rows) - expected.height + key + 1):
        start = shot_rows[y].find(expected_rows[key])
        while start >= 0:
            if start % 3 == 0:
                x, top = start // 3, y - key
                if all(shot_rows[top + row][start:start + len(expected_rows[row])]
                       == expected_rows[row] for row in range(expected.height)):
                    return x, top
            start = shot_rows[y].find(expected_rows[key], start + 1)
    return None


class Program:
    def __init__(self, program, folder, weston):
        self.weston = weston
        self.process = subprocess.Popen(
            [program], cwd=folder, env=dict(weston.environment, QT_QPA_PLATFORM="wayland"),
            stdout=subprocess.DEVNULL, stderr=open(folder / "ortalvin.log", "wb"))

    def shows(self, expected, step):
        """Waits until the screenshot holds the expected picture; returns its place."""
        def found():
            if self.process.poll() is not None:
                raise Failure(f"ortalvin ended with status {self.process.returncode}")
            return find(self.weston.screenshot(), expected)

        place = wait_until(found, f"the image area to show {step}")
        print(f"ok  {step}: the image area at {place} is ortalvin-render's picture")
        return place

    def close(self):
        stop(self.process)


class Pictures:
    def __init__(self, render, folder):
        self.render, self.folder = render, folder

    def __call__(self, model, percent):
        output = self.folder / f"expected-{model}-{percent}.png"
        if not output.exists():
            subprocess.run([self.render, "-m", model, "-p", str(percent), "--size", "385x321",
                            str(output)], check=True, timeout=DEADLINE)
        return read_png(output)


def headless(program, scratch, environment, pictures):
    weston = Weston(scratch, "headless", environment)
    try:
        folder = scratch / "headless"
        folder.mkdir()
        window = Program(program, folder, weston)
        try:
            window.shows(pictures("single", 30), "start-up on the headless backend")
        finally:
            window.close()
    finally:
        weston.close()


def output_window(environment):
    """The X window that shows weston's output and takes its input."""
    children = subprocess.run(["xwininfo", "-root", "-children"], env=environment,
                              capture_output=True, text=True, timeout=DEADLINE).stdout
    for line in children.splitlines():
        if '"Weston Compositor' in line:
            return line.split()[0]
    return None


def with_input(program, scratch, environment, pictures):
    display = Display(scratch, f"{BESIDE[0] + 16}x{OUTPUT[1]}x24")
    try:
        environment = dict(environment, DISPLAY=display.name)
        subprocess.run(["xdotool", "mousemove", str(BESIDE[0]), str(BESIDE[1])],
                       env=environment, check=True, timeout=DEADLINE)
        weston = Weston(scratch, "x11", environment)
        try:
            output = wait_until(lambda: output_window(environment), "weston's window on X")
            folder = scratch / "x11"
            folder.mkdir()
            window = Program(program, folder, weston)
            try:
                x, y = window.shows(pictures("single", 30), "start-up on the X11 backend")

                def click(point):
                    subprocess.run(["xdotool", "mousemove", str(BESIDE[0]), str(BESIDE[1]),
                                    "mousemove", "--window", output,
                                    str(x + point[0]), str(y + point[1]), "click", "1"],
                                   env=environment, check=True, timeout=DEADLINE)

                def key(name):
                    subprocess.run(["xdotool", "windowfocus", "--sync", output, "key", name],
                                   env=environment, check=True, timeout=DEADLINE)

                click(item_point("uniform"))
                window.shows(pictures("uniform", 30), "a click on Uniform")
                click(SPIN_UP)
                key("shift+Tab")
                key("Return")
                window.shows(pictures("uniform", 35), "a step up and Return on the button")
            finally:
                window.close()
        finally:
            weston.close()
    finally:
        display.close()


def main():
    options = programs_given(__doc__.splitlines()[0])
    program, render = options.ortalvin, options.render

    def checks(scratch):
        environment = private_environment(scratch)
        pictures = Pictures(render, scratch)
        headless(program, scratch, environment, pictures)
        with_input(program, scratch, environment, pictures)

    return run_with_tools(TOOLS, "ortalvin-wayland-", checks)


if __name__ == "__main__":
    sys.exit(main())
