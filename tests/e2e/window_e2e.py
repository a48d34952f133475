#!/usr/bin/env python3
"""End-to-end test of the real ortalvin window.

Starts Xvfb on a free display and the program in a folder with a figure and in
one without, drives it with xdotool (the button, the radio items by mouse and
by arrow key, the spin buttons) and compares the image area of a screenshot
pixel for pixel with what ortalvin-render draws for the same model, percent
and background. There is no window manager, so the window is focused and
clicked explicitly, and every step waits on a condition with a deadline. That a
step asks for no redraw is told by the program itself, which counts the redraws
it asks for where a test names that point (surface/TestPause.h).

With --scale 2 the program runs with QT_SCALE_FACTOR=2: its layout doubles,
the white page is drawn at 770 x 642 device pixels, and a figure is shown one
screen pixel per figure pixel, so the same comparisons hold in device pixels.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing outside CI).
"""

import argparse
import math
import os
import pathlib
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from png_rgb import read_rgb_png  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import")
DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY")
PAGE = (385, 321)  # the white page at ratio 1
CONTROLS = (505, 185)  # the right edge and the bottom of the controls' column
CONTROLS_LEFT = 408  # the left edge of the controls' column
DEADLINE = 30.0  # seconds for any one condition; generous for a loaded CI machine
POLL = 0.05

# Window-relative points of the controls in the stored layout's logical pixels.
BUTTON = (460, 20)
SPIN_UP = (452, 61)
SPIN_DOWN = (452, 72)
ITEMS = {"calibrate": 0, "single": 1, "uniform": 2, "linear": 3, "quarter-circle": 4}
# The program, built with the tests' hooks, counts each redraw it asks for.
COUNT_REDRAWS = {"ORTALVIN_TEST_COUNT": "redraw-asked"}


def item_point(model):
    # The items lie in one column of 15-pixel rows from y = 107; x is on the text.
    return (436, 114 + 15 * ITEMS[model])


class Failure(Exception):
    pass


def wait_until(condition, what):
    """Polls condition() until it returns something true; returns that."""
    end = time.monotonic() + DEADLINE
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(POLL)



def missing_status(missing):
    """Says which tools are missing; the exit status is a failure in CI and a skip elsewhere."""
    print(f"missing: {' '.join(missing)}", file=sys.stderr)
    return 1 if os.environ.get("CI") else 77


def missing_tools(tools):
    return [tool for tool in tools if shutil.which(tool) is None]


def run_in_scratch(prefix, checks):
    """Runs checks(scratch) in a scratch folder of its own, removed after, and gives the exit
    status: 1 with the message of the first Failure, 0 with the time taken when all held."""
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix=prefix) as scratch:
        try:
            checks(pathlib.Path(scratch))
        except Failure as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            return 1
    print(f"passed in {time.monotonic() - started:.1f} s")
    return 0


def programs_given(description, more=None):
    """The window and the companion tool a script is given (--ortalvin, --render), as absolute
    paths, since the program runs in folders of its own; more(parser) adds the script's own."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--ortalvin", required=True)
    parser.add_argument("--render", required=True)
    if more is not None:
        more(parser)
    options = parser.parse_args()
    options.ortalvin = str(pathlib.Path(options.ortalvin).resolve())
    options.render = str(pathlib.Path(options.render).resolve())
    return options


def run_with_tools(tools, prefix, checks):
    """run_in_scratch once every tool is there, else missing_status's status."""
    missing = missing_tools(tools)
    if missing:
        return missing_status(missing)
    return run_in_scratch(prefix, checks)


def private_environment(scratch, **settings):
    """The caller's environment without its Qt settings, desktop theme and display, so that none
    of them changes what the window does here, with a runtime folder of its own in scratch."""
    runtime = scratch / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith("QT_") and key not in DESKTOP_VARIABLES
                   and key != "DISPLAY"}
    environment.update(XDG_RUNTIME_DIR=str(runtime), **settings)
    return environment


def stop(process):
    """Ends a process politely, then firmly."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()

# ---- Pictures -------------------------------------------------------------------------------


class Picture:
    """Rows of (r, g, b) tuples."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        return self.rows[y][x]


def rgb_rows(data, width, height, channels):
    stride = width * channels
    return [[tuple(data[y * stride + x * channels: y * stride + x * channels + 3])
             for x in range(width)] for y in range(height)]


def read_ppm(data):
    # P6, with the header's four fields separated by single whitespace bytes.
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("the screenshot is not an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return Picture(width, height, rgb_rows(data[position + 1:], width, height, 3))


def read_png(path):
    """The picture in a PNG file of 8-bit RGB or RGBA, as ortalvin-render and weston write them."""
    try:
        width, height, channels, pixels = read_rgb_png(pathlib.Path(path).read_bytes())
    except ValueError as error:
        raise Failure(f"{path}: {error}") from error
    return Picture(width, height, rgb_rows(pixels, width, height, channels))


def write_figure(path, width, height):
    """A 24-bit BMP of diagonal colour bands."""
    def band_colour(x, y):
        band = (x + 2 * y) // 9 % 4
        return (90 + 20 * band, 200 - 30 * band, 40 + 50 * band)
    write_bmp(path, width, height, band_colour)


def write_bmp(path, width, height, colour_at):
    """A 24-bit BMP whose pixel (x, y) has the colour colour_at(x, y) = (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):  # BMP rows run bottom up
        row = bytearray()
        for x in range(width):
            red, green, blue = colour_at(x, y)
            row += bytes((blue, green, red))
        rows.append(bytes(row) + bytes(stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    pathlib.Path(path).write_bytes(header + info + pixels)


# ---- The display and the program ------------------------------------------------------------


class Display:
    """Xvfb on a display number it picks itself."""

    def __init__(self, scratch, screen):
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", screen, "-dpi", "96",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL,
            stderr=open(scratch / "xvfb.log", "wb"))
        os.close(writer)
        number = b""
        end = time.monotonic() + DEADLINE
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(reader, 16) if ready else b""
            if not chunk:
                os.close(reader)
                raise Failure("Xvfb did not report its display")
            number += chunk
        os.close(reader)
        self.name = ":" + number.decode().strip()

    def close(self):
        stop(self.process)


class Window:
    """One running ortalvin and its window; points are in the layout's logical pixels."""

    def __init__(self, program, folder, environment, scale):
        self.folder, self.environment, self.scale = folder, environment, scale
        self.process = subprocess.Popen([program], cwd=folder, env=environment,
                                        stdout=subprocess.DEVNULL,
                                        stderr=open(folder / "ortalvin.log", "wb"))
        self.id = wait_until(self.find, "the window to show")

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, check=True,
                              capture_output=True, text=True, timeout=DEADLINE).stdout

    def find(self):
        if self.process.poll() is not None:
            raise Failure(f"ortalvin ended with status {self.process.returncode}")
        found = subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
             "--name", "^Ortalvin"],
            env=self.environment, capture_output=True, text=True, timeout=DEADLINE).stdout.split()
        return found[0] if found else None

    def size(self):
        for line in self.xdotool("getwindowgeometry", self.id).splitlines():
            if "Geometry:" in line:
                width, height = line.split()[-1].split("x")
                return int(width), int(height)
        raise Failure("xdotool reported no geometry")

    def click(self, point):
        x, y = (int(coordinate * self.scale) for coordinate in point)
        self.xdotool("mousemove", "--window", self.id, str(x), str(y), "click", "1")

    def key(self, name):
        # Without a window manager nobody else gives the window the keyboard.
        self.xdotool("windowfocus", "--sync", self.id)
        self.xdotool("key", name)

    def expect_size(self, size, what):
        """Waits until the window has this size: it fits itself to its first redraw, which
        may be shown after the window when the figure is slow to read."""
        try:
            wait_until(lambda: self.size() == size, f"the window {what}")
        except Failure:
            raise Failure(f"window is {self.size()}, not {what}, {size}") from None

    def position(self):
        for line in self.xdotool("getwindowgeometry", self.id).splitlines():
            if "Position:" in line:
                x, y = line.split()[1].split(",")
                return int(x), int(y)
        raise Failure("xdotool reported no position")

    def screenshot(self):
        shot = subprocess.run(["import", "-silent", "-window", self.id, "-depth", "8", "ppm:-"],
                              env=self.environment, capture_output=True, check=True,
                              timeout=DEADLINE).stdout
        return read_ppm(shot)

    def save(self, path):
        # Without metadata and dates, the same window gives the same file.
        subprocess.run(["import", "-silent", "-window", self.id, "-strip",
                        "-define", "png:exclude-chunks=date,time", str(path)],
                       env=self.environment, check=True, timeout=DEADLINE)

    def redraws_asked(self):
        """The redraws the window has asked for, as its tests' counting point in the shared
        layer counts them (surface/TestPause.h), when it runs with COUNT_REDRAWS."""
        counted = self.folder / "redraw-asked.count"
        return len(counted.read_text().splitlines()) if counted.exists() else 0

    def close(self):
        stop(self.process)


# ---- The checks ------------------------------------------------------------------------------


class Checker:
    def __init__(self, render, folder, environment, scale):
        self.render, self.folder, self.environment = render, folder, environment
        self.scale = scale
        self.references = {}

    def reference(self, model, percent, figure):
        key = (model, percent)
        if key not in self.references:
            output = self.folder / f"expected-{model}-{percent}.png"
            command = [self.render, "-m", model, "-p", str(percent)]
            if figure:
                command += ["-b", str(figure)]
            else:
                width, height = scaled_page(self.scale)
                command += ["--size", f"{width}x{height}"]
            subprocess.run(command + [str(output)], cwd=self.folder, env=self.environment,
                           check=True, timeout=DEADLINE)
            self.references[key] = read_png(output)
        return self.references[key]

    def differences(self, shot, expected, width=None):
        """Differing pixels of the image area, or of its columns left of `width`."""
        width = expected.width if width is None else min(width, expected.width)
        if shot.width < width or shot.height < expected.height:
            return width * expected.height
        return sum(1 for y in range(expected.height) for x in range(width)
                   if shot.rows[y][x] != expected.rows[y][x])

    def expect_no_redraw(self, window, step, asked, pick, percent, figure):
        """The step, sent after `asked` redraws had been asked for, asked for none.

        A pick of another model follows it, which selects the model and asks for its
        redraw in one handler: once the image area shows that model, the window has
        handled the step and counted every redraw asked for up to the pick's, so the
        pick's must be the only one since."""
        window.click(item_point(pick))
        self.expect(window, pick, percent, figure, f"a pick of {pick} after {step}")
        more = window.redraws_asked() - asked - 1
        if more:
            raise Failure(f"{step} asked for {more} redraw{'s' * (more != 1)}, wanted none")
        print(f"ok  {step}: no redraw asked for")

    def expect(self, window, model, percent, figure, step, width=None):
        expected = self.reference(model, percent, figure)
        last = {}

        def matches():
            last["shot"] = window.screenshot()
            last["count"] = self.differences(last["shot"], expected, width)
            return last["count"] == 0

        try:
            wait_until(matches, f"{model} at {percent} % after {step}")
        except Failure as failure:
            raise Failure(f"{failure}: {last.get('count')} pixels of the image area differ")
        print(f"ok  {step}: the image area is {model} at {percent} %")
        return last["shot"]


def round_half_up(value):
    return math.floor(value + 0.5)


def scaled_page(scale):
    """The white page in device pixels, as the window makes it."""
    return tuple(round_half_up(length * scale) for length in PAGE)


def covering(device, scale):
    """The fewest logical pixels whose length on the screen, rounded, covers `device` pixels."""
    length = math.floor(device / scale)
    while round_half_up(length * scale) < device:
        length += 1
    return length


def fitted(width, height, scale):
    """The window's size in device pixels around an image area of width x height device pixels.

    The image widget covers whole logical pixels; the window fits it and the controls' column.
    """
    logical = (covering(width, scale), covering(height, scale))
    return tuple(round_half_up(max(length, edge) * scale)
                 for length, edge in zip(logical, CONTROLS))


def with_figure(program, checker, environment):
    """A figure smaller than the controls' column, so the window's background shows below it.

    Its sizes are odd, so at ratio 2 the image area ends in half a logical pixel.
    """
    folder, scale = checker.folder, checker.scale
    figure = folder / "afb7.bmp"
    width, height = 361, 171
    write_figure(figure, width, height)
    window = Window(program, folder, environment, scale)
    try:
        expected_size = fitted(width, height, scale)
        window.expect_size(expected_size, "fitted to the figure")
        shot = checker.expect(window, "single", 30, figure, "start-up with a figure")
        background = shot.pixel(width + 10, 5)
        strip = {shot.pixel(x, y) for y in range(height, expected_size[1]) for x in range(width)}
        strip |= {shot.pixel(x, y) for y in range(height) for x in range(width, width + 2)}
        if strip != {background}:
            raise Failure("beside and below the figure the window's background does not show")

        window.click(item_point("uniform"))
        checker.expect(window, "uniform", 30, figure, "a mouse pick of Uniform")
        window.click(SPIN_UP)
        window.click(SPIN_UP)
        window.click(BUTTON)
        checker.expect(window, "uniform", 40, figure, "two steps up and Teken Opnieuw")
        # The button took the focus; a click on the selected item brings it back
        # to the group without a redraw.
        window.click(item_point("uniform"))
        window.key("Down")
        checker.expect(window, "linear", 40, figure, "Down in the group")
        window.key("Down")
        window.key("Down")
        checker.expect(window, "calibrate", 40, figure, "Down twice, wrapping round")
        for _ in range(3):
            window.click(SPIN_DOWN)
        window.click(item_point("single"))
        checker.expect(window, "single", 25, figure, "three steps down and a pick of Enkelvoudig")
    finally:
        window.close()


def over_light_and_dark(program, checker, environment):
    """The label and the radio group hide a figure under them, light or dark alike."""
    folder, scale = checker.folder, checker.scale
    figure = folder / "afb7.bmp"
    boxes = {"Label1": (416, 40, 72, 13), "RadioGroup1": (408, 88, 97, 97)}
    seen = []
    for shade in (240, 16):
        write_bmp(figure, 700, 450, lambda x, y: (shade, shade, shade))
        checker.references.clear()
        window = Window(program, folder, environment, scale)
        try:
            # The controls lie over the figure's right part.
            shot = checker.expect(window, "single", 30, figure,
                                  f"start-up over a figure of {shade}", int(CONTROLS_LEFT * scale))
            seen.append({name: [row[int(x * scale):int((x + width) * scale)]
                                for row in shot.rows[int(y * scale):int((y + height) * scale)]]
                         for name, (x, y, width, height) in boxes.items()})
        finally:
            window.close()
    for name in boxes:
        if seen[0][name] != seen[1][name]:
            raise Failure(f"{name} shows the figure under it")
        print(f"ok  {name} looks the same over a light and a dark figure")


def enter_on_the_button(program, checker, environment):
    """Enter and keypad Enter press the focused button; in the spin edit they do nothing."""
    window = Window(program, checker.folder, dict(environment, **COUNT_REDRAWS), checker.scale)
    try:
        checker.expect(window, "single", 30, None, "start-up on the white page")
        window.click(item_point("uniform"))
        checker.expect(window, "uniform", 30, None, "a mouse pick of Uniform")
        asked = window.redraws_asked()
        window.click(SPIN_UP)
        window.key("Return")
        window.key("KP_Enter")
        checker.expect_no_redraw(window, "a step up, Return and Enter in the spin edit", asked,
                                 "linear", 35, None)
        window.click(SPIN_UP)
        window.key("shift+Tab")
        window.key("Return")
        checker.expect(window, "linear", 40, None, "Return on the focused button")
        window.click(SPIN_UP)
        window.key("shift+Tab")
        window.key("KP_Enter")
        checker.expect(window, "linear", 45, None, "keypad Enter on the focused button")
    finally:
        window.close()


def on_a_small_screen(program, scratch, environment, scale):
    """On a screen too small for the stored place the window moves just onto it."""
    folder = scratch / "small-screen"
    folder.mkdir()
    display = Display(folder, "1280x1024x24")
    try:
        window = Window(program, folder, dict(environment, DISPLAY=display.name), scale)
        try:
            # The window is placed once its first redraw is shown, which may follow its
            # showing when the figure is slow to read.
            last = {}

            def on_the_screen():
                (x, y), (width, height) = last["place"] = window.position(), window.size()
                return 0 <= x and 0 <= y and x + width <= 1280 and y + height <= 1024
            try:
                wait_until(on_the_screen, "the window on the 1280 x 1024 screen")
            except Failure:
                (x, y), (width, height) = last["place"]
                raise Failure(f"the window at {x}, {y}, {width} x {height} leaves the screen")
            x, y = last["place"][0]
            print(f"ok  the window lies on the 1280 x 1024 screen at {x}, {y}")
        finally:
            window.close()
    finally:
        display.close()


def without_figure(program, checker, environment, save_window):
    folder, scale = checker.folder, checker.scale
    window = Window(program, folder, environment, scale)
    try:
        window.expect_size(fitted(*scaled_page(scale), scale), "fitted to the white page")
        checker.expect(window, "single", 30, None, "start-up on the white page")
        if save_window:
            window.save(save_window)
            print(f"saved the window to {save_window}")
        window.click(item_point("quarter-circle"))
        checker.expect(window, "quarter-circle", 30, None, "a mouse pick of Kwart cirkel")
        window.click(SPIN_UP)
        window.click(BUTTON)
        checker.expect(window, "quarter-circle", 35, None, "a step up and Teken Opnieuw")
        window.click(item_point("quarter-circle"))
        window.key("Up")
        checker.expect(window, "linear", 35, None, "Up in the group")
    finally:
        window.close()


def main():
    def more(parser):
        parser.add_argument("--scale", type=float, default=1.0,
                            help="the device pixel ratio to run the program at (QT_SCALE_FACTOR)")
        parser.add_argument("--save-window", type=pathlib.Path,
                            help="also save the window as it starts on the white page")

    options = programs_given(__doc__.splitlines()[0], more)
    if options.save_window:
        options.save_window = options.save_window.resolve()

    def checks(scratch):
        # Room for the window at its stored place, 237, 212, at the largest ratio.
        display = Display(scratch, "2048x1536x24" if options.scale > 1 else "1280x1024x24")
        try:
            environment = private_environment(scratch, DISPLAY=display.name,
                                              QT_QPA_PLATFORM="xcb")
            if options.scale != 1:
                environment["QT_SCALE_FACTOR"] = f"{options.scale:g}"
            scenarios = (("figure", with_figure), ("page", without_figure),
                         ("light-and-dark", over_light_and_dark), ("enter", enter_on_the_button))
            for name, scenario in scenarios:
                folder = scratch / name
                folder.mkdir()
                checker = Checker(options.render, folder, environment, options.scale)
                if scenario is without_figure:
                    scenario(options.ortalvin, checker, environment, options.save_window)
                else:
                    scenario(options.ortalvin, checker, environment)
            on_a_small_screen(options.ortalvin, scratch, environment, options.scale)
        finally:
            display.close()

    return run_with_tools(TOOLS, "ortalvin-e2e-", checks)


if __name__ == "__main__":
    sys.exit(main())
