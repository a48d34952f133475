#!/usr/bin/env python3
"""End-to-end tests of the Windows program, ortalvin.exe, under Wine inside Xvfb.

Drives the real program with xdotool and reads its windows with the probe
(window_probe.exe, run under the same Wine server): the image area's pixels
equal ortalvin-render's picture for models and spin values and for corpus
figures of several pixel formats; the radio items, the button, the spin
buttons and keys, Enter, Tab, Ctrl+A, a refused digit and the held-button
repeat; the keyboard on "Teken Opnieuw" at start and back where it was after
another window was active; the error box for a bad afb7.bmp; the image
area's name and description as a screen reader reads them; and, at the
screen's pixel density (--dpi, through Wine's LogPixels, on a screen of
1024 x 768 at 96 dpi and as many more pixels as the density has), the window
wholly on the screen, every control's text within its box and the layout
scaled by the text height; and a figure larger than the screen.

Windows 7 and 8.1 lack the newer DPI calls that Wine has: the window built
with the tests' hooks (--hooked), told to take those calls for absent, runs
each of their ways, and shows through Wine's relay channel that it made the
older calls in their place; it is placed, paints the page and fits its texts
as the shipped window does, with the keyboard on "Teken Opnieuw". The same build,
its read of afb7.bmp held where the file is opened as on a share that stalls,
shows its window all the same, answers the probe and says nothing is drawn
yet, and shows the figure once the read is let go; closed while the read is
held, the program ends at once.

No check decides by the clock. That an event asks for no redraw is told by
the same build, which counts the redraws it asks for as it asks (surface/
TestPause.h), once the window shows the effect of an event sent after it:
the controls, the screen reader and a re-pick of the selected item run that
build. The spin's repeat is checked by the delays the window sets its timer
to and the beeps by the calls the window makes, both read from Wine's relay
channel; a picture kept is checked once the window has painted it anew and
the screen shows it again after a window of the probe's covered it.

Each --exe goes with the --probe of its architecture, and with its --hooked
build where any is given; all of them run in one Wine session.

Usage: window_wine_e2e.py --exe ortalvin.exe --probe window_probe.exe [--hooked ortalvin.exe]
           [--exe ... --probe ... [--hooked ...]] --render ortalvin-render --prefix WINEPREFIX
           [--dpi 96] [--only pixels [--only older-windows] [--only held-read]]
"""

import argparse
import functools
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from wine_session import (DEADLINE, RELAY, Failure, Program, WineSession, calls_in_order,
                          calls_made, read_rgb_png, wait_until, wine_loader)

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests" / "data" / "bmpsuite" / "g"
# Where the tests' pause point holds the figure's read (surface/TestPause.h).
HELD = "figure-open.paused"
PROJECT_VERSION = re.search(r"project\(Ortalvin VERSION ([0-9.]+)",
                            (ROOT / "CMakeLists.txt").read_text()).group(1)
MODELS = ("calibrate", "single", "uniform", "linear", "quarter-circle")
FIRST_ITEM, BUTTON, EDIT, UP_DOWN, LABEL, GROUP, IMAGE = 105, 101, 102, 103, 104, 110, 111
CONTROLS = (101, 102, 103, 104, 105, 106, 107, 108, 109, 110)
PAGE = (385, 321)
TEXT_HEIGHT = 13  # the layout's, at 96 dpi
DC_HASDEFID = 0x534B
# The build with the tests' hooks counts each redraw the window asks for
# (surface/TestPause.h), before the event that asked goes on.
COUNT_REDRAWS = {"ORTALVIN_TEST_COUNT": "redraw-asked"}
# The spin's held repeat, as the window asks the system for it: its own
# timer (win32/SpinEdit.cpp), first 400 ms after the press, then 100 ms
# after each step; and the beeps. Wine's relay channel shows these calls as
# the window makes them, in its thread's order.
REPEAT_TIMER, REPEAT_DELAY, REPEAT_INTERVAL = 0x4F52, 400, 100
TIMER_CALLS = ("user32.SetTimer", "user32.KillTimer")
BEEP_CALL = "user32.MessageBeep"
# The calls that win32/Dpi.cpp looks up at run time, and those it makes
# where they are absent; each older Windows with the newer calls it lacks
# and the calls the window makes there instead.
NEWER_CALLS = ("user32.GetDpiForWindow", "user32.AdjustWindowRectExForDpi",
               "shcore.GetDpiForMonitor")
OLDER_CALLS = ("user32.AdjustWindowRectEx", "gdi32.GetDeviceCaps")
OLDER_WINDOWS = {
    "Windows 8.1": (NEWER_CALLS[:2], {"shcore.GetDpiForMonitor", "user32.AdjustWindowRectEx"}),
    "Windows 7": (NEWER_CALLS, {"gdi32.GetDeviceCaps", "user32.AdjustWindowRectEx"}),
}


def curve(level):
    """What the description says of the curve's level at the frame's right edge."""
    return f"De curve bereikt aan de rechterrand van het kader {level} van de volle hoogte."


def bars(shortest, longest):
    """What the description says of the gray bars' expiry times."""
    return (f" De grijze staven staan bij de vervaltijden van {shortest} tot {longest} van de "
            "kaderbreedte.")


def write_bmp(path, width, height, pixel):
    """A 24-bit bottom-up BMP whose pixel (x, y) is pixel(x, y) = (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    path.write_bytes(header + info + rows)


class Checks:
    def __init__(self, args, session, scratch):
        self.args = args
        self.session = session
        self.scratch = scratch
        self.rendered = {}
        self.exe = self.probe = None

    def on(self, exe, probe, scratch, hooked):
        """The checks that follow run this build, and its build with the tests' hooks, in
        folders of their own."""
        self.exe, self.probe, self.scratch, self.hooked = exe, probe, scratch, hooked

    def expected(self, model, percent, figure=None, size=None):
        key = (model, percent, figure, size)
        if key not in self.rendered:
            out = self.scratch / f"expected-{len(self.rendered)}.png"
            command = [self.args.render, "-m", model, "-p", str(percent)]
            if figure is not None:
                command += ["-b", str(figure)]
            if size is not None:
                command += ["--size", f"{size[0]}x{size[1]}"]
            subprocess.run(command + [str(out)], check=True)
            width, height, channels, pixels = read_rgb_png(out.read_bytes())
            self.rendered[key] = (width, height, channels, pixels)
        return self.rendered[key]

    def mismatch(self, program, expected):
        """None when the image area shows the picture, else what differs."""
        width, height, channels, pixels = expected
        state = program.snapshot()
        client_width, client_height = state["client"][2], state["client"][3]
        boxes = [program.control(state, c)["box"] for c in CONTROLS]
        wanted = (max([width] + [l + w for l, _, w, _ in boxes]),
                  max([height] + [t + h for _, t, _, h in boxes]))
        if (client_width, client_height) != wanted:
            return f"client area {client_width} x {client_height}, wanted {wanted}"
        image = program.control(state, IMAGE)["box"]
        if image != [0, 0, width, height]:
            return f"image area {image}, wanted {width} x {height}"
        shot = program.client_pixels(state)
        covered = [program.control(state, c)["box"] for c in CONTROLS]
        differing = 0
        first = None
        for y in range(height):
            for x in range(width):
                if any(l <= x < l + w and t <= y < t + h for l, t, w, h in covered):
                    continue
                at = (y * width + x) * channels
                seen = shot[(y * client_width + x) * 3:(y * client_width + x) * 3 + 3]
                if seen != pixels[at:at + 3]:
                    differing += 1
                    first = first or (x, y, tuple(seen), tuple(pixels[at:at + 3]))
        return f"{differing} pixels differ, first {first}" if differing else None

    def shows(self, program, expected, what):
        last = [None]

        def matches():
            last[0] = self.mismatch(program, expected)
            return last[0] is None
        try:
            wait_until(matches, what, deadline=15)
        except Failure:
            raise Failure(f"{what}: {last[0]}") from None

    def shows_afresh(self, program, expected, what):
        """The window paints the picture anew from what it holds: the probe has it paint
        everything now and then covers and uncovers its image area, which the screen then
        shows only as the window puts it there again, where a screenshot taken a while
        after might still hold an older paint."""
        if self.session.wine(program.probe, "exposed").wait(timeout=DEADLINE) != 0:
            raise Failure(f"{what}: the probe could not have the window paint itself")
        self.shows(program, expected, what)

    def counting(self, folder, **program):
        """The build with the tests' hooks, counting the redraws it asks for."""
        environment = dict(COUNT_REDRAWS, **program.pop("environment", {}))
        return self.start(folder, self.hooked, environment=environment, **program)

    @staticmethod
    def redraws_asked(folder):
        """The redraws asked for so far, at least the first one's: a count of none would
        say that no ask is counted at all, and so nothing of a step that asks for none."""
        counted = folder / "redraw-asked.count"
        asked = len(counted.read_text().splitlines()) if counted.exists() else 0
        if not asked:
            raise Failure("the window counted no redraw asked for, not even its first")
        return asked

    def asked_none(self, folder, asked, what):
        """No redraw asked for since `asked` were: called once the window has shown the
        effect of an event sent after `what`, so that every ask before it is counted."""
        more = self.redraws_asked(folder) - asked
        if more:
            raise Failure(f"{what} asked for {more} redraw{'s' * (more != 1)}, wanted none")

    @staticmethod
    def relayed(exe, log):
        """The calls of the program's own code in its relay log so far, whole lines only."""
        text = log.read_text(errors="replace")
        return calls_in_order(exe, text[:text.rfind("\n") + 1])

    @staticmethod
    def beeps(log):
        """The beeps asked for so far, by the window's code or the controls' (Wine's edit
        control, which the spin edit is, asks for none of its own)."""
        text = log.read_text(errors="replace")
        return text[:text.rfind("\n") + 1].count(f"Call {BEEP_CALL}(")

    def repeat_delays(self, log):
        """The delays, in milliseconds, that the window has set its spin repeat's timer to."""
        return [int(arguments[2], 16) for name, arguments in self.relayed(self.hooked, log)
                if name == "user32.SetTimer" and int(arguments[1], 16) == REPEAT_TIMER]

    def folder(self, name, figure=None):
        folder = self.scratch / name
        folder.mkdir()
        if figure is not None:
            shutil.copyfile(figure, folder / "afb7.bmp")
        return folder

    def start(self, folder, exe=None, **program):
        return Program(self.session, exe or self.exe, folder, self.probe, **program)

    def wide_figure(self):
        """A figure wider than the controls' left edge."""
        wide = self.scratch / "wide.bmp"
        if not wide.exists():
            write_bmp(wide, 610, 240, lambda x, y: (x % 256, y % 256, (x * y) % 256))
        return wide

    def spin_text(self, program):
        return program.control(program.snapshot(), EDIT)["text"]

    def selection(self, program):
        return program.control(program.snapshot(), EDIT)["selection"]


    # ---- the checks ------------------------------------------------------

    def pixel_table(self):
        """Models x spin values on the white page, set by item clicks and the spin keys."""
        with self.start(self.folder("table")) as program:
            state = program.state()
            self.shows(program, self.expected("single", 30), "the first redraw")
            value, selected = 30, 1
            for percent in (5, 30, 100, 55):
                program.click(state, EDIT)
                steps = (percent - value) // 5
                if steps:
                    program.key(*(["Up"] * steps if steps > 0 else ["Down"] * -steps))
                wait_until(lambda: self.spin_text(program) == str(percent), f"the spin at {percent}")
                value = percent
                for index, model in enumerate(MODELS):
                    if index == selected:
                        program.click(state, BUTTON)
                    else:
                        program.click(state, FIRST_ITEM + index)
                    selected = index
                    self.shows(program, self.expected(model, percent), f"{model} at {percent} %")

    def figures(self):
        """Corpus figures of several pixel formats, one wider than the controls' left edge
        and one taller than the page, read from a folder with a non-ASCII name."""
        wide = self.wide_figure()
        tall = self.scratch / "tall.bmp"
        write_bmp(tall, 200, 470, lambda x, y: ((x + y) % 256, 255 - y % 256, 90))
        figures = [CORPUS / name for name in ("pal1.bmp", "pal4.bmp", "pal8.bmp",
                                              "rgb16-565.bmp", "rgb24.bmp", "rgb32.bmp")]
        for number, figure in enumerate(figures + [wide, tall]):
            folder = self.folder(f"Zoë-{number}", figure)
            with self.start(folder) as program:
                state = program.state()
                self.shows(program, self.expected("single", 30, figure), figure.name)
                program.click(state, FIRST_ITEM + 2)
                self.shows(program, self.expected("uniform", 30, figure), figure.name + " uniform")

    def repick_and_page(self):
        """Picking the selected item again asks for no redraw; the button draws the
        white page at the last figure's size once the figure has gone."""
        figure = self.wide_figure()
        folder = self.folder("repick", figure)
        with self.counting(folder) as program:
            state = program.state()
            self.shows(program, self.expected("single", 30, figure), figure.name)
            program.click(state, FIRST_ITEM + 2)
            self.shows(program, self.expected("uniform", 30, figure), figure.name + " uniform")
            asked = self.redraws_asked(folder)
            (folder / "afb7.bmp").unlink()
            program.click(state, FIRST_ITEM + 2)
            # Tab, sent after the pick, takes the keyboard on to the button once the
            # window has handled the pick.
            program.key("Tab")
            wait_until(lambda: program.snapshot()["focus"] == BUTTON, "Tab to the button")
            self.asked_none(folder, asked, "a re-pick")
            problem = self.mismatch(program, self.expected("uniform", 30, figure))
            if problem:
                raise Failure(f"a re-pick: {problem}")
            program.click(state, BUTTON)
            width, height = self.expected("uniform", 30, figure)[:2]
            self.shows(program, self.expected("uniform", 30, size=(width, height)),
                       "the white page at the figure's size")

    def controls(self):
        """Spin buttons, held repeat, keys, a refused digit, Enter, Tab and arrow wrap.

        The build with the tests' hooks runs, counting the redraws it asks for, with
        Wine's relay channel showing the timers it sets and the beeps it asks for."""
        folder = self.folder("controls")
        log = self.scratch / "controls.log"
        with log.open("w") as calls, self.counting(folder, environment=RELAY,
                                                   stderr=calls) as program:
            state = program.state()
            self.shows(program, self.expected("single", 30), "the first redraw")
            asked = self.redraws_asked(folder)
            program.click(state, UP_DOWN, (0.5, 0.25))
            program.click(state, UP_DOWN, (0.5, 0.25))
            wait_until(lambda: self.spin_text(program) == "40", "40 after two clicks up")
            # Once the button has given up the mouse again, the window has handled the
            # second click's release too.
            wait_until(lambda: program.snapshot()["capture"] == 0, "the spin button let go")
            self.asked_none(folder, asked, "two clicks up on the spin button")
            problem = self.mismatch(program, self.expected("single", 30))
            if problem:
                raise Failure(f"no redraw from the spin: {problem}")
            program.click(state, BUTTON)
            self.shows(program, self.expected("single", 40), "the button at 40 %")
            program.click(state, UP_DOWN, (0.5, 0.75))
            wait_until(lambda: self.spin_text(program) == "35", "35 after a click down")

            program.click(state, EDIT)
            # The text copied and pasted at its end would read 4040.
            program.key("Up", "Home", "shift+End", "ctrl+c", "End", "ctrl+v", "shift+Insert",
                        "7", "BackSpace", "Home", "shift+End", "ctrl+x", "Delete")
            wait_until(lambda: self.spin_text(program) == "40", "40 after the key Up")
            # End and Shift+Left, sent after the typing, select the last character once
            # the window has handled every key before them.
            program.key("End", "shift+Left")

            def last_character_selected():
                edit = program.control(program.snapshot(), EDIT)
                return edit if edit["selection"] == [len(edit["text"]) - 1,
                                                     len(edit["text"])] else None
            edit = wait_until(last_character_selected, "the last character selected")
            if edit["text"] != "40":
                raise Failure("typing changed the spin edit: " + edit["text"])
            program.key("Return")
            self.shows(program, self.expected("single", 40), "Enter at 40 %")

            program.click(state, EDIT)
            # A refused digit beeps; Ctrl+A selects the whole text, as it
            # only reads it, without a beep.
            program.key("End")
            wait_until(lambda: self.selection(program) == [2, 2], "the caret at the end")
            bells, beeps = self.session.bells(), self.beeps(log)
            program.key("7")
            wait_until(lambda: self.session.bells() > bells, "a beep for a refused digit")
            if self.beeps(log) != beeps + 1:
                raise Failure(f"{self.beeps(log) - beeps} beeps asked for a refused digit")
            beeps = self.beeps(log)
            program.key("ctrl+a")
            # A beep would be asked for while the key is handled, before the
            # selection it makes shows.
            wait_until(lambda: self.selection(program) == [0, 2], "the text selected by Ctrl+A")
            if self.beeps(log) != beeps:
                raise Failure("Ctrl+A beeped")
            program.key("Tab")
            wait_until(lambda: program.snapshot()["focus"] == FIRST_ITEM + 1, "Tab to items")
            program.key("Down")
            self.shows(program, self.expected("uniform", 40), "Down to Uniform")
            program.key("Up", "Up")
            self.shows(program, self.expected("calibrate", 40), "Up to Calibreren")
            program.key("Up")
            self.shows(program, self.expected("quarter-circle", 40), "Up wraps to Kwart cirkel")
            program.key("Down")
            self.shows(program, self.expected("calibrate", 40), "Down wraps to Calibreren")
            order = []
            for _ in range(3):
                focus = program.snapshot()["focus"]
                program.key("Tab")
                order.append(wait_until(lambda: (now := program.snapshot()["focus"]) != focus
                                        and now, "the keyboard moved on by Tab"))
            if order != [BUTTON, EDIT, FIRST_ITEM]:
                raise Failure(f"tab order {order}")

            self.held_repeat(program, state, log)

    def held_repeat(self, program, state, log):
        """A press steps at once; held, the button steps again 400 ms after the press and
        then 100 ms after each step, every step one of the window's own, until it is let go.

        The delays are those the window sets its repeat's timer to, as the relay channel
        shows them: a test that held the button for a while and counted the steps would
        decide by the machine's speed. Whether a press was short is the clock's to say, so
        a press and its release sent at once must give as many steps as the timer was set
        for, the press's and each repeat's, the first of them 400 ms after the press."""
        left, top, width, height = program.control(state, UP_DOWN)["box"]

        def press(where, steps_held=None):
            """The steps of a press at a fraction of the button's height, let go at once,
            or once it has stepped `steps_held` times; and the delays set meanwhile."""
            x = state["origin"][0] + left + width // 2
            y = state["origin"][1] + top + int(height * where)
            before, delays = int(self.spin_text(program)), len(self.repeat_delays(log))

            def stepped():
                return abs(int(self.spin_text(program)) - before) // 5
            if steps_held is None:
                program.session.xdotool("mousemove", x, y, "mousedown", 1, "mouseup", 1)
                wait_until(stepped, "a step at the press")
            else:
                program.session.xdotool("mousemove", x, y, "mousedown", 1)
                wait_until(lambda: stepped() >= steps_held, f"{steps_held} steps held")
                program.session.xdotool("mouseup", 1)
            # The button gives up the mouse as the window handles the release, which
            # ends the repeat; what the probe reads after that is final.
            wait_until(lambda: program.snapshot()["capture"] == 0, "the button let go")
            return stepped(), self.repeat_delays(log)[delays:]

        def expect_own_steps(what, steps, delays):
            wanted = [REPEAT_DELAY] + [REPEAT_INTERVAL] * (len(delays) - 1)
            if delays != wanted:
                raise Failure(f"{what}: the repeat's timer set to {delays} ms, wanted {wanted}")
            if steps != len(delays):
                raise Failure(f"{what} stepped {steps} times for {len(delays)} of the window's "
                              "own steps")

        expect_own_steps("a press", *press(0.75))
        program.click(state, UP_DOWN, (0.5, 0.75))
        for _ in range(5):
            program.click(state, UP_DOWN, (0.5, 0.75))
        wait_until(lambda: self.spin_text(program) == "5", "the spin at 5")
        steps, delays = press(0.25, steps_held=4)
        expect_own_steps("a held button", steps, delays)

    def focus(self):
        """The keyboard is on "Teken Opnieuw" at start, so Enter redraws and Tab Tab
        Down picks Uniform; after another window was active it is back on the
        control that had it."""
        folder = self.folder("focus")
        figure = CORPUS / "rgb24.bmp"
        with self.start(folder) as program:
            program.state()
            self.shows(program, self.expected("single", 30), "the first redraw")
            wait_until(lambda: program.snapshot()["focus"] == BUTTON, "the focus at start")
            shutil.copyfile(figure, folder / "afb7.bmp")
            program.key("Return")
            self.shows(program, self.expected("single", 30, figure), "Enter at start")
            program.key("Tab", "Tab", "Down")
            self.shows(program, self.expected("uniform", 30, figure), "Tab Tab Down at start")
            # The probe's window stays until its standard input ends.
            other = self.session.wine(self.probe, "other", stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if other.stdout.readline().strip() != b"ready":
                raise Failure("the probe's window did not become active")
            try:
                wait_until(lambda: not program.snapshot()["active"],
                           "the window inactive beside another")
            finally:
                other.communicate(timeout=30)
            wait_until(lambda: program.snapshot()["focus"] == FIRST_ITEM + 2,
                       "the focus back on Uniform")
            program.key("Down")
            self.shows(program, self.expected("linear", 30, figure), "Down after coming back")

    def error_box(self):
        """A bad afb7.bmp: the error box, and the window usable after OK."""
        folder = self.folder("bad")
        (folder / "afb7.bmp").write_bytes(b"not a bitmap at all")
        with self.start(folder) as program:
            box = wait_until(lambda: program.snapshot().get("messageBox"), "the error box")
            # The program file's name up to its first full stop, the letters
            # after the first in lower case: ortalvin.exe gives "ortalvin".
            wanted = {"title": "ortalvin", "text": "Bitmap image is not valid.", "icon": "stop",
                      "buttons": ["OK"], "owned": True}
            if box != wanted:
                raise Failure(f"error box {box}, wanted {wanted}")
            program.press_ok()
            state = program.state()
            if state["messageBox"] is not None or not state["enabled"]:
                raise Failure("the window is not usable after OK")
            shutil.copyfile(CORPUS / "rgb24.bmp", folder / "afb7.bmp")
            program.click(state, BUTTON)
            self.shows(program, self.expected("single", 30, CORPUS / "rgb24.bmp"),
                       "the figure after the error")
            (folder / "afb7.bmp").write_bytes(b"BM")
            program.click(state, FIRST_ITEM + 3)
            box = wait_until(lambda: program.snapshot().get("messageBox"),
                             "the second error box")
            if box["text"] != "Stream read error." or box["icon"] != "stop":
                raise Failure(f"second error box {box}")
            program.press_ok()
            wait_until(lambda: program.snapshot()["messageBox"] is None, "the box gone")
            self.shows_afresh(program, self.expected("single", 30, CORPUS / "rgb24.bmp"),
                              "the figure kept after a failed load")

    def screen_reader(self):
        """The image area is named Grafiek and described in Dutch as of the last redraw:
        model, expiry time, figure and what the curve shows, or that an empty figure shows
        nothing; a redraw tells screen readers of the change once. The build with the
        tests' hooks runs, counting the redraws it asks for."""
        folder = self.folder("described")
        with self.counting(folder) as program:
            state = program.state()

            def hears(description, what):
                last = [None]

                def matches():
                    last[0] = program.control(program.snapshot(), IMAGE)["accessible"]
                    return last[0] == {"name": "Grafiek", "description": description}
                try:
                    wait_until(matches, what, deadline=15)
                except Failure:
                    raise Failure(f"{what}: {last[0]}") from None
            hears("Enkelvoudig, vervaltijd 30 %, op een witte pagina. " + curve("96,4 %") +
                  " De grijze hulplijnen tonen de vervaltijd en 63 % van de hoogte.",
                  "the first redraw")
            program.click(state, FIRST_ITEM + 4)
            quarter_circle = ("Kwart cirkel, vervaltijd 30 %, op een witte pagina. " +
                              curve("96,6 %") + bars("1,3 %", "36,9 %"))
            hears(quarter_circle, "a model picked")
            shutil.copyfile(CORPUS / "rgb24.bmp", folder / "afb7.bmp")
            asked = self.redraws_asked(folder)
            program.click(state, EDIT)
            program.key("Up")
            # The key Up is handled, and any redraw it asked for counted, once the
            # spin shows its step.
            wait_until(lambda: self.spin_text(program) == "35", "the spin at 35")
            self.asked_none(folder, asked, "a click in the spin edit and the key Up")
            hears(quarter_circle, "no redraw from the spin")
            program.click(state, BUTTON)
            hears("Kwart cirkel, vervaltijd 35 %, op de figuur afb7.bmp. " + curve("95,8 %") +
                  bars("1,5 %", "43,1 %"), "the figure")
            (folder / "afb7.bmp").unlink()
            # The listener counts the changes told until the button has the keyboard:
            # Tab, sent once the redraw is heard, moves it there from Uniform, and the
            # window tells screen readers of both in the order it made them.
            listener = self.session.wine(self.probe, "described", str(BUTTON),
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if listener.stdout.readline().strip() != b"ready":
                raise Failure("the probe could not listen for description changes")
            program.click(state, FIRST_ITEM + 2)
            hears("Uniform, vervaltijd 35 %, op een witte pagina. " + curve("98,6 %") +
                  bars("1,2 %", "35 %"), "the figure gone")
            program.key("Tab")
            changes = listener.communicate(timeout=30)[0].decode().strip()
            if changes != "1":
                raise Failure(f"{changes} description changes told for one redraw, wanted 1")
            (folder / "afb7.bmp").write_bytes(b"")
            program.click(state, BUTTON)
            hears("De figuur afb7.bmp is leeg: er is niets getekend.", "an empty figure")

    def placement(self):
        """The window as it starts, in its place."""
        with self.start(self.folder("placed")) as program:
            self.placed(program, program.state())

    def placed(self, program, state):
        """Wholly in the work area, the layout and white page scaled alike, a
        figure still one screen pixel per file pixel."""
        left, top, width, height = state["window"]
        work = state["work"]
        if state["dpi"] != self.args.dpi:
            raise Failure(f"the window runs at {state['dpi']} dpi")
        if left < work[0] or top < work[1] or left + width > work[0] + work[2] or \
                top + height > work[1] + work[3]:
            raise Failure(f"window {state['window']} outside the work area {work}")
        if state["sizable"] or state["maximizable"]:
            raise Failure("the window can be resized or maximized")
        if state["caption"] != "Ortalvin":
            raise Failure(f"caption {state['caption']!r}")
        # Screen readers name a window of their own class by its text.
        if program.control(state, IMAGE)["text"] != "Grafiek":
            raise Failure("the image area is not named Grafiek")
        version = self.session.wine(self.probe, "version", program.exe,
                                    stdout=subprocess.PIPE).communicate()[0].decode().split()
        if version != [PROJECT_VERSION, PROJECT_VERSION, "icon"]:
            raise Failure(f"version and icon resources {version}, wanted {PROJECT_VERSION}")
        page = program.control(state, IMAGE)["box"][2:]
        if self.args.dpi == 96 and page != list(PAGE):
            raise Failure(f"white page {page} at 96 dpi")
        self.shows(program, self.expected("single", 30, size=tuple(page)), "the scaled page")
        if state["defaultId"] != [BUTTON, DC_HASDEFID]:
            raise Failure(f"Enter asks for control {state['defaultId']}, wanted {BUTTON}")
        self.texts_fit(program, state)

    def texts_fit(self, program, state):
        """Every control's text within its box, in the font it is drawn in; the
        label as wide as its caption; the layout scaled by that font's height."""
        drawn = program.texts()
        if drawn is None:
            raise Failure("the label's caption is drawn in no installed font at its height")
        ratio = drawn["height"] / TEXT_HEIGHT

        def scaled(length):
            return int(length * ratio + 0.5)
        page = program.control(state, IMAGE)["box"][2:]
        if page != [scaled(PAGE[0]), scaled(PAGE[1])]:
            raise Failure(f"white page {page} at the text-height ratio {ratio}")
        button = program.control(state, BUTTON)["box"]
        if button != [scaled(416), scaled(8), scaled(505) - scaled(416), scaled(33) - scaled(8)]:
            raise Failure(f"Button1 {button} at the text-height ratio {ratio}")
        for control in state["controls"]:
            if control["id"] in (UP_DOWN, IMAGE):
                continue
            width, height = control["box"][2:]
            text_width, text_height = drawn["extents"][str(control["id"])]
            if control["id"] == LABEL:
                room = (text_width, text_height)
                if (width, height) != room:
                    raise Failure(f"Label1 {width} x {height}, its caption {room}")
            # The push button's edge and focus rectangle; the radio item's
            # check mark and gap; the group box's frame on both sides of
            # its caption; the edit's border.
            room = {BUTTON: (width - 8, height - 4), EDIT: (width - 6, height - 4),
                    GROUP: (width - scaled(16), height)}.get(
                control["id"], (width - int(1.5 * text_height + 0.99), height))
            if control["id"] != LABEL and (text_width > room[0] or text_height > room[1]):
                raise Failure(f"{control['text']!r}: {text_width} x {text_height} in "
                              f"{drawn['face']}, room for {room}")

    def older_windows(self, hooked, windows):
        """As on an older Windows, without the newer calls it lacks: the window makes the
        older calls in their place, is placed and scaled as with the newer ones, and
        starts with the keyboard on "Teken Opnieuw"."""
        absent, wanted = OLDER_WINDOWS[windows]
        log = self.scratch / f"calls on {windows}.log"
        environment = dict(RELAY, ORTALVIN_TEST_AVOID=",".join(c.split(".")[1] for c in absent))
        with log.open("w") as calls, self.start(self.folder(windows), hooked,
                                                environment=environment,
                                                stderr=calls) as program:
            self.placed(program, program.state())
            wait_until(lambda: program.snapshot()["focus"] == BUTTON, "the focus at start")
        made = calls_made(hooked, log.read_text()) & set(NEWER_CALLS + OLDER_CALLS)
        if made != wanted:
            raise Failure(f"the window called {sorted(made)}, wanted {sorted(wanted)}")

    def held_read(self, hooked):
        """A figure whose read is held where it is opened, as on a share that stalls."""
        figure = CORPUS / "rgb24.bmp"
        held = {"ORTALVIN_TEST_PAUSE": "figure-open"}
        folder = self.folder("held", figure)
        with self.start(folder, hooked, environment=held) as program:
            try:
                state = program.state()
            except subprocess.TimeoutExpired:
                # The probe asks the window itself, which a blocked window never answers.
                raise Failure("the window did not answer while its read was held") from None
            # Held, the read cannot end before the test lets it go.
            wait_until(lambda: (folder / HELD).exists(), "the read to be held")
            described = program.control(state, IMAGE)["accessible"]["description"]
            if described != "Er is niets getekend.":
                raise Failure(f"while its read is held the image area says {described!r}")
            (folder / HELD).unlink()
            self.shows(program, self.expected("single", 30, figure), "the figure let go")
        folder = self.folder("held and closed", figure)
        with self.start(folder, hooked, environment=held) as program:
            program.state()
            wait_until(lambda: (folder / HELD).exists(), "the read to be held")
            self.session.wine(program.probe, "close").wait(timeout=DEADLINE)
            try:
                status = program.process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                raise Failure("closed while its read was held, the program did not end") from None
            if status != 0:
                raise Failure(f"closed while its read was held, the program ended with {status}")
            if not (folder / HELD).exists():
                raise Failure("the read was let go before the program ended")

    def large_figure(self):
        """A figure larger than the screen: the window's top-left corner, its
        caption and every control stay in the work area."""
        figure = self.scratch / "large.bmp"
        write_bmp(figure, 1280, 720, lambda x, y: (x % 256, 128, y % 256))
        with self.start(self.folder("large", figure)) as program:
            program.state()
            wait_until(lambda: program.control(program.snapshot(), IMAGE)["box"] ==
                       [0, 0, 1280, 720], "the large figure")
            state = program.state()
            work = state["work"]
            left, top = state["window"][:2]
            if left < work[0] or top < work[1]:
                raise Failure(f"window {state['window']} outside the work area {work}")
            for control in CONTROLS:
                x, y, width, height = program.control(state, control)["box"]
                x, y = x + state["origin"][0], y + state["origin"][1]
                if x < work[0] or y < work[1] or x + width > work[0] + work[2] or \
                        y + height > work[1] + work[3]:
                    raise Failure(f"control {control} at {[x, y, width, height]} outside {work}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--probe", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--hooked", type=pathlib.Path, action="append", default=[])
    parser.add_argument("--render", required=True)
    parser.add_argument("--prefix", required=True, type=pathlib.Path)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--only", action="append",
                        choices=("pixels", "placement", "controls", "screen-reader",
                                 "older-windows", "held-read"))
    args = parser.parse_args()
    if len(args.exe) != len(args.probe):
        parser.error("each --exe goes with a --probe")
    if args.hooked and len(args.hooked) != len(args.exe):
        parser.error("each --exe goes with a --hooked where any is given")
    # The programs start in folders of the test's own.
    builds = [(exe.resolve(), probe.resolve(), hooked and hooked.resolve()) for exe, probe, hooked
              in zip(args.exe, args.probe, args.hooked or [None] * len(args.exe))]
    groups = {"pixels": ["pixel_table", "figures", "repick_and_page"], "placement": ["placement"],
              "controls": ["focus", "controls", "error_box"],
              "screen-reader": ["screen_reader"], "older-windows": [], "held-read": []}
    names = [name for group in args.only for name in groups[group]] if args.only else \
        ["placement", "large_figure", "pixel_table", "figures", "repick_and_page", "focus",
         "controls", "error_box", "screen_reader"]
    counting = sorted(set(names) & {"repick_and_page", "controls", "screen_reader"})
    if counting and not args.hooked:
        parser.error(f"{', '.join(counting)} count the redraws the window asks for in the build "
                     "with the tests' hooks: give --hooked")
    older = not args.only or "older-windows" in args.only
    stalled = not args.only or "held-read" in args.only
    failed = 0
    with tempfile.TemporaryDirectory(prefix="ortalvin-wine-") as scratch, \
            WineSession(args.prefix, builds[0][1], args.dpi) as session:
        checks = Checks(args, session, pathlib.Path(scratch))
        session.relay(NEWER_CALLS + OLDER_CALLS + TIMER_CALLS + (BEEP_CALL,))
        for exe, probe, hooked in builds:
            architecture = "x64" if wine_loader(exe).endswith("64") else "x86"
            folder = pathlib.Path(scratch) / architecture
            folder.mkdir()
            checks.on(exe, probe, folder, hooked)
            runs = [(name, getattr(checks, name)) for name in names]
            if hooked and older:
                runs += [(f"as {windows}", functools.partial(checks.older_windows, hooked, windows))
                         for windows in OLDER_WINDOWS]
            if hooked and stalled:
                runs.append(("held_read", functools.partial(checks.held_read, hooked)))
            for name, run in runs:
                start = time.monotonic()
                try:
                    run()
                    print(f"ok   {architecture} {name} at {args.dpi} dpi "
                          f"({time.monotonic() - start:.1f} s)", flush=True)
                except Failure as failure:
                    failed += 1
                    print(f"FAIL {architecture} {name} at {args.dpi} dpi: {failure}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
