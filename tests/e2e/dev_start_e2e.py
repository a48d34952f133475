#!/usr/bin/env python3
"""`./dev start` given in another folder: the window shows that folder's afb7.bmp.

The script is run from a folder that holds a figure, under Xvfb, with
ORTALVIN_BUILT naming the build under test, so that it starts the programs
already built instead of installing and building. It must say where the window
and ortalvin-render are, and the window's image area must equal what
ortalvin-render draws on that figure. Without a display it refuses to start the
window and says why.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import pathlib
import subprocess
import sys

from window_e2e import (DEADLINE, Checker, Display, Failure, Window, private_environment,
                        programs_given, run_with_tools, wait_until, write_figure)

TOOLS = ("Xvfb", "xdotool", "import")


class StartedByDev(Window):
    """The window as `dev start` starts it, with what the script printed."""

    def __init__(self, dev, build, folder, environment):
        self.environment, self.scale = environment, 1
        self.output = folder / "dev-start.out"
        self.process = subprocess.Popen([dev, "start"], cwd=folder,
                                        env=dict(environment, ORTALVIN_BUILT=build),
                                        stdout=open(self.output, "wb"),
                                        stderr=open(folder / "dev-start.err", "wb"))
        self.id = wait_until(self.find, "the window to show")


def printed_path(output, label):
    for line in output.splitlines():
        if line.startswith(label):
            return pathlib.Path(line[len(label):].strip())
    raise Failure(f"`dev start` did not print a line starting {label!r}: {output!r}")


def main():
    def more(parser):
        parser.add_argument("--dev", required=True, help="the checkout's dev script")
        parser.add_argument("--build", required=True, help="the build holding both programs")

    options = programs_given(__doc__.splitlines()[0], more)
    dev = str(pathlib.Path(options.dev).resolve())
    build = str(pathlib.Path(options.build).resolve())
    program, render = pathlib.Path(options.ortalvin), pathlib.Path(options.render)

    def checks(scratch):
        environment = private_environment(scratch)
        folder = scratch / "lesson"
        folder.mkdir()
        refused = subprocess.run([dev, "start"], cwd=folder, capture_output=True, text=True,
                                 env=dict(environment, ORTALVIN_BUILT=build), timeout=DEADLINE)
        if refused.returncode == 0 or "needs a display" not in refused.stderr:
            raise Failure(f"without a display `dev start` gave {refused.returncode}: "
                          f"{refused.stderr!r}")
        print("ok  without a display `dev start` says the window needs one")

        display = Display(scratch, "1280x1024x24")
        try:
            environment.update(DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
            figure = folder / "afb7.bmp"
            write_figure(figure, 300, 200)
            window = StartedByDev(dev, build, folder, environment)
            try:
                checker = Checker(str(render), folder, environment, 1)
                checker.expect(window, "single", 30, figure, "`dev start` in the lesson folder")
            finally:
                window.close()
        finally:
            display.close()
        output = window.output.read_text()
        if printed_path(output, "The window:") != program:
            raise Failure(f"`dev start` named another window: {output!r}")
        if printed_path(output, "ortalvin-render:") != render:
            raise Failure(f"`dev start` named another ortalvin-render: {output!r}")
        if printed_path(output, "It looks for afb7.bmp in") != folder.resolve():
            raise Failure(f"`dev start` named another folder: {output!r}")
        print("ok  `dev start` says where the window and ortalvin-render are")

    return run_with_tools(TOOLS, "ortalvin-dev-start-", checks)


if __name__ == "__main__":
    sys.exit(main())
