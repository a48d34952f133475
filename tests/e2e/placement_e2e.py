#!/usr/bin/env python3
"""The real window's place and size hints, without a window manager and under openbox.

On a 1280 x 1024 and a 1920 x 1080 screen, at QT_SCALE_FACTOR 1, 1.5 and 2, the
window starts once on the white page and once with a 385 x 1000 figure, which
is then replaced by a 1400 x 300 and a 200 x 150 one, each shown by a press of
Teken Opnieuw. After the start and after every refit the whole frame (the
window and the border the window manager reports in _NET_FRAME_EXTENTS) lies on
the screen; a frame wider than the screen starts at its left edge. The size
hints (WM_NORMAL_HINTS) give the window's size as both its minimum and its
maximum, the Motif hints offer no maximize, and under openbox the allowed
actions (_NET_WM_ACTION_*) hold neither maximize nor resize. On the white page
the window is exactly as high as the page and its image area equals
ortalvin-render's picture, at every scale. Under openbox an error box is a
dialog whose hints ask for neither minimize nor maximize.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import subprocess
import sys

from window_e2e import (BUTTON, Checker, Display, Failure, Window, fitted, private_environment,
                        programs_given, run_with_tools, scaled_page, stop, wait_until,
                        write_figure)

TOOLS = ("Xvfb", "xdotool", "xprop", "xwininfo", "openbox", "import")
SCREENS = ((1280, 1024), (1920, 1080))
SCALES = (1, 1.5, 2)
FIGURES = ((385, 1000), (1400, 300), (200, 150))
DEADLINE = 30.0
MOTIF_FUNCTION_MINIMIZE = 0x08
MOTIF_FUNCTION_MAXIMIZE = 0x10
MOTIF_DECORATION_MINIMIZE = 0x20
MOTIF_DECORATION_MAXIMIZE = 0x40


def run(environment, *command):
    return subprocess.run(command, env=environment, capture_output=True, text=True,
                          timeout=DEADLINE).stdout


def properties(environment, window_id, *names):
    """The window's X properties as xprop prints them, by name; absent ones are left out."""
    found = {}
    for line in run(environment, "xprop", "-id", window_id, *names).splitlines():
        name, separator, value = line.partition("=")
        if separator:
            found[name.split("(")[0].strip()] = value.strip()
    return found


def size_hints(environment, window_id):
    """The minimum and maximum sizes of WM_NORMAL_HINTS, as (width, height) pairs."""
    hints = {}
    for line in run(environment, "xprop", "-id", window_id, "WM_NORMAL_HINTS").splitlines():
        line = line.strip()
        for kind in ("minimum", "maximum"):
            if line.startswith(f"program specified {kind} size:"):
                width, _, height = line.split(":")[1].split()
                hints[kind] = (int(width), int(height))
    return hints


class Frame:
    """Where the window and its frame are, in screen pixels."""

    def __init__(self, environment, window_id):
        info = {}
        for line in run(environment, "xwininfo", "-id", window_id).splitlines():
            key, separator, value = line.strip().partition(":")
            if separator:
                info[key] = value.strip()
        self.x, self.y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        self.size = (int(info["Width"]), int(info["Height"]))
        extents = properties(environment, window_id, "_NET_FRAME_EXTENTS").get("_NET_FRAME_EXTENTS")
        self.extents = tuple(int(value) for value in extents.split(",")) if extents else None
        left, right, top, bottom = self.extents or (0, 0, 0, 0)
        self.outer = (self.x - left, self.y - top,
                      self.size[0] + left + right, self.size[1] + top + bottom)

    def on(self, screen, scale):
        """Whether the frame lies on the screen; where it is longer, whether it starts in the
        screen's first logical pixel (its margins, rounded to logical pixels, may shift it by one
        device pixel there)."""
        x, y, width, height = self.outer
        return all(0 <= start < scale if length > room else 0 <= start and start + length <= room
                   for start, length, room in ((x, width, screen[0]), (y, height, screen[1])))

    def __str__(self):
        x, y, width, height = self.outer
        return f"frame {width} x {height} at {x}, {y} (window {self.size[0]} x {self.size[1]})"


class Session:
    """One screen, with or without openbox, and what was seen on it."""

    def __init__(self, scratch, screen, base_environment, window_manager):
        self.scratch, self.screen, self.window_manager = scratch, screen, window_manager
        self.display = Display(scratch, f"{screen[0]}x{screen[1]}x24")
        self.environment = dict(base_environment, DISPLAY=self.display.name)
        self.manager = None
        if window_manager:
            self.manager = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.environment,
                stdout=subprocess.DEVNULL, stderr=open(scratch / "openbox.log", "wb"))
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run(
                self.environment, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                "openbox to manage the screen")

    def name(self, scale):
        manager = "openbox" if self.window_manager else "no window manager"
        return f"{self.screen[0]} x {self.screen[1]}, scale {scale:g}, {manager}"

    def close(self):
        if self.manager:
            stop(self.manager)
        self.display.close()

    def placed(self, window, size, what):
        """Waits until the window has this size and its whole frame is on the screen."""
        def settled():
            if window.size() != size:
                return None
            frame = Frame(self.environment, window.id)
            if self.window_manager and frame.extents is None:
                return None
            return frame if frame.on(self.screen, window.scale) else None

        try:
            frame = wait_until(settled, what)
        except Failure:
            raise Failure(f"{what}: {Frame(self.environment, window.id)} "
                          f"is not on the {self.screen[0]} x {self.screen[1]} screen")
        print(f"ok  {what}: {frame}")
        return frame

    def expect_fixed_size(self, window, what):
        frame = Frame(self.environment, window.id)
        hints = size_hints(self.environment, window.id)
        if hints.get("minimum") != frame.size or hints.get("maximum") != frame.size:
            raise Failure(f"{what}: size hints {hints}, not the window's size {frame.size}")
        motif = properties(self.environment, window.id, "_MOTIF_WM_HINTS").get("_MOTIF_WM_HINTS")
        if motif is None:
            raise Failure(f"{what}: no Motif hints")
        _, functions, decorations = (int(value, 16) for value in motif.split(",")[:3])
        if functions & MOTIF_FUNCTION_MAXIMIZE or decorations & MOTIF_DECORATION_MAXIMIZE:
            raise Failure(f"{what}: the Motif hints {motif} offer maximize")
        if self.window_manager:
            offered = self.allowed_actions(window.id)
            for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
                if action in offered:
                    raise Failure(f"{what}: openbox offers {action}")

    def allowed_actions(self, window_id):
        actions = properties(self.environment, window_id, "_NET_WM_ALLOWED_ACTIONS")
        return {action.strip().removeprefix("_NET_WM_ACTION_")
                for action in actions.get("_NET_WM_ALLOWED_ACTIONS", "").split(",")}


def with_figures(program, session, folder, scale):
    """Starts with the tall figure, then refits to the wide and the small one."""
    width, height = FIGURES[0]
    write_figure(folder / "afb7.bmp", width, height)
    window = Window(program, folder, session.environment, scale)
    try:
        what = f"{session.name(scale)}, started with a {width} x {height} figure"
        session.placed(window, fitted(width, height, scale), what)
        session.expect_fixed_size(window, what)
        for width, height in FIGURES[1:]:
            write_figure(folder / "afb7.bmp", width, height)
            window.click(BUTTON)
            what = f"{session.name(scale)}, refitted to a {width} x {height} figure"
            session.placed(window, fitted(width, height, scale), what)
            session.expect_fixed_size(window, what)
    finally:
        window.close()


def on_the_page(program, session, folder, scale, checker, error_box):
    window = Window(program, folder, session.environment, scale)
    try:
        what = f"{session.name(scale)}, started on the white page"
        page = scaled_page(scale)
        frame = session.placed(window, fitted(*page, scale), what)
        if frame.size[1] != page[1]:
            raise Failure(f"{what}: the window is {frame.size[1]} rows high, the page {page[1]}")
        session.expect_fixed_size(window, what)
        checker.expect(window, "single", 30, None, what)
        if error_box:
            an_error_box(session, window, folder)
    finally:
        window.close()


def an_error_box(session, window, folder):
    """A figure that is no bitmap brings up the error box: a dialog without minimize or maximize."""
    (folder / "afb7.bmp").write_bytes(b"not a bitmap")
    window.click(BUTTON)

    def box():
        found = run(session.environment, "xdotool", "search", "--all", "--onlyvisible", "--pid",
                    str(window.process.pid), "--name", ".").split()
        others = [found_id for found_id in found if found_id != window.id]
        return others[0] if others else None

    box_id = wait_until(box, "the error box")
    kind = properties(session.environment, box_id, "_NET_WM_WINDOW_TYPE").get("_NET_WM_WINDOW_TYPE")
    if kind is None or "_NET_WM_WINDOW_TYPE_DIALOG" not in kind:
        raise Failure(f"the error box is of type {kind}, not a dialog")
    motif = properties(session.environment, box_id, "_MOTIF_WM_HINTS").get("_MOTIF_WM_HINTS")
    _, functions, decorations = (int(value, 16) for value in motif.split(",")[:3])
    if functions & (MOTIF_FUNCTION_MINIMIZE | MOTIF_FUNCTION_MAXIMIZE):
        raise Failure(f"the error box's Motif hints {motif} offer minimize or maximize")
    if decorations & (MOTIF_DECORATION_MINIMIZE | MOTIF_DECORATION_MAXIMIZE):
        raise Failure(f"the error box's Motif hints {motif} ask for a minimize or maximize button")
    # Openbox keeps minimize among a window's actions whatever the hints say;
    # it only leaves out the button.
    offered = wait_until(lambda: session.allowed_actions(box_id) - {""}, "the box's actions")
    for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        if action in offered:
            raise Failure(f"openbox offers {action} for the error box")
    print(f"ok  the error box is a dialog with Motif hints {motif}, "
          f"offering {', '.join(sorted(offered))}")


def main():
    options = programs_given(__doc__.splitlines()[0])
    program, render = options.ortalvin, options.render

    def checks(scratch):
        base = private_environment(scratch, QT_QPA_PLATFORM="xcb")
        for window_manager in (False, True):
            for screen in SCREENS:
                session = Session(scratch, screen, base, window_manager)
                try:
                    for scale in SCALES:
                        environment = dict(session.environment, QT_SCALE_FACTOR=f"{scale:g}")
                        session.environment = environment
                        name = f"{'wm' if window_manager else 'bare'}-{screen[0]}-{scale:g}"
                        folder = scratch / name
                        (folder / "figures").mkdir(parents=True)
                        (folder / "page").mkdir()
                        with_figures(program, session, folder / "figures", scale)
                        checker = Checker(render, folder / "page", environment, scale)
                        error_box = window_manager and screen == SCREENS[0] and scale == 1
                        on_the_page(program, session, folder / "page", scale, checker, error_box)
                finally:
                    session.close()

    return run_with_tools(TOOLS, "ortalvin-placement-", checks)


if __name__ == "__main__":
    sys.exit(main())
