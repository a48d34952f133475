#!/usr/bin/env python3
"""The window as a screen reader sees it, through the accessibility bus.

Under a D-Bus session of its own (dbus-run-session) and Xvfb, with Qt's
accessibility switched on as an assistive technology would (the environment
variable QT_LINUX_ACCESSIBILITY_ALWAYS_ON), the window's tree is read with
pyatspi: every control's role and name, and the image area's description,
which follows the model, the expiry time and the figure after a pick with the
mouse and after a press of Teken Opnieuw with afb7.bmp put in place.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import argparse
import pathlib
import shutil
import subprocess
import sys

from window_e2e import (BUTTON, SPIN_UP, Display, Failure, Window, item_point, missing_status,
                        missing_tools, private_environment, run_in_scratch, wait_until,
                        write_figure)

TOOLS = ("Xvfb", "xdotool", "dbus-run-session")
# Interpreters that may hold pyatspi, which Debian installs for its own Python.
PYTHONS = (sys.executable, "/usr/bin/python3")

# Role and name of every accessible object under the window, in tree order.
TREE = [
    ("frame", "Ortalvin"),
    ("image", "Grafiek"),
    ("push button", "Teken Opnieuw"),
    ("spin button", "VervalTijd in %"),
    ("label", "VervalTijd in %"),
    ("panel", "Vervaltijden"),
    ("radio button", "Calibreren"),
    ("radio button", "Enkelvoudig"),
    ("radio button", "Uniform"),
    ("radio button", "Lineair"),
    ("radio button", "Kwart cirkel"),
]


def has_pyatspi(python):
    return shutil.which(python) and subprocess.run(
        [python, "-c", "import pyatspi"], capture_output=True).returncode == 0


def walk(node):
    yield node
    for index in range(node.childCount):
        yield from walk(node.getChildAtIndex(index))


def check(program, scratch):
    import pyatspi

    # The accessibility bus and its registry, started before the program so
    # that it finds them and registers.
    desktop = pyatspi.Registry.getDesktop(0)
    display = Display(scratch, "1280x1024x24")
    try:
        environment = private_environment(scratch, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
                                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        folder = scratch / "lesson"
        folder.mkdir()
        window = Window(program, folder, environment, 1)
        try:
            def application():
                for index in range(desktop.childCount):
                    candidate = desktop.getChildAtIndex(index)
                    if candidate is not None and candidate.name == "ortalvin":
                        return candidate
                return None

            tree = list(walk(wait_until(application, "ortalvin on the accessibility bus")))[1:]
            seen = [(node.getRoleName(), node.name) for node in tree]
            if seen != TREE:
                raise Failure(f"the accessible tree is {seen}")
            print(f"ok  {len(seen)} objects with their roles and names: {seen}")
            image = tree[1]

            def described(text, step):
                def current():
                    pyatspi.clearCache()
                    return image.description == text
                try:
                    wait_until(current, f"the description {text!r} after {step}")
                except Failure:
                    raise Failure(f"after {step} the image area is described as "
                                  f"{image.description!r}, not {text!r}")
                print(f"ok  after {step}: {text!r}")

            def curve(level, bars):
                return (f" De curve bereikt aan de rechterrand van het kader {level} van de "
                        f"volle hoogte. {bars}")

            described("Enkelvoudig, vervaltijd 30 %, op een witte pagina." +
                      curve("96,4 %", "De grijze hulplijnen tonen de vervaltijd en 63 % van de "
                                      "hoogte."), "the start")
            window.click(item_point("uniform"))
            described("Uniform, vervaltijd 30 %, op een witte pagina." +
                      curve("99,2 %", "De grijze staven staan bij de vervaltijden van 1 % tot "
                                      "30 % van de kaderbreedte."), "a pick of Uniform")
            write_figure(folder / "afb7.bmp", 200, 150)
            window.click(SPIN_UP)
            window.click(BUTTON)
            described("Uniform, vervaltijd 35 %, op de figuur afb7.bmp." +
                      curve("98,6 %", "De grijze staven staan bij de vervaltijden van 1,2 % tot "
                                      "35 % van de kaderbreedte."),
                      "a figure, a step up and Teken Opnieuw")
        finally:
            window.close()
    finally:
        display.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ortalvin", required=True)
    parser.add_argument("--inside-session", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    program = str(pathlib.Path(options.ortalvin).resolve())

    if options.inside_session:
        return run_in_scratch("ortalvin-accessibility-", lambda scratch: check(program, scratch))

    missing = missing_tools(TOOLS)
    python = next((python for python in PYTHONS if has_pyatspi(python)), None)
    if python is None:
        missing.append("pyatspi")
    if missing:
        return missing_status(missing)
    return subprocess.run(["dbus-run-session", "--", python, __file__, "--inside-session",
                           "--ortalvin", program], timeout=120).returncode


if __name__ == "__main__":
    sys.exit(main())
