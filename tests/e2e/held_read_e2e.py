#!/usr/bin/env python3
"""The real window while its figure cannot be read, as on a share that stalls.

The program, built with the tests' pause points (surface/TestPause.h), starts
with its read of afb7.bmp held where the file is opened. Under Xvfb and
openbox the window shows all the same and paints its controls; closed with
Alt+F4 while the read is still held, the program ends at once with status 0.
Started again, it draws the figure once the read is let go.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import subprocess
import sys

from placement_e2e import Session
from window_e2e import (DEADLINE, Checker, Failure, Window, private_environment, programs_given,
                        run_with_tools, wait_until, write_figure)

TOOLS = ("Xvfb", "xdotool", "xprop", "openbox", "import")
HELD = "figure-open.paused"
# Where the button lies in the layout's pixels.
BUTTON_BOX = (416, 8, 89, 25)


def closes_while_held(program, folder, environment):
    window = Window(program, folder, environment, 1)
    try:
        # Held, the read cannot end before the test lets it go.
        wait_until(lambda: (folder / HELD).exists(), "the read to be held")
        left, top, width, height = BUTTON_BOX

        def button_painted():
            shot = window.screenshot()
            return len({shot.pixel(x, y) for y in range(top, top + height)
                        for x in range(left, left + width)}) > 1
        wait_until(button_painted, "the button painted while the read is held")
        print("ok  the window shows and paints while its read is held")
        window.xdotool("windowactivate", "--sync", window.id)
        window.xdotool("key", "--clearmodifiers", "alt+F4")
        try:
            status = window.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end when its window was closed") from None
        if status != 0:
            said = (folder / "ortalvin.log").read_text(errors="replace").strip()
            raise Failure(f"the program ended with status {status}, saying: {said!r}")
        if not (folder / HELD).exists():
            raise Failure("the read was let go before the program ended")
        print("ok  closed while its read is held, the program ends with status 0")
    finally:
        window.close()
        (folder / HELD).unlink(missing_ok=True)


def draws_once_released(program, checker, environment):
    folder = checker.folder
    window = Window(program, folder, environment, 1)
    try:
        wait_until(lambda: (folder / HELD).exists(), "the read to be held")
        (folder / HELD).unlink()
        checker.expect(window, "single", 30, folder / "afb7.bmp", "the held read let go")
    finally:
        window.close()


def main():
    options = programs_given(__doc__.splitlines()[0])
    program, render = options.ortalvin, options.render

    def checks(scratch):
        held = private_environment(scratch, QT_QPA_PLATFORM="xcb",
                                   ORTALVIN_TEST_PAUSE="figure-open")
        session = Session(scratch, (1280, 1024), held, window_manager=True)
        try:
            folder = scratch / "share"
            folder.mkdir()
            write_figure(folder / "afb7.bmp", 361, 171)
            closes_while_held(program, folder, session.environment)
            # The companion tool reads its figure unheld.
            unheld = {key: value for key, value in session.environment.items()
                      if key != "ORTALVIN_TEST_PAUSE"}
            draws_once_released(program, Checker(render, folder, unheld, 1), session.environment)
        finally:
            session.close()

    return run_with_tools(TOOLS, "ortalvin-held-read-", checks)


if __name__ == "__main__":
    sys.exit(main())
