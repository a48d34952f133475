#!/usr/bin/python3
"""The page in a real browser: Chromium, Firefox ESR or WebKitGTK (browsers.py).

Serves the built page on 127.0.0.1 and checks, at the device pixel ratios the
engine can be started at, that the canvas holds ortalvin-render's picture of
the same case (models, expiry times, the white page and corpus figures of
every pixel format), the window's behaviour (spin box, radio group, tab
order, button keys, the first plot shown before the module has drawn), the
figure chooser, dropping and taking the figure away, the error dialog for the
corpus's bad figures, the one-file page from file://, the page offline after
one visit, and that axe-core finds no accessibility violation. Every text,
number and rule the page shares with the windows is read from the facts the
build wrote (page_facts.json beside the page's folder).

One suite for every engine: each case class is made once for each engine and
ratio it runs at. What an engine's driver cannot do is said where the test
does it another way, or, for what only Chromium's DevTools can do (device
metrics, touch, the clipboard, drag and drop, the app manifest), by the
test's `only_in` mark.

Usage: page_test.py --engine ENGINE --page FOLDER --render ORTALVIN_RENDER --axe AXE_MIN_JS
                    --corpus BMPSUITE [TEST...]
Ends with the line "web-ENGINE: N passed, N failed, N skipped"; exit status 0 when all passed.
"""

import argparse
import base64
import functools
import hashlib
import http.server
import json
import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import browsers  # noqa: E402

ARGUMENTS = None
FACTS = None
SERVER = None
ROOT = pathlib.Path(__file__).resolve().parents[2]
# ortalvin-render's names of the models, by radio item.
MODELS = ["calibrate", "single", "uniform", "linear", "quarter-circle"]
DEADLINE = 30


def only_in(*engines):
    """The test runs in these engines alone; the others' drivers cannot do it."""
    def mark(test):
        test.only_in = engines
        return test
    return mark


def copy_of_page(folder):
    """The built page copied into folder, for a test that changes or serves it alone."""
    page = pathlib.Path(folder) / "page"
    shutil.copytree(ARGUMENTS.page, page)
    return page


class Server:
    def __init__(self, folder):
        self.process = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"),
                                         str(folder), "--port", "0"],
                                        stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            raise RuntimeError("the page's server did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def rendered(model, percent, figure=None, size=None):
    """ortalvin-render's picture as rows of RGB bytes: (width, height, bytes)."""
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "out.png"
        command = [ARGUMENTS.render, "-m", model, "-p", str(percent)]
        if figure is not None:
            command += ["-b", str(figure)]
        if size is not None:
            command += ["--size", f"{size[0]}x{size[1]}"]
        subprocess.run(command + [str(out)], check=True, cwd=folder)
        return browsers.rgb(out.read_bytes())


def render_failure(figure):
    """The message ortalvin-render gives for a figure it refuses, or None."""
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([ARGUMENTS.render, "-b", str(figure),
                                 str(pathlib.Path(folder) / "out.png")],
                                capture_output=True, text=True, cwd=folder)
    if result.returncode == 0:
        return None
    return result.stderr.strip().removeprefix("ortalvin-render: ")


def page_size(ratio):
    """The white page at a pixel ratio, rounded half away from zero as the module does."""
    image = FACTS["image1"]
    return (math.floor(image["width"] * ratio + 0.5), math.floor(image["height"] * ratio + 0.5))


def initial():
    """The model and the spin value the page starts with."""
    return MODELS[FACTS["initialItem"]], FACTS["spinEdit1Rules"]["initial"]


def stepped(value, steps):
    rules = FACTS["spinEdit1Rules"]
    return min(rules["maximum"], max(rules["minimum"], value + steps * rules["increment"]))


def redrawing(model, value):
    """A redraw request as the page sends it to its worker, at ratio 1."""
    return {"kind": "redraw", "value": value, "model": MODELS.index(model), "ratio": 1}


def taking(figure, model, value):
    """A request that takes the figure, a file, as the page sends it."""
    request = redrawing(model, value)
    request.update(kind="takeFigure", figure=figure.name,
                   bytes=base64.b64encode(figure.read_bytes()).decode())
    return request


class PageCase:
    """A case class's tests, in one engine at one pixel ratio (set where it is made)."""

    engine = None
    ratio = 1

    @classmethod
    def setUpClass(cls):
        cls.browser = browsers.start(cls.engine, cls.ratio)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        engines = getattr(getattr(self, self._testMethodName), "only_in", browsers.ENGINES)
        if self.engine not in engines:
            self.skipTest(f"needs {' or '.join(engines)}")
        self.open_page()

    def open_page(self):
        self.browser.get(SERVER.url + "?test-hooks")
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    # ---- Reading the page ----

    def script(self, code, *arguments):
        return self.browser.script(code, *arguments)

    def wait_for(self, condition, message="condition"):
        """Waits until the condition holds, up to a deadline that only a fault reaches."""
        deadline = time.monotonic() + DEADLINE
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"waited in vain for {message}")
            time.sleep(0.02)

    def element(self, identifier):
        return self.browser.element(identifier)

    def dialog_open(self):
        return self.script("return document.getElementById('ErrorBox').open")

    def settled(self):
        """Waits until the redraws asked for are on the canvas."""
        self.wait_for(lambda: not self.script(
            "return document.getElementById('Image1').hasAttribute('aria-busy')"),
            "the redraws to end")

    def canvas(self):
        """The canvas's pixels as rows of RGB bytes: (width, height, bytes)."""
        self.settled()
        width, height, data = self.script("""
            const canvas = document.getElementById('Image1');
            if (canvas.width === 0 || canvas.height === 0) return [canvas.width, canvas.height, ''];
            const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let text = '';
            for (let i = 0; i < rgba.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
            }
            return [canvas.width, canvas.height, btoa(text)];""")
        rgba = base64.b64decode(data)
        self.assertTrue(all(a == 255 for a in rgba[3::4]), "every pixel opaque")
        return width, height, bytes(b for i, b in enumerate(rgba) if i % 4 != 3)

    def assert_picture(self, expected, what, settle=True):
        """The canvas holds the picture: its size, every pixel opaque, and a
        digest of its RGB bytes, taken in the page where it can so that a
        large canvas need not travel through the driver. Unless told not to,
        it waits for the redraws asked for first."""
        if settle:
            self.settled()
        width, height, opaque, digested, digest = self.script("""
            const canvas = document.getElementById('Image1');
            const rgba = canvas.width === 0 || canvas.height === 0 ? new Uint8ClampedArray(0)
                : canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const rgb = new Uint8Array(rgba.length / 4 * 3);
            let opaque = true;
            for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
                rgb[j] = rgba[i];
                rgb[j + 1] = rgba[i + 1];
                rgb[j + 2] = rgba[i + 2];
                opaque = opaque && rgba[i + 3] === 255;
            }
            // Without a secure context there is no digest: the bytes come whole.
            if (!window.crypto.subtle) {
                let text = '';
                for (let i = 0; i < rgb.length; i += 0x8000) {
                    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
                }
                return [canvas.width, canvas.height, opaque, false, btoa(text)];
            }
            const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
            return [canvas.width, canvas.height, opaque, true,
                    Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')];""")
        self.assertEqual((width, height), expected[:2], what)
        self.assertTrue(opaque, f"{what}: every pixel opaque")
        if not digested:
            digest = hashlib.sha256(base64.b64decode(digest)).hexdigest()
        self.assertEqual(digest, hashlib.sha256(expected[2]).hexdigest(),
                         f"{what}: the canvas differs from ortalvin-render")

    def spin_value(self):
        return int(self.element("SpinEdit1").get_attribute("value"))

    def description(self):
        self.settled()
        return self.script("return document.getElementById("
                           "document.getElementById('Image1').getAttribute('aria-describedby'))"
                           ".textContent")

    def described(self, requests):
        """What the module describes after each request, asked of a redraw worker
        of the test's own; a request's figure bytes travel as base64."""
        return self.script("""
            const requests = arguments[0];
            const module = await WebAssembly.compile(await (await fetch('ortalvin.wasm'))
                .arrayBuffer());
            const worker = new Worker('redraw_worker.js');
            const said = [];
            return await new Promise((resolve) => {
                function next() {
                    const request = requests.shift();
                    if (request === undefined) {
                        worker.terminate();
                        resolve(said);
                    } else if (request.bytes === undefined) {
                        worker.postMessage(request);
                    } else {
                        const bytes = Uint8Array.from(atob(request.bytes), (c) => c.charCodeAt(0));
                        request.bytes = bytes.buffer;
                        worker.postMessage(request, [request.bytes]);
                    }
                }
                worker.onmessage = ({ data }) => {
                    if (data.started) {
                        next();
                    } else if (data.outcome !== undefined) {
                        said.push(data.description);
                        next();
                    }
                };
                worker.postMessage({ module });
            });""", requests)

    def drawn(self, model, percent, figure=None):
        """The module's description of the plot, on the white page or on the figure."""
        requests = [] if figure is None else [taking(figure, model, percent)]
        return self.described(requests + [redrawing(model, percent)])[-1]

    def active(self):
        return self.script("const e = document.activeElement; return e.id || e.type + ':' + e.value")

    # ---- Driving the page ----

    def pick(self, model):
        self.browser.elements("#RadioGroup1 label")[MODELS.index(model)].click()

    def pick_quietly(self, model):
        """Selects the item without the redraw a pick makes."""
        self.script("document.querySelectorAll('#RadioGroup1 input')[arguments[0]].checked = true",
                    MODELS.index(model))

    def set_spin(self, percent):
        steps = (percent - self.spin_value()) // FACTS["spinEdit1Rules"]["increment"]
        if steps != 0:
            self.element("SpinEdit1").send_keys(
                *[Keys.ARROW_UP if steps > 0 else Keys.ARROW_DOWN] * abs(steps))
        self.assertEqual(self.spin_value(), percent)

    def press_button(self):
        self.element("Button1").click()

    def choose_figure(self, path):
        """Chooses the file and waits until the page has taken it."""
        self.script("document.getElementById('FigureName').textContent = ''")
        self.element("FigureFile").choose(path)
        named = FACTS["page"]["figureNamed"].replace("{name}", path.name)
        self.wait_for(lambda: self.element("FigureName").text.startswith(named)
                      or self.dialog_open(), f"the page to take {path.name}")

    def figure_name(self, name):
        return FACTS["page"]["figureNamed"].replace("{name}", name)

    def white(self, model, percent):
        """ortalvin-render's picture on the white page of this screen."""
        return rendered(model, percent, size=page_size(self.ratio))

    def dialog_text(self):
        self.wait_for(self.dialog_open, "the error dialog")
        return self.element("ErrorText").text

    def close_dialog(self, key=Keys.ENTER):
        self.browser.press(key)
        self.wait_for(lambda: not self.dialog_open(), "the dialog to close")

    def draw(self, model, percent):
        self.set_spin(percent)
        if self.script("return document.querySelector('#RadioGroup1 input:checked').value")\
                != str(MODELS.index(model)):
            self.pick(model)
        else:
            self.press_button()

    def press_key_on(self, identifier, key):
        """Focuses the button and presses the key on it."""
        self.script(f"document.getElementById('{identifier}').focus()")
        self.browser.press(key)

    # ---- The tests' hooks in the page ----

    def hold(self, kind):
        self.script("window.ortalvinTest.hold(arguments[0])", kind)

    def wait_until_paused(self, kind):
        self.wait_for(lambda: self.script("return window.ortalvinTest.paused") == kind,
                      f"the worker to stop before {kind}")

    def release(self):
        self.script("window.ortalvinTest.release()")

    def open_held_at_start(self, url):
        """Opens the page with the worker held before its first redraw."""
        self.browser.get(url + "?test-hooks&test-hold=redraw")
        self.wait_until_paused("redraw")

    def let_the_first_redraw_go(self):
        self.script("window.ortalvinTest.letGo('redraw')")
        self.release()
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"),
                      "the page to start")

    def while_loading(self):
        """What the page shows while the module has not drawn: whether it says it is
        loading, the boxes of its status and of the areas it must not cover, the
        description, and the controls that answer."""
        return self.script("""
            const box = (id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return [r.left, r.top, r.right, r.bottom];
            };
            const loading = document.getElementById('Loading');
            return {
                loading: document.body.classList.contains('loading'),
                status: getComputedStyle(loading).display === 'none' ? '' : loading.textContent,
                statusBox: box('Loading'), image: box('Image1'), group: box('RadioGroup1'),
                description: document.getElementById('ImageDescription').textContent,
                enabled: [...document.querySelectorAll(
                    '#Form1 input, #Form1 button, #Figure input, #Figure button')]
                    .filter((e) => !e.disabled).map((e) => e.id || e.value),
            };""")

    def assert_first_plot_before_the_module(self, url, ratio):
        """Opened with the module's first redraw held, the window shows its first
        plot: the tool's picture, described as the module describes it after
        that redraw, beside a status that says it loads and covers nothing of
        it, the controls disabled. Let go, the module paints the same."""
        picture = rendered(*initial(), size=page_size(ratio))
        self.open_held_at_start(url)
        self.assert_picture(picture, f"the first plot at ratio {ratio}, before the module's",
                            settle=False)
        early = self.while_loading()
        self.assertTrue(early["loading"])
        self.assertEqual(early["status"], FACTS["page"]["loading"])
        self.assertGreaterEqual(early["statusBox"][1], early["group"][3], "beneath the group")
        self.assertGreaterEqual(early["statusBox"][0], early["image"][2], "beside the picture")
        self.assertEqual(early["enabled"], [], "no control answers before the module")
        self.let_the_first_redraw_go()
        self.assert_picture(picture, f"the module's first plot at ratio {ratio}")
        self.assertEqual(early["description"], self.description())
        self.assertFalse(self.dialog_open())

    def worker_files(self):
        return self.script("return await window.ortalvinTest.files()")


def bmp_with_colour_table(width, height, bits, table):
    """A BMP of 1, 4 or 8 bits whose every pixel is entry 0 of the table."""
    stride = (width * bits + 31) // 32 * 4
    offset = 54 + 4 * len(table)
    return (b"BM" + struct.pack("<IHHI", offset + stride * height, 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height,
                          2835, 2835, len(table), 0)
            + b"".join(bytes([b, g, r, 0]) for r, g, b in table)
            + bytes(stride * height))


def bmp_24(width, height, rgb):
    """A 24-bit BMP whose every pixel is the colour."""
    row = bytes(reversed(rgb)) * width
    row += bytes(-len(row) % 4)
    return (b"BM" + struct.pack("<IHHI", 54 + len(row) * height, 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(row) * height,
                          2835, 2835, 0, 0)
            + row * height)


def write_uniform_bmp(path, width, height):
    """A 32-bit BMP whose every pixel is #C08040."""
    row = bytes([0x40, 0x80, 0xC0, 0]) * width
    with path.open("wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + len(row) * height, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0,
                              len(row) * height, 2835, 2835, 0, 0))
        for _ in range(height):
            out.write(row)
    return path


def corpus(*parts):
    return pathlib.Path(ARGUMENTS.corpus).joinpath(*parts)


class Pictures(PageCase):
    """The canvas against ortalvin-render, case by case."""

    ratios = browsers.RATIOS

    def test_white_page_every_model_and_several_expiry_times(self):
        for model in MODELS:
            for percent in (5, 30, 55, 100):
                with self.subTest(model=model, percent=percent):
                    self.draw(model, percent)
                    self.assert_picture(self.white(model, percent), f"{model} {percent}")

    def test_corpus_figures_of_every_pixel_format(self):
        figures = ["pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp", "pal8rle.bmp",
                   "pal8os2.bmp", "pal8topdown.bmp", "rgb16.bmp", "rgb16-565.bmp",
                   "rgb24.bmp", "rgb32.bmp", "rgb32bf.bmp"]
        if self.engine != "chromium":
            # The reader is the module's in every engine: the other engines
            # show one figure of each kind of coding.
            figures = ["pal4rle.bmp", "pal8os2.bmp", "rgb16-565.bmp", "rgb32bf.bmp"]
        cases = [("single", 30), ("uniform", 100), ("linear", 55), ("quarter-circle", 5),
                 ("calibrate", 30)]
        for number, name in enumerate(figures):
            model, percent = cases[number % len(cases)]
            figure = corpus("g", name)
            with self.subTest(figure=name):
                self.set_spin(percent)
                self.pick_quietly(model)
                self.choose_figure(figure)
                self.assert_picture(rendered(model, percent, figure=figure), name)

    def test_window_shows_with_its_first_plot_while_the_module_loads(self):
        self.assert_first_plot_before_the_module(SERVER.url, self.ratio)
        shown = self.script("""
            return [getComputedStyle(document.getElementById('Form1')).visibility,
                    document.getElementById('Image1').getAttribute('aria-label'),
                    document.getElementById('Button1').disabled];""")
        self.assertEqual(shown, ["visible", FACTS["imageName"], False])

    def test_canvas_is_one_device_pixel_to_a_surface_pixel(self):
        width, height = page_size(self.ratio)
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.width * devicePixelRatio, r.height * devicePixelRatio]")
        # Layout keeps CSS pixels in fractions of its own: at ratio 1.5 the
        # box is 578 device pixels to within one of those.
        self.assertEqual([round(side) for side in box], [width, height])
        self.assertLess(max(abs(side - size) for side, size in zip(box, (width, height))), 0.01)
        shot = self.element("Image1").screenshot()
        self.assertEqual(shot[:2], (width, height))
        self.assertTrue(shot[2] == self.white(*initial())[2],
                        "what the screen shows is the picture, pixel for pixel")

    @only_in("chromium", "firefox")
    def test_picture_is_drawn_again_at_once_at_a_new_pixel_ratio(self):
        other = 2 if self.ratio != 2 else 1
        # A spin step alone does not redraw: the picture drawn again is the one shown.
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.browser.screen_ratio(other)
        try:
            self.wait_for(lambda: self.script("return document.getElementById('Image1').width")
                          == page_size(other)[0], "the redraw at the new ratio")
            self.assert_picture(rendered(*initial(), size=page_size(other)), "at once")
            box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                              "return [r.width, r.height]")
            self.assertEqual(box, [FACTS["image1"]["width"], FACTS["image1"]["height"]])
        finally:
            self.browser.screen_ratio(None)

    @only_in("webkit")
    def test_browser_zoom_draws_at_the_zoomed_ratio_and_keeps_the_lines_even(self):
        # MiniBrowser zooms by 1.2 a step.
        zoomed = self.ratio * 1.2
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.browser.zoom("ctrl+plus")
        try:
            self.wait_for(lambda: self.script("return document.getElementById('Image1').width")
                          == page_size(zoomed)[0], "the redraw at the zoomed ratio")
            picture = rendered(*initial(), size=page_size(zoomed))
            self.assert_picture(picture, "the picture shown, at the zoomed ratio")
            self.assertTrue(self.element("Image1").screenshot() == picture,
                            "what the screen shows is the picture, pixel for pixel")
        finally:
            self.browser.zoom("ctrl+0")
        self.wait_for(lambda: self.script("return document.getElementById('Image1').width")
                      == page_size(self.ratio)[0], "the redraw back at the ratio")


def box_of(fact):
    return [fact["left"], fact["top"], fact["width"], fact["height"]]


class FirstPlot(PageCase):
    """The first plot the build drew, shown before the module has loaded, at
    ratios the test sets; WebKitGTK starts at whole ratios alone, which
    Pictures holds."""

    ratios = {"chromium": (1,), "firefox": (1,)}

    @only_in("chromium", "firefox")
    def test_at_each_ratio_drawn_ahead_the_first_plot_is_the_tools_picture(self):
        for ratio in FACTS["firstPlotRatios"]:
            with self.subTest(ratio=ratio):
                self.browser.screen_ratio(ratio)
                try:
                    self.assertEqual(self.script("return devicePixelRatio"), ratio)
                    self.assert_first_plot_before_the_module(SERVER.url, ratio)
                finally:
                    self.browser.screen_ratio(None)

    @only_in("chromium", "firefox")
    def test_at_another_ratio_the_module_draws_the_first_plot(self):
        ratio = 1.1
        self.assertNotIn(ratio, FACTS["firstPlotRatios"])
        self.browser.screen_ratio(ratio)
        try:
            self.open_held_at_start(SERVER.url)
            self.assertEqual(self.script("const c = document.getElementById('Image1');"
                                         "return [c.width, c.height]"), [0, 0])
            early = self.while_loading()
            self.assertEqual(early["status"], FACTS["page"]["loading"])
            self.assertEqual(early["statusBox"], early["image"][:2] + [
                early["image"][0] + FACTS["image1"]["width"],
                early["image"][1] + FACTS["image1"]["height"]], "over the white image area")
            self.assertEqual([early["description"], early["enabled"]], ["", []])
            self.let_the_first_redraw_go()
            self.assert_picture(rendered(*initial(), size=page_size(ratio)), "the module's")
            self.assertEqual(self.description(), self.drawn(*initial()))
        finally:
            self.browser.screen_ratio(None)


class Behaviour(PageCase):
    """The window's controls as on the desktop."""

    def test_layout_and_texts(self):
        boxes = self.script("""
            const form = document.getElementById('Form1').getBoundingClientRect();
            const box = (id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return [r.left - form.left, r.top - form.top, r.width, r.height];
            };
            return {image1: box('Image1'), button1: box('Button1'), label1: box('Label1'),
                    spinEdit1: box('SpinEdit1Box'), radioGroup1: box('RadioGroup1'),
                    form1: [0, 0, form.width, form.height]};""")
        self.assertEqual(boxes, {name: box_of(FACTS[name]) for name in
                                 ("image1", "button1", "label1", "spinEdit1", "radioGroup1")}
                         | {"form1": [0, 0, FACTS["clientWidth"], FACTS["clientHeight"]]})
        texts = self.script("""
            return [document.getElementById('Button1').textContent,
                    document.getElementById('Label1').textContent,
                    document.querySelector('#RadioGroup1 legend').textContent,
                    [...document.querySelectorAll('#RadioGroup1 label')].map((l) => l.textContent),
                    document.querySelector('#RadioGroup1 input:checked').value,
                    document.getElementById('SpinEdit1').value,
                    document.getElementById('ErrorTitle').textContent, document.title];""")
        self.assertEqual(texts, [FACTS["button1Caption"], FACTS["label1Caption"],
                                 FACTS["radioGroup1Caption"], FACTS["radioGroup1Items"],
                                 str(FACTS["initialItem"]),
                                 str(FACTS["spinEdit1Rules"]["initial"]),
                                 FACTS["errorTitle"], FACTS["caption"]])

    @only_in("chromium")
    def test_below_the_windows_width_the_controls_go_beneath_the_picture(self):
        width = FACTS["minimumClientWidth"] - 25
        self.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 700, "deviceScaleFactor": self.ratio, "mobile": False})
        try:
            self.wait_for(lambda: self.script("return innerWidth") == width)
            boxes = self.script("""
                return ['Image1', 'Button1', 'SpinEdit1Box', 'RadioGroup1'].map((id) => {
                    const r = document.getElementById(id).getBoundingClientRect();
                    return [r.left, r.top, r.right, r.bottom];
                });""")
            picture = boxes[0]
            for box in boxes[1:]:
                self.assertGreaterEqual(box[1], picture[3], "beneath the picture")
                self.assertLessEqual(box[2], width, "within the screen")
        finally:
            self.browser.cdp("Emulation.clearDeviceMetricsOverride", {})

    def test_spin_box_steps_within_its_range_by_keys_and_buttons(self):
        rules = FACTS["spinEdit1Rules"]
        spin = self.element("SpinEdit1")
        value = rules["initial"]
        self.assertEqual(self.spin_value(), value)
        spin.send_keys(Keys.ARROW_UP)
        self.assertEqual(self.spin_value(), stepped(value, 1))
        spin.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        self.assertEqual(self.spin_value(), stepped(value, -1))
        presses = (rules["maximum"] - rules["minimum"]) // rules["increment"] + 2
        for _ in range(presses):
            spin.send_keys(Keys.ARROW_UP)
        self.assertEqual(self.spin_value(), rules["maximum"])
        self.assertEqual(spin.get_attribute("aria-valuenow"), str(rules["maximum"]))
        for _ in range(presses):
            spin.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.spin_value(), rules["minimum"])
        self.element("SpinEdit1Up").click()
        self.assertEqual(self.spin_value(), stepped(rules["minimum"], 1))
        self.element("SpinEdit1Down").click()
        self.assertEqual(self.spin_value(), rules["minimum"])
        self.assertEqual(self.active(), "SpinEdit1",
                         "the spin buttons leave the focus on the spin box")

    @only_in("chromium")
    def test_spin_box_refuses_typing_deleting_cutting_and_pasting(self):
        spin = self.element("SpinEdit1")
        value = str(FACTS["spinEdit1Rules"]["initial"])
        self.script("""
            window.beeps = 0;
            const tone = AudioContext.prototype.createOscillator;
            AudioContext.prototype.createOscillator = function () {
                ++window.beeps;
                return tone.call(this);
            };""")
        self.browser.cdp("Browser.grantPermissions", {
            "origin": SERVER.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.script("return navigator.clipboard.writeText('55')")
        self.assertEqual(self.script("return navigator.clipboard.readText()"), "55",
                         "something to paste")
        spin.click()
        refused = (["7"], ["a"], [Keys.BACKSPACE], [Keys.DELETE], [Keys.HOME, Keys.DELETE],
                   [Keys.CONTROL, "a", Keys.NULL, Keys.CONTROL, "x"], [Keys.CONTROL, "v"])
        for number, keys in enumerate(refused, start=1):
            with self.subTest(keys=keys):
                spin.send_keys(*keys)
                self.assertEqual(spin.get_attribute("value"), value)
                self.assertEqual(self.script("return window.beeps"), number, "a beep")
        for keys in ([Keys.PAGE_UP], [Keys.PAGE_DOWN], [Keys.HOME], [Keys.END]):
            with self.subTest(keys=keys):
                spin.send_keys(*keys)
                self.assertEqual(spin.get_attribute("value"), value)
        self.assertEqual(self.script("return window.beeps"), len(refused), "no beep for these")
        self.browser.cdp("Input.insertText", {"text": "45"})
        self.assertEqual(spin.get_attribute("value"), value)

    def fake_timers(self):
        """Replaces the page's own timers by a list the test fires itself: the
        repeat is then checked by the delays asked for, not by the clock.
        Timers asked for by other scripts, such as a driver's, run as ever."""
        self.script("""
            window.timers = [];
            const real = {setTimeout, setInterval, clearTimeout, clearInterval};
            const fake = (kind) => (callback, delay, ...rest) => {
                if (!/page\\.js|ortalvin\\.html/.test(new Error().stack)) {
                    return real[kind].call(window, callback, delay, ...rest);
                }
                timers.push({kind, delay, callback, cleared: false});
                return -timers.length;
            };
            const clear = (kind) => (id) => {
                if (id < 0) timers[-id - 1].cleared = true;
                else real[kind].call(window, id);
            };
            window.setTimeout = fake('setTimeout');
            window.setInterval = fake('setInterval');
            window.clearTimeout = clear('clearTimeout');
            window.clearInterval = clear('clearInterval');""")

    def timers(self):
        return self.script("return timers.map((t) => [t.kind, t.delay, t.cleared])")

    def test_held_spin_button_repeats_after_the_delay_then_at_the_interval(self):
        rules = FACTS["spinEdit1Rules"]
        self.fake_timers()
        up = self.element("SpinEdit1Up")
        up.mouse_down()
        try:
            self.assertEqual(self.spin_value(), stepped(rules["initial"], 1),
                             "the press steps at once")
            self.assertEqual(self.timers(), [["setTimeout", rules["repeatDelay"], False]])
            self.script("timers[0].callback()")
            self.assertEqual(self.spin_value(), stepped(rules["initial"], 2), "the first repeat")
            self.assertEqual(self.timers()[1], ["setInterval", rules["repeatInterval"], False])
            for _ in range(3):
                self.script("timers[1].callback()")
            self.assertEqual(self.spin_value(), stepped(rules["initial"], 5),
                             "a step each interval")
        finally:
            up.mouse_up()
        self.assertTrue(all(cleared for _, _, cleared in self.timers()[1:]),
                        "letting go stops the repeat")

    def test_spin_box_alone_does_not_redraw_and_the_button_does(self):
        model, value = initial()
        before = self.canvas()
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.element("SpinEdit1Up").click()
        self.assertEqual(self.canvas(), before)
        self.pick(model)  # the selected item again: no pick, no redraw
        self.assertEqual(self.canvas(), before)
        self.press_button()
        self.assert_picture(self.white(model, stepped(value, 2)), "after the button")
        self.assertEqual(self.description(), self.drawn(model, stepped(value, 2)))

    def test_a_new_pick_redraws(self):
        self.pick("uniform")
        self.assert_picture(self.white("uniform", initial()[1]), "uniform picked")
        self.assertEqual(self.description(), self.drawn("uniform", initial()[1]))

    def test_arrow_keys_move_through_the_items_wrapping_and_select_as_they_move(self):
        radios = self.browser.elements("#RadioGroup1 input")
        self.pick("quarter-circle")
        for key, model in ((Keys.ARROW_DOWN, "calibrate"), (Keys.ARROW_UP, "quarter-circle"),
                           (Keys.ARROW_LEFT, "linear"), (Keys.ARROW_RIGHT, "quarter-circle"),
                           (Keys.ARROW_RIGHT, "calibrate"), (Keys.ARROW_DOWN, "single")):
            with self.subTest(key=key, model=model):
                self.browser.press(key)
                index = MODELS.index(model)
                self.assertTrue(radios[index].is_selected())
                self.assertEqual(self.active(), f"radio:{index}")
                self.assert_picture(self.white(model, initial()[1]), model)

    def test_tab_order_is_button_spin_box_group(self):
        self.script("document.activeElement.blur()")
        order = []
        for _ in range(3):
            self.browser.press(Keys.TAB)
            order.append(self.active())
        self.assertEqual(order, ["Button1", "SpinEdit1", f"radio:{FACTS['initialItem']}"])

    def test_space_and_enter_press_the_focused_button(self):
        model, value = initial()
        for steps, key in ((1, Keys.SPACE), (2, Keys.ENTER)):
            with self.subTest(key=key):
                self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
                self.press_key_on("Button1", key)
                self.assert_picture(self.white(model, stepped(value, steps)), f"pressed {key}")


class Figures(PageCase):
    """The page's afb7.bmp: chosen, dropped, refused and taken away."""

    ratios = {"chromium": (1, 2), "firefox": (1,), "webkit": (1,)}

    def drop(self, path):
        """Drags the file or folder from outside the browser and drops it on the image area."""
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2]")
        data = {"items": [], "files": [str(path)], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.browser.cdp("Input.dispatchDragEvent", {
                "type": kind, "x": box[0], "y": box[1], "data": data})

    @only_in("chromium")
    def test_dropped_figure_is_drawn_on(self):
        figure = corpus("g", "rgb24.bmp")
        self.script("document.getElementById('FigureName').textContent = ''")
        self.drop(figure)
        self.wait_for(lambda: self.element("FigureName").text == self.figure_name("rgb24.bmp"))
        self.assert_picture(rendered(*initial(), figure=figure), "dropped")

    @only_in("chromium")
    def test_dropped_folder_cannot_be_opened(self):
        figure = corpus("g", "pal4.bmp")
        self.choose_figure(figure)
        self.drop(corpus("g"))
        self.assertEqual(self.dialog_text(),
                         f"{FACTS['cannotOpenFigure']}\n{FACTS['page']['notTaken']}")
        self.close_dialog()
        self.assertEqual(self.element("FigureName").text, self.figure_name("pal4.bmp"))
        self.press_button()
        self.assert_picture(rendered(*initial(), figure=figure), "the figure it had")

    def test_figure_is_read_afresh_on_every_redraw(self):
        first, second = corpus("g", "pal8.bmp"), corpus("g", "rgb16.bmp")
        self.choose_figure(first)
        self.assert_picture(rendered(*initial(), figure=first), "the first figure")
        self.choose_figure(second)
        self.assert_picture(rendered(*initial(), figure=second), "the second one")
        self.pick("linear")
        self.assert_picture(rendered("linear", initial()[1], figure=second), "redrawn on it")
        self.assertEqual(self.worker_files(), [FACTS["figureFile"]],
                         "the figure it replaced is not kept")

    def test_taking_the_figure_away_gives_a_white_page_of_its_size_at_the_next_redraw(self):
        # The page left is white and the curve red whatever colours the
        # figure's own table had: the tool's white page of the figure's size.
        model, value = initial()
        with tempfile.TemporaryDirectory() as folder:
            cream = pathlib.Path(folder) / "cream.bmp"
            cream.write_bytes(bmp_with_colour_table(200, 150, 1, [(240, 240, 200), (0, 0, 128)]))
            for figure in (corpus("g", "rgb24.bmp"), cream, corpus("g", "pal8rle.bmp")):
                with self.subTest(figure=figure.name):
                    self.choose_figure(figure)
                    on_figure = rendered(model, value, figure=figure)
                    self.assert_picture(on_figure, "on the figure")
                    self.element("FigureRemove").click()
                    self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
                    self.assert_picture(on_figure, "until the next redraw")
                    self.press_button()
                    self.assert_picture(rendered(model, value, size=on_figure[:2]), "a white page")
                    self.pick("uniform")
                    self.assert_picture(rendered("uniform", value, size=on_figure[:2]),
                                        "still white")
                    self.pick(model)
        self.assertEqual(self.worker_files(), [])

    def refused_figures(self):
        bad = sorted(corpus("b").glob("*.bmp")) + [corpus("README"), corpus("html", "pal8.png")]
        refused = [(path, render_failure(path)) for path in bad]
        refused = [(path, message) for path, message in refused if message is not None]
        self.assertGreaterEqual(len(refused), 5)
        # The messages are the module's in every engine: the other engines
        # show every second.
        return refused if self.engine == "chromium" else refused[::2]

    def test_bad_figures_show_the_message_and_leave_the_picture(self):
        model, value = initial()
        white = self.white(model, value)
        for path, message in self.refused_figures():
            with self.subTest(figure=path.name):
                self.choose_figure(path)
                self.assertEqual(self.dialog_text(), f"{message}\n{FACTS['page']['notTaken']}")
                self.assertEqual(self.element("ErrorTitle").text, FACTS["errorTitle"])
                self.close_dialog(Keys.ENTER if len(path.name) % 2 else Keys.ESCAPE)
                self.assert_picture(white, "unchanged")
                self.assertEqual(self.element("FigureName").text, FACTS["page"]["noFigure"])
                self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
        self.pick("uniform")
        self.assertFalse(self.dialog_open(), "no figure was kept to fail again")
        self.assert_picture(self.white("uniform", value), "the page stays usable")

    def test_a_refused_file_leaves_the_figure_it_had(self):
        model, value = initial()
        figure = corpus("g", "pal4.bmp")
        self.choose_figure(figure)
        with tempfile.TemporaryDirectory() as folder:
            whole = corpus("g", "rgb24.bmp").read_bytes()
            cut = pathlib.Path(folder) / "cut.bmp"
            cut.write_bytes(whole[:len(whole) // 2])
            for path in (cut, corpus("html", "pal8.png"), corpus("README")):
                with self.subTest(figure=path.name):
                    message = render_failure(path)
                    self.assertIsNotNone(message)
                    self.choose_figure(path)
                    self.assertEqual(self.dialog_text(),
                                     f"{message}\n{FACTS['page']['notTaken']}")
                    self.close_dialog()
                    self.assertEqual(self.element("FigureName").text, self.figure_name("pal4.bmp"))
                    self.assertIsNone(self.element("FigureRemove").get_attribute("disabled"))
                    self.pick("linear")
                    self.assertFalse(self.dialog_open(), "the redraw works")
                    self.assert_picture(rendered("linear", value, figure=figure),
                                        "the figure it had")
                    self.pick(model)
        self.assertEqual(self.worker_files(), [FACTS["figureFile"]])

    def test_failed_plot_still_shows_the_figure_it_loaded_and_keeps_it(self):
        # 52 pixels leave the frame no width: the plot fails after the figure loaded.
        width, height = 52, 100
        with tempfile.TemporaryDirectory() as folder:
            figure = pathlib.Path(folder) / "narrow.bmp"
            figure.write_bytes(bmp_24(width, height, (255, 0, 0)))
            message = render_failure(figure)
            self.choose_figure(figure)
        self.assertEqual(self.dialog_text(), message)
        self.close_dialog()
        self.assertEqual(self.canvas(), (width, height, bytes([255, 0, 0]) * width * height))
        self.assertEqual(self.element("FigureName").text, self.figure_name("narrow.bmp"))
        self.press_button()
        self.assertEqual(self.dialog_text(), message, "the next redraw is on that figure again")
        self.close_dialog()
        self.assertEqual(self.canvas(), (width, height, bytes([255, 0, 0]) * width * height))

    def test_error_dialog_is_modal_with_one_ok_button(self):
        self.choose_figure(corpus("b", "badbitcount.bmp"))
        self.dialog_text()
        buttons = self.browser.elements("#ErrorBox button")
        self.assertEqual([button.text for button in buttons], [FACTS["page"]["errorOk"]])
        self.assertTrue(self.script("return document.getElementById('ErrorBox').matches(':modal')"))
        self.assertTrue(self.script(
            "return document.querySelector('#ErrorBox svg.stop') !== null"))
        buttons[0].click()
        self.assertFalse(self.dialog_open())

    def test_empty_file_shows_no_picture_until_a_redraw_without_it(self):
        with tempfile.TemporaryDirectory() as folder:
            empty = pathlib.Path(folder) / "empty.bmp"
            empty.write_bytes(b"")
            self.choose_figure(empty)
            self.assertEqual(self.description(), self.described([taking(empty, *initial())])[0])
        self.assertEqual(self.canvas()[:2], (0, 0))
        self.assertFalse(self.dialog_open())
        self.assertEqual(self.element("FigureName").text,
                         FACTS["page"]["figureEmpty"].replace("{name}", "empty.bmp"))
        self.element("FigureRemove").click()
        self.press_button()
        self.assert_picture(self.white(*initial()), "a white page again")
        self.assertEqual(self.description(), self.drawn(*initial()))

    def test_removing_the_figure_from_the_keyboard_leaves_the_focus_on_the_chooser(self):
        self.choose_figure(corpus("g", "pal8.bmp"))
        self.press_key_on("FigureRemove", Keys.ENTER)
        self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
        self.assertEqual(self.active(), "FigureFile")

    def test_the_same_file_chosen_again_after_removing_it_is_taken_again(self):
        figure = corpus("g", "rgb16.bmp")
        self.choose_figure(figure)
        self.element("FigureRemove").click()
        self.press_button()
        self.choose_figure(figure)
        self.assertEqual(self.element("FigureName").text, self.figure_name("rgb16.bmp"))
        self.assert_picture(rendered(*initial(), figure=figure), "drawn on it again")

    @only_in("chromium")
    def test_pixels_past_300_mib_are_read_as_the_tool_reads_them(self):
        # A red figure whose pixels start at 320 MiB, the bytes before them
        # never written.
        width, height = 100, 80
        offset = 320 * 1024 * 1024
        row = bytes([0, 0, 255]) * width
        with tempfile.TemporaryDirectory() as folder:
            figure = pathlib.Path(folder) / "far.bmp"
            with figure.open("wb") as out:
                out.write(b"BM" + struct.pack("<IHHI", offset + len(row) * height, 0, 0, offset)
                          + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                                        len(row) * height, 2835, 2835, 0, 0))
                out.seek(offset)
                out.write(row * height)
            expected = rendered(*initial(), figure=figure)
            self.choose_figure(figure)
        self.assertFalse(self.dialog_open())
        self.assert_picture(expected, "red, as the tool draws it")

    @only_in("chromium")
    def test_largest_figure_loads(self):
        figure = ROOT / "tests" / "unit" / "malformed" / "rle8-16384x4096-in-62-bytes.bmp"
        self.choose_figure(figure)
        self.assertFalse(self.dialog_open())
        self.assertEqual(self.script("const c = document.getElementById('Image1');"
                                     "return [c.width, c.height]"), [16384, 4096])


class FiguresAtRatio2(PageCase):
    """A figure at ratio 2 keeps its own pixels, half as many CSS pixels a side."""

    ratios = {"chromium": (2,), "firefox": (2,), "webkit": (2,)}

    def test_figure_keeps_its_own_pixels(self):
        figure = corpus("g", "pal8.bmp")
        self.choose_figure(figure)
        self.assert_picture(rendered(*initial(), figure=figure), "at ratio 2")
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.width * 2, r.height * 2]")
        self.assertEqual(box, [127, 64])

    def test_window_fits_an_odd_sized_figure_wider_and_taller_than_the_controls(self):
        # Half of an odd size is a half CSS pixel: the window takes the whole one.
        width = 2 * FACTS["minimumClientWidth"] + 3
        height = 2 * FACTS["clientHeight"] + 9
        with tempfile.TemporaryDirectory() as folder:
            figure = pathlib.Path(folder) / "odd.bmp"
            figure.write_bytes(bmp_24(width, height, (255, 255, 255)))
            self.choose_figure(figure)
        form = self.script("const r = document.getElementById('Form1').getBoundingClientRect();"
                           "return [r.width, r.height]")
        self.assertEqual(form, [math.ceil(width / 2), math.ceil(height / 2)])


class LargestFigure(PageCase):
    ratios = {"chromium": (1,)}

    @only_in("chromium")
    def test_two_figures_of_2_to_the_26_pixels_of_32_bits_load_one_after_the_other(self):
        # 256 MiB each as a file and as a picture: the old and the new one are
        # held together while the new one loads, within the module's cap.
        width = height = 8192
        with tempfile.TemporaryDirectory() as folder:
            figure = write_uniform_bmp(pathlib.Path(folder) / "largest.bmp", width, height)
            for _ in range(2):
                self.choose_figure(figure)
                self.assertFalse(self.dialog_open(), self.element("ErrorText").text)
                self.assertEqual(self.script("const c = document.getElementById('Image1');"
                                             "return [c.width, c.height]"), [width, height])
        corner = self.script("return [...document.getElementById('Image1').getContext('2d')"
                             ".getImageData(0, 0, 1, 1).data]")
        self.assertEqual(corner, [0xC0, 0x80, 0x40, 255])


class LongRedraw(PageCase):
    """A redraw held in the worker by the page's test hook: what the page does meanwhile."""

    def large_figure(self):
        with tempfile.TemporaryDirectory() as folder:
            self.choose_figure(write_uniform_bmp(pathlib.Path(folder) / "large.bmp", 2048, 2048))

    def test_a_long_redraw_shows_the_page_busy_at_once(self):
        self.large_figure()
        self.hold("redraw")
        busy = self.script("""
            document.getElementById('Button1').click();
            return [document.body.classList.contains('busy'),
                    getComputedStyle(document.getElementById('Image1')).cursor,
                    document.getElementById('Image1').getAttribute('aria-busy')];""")
        self.assertEqual(busy, [True, "wait", "true"])
        self.wait_until_paused("redraw")
        self.script("window.ortalvinTest.letGo('redraw')")
        self.release()
        self.wait_for(lambda: not self.script("return document.body.classList.contains('busy')"),
                      "the redraw to end")
        self.assertIsNone(self.element("Image1").get_attribute("aria-busy"))
        self.assertFalse(self.dialog_open())

    def test_a_key_is_answered_while_a_redraw_is_held(self):
        model, value = initial()
        self.hold("redraw")
        self.press_button()
        self.wait_until_paused("redraw")
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.assertEqual(self.spin_value(), stepped(value, 1), "the key is answered")
        self.assertEqual(self.script("return [window.ortalvinTest.paused, document.getElementById"
                                     "('Image1').getAttribute('aria-busy')]"), ["redraw", "true"],
                         "while the redraw has not run")
        self.script("window.ortalvinTest.letGo('redraw')")
        self.release()
        self.assert_picture(self.white(model, value), "the redraw of the value it was asked for")

    def test_redraws_asked_for_during_one_become_one_of_the_controls_as_they_are_then(self):
        model, value = initial()
        self.hold("redraw")
        self.press_button()
        self.wait_until_paused("redraw")
        self.script("""
            const button = document.getElementById('Button1');
            for (let i = 0; i < 4; ++i) button.click();
            document.getElementById('SpinEdit1').dispatchEvent(
                new KeyboardEvent('keydown', {key: 'ArrowUp'}));""")
        redraws = 1
        self.release()
        while True:
            self.wait_for(lambda: self.script(
                "return window.ortalvinTest.paused !== null ||"
                " !document.getElementById('Image1').hasAttribute('aria-busy')"),
                "the next redraw or the end")
            if self.script("return window.ortalvinTest.paused") is None:
                break
            redraws += 1
            self.release()
        self.assertEqual(redraws, 2, "the held redraw, then the five asked for meanwhile as one")
        self.assert_picture(self.white(model, stepped(value, 1)), "the controls as they were")


class StartFailures(PageCase):
    """A page that cannot start says why and what to do, and leaves its controls disabled."""

    def setUp(self):
        pass

    def assert_stranded_well(self, expected):
        self.wait_for(self.dialog_open, "the error dialog")
        self.assertEqual(self.element("ErrorText").text, expected)
        self.close_dialog()
        enabled = self.script(
            "return [...document.querySelectorAll('#Form1 input, #Form1 button, #Figure input,"
            " #Figure button')].filter((e) => !e.disabled).map((e) => e.id || e.value)")
        self.assertEqual(enabled, [], "no control answers without the module")
        self.assertFalse(self.script("return document.body.classList.contains('loading')"))

    def test_each_failure_to_start_has_its_message(self):
        cases = {
            "moduleMissing": lambda page: (page / "ortalvin.wasm").unlink(),
            "moduleDamaged": lambda page: (page / "ortalvin.wasm").write_bytes(b"\0asm" + bytes(64)),
            "workerMissing": lambda page: (page / "redraw_worker.js").unlink(),
        }
        for kind, change in cases.items():
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as folder:
                page = copy_of_page(folder)
                change(page)
                server = Server(page)
                try:
                    self.browser.get(server.url)
                    self.assert_stranded_well(FACTS["page"]["startFailures"][kind])
                finally:
                    server.stop()

    def test_a_server_that_gives_the_module_another_type_still_serves_the_page(self):
        class Untyped(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wasm": "application/octet-stream"}

            def log_message(self, format, *args):
                pass

        handler = functools.partial(Untyped, directory=ARGUMENTS.page)
        with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
            thread = threading.Thread(target=server.serve_forever)
            thread.start()
            try:
                self.browser.get(f"http://127.0.0.1:{server.server_address[1]}/")
                self.wait_for(lambda: self.script(
                    "return !document.body.classList.contains('loading')"))
                self.assertFalse(self.dialog_open())
                self.assert_picture(self.white(*initial()), "the first plot")
            finally:
                server.shutdown()
                thread.join()

    def test_the_served_page_opened_as_a_file_says_what_to_do_or_runs(self):
        self.browser.get(pathlib.Path(ARGUMENTS.page, "index.html").as_uri())
        if self.engine == "firefox":
            # Firefox reads the files beside a page opened from file://.
            self.wait_for(lambda: self.script(
                "return !document.body.classList.contains('loading')"))
            self.assertFalse(self.dialog_open())
            self.assert_picture(self.white(*initial()), "the first plot")
        else:
            self.assert_stranded_well(FACTS["page"]["startFailures"]["fileUrl"])


class Phone(PageCase):
    """A 390 x 844 touch screen at ratio 3: everything within reach and large enough."""

    ratios = {"chromium": (3,)}

    def open_page(self):
        self.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        self.browser.cdp("Emulation.setTouchEmulationEnabled", {
            "enabled": True, "maxTouchPoints": 5})
        super().open_page()
        self.assertTrue(self.script("return matchMedia('(pointer: coarse)').matches"))

    def boxes(self):
        return self.script("""
            const targets = ['Button1', 'SpinEdit1', 'SpinEdit1Up', 'SpinEdit1Down', 'FigureFile',
                             'FigureRemove'].map((id) => document.getElementById(id));
            targets.push(...document.querySelectorAll('#RadioGroup1 input'));
            targets.push(document.getElementById('Image1'));
            return targets.map((e) => {
                const r = e.getBoundingClientRect();
                return [e.id || 'radio ' + e.value, r.left, r.top, r.right, r.bottom];
            });""")

    def tap(self, identifier):
        box = self.script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2]", identifier)
        point = {"x": box[0], "y": box[1]}
        self.browser.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        self.browser.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def test_every_control_is_within_the_screen_and_at_least_24_css_pixels(self):
        for name, left, top, right, bottom in self.boxes():
            with self.subTest(control=name):
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, 390)
                self.assertLessEqual(bottom, 844)
                self.assertGreaterEqual(right - left, 24)
                self.assertGreaterEqual(bottom - top, 24)
        self.assert_picture(rendered(*initial(), size=page_size(3)), "the whole white page")

    def test_a_tap_on_each_spin_arrow_steps_once_without_scrolling(self):
        Behaviour.fake_timers(self)
        value = initial()[1]
        for identifier, expected in (("SpinEdit1Up", stepped(value, 1)),
                                     ("SpinEdit1Down", value), ("SpinEdit1", value)):
            with self.subTest(target=identifier):
                self.tap(identifier)
                self.assertEqual(self.spin_value(), expected)
                self.assertTrue(self.script("return timers.every((t) => t.cleared)"),
                                "the tap's end stops the repeat before it starts")
                self.assertEqual(self.script("return [scrollX, scrollY]"), [0, 0])

    def test_no_accessibility_violations(self):
        self.assertEqual(Accessibility.axe(self), [])


class OneFilePage(PageCase):
    """ortalvin.html, opened as a file: the same pictures as the tool's."""

    ratios = {"chromium": (1, 2), "firefox": (1, 2), "webkit": (1, 2)}
    url = None

    def open_page(self):
        self.url = pathlib.Path(ARGUMENTS.page, "ortalvin.html").as_uri()
        self.browser.get(self.url + "?test-hooks")
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    def test_window_shows_with_its_first_plot_while_the_module_loads(self):
        self.assert_first_plot_before_the_module(self.url, self.ratio)

    def test_draws_the_tools_pictures_from_a_file_url(self):
        self.assertFalse(self.dialog_open())
        self.assertEqual(self.script("return document.querySelectorAll("
                                     "'script[src], link[rel=stylesheet]').length"), 0,
                         "nothing fetched beside it")
        for model, percent in (("single", 30), ("uniform", 100), ("linear", 5),
                               ("quarter-circle", 55), ("calibrate", 30)):
            with self.subTest(model=model, percent=percent):
                self.draw(model, percent)
                self.assert_picture(self.white(model, percent), f"{model} {percent}")
        for name in ("pal1.bmp", "pal4rle.bmp", "pal8.bmp", "rgb16-565.bmp", "rgb32bf.bmp"):
            figure = corpus("g", name)
            with self.subTest(figure=name):
                self.choose_figure(figure)
                self.assert_picture(rendered("calibrate", 30, figure=figure), name)

    def test_a_refused_file_and_figuur_weghalen(self):
        refused = corpus("b", "badbitcount.bmp")
        self.choose_figure(refused)
        self.assertEqual(self.dialog_text(),
                         f"{render_failure(refused)}\n{FACTS['page']['notTaken']}")
        self.close_dialog()
        figure = corpus("g", "pal8.bmp")
        self.choose_figure(figure)
        self.element("FigureRemove").click()
        self.press_button()
        self.assert_picture(rendered(*initial(), size=(127, 64)), "a white page of its size")

    def test_no_accessibility_violations(self):
        self.assertEqual(Accessibility.axe(self), [])


class Installed(PageCase):
    """The page as an app: installable, and kept for use without the network."""

    def open_served(self, server, page=""):
        self.browser.get(server.url + page)
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    def wait_for_worker(self):
        self.wait_for(lambda: self.script("return navigator.serviceWorker.controller !== null"),
                      "the service worker to take the page")

    @only_in("chromium")
    def test_manifest_is_valid_and_the_page_installable(self):
        manifest = self.browser.cdp("Page.getAppManifest", {})
        self.assertEqual(manifest["errors"], [])
        self.assertTrue(manifest["url"].endswith("/manifest.webmanifest"))
        self.wait_for_worker()
        errors = self.browser.cdp("Page.getInstallabilityErrors", {})
        self.assertEqual(errors["installabilityErrors"], [])

    def test_after_one_visit_the_page_loads_with_the_server_gone(self):
        # The network is gone for good: the server that served the page has stopped.
        with tempfile.TemporaryDirectory() as folder:
            server = Server(copy_of_page(folder))
            try:
                self.open_served(server)
                self.wait_for_worker()
            finally:
                server.stop()
            for name in ("", "ortalvin.html"):
                with self.subTest(page=name or "index"):
                    self.open_served(server, name)
                    self.assertFalse(self.dialog_open())
                    self.pick("uniform")
                    self.assert_picture(self.white("uniform", initial()[1]), "drawn offline")

    def test_a_new_version_replaces_the_old_one_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            page = copy_of_page(folder)
            server = Server(page)
            try:
                self.open_served(server)
                self.wait_for_worker()
                old = self.script("return await caches.keys()")
                # A new version: another title, and the service worker stamped anew.
                index = page / "index.html"
                title = f"<title>{FACTS['caption']}</title>"
                index.write_text(index.read_text().replace(title, "<title>nieuw</title>"))
                worker = page / "service_worker.js"
                version = old[0].removeprefix("ortalvin-")
                worker.write_text(worker.read_text().replace(version, "0" * len(version)))
                self.open_served(server)
                self.wait_for(lambda: self.script("return await caches.keys()")
                              == ["ortalvin-" + "0" * len(version)],
                              "the new version alone in the caches")
                self.open_served(server)
                self.assertEqual(self.browser.title(), "nieuw")
                self.assertFalse(self.dialog_open())
            finally:
                server.stop()

    def test_the_page_says_so_where_it_cannot_keep_itself(self):
        self.assertEqual(self.element("Offline").text, "", "kept, from the loopback")

    @only_in("chromium")
    def test_served_without_a_secure_context_the_page_says_it_is_not_kept(self):
        # The loopback under another name is no secure context.
        self.browser.get(SERVER.url.replace("127.0.0.1", "plain.test"))
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))
        self.assertFalse(self.script("return isSecureContext"))
        self.assertEqual(self.element("Offline").text, FACTS["page"]["notKeptOffline"])
        self.assertFalse(self.dialog_open())
        self.assert_picture(self.white(*initial()), "it works all the same")

    @only_in("chromium")
    def test_a_failed_registration_is_reported_in_the_console(self):
        with tempfile.TemporaryDirectory() as folder:
            page = copy_of_page(folder)
            (page / "service_worker.js").unlink()
            server = Server(page)
            script = self.browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
                window.consoleErrors = [];
                const error = console.error.bind(console);
                console.error = (...parts) => { consoleErrors.push(parts.map(String).join(' '));
                                                error(...parts); };"""})
            try:
                self.open_served(server)
                self.wait_for(lambda: self.script("return consoleErrors.length") > 0,
                              "the registration's failure")
                self.assertIn("service worker", self.script("return consoleErrors[0]"))
            finally:
                self.browser.cdp("Page.removeScriptToEvaluateOnNewDocument",
                                 {"identifier": script["identifier"]})
                server.stop()


class DevWeb(PageCase):
    """./dev web serves the whole page: the one-file page and a service worker that takes over."""

    ratios = {"chromium": (1,)}

    def setUp(self):
        super().setUp()
        if not ARGUMENTS.dev_web:
            self.skipTest("--dev-web not given")

    @only_in("chromium")
    def test_dev_web_serves_the_whole_page(self):
        # What only the whole page's build writes goes first, as in a fresh clone.
        for name in ("service_worker.js", "ortalvin.html"):
            (pathlib.Path(ARGUMENTS.page) / name).unlink()
        process = subprocess.Popen([str(ROOT / "dev"), "web"], cwd=ROOT, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   env={**os.environ, "ORTALVIN_WEB_PORT": "0"})
        try:
            url = ""
            while not url.startswith("http://127.0.0.1:"):
                url = process.stdout.readline().strip()
                if process.poll() is not None:
                    self.fail("./dev web ended")
            self.browser.get(url)
            self.wait_for(lambda: self.script("return navigator.serviceWorker.controller !== null"),
                          "the service worker to take the page")
            self.browser.get(url + "ortalvin.html")
            self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))
            self.assertFalse(self.dialog_open())
            self.assert_picture(self.white(*initial()), "the one-file page, served")
        finally:
            process.terminate()
            process.wait(timeout=10)


class Accessibility(PageCase):
    def axe(self):
        self.script(pathlib.Path(ARGUMENTS.axe).read_text())
        result = self.script("return await axe.run(document)")
        return [(v["id"], [node["target"] for node in v["nodes"]]) for v in result["violations"]]

    def test_no_violations(self):
        self.assertEqual(self.axe(), [])

    def test_no_violations_with_the_error_dialog_open(self):
        self.choose_figure(corpus("b", "badbitcount.bmp"))
        self.wait_for(self.dialog_open)
        self.assertEqual(self.axe(), [])

    def test_the_description_is_the_modules_after_each_redraw(self):
        # The page's description, step by step, against a worker of the test's
        # own given the same requests: a plot, a figure taken, a file refused
        # (which changes nothing, its name included), another plot on the
        # figure, a plot that fails on its figure, and an empty figure.
        model, value = initial()
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            broken = folder / "kapot.bmp"
            broken.write_bytes(b"BM")
            narrow = folder / "narrow.bmp"
            narrow.write_bytes(bmp_24(52, 100, (255, 0, 0)))
            empty = folder / "leeg.bmp"
            empty.write_bytes(b"")
            pal8 = corpus("g", "pal8.bmp")
            later = stepped(value, 1)
            said = self.described([
                redrawing(model, value), taking(pal8, "uniform", value),
                taking(broken, "uniform", value), redrawing("linear", later),
                taking(narrow, "linear", later), taking(empty, "linear", later)])
            shown = [self.description()]
            self.pick_quietly("uniform")
            for figure in (pal8, broken):
                self.choose_figure(figure)
                if self.dialog_open():
                    self.close_dialog()
                shown.append(self.description())
            self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
            self.pick("linear")
            shown.append(self.description())
            for figure in (narrow, empty):
                self.choose_figure(figure)
                if self.dialog_open():
                    self.close_dialog()
                shown.append(self.description())
        self.assertEqual(shown, said)
        self.assertEqual(said[2], said[1], "a refused file changes nothing")
        self.assertEqual(len(set(said)), len(said) - 1, "every other step says something new")

    def test_a_redraw_is_announced_politely(self):
        self.assertEqual(self.script("return document.getElementById("
                                     "document.getElementById('Image1')"
                                     ".getAttribute('aria-describedby')).getAttribute('aria-live')"),
                         "polite")
        self.pick("linear")
        self.assertEqual(self.description(), self.drawn("linear", initial()[1]))

    @only_in("chromium", "webkit")
    def test_error_dialog_is_named_as_an_error_of_the_program(self):
        self.choose_figure(corpus("b", "badbitcount.bmp"))
        self.wait_for(self.dialog_open)
        self.assertEqual(self.element("ErrorBox").accessible_name,
                         f"{FACTS['page']['errorKind']} {FACTS['errorTitle']}")

    def test_canvas_is_an_image_named_as_in_the_windows(self):
        canvas = self.element("Image1")
        self.assertEqual(canvas.get_attribute("role"), "img")
        self.pick("quarter-circle")
        self.assertEqual(canvas.get_attribute("aria-label"), FACTS["imageName"])
        unlabelled = self.script(
            "return [...document.querySelectorAll('input')].filter((e) => e.labels.length === 0)"
            ".map((e) => e.id || e.value)")
        self.assertEqual(unlabelled, [], "every form control has its label")


CASES = (Pictures, FirstPlot, Behaviour, Figures, FiguresAtRatio2, LargestFigure, LongRedraw, StartFailures,
         Phone, OneFilePage, Installed, DevWeb, Accessibility)


def made_cases(engine):
    """Each case class for the engine, once for each ratio it runs at there."""
    made = []
    for case in CASES:
        for ratio in getattr(case, "ratios", {e: (1,) for e in browsers.ENGINES}).get(engine, ()):
            name = f"{case.__name__}_{engine}_{str(ratio).replace('.', '_')}"
            made.append(type(name, (case, unittest.TestCase), {"engine": engine, "ratio": ratio}))
    return made


def main():
    global ARGUMENTS, FACTS, SERVER
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", choices=browsers.ENGINES, required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--axe", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--dev-web", action="store_true",
                        help="also start ./dev web, which builds in build/wasm")
    parser.add_argument("tests", nargs="*", help="test names to run, as unittest takes them")
    ARGUMENTS = parser.parse_args()
    for name in ("page", "render", "axe", "corpus"):
        setattr(ARGUMENTS, name, str(pathlib.Path(getattr(ARGUMENTS, name)).resolve()))
    FACTS = json.loads((pathlib.Path(ARGUMENTS.page).parent / "page_facts.json").read_text())
    module = sys.modules[__name__]
    for case in made_cases(ARGUMENTS.engine):
        setattr(module, case.__name__, case)
    SERVER = Server(ARGUMENTS.page)
    try:
        loader = unittest.TestLoader()
        suite = (loader.loadTestsFromNames(ARGUMENTS.tests, module) if ARGUMENTS.tests
                 else loader.loadTestsFromModule(module))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        SERVER.stop()
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    print(f"web-{ARGUMENTS.engine}: {result.testsRun - failed - skipped} passed, {failed} failed, "
          f"{skipped} skipped")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
