#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven by Selenium.

Serves the built page on 127.0.0.1 and checks, at device pixel ratios 1 and 2,
that the canvas holds ortalvin-render's picture of the same case (models,
expiry times, the white page and corpus figures of every pixel format), the
window's behaviour (spin box, radio group, tab order, button keys, the first
plot before the page shows), the figure chooser, dropping and taking the
figure away, the error dialog for the corpus's bad figures, and that axe-core
finds no accessibility violation.

Usage: page_test.py --page FOLDER --render ORTALVIN_RENDER --axe AXE_MIN_JS --corpus BMPSUITE
Ends with the line "N passed, N failed"; exit status 0 when all passed.
"""

import argparse
import base64
import math
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from png_rgb import read_rgb_png  # noqa: E402

ARGUMENTS = None
MODELS = ["calibrate", "single", "uniform", "linear", "quarter-circle"]
ITEM_TEXTS = ["Calibreren", "Enkelvoudig", "Uniform ", "Lineair ", "Kwart cirkel"]
DEADLINE = 30
# The line under a refused figure's message.
NOT_TAKEN = "Dit bestand is niet als figuur genomen: een figuur moet een BMP-bestand zijn."


def chromium(ratio):
    """A fresh headless Chromium; quit() it, then clean up its profile folder."""
    profile = tempfile.TemporaryDirectory(prefix="ortalvin-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--force-color-profile=srgb", "--window-size=800,600",
                     f"--force-device-scale-factor={ratio}",
                     f"--user-data-dir={profile.name}"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.profile = profile
    return driver


def copy_of_page(folder):
    """The built page copied into folder, for a test that changes or serves it alone."""
    page = pathlib.Path(folder) / "page"
    shutil.copytree(ARGUMENTS.page, page)
    return page


class Server:
    def __init__(self, folder):
        serve = pathlib.Path(__file__).resolve().parents[2] / "web" / "serve.py"
        self.process = subprocess.Popen([sys.executable, str(serve), str(folder), "--port", "0"],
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
        width, height, channels, pixels = read_rgb_png(out.read_bytes())
    if channels == 4:
        pixels = bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
    return width, height, bytes(pixels)


def render_failure(figure):
    """The message ortalvin-render gives for a figure it refuses, or None."""
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([ARGUMENTS.render, "-b", str(figure),
                                 str(pathlib.Path(folder) / "out.png")],
                                capture_output=True, text=True, cwd=folder)
    if result.returncode == 0:
        return None
    return result.stderr.strip().removeprefix("ortalvin-render: ")


class PageCase(unittest.TestCase):
    ratio = 1

    @classmethod
    def setUpClass(cls):
        cls.driver = chromium(cls.ratio)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.driver.profile.cleanup()

    def setUp(self):
        self.open_page()

    def open_page(self):
        self.driver.get(SERVER.url)
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    # ---- Reading the page ----

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def wait_for(self, condition, message="condition"):
        WebDriverWait(self.driver, DEADLINE).until(lambda _: condition(), message)

    def element(self, identifier):
        return self.driver.find_element(By.ID, identifier)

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

    def assert_picture(self, expected, what):
        width, height, pixels = self.canvas()
        self.assertEqual((width, height), expected[:2], what)
        self.assertTrue(pixels == expected[2], f"{what}: the canvas differs from ortalvin-render")

    def spin_value(self):
        return int(self.element("SpinEdit1").get_attribute("value"))

    def label(self):
        self.settled()
        return self.element("Image1").get_attribute("aria-label")

    # ---- Driving the page ----

    def pick(self, model):
        self.driver.find_elements(By.CSS_SELECTOR, "#RadioGroup1 label")[MODELS.index(model)].click()

    def set_spin(self, percent):
        spin = self.element("SpinEdit1")
        while self.spin_value() != percent:
            spin.send_keys(Keys.ARROW_UP if self.spin_value() < percent else Keys.ARROW_DOWN)

    def press_button(self):
        self.element("Button1").click()

    def choose_figure(self, path):
        """Chooses the file and waits until the page has taken it."""
        self.script("document.getElementById('FigureName').textContent = ''")
        self.element("FigureFile").send_keys(str(path))
        self.wait_for(lambda: self.element("FigureName").text.startswith(f"Figuur: {path.name}")
                      or self.script("return document.getElementById('ErrorBox').open"),
                      f"the page to take {path.name}")

    def white(self, model, percent):
        """ortalvin-render's picture on the white page of this screen."""
        return rendered(model, percent, size=page_size(self.ratio))

    def dialog_text(self):
        self.wait_for(lambda: self.script("return document.getElementById('ErrorBox').open"),
                      "the error dialog")
        return self.element("ErrorText").text

    def close_dialog(self, key=Keys.ENTER):
        ActionChains(self.driver).send_keys(key).perform()
        self.wait_for(lambda: not self.script("return document.getElementById('ErrorBox').open"),
                      "the dialog to close")

    def draw(self, model, percent):
        self.set_spin(percent)
        if self.script("return document.querySelector('#RadioGroup1 input:checked').value")\
                != str(MODELS.index(model)):
            self.pick(model)
        else:
            self.press_button()


def bmp_with_colour_table(width, height, bits, table):
    """A BMP of 1, 4 or 8 bits whose every pixel is entry 0 of the table."""
    stride = (width * bits + 31) // 32 * 4
    offset = 54 + 4 * len(table)
    return (b"BM" + struct.pack("<IHHI", offset + stride * height, 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height,
                          2835, 2835, len(table), 0)
            + b"".join(bytes([b, g, r, 0]) for r, g, b in table)
            + bytes(stride * height))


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


def page_size(ratio):
    return (round(385 * ratio), round(321 * ratio))


class Pictures(PageCase):
    """The canvas against ortalvin-render, case by case."""

    def test_white_page_every_model_and_several_expiry_times(self):
        for model in MODELS:
            for percent in (5, 30, 55, 100):
                with self.subTest(model=model, percent=percent):
                    self.draw(model, percent)
                    self.assert_picture(rendered(model, percent, size=page_size(self.ratio)),
                                        f"{model} {percent}")

    def test_corpus_figures_of_every_pixel_format(self):
        figures = ["pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp", "pal8rle.bmp",
                   "pal8os2.bmp", "pal8topdown.bmp", "rgb16.bmp", "rgb16-565.bmp",
                   "rgb24.bmp", "rgb32.bmp", "rgb32bf.bmp"]
        cases = [("single", 30), ("uniform", 100), ("linear", 55), ("quarter-circle", 5),
                 ("calibrate", 30)]
        for number, name in enumerate(figures):
            model, percent = cases[number % len(cases)]
            figure = pathlib.Path(ARGUMENTS.corpus) / "g" / name
            with self.subTest(figure=name):
                self.set_spin(percent)
                self.pick_quietly(model)
                self.choose_figure(figure)
                self.assert_picture(rendered(model, percent, figure=figure), name)

    def pick_quietly(self, model):
        """Selects the item without the redraw a pick makes."""
        self.script("document.querySelectorAll('#RadioGroup1 input')[arguments[0]].checked = true",
                    MODELS.index(model))

    def test_window_shows_while_the_module_loads_and_the_first_plot_follows(self):
        shown = self.script("""
            return await new Promise((resolve) => {
                const frame = document.createElement('iframe');
                frame.style.width = '800px';
                frame.style.height = '500px';
                frame.src = location.href;
                frame.onload = () => {
                    const inner = frame.contentWindow;
                    const body = inner.document.body;
                    const record = () => {
                        const canvas = inner.document.getElementById('Image1');
                        const loading = inner.document.getElementById('Loading');
                        return [canvas.width, canvas.height,
                                canvas.getAttribute('aria-label'),
                                inner.getComputedStyle(inner.document.getElementById('Form1')).visibility,
                                inner.getComputedStyle(loading).display !== 'none' ? loading.textContent : '',
                                inner.document.getElementById('Button1').disabled];
                    };
                    if (!body.classList.contains('loading')) { resolve(['too late']); return; }
                    const loading = record();
                    new inner.MutationObserver(() => {
                        if (!body.classList.contains('loading')) resolve([loading, record()]);
                    }).observe(body, {attributes: true});
                };
                document.body.append(frame);
            });""")
        self.assertNotEqual(shown, ["too late"], "the module loaded before the page")
        loading, first = shown
        self.assertEqual(loading[3:], ["visible", "Ortalvin wordt geladen…", True],
                         "the window shows at once, saying it loads, its controls disabled")
        self.assertEqual(first, [*page_size(self.ratio),
                                 "Verzadigingscurve: Enkelvoudig, vervaltijd 30 %", "visible", "",
                                 False])
        self.assert_picture(rendered("single", 30, size=page_size(self.ratio)), "first plot")

    def test_canvas_is_one_device_pixel_to_a_surface_pixel(self):
        width, height = page_size(self.ratio)
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.width * devicePixelRatio, r.height * devicePixelRatio]")
        self.assertEqual(box, [width, height])
        shot = self.element("Image1").screenshot_as_png
        shot_width, shot_height, channels, pixels = read_rgb_png(shot)
        if channels == 4:
            pixels = bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
        self.assertEqual((shot_width, shot_height), (width, height))
        self.assertTrue(bytes(pixels) == rendered("single", 30, size=(width, height))[2],
                        "what the screen shows is the picture, pixel for pixel")


    def test_picture_is_drawn_again_at_once_at_a_new_pixel_ratio(self):
        other = 2 if self.ratio == 1 else 1
        # A spin step alone does not redraw: the picture drawn again is the one shown.
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 800, "height": 600, "deviceScaleFactor": other, "mobile": False})
        try:
            self.wait_for(lambda: self.script("return document.getElementById('Image1').width")
                          == page_size(other)[0], "the redraw at the new ratio")
            self.assert_picture(rendered("single", 30, size=page_size(other)), "at once")
            box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                              "return [r.width, r.height]")
            self.assertEqual(box, [385, 321])
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class PicturesAtRatio2(Pictures):
    ratio = 2


class Behaviour(PageCase):
    """The window's controls as on the desktop."""

    def test_layout_and_texts(self):
        boxes = self.script("""
            const form = document.getElementById('Form1').getBoundingClientRect();
            const box = (id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return [r.left - form.left, r.top - form.top, r.width, r.height];
            };
            return {Image1: box('Image1'), Button1: box('Button1'), Label1: box('Label1'),
                    SpinEdit1: box('SpinEdit1Box'), RadioGroup1: box('RadioGroup1'),
                    Form1: [0, 0, form.width, form.height]};""")
        self.assertEqual(boxes, {"Image1": [0, 0, 385, 321], "Button1": [416, 8, 89, 25],
                                 "Label1": [416, 40, 72, 13], "SpinEdit1": [416, 56, 41, 22],
                                 "RadioGroup1": [408, 88, 97, 97], "Form1": [0, 0, 505, 321]})
        texts = self.script("""
            return [document.getElementById('Button1').textContent,
                    document.getElementById('Label1').textContent,
                    document.querySelector('#RadioGroup1 legend').textContent,
                    [...document.querySelectorAll('#RadioGroup1 label')].map((l) => l.textContent),
                    document.getElementById('ErrorTitle').textContent, document.title];""")
        self.assertEqual(texts, ["Teken Opnieuw", "VervalTijd in % ", " Vervaltijden ",
                                 ITEM_TEXTS, "ortalvin", "Ortalvin"])

    def test_below_the_windows_width_the_controls_go_beneath_the_picture(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 480, "height": 700, "deviceScaleFactor": self.ratio, "mobile": False})
        try:
            self.wait_for(lambda: self.script("return innerWidth") == 480)
            boxes = self.script("""
                return ['Image1', 'Button1', 'SpinEdit1Box', 'RadioGroup1'].map((id) => {
                    const r = document.getElementById(id).getBoundingClientRect();
                    return [r.left, r.top, r.right, r.bottom];
                });""")
            picture = boxes[0]
            for box in boxes[1:]:
                self.assertGreaterEqual(box[1], picture[3], "beneath the picture")
                self.assertLessEqual(box[2], 480, "within the screen")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_spin_box_steps_within_its_range_by_keys_and_buttons(self):
        spin = self.element("SpinEdit1")
        self.assertEqual(self.spin_value(), 30)
        spin.send_keys(Keys.ARROW_UP)
        self.assertEqual(self.spin_value(), 35)
        spin.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        self.assertEqual(self.spin_value(), 25)
        for _ in range(25):
            spin.send_keys(Keys.ARROW_UP)
        self.assertEqual(self.spin_value(), 100)
        self.assertEqual(spin.get_attribute("aria-valuenow"), "100")
        for _ in range(25):
            spin.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.spin_value(), 5)
        self.element("SpinEdit1Up").click()
        self.assertEqual(self.spin_value(), 10)
        self.element("SpinEdit1Down").click()
        self.assertEqual(self.spin_value(), 5)
        self.assertEqual(self.driver.switch_to.active_element, spin,
                         "the spin buttons leave the focus on the spin box")

    def test_spin_box_refuses_typing_deleting_cutting_and_pasting(self):
        spin = self.element("SpinEdit1")
        self.script("""
            window.beeps = 0;
            const tone = AudioContext.prototype.createOscillator;
            AudioContext.prototype.createOscillator = function () {
                ++window.beeps;
                return tone.call(this);
            };""")
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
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
                self.assertEqual(spin.get_attribute("value"), "30")
                self.assertEqual(self.script("return window.beeps"), number, "a beep")
        for keys in ([Keys.PAGE_UP], [Keys.PAGE_DOWN], [Keys.HOME], [Keys.END]):
            with self.subTest(keys=keys):
                spin.send_keys(*keys)
                self.assertEqual(spin.get_attribute("value"), "30")
        self.assertEqual(self.script("return window.beeps"), len(refused), "no beep for these")
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "45"})
        self.assertEqual(spin.get_attribute("value"), "30")

    def test_held_spin_button_repeats_after_400_ms_then_every_100_ms(self):
        # Each step is timed from the press, so that one late timer on a busy
        # machine does not shorten the next gap into a failure.
        self.script("""
            window.steps = [];
            document.addEventListener('pointerdown', () => { window.pressed = performance.now(); },
                                      {capture: true});
            new MutationObserver(() => window.steps.push(performance.now()))
                .observe(document.getElementById('SpinEdit1'), {attributes: true,
                                                                 attributeFilter: ['aria-valuenow']});""")
        up = self.element("SpinEdit1Up")
        ActionChains(self.driver).click_and_hold(up).perform()
        time.sleep(1.0)
        ActionChains(self.driver).release(up).perform()
        pressed, steps = self.script("return [window.pressed, window.steps]")
        self.assertGreaterEqual(len(steps), 4, "a step on the press and repeats")
        self.assertLess(steps[0] - pressed, 100, "the press steps at once")
        for k, when in enumerate(steps[1:], start=1):
            due = 400 + (k - 1) * 100
            # A timer never fires early, by more than the clock's grain; a
            # loaded machine may make it late.
            self.assertGreaterEqual(when - pressed, due - 2, f"repeat {k} not before {due} ms")
            self.assertLess(when - pressed, due + 300, f"repeat {k} not long after {due} ms")
        self.assertEqual(self.spin_value(), 30 + 5 * len(steps))

    def test_spin_box_alone_does_not_redraw_and_the_button_does(self):
        before = self.canvas()
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.element("SpinEdit1Up").click()
        self.assertEqual(self.canvas(), before)
        self.pick("single")  # the selected item again: no pick, no redraw
        self.assertEqual(self.canvas(), before)
        self.press_button()
        self.assert_picture(self.white("single", 40), "after the button")
        self.assertEqual(self.label(), "Verzadigingscurve: Enkelvoudig, vervaltijd 40 %")

    def test_a_new_pick_redraws(self):
        self.pick("uniform")
        self.assert_picture(self.white("uniform", 30), "uniform picked")
        self.assertEqual(self.label(), "Verzadigingscurve: Uniform, vervaltijd 30 %")

    def test_arrow_keys_move_through_the_items_wrapping_and_select_as_they_move(self):
        radios = self.driver.find_elements(By.CSS_SELECTOR, "#RadioGroup1 input")
        self.pick("quarter-circle")
        for key, model in ((Keys.ARROW_DOWN, "calibrate"), (Keys.ARROW_UP, "quarter-circle"),
                           (Keys.ARROW_LEFT, "linear"), (Keys.ARROW_RIGHT, "quarter-circle"),
                           (Keys.ARROW_RIGHT, "calibrate"), (Keys.ARROW_DOWN, "single")):
            with self.subTest(key=key, model=model):
                ActionChains(self.driver).send_keys(key).perform()
                index = MODELS.index(model)
                self.assertTrue(radios[index].is_selected())
                self.assertEqual(self.driver.switch_to.active_element, radios[index])
                self.assert_picture(self.white(model, 30), model)

    def test_tab_order_is_button_spin_box_group(self):
        self.script("document.activeElement.blur()")
        order = []
        for _ in range(3):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            order.append(self.script("const e = document.activeElement;"
                                     "return e.id || e.type + ':' + e.value"))
        self.assertEqual(order, ["Button1", "SpinEdit1", "radio:1"])

    def test_space_and_enter_press_the_focused_button(self):
        for key, percent in ((Keys.SPACE, 35), (Keys.ENTER, 40)):
            with self.subTest(key=key):
                self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
                self.script("document.getElementById('Button1').focus()")
                ActionChains(self.driver).send_keys(key).perform()
                self.assert_picture(self.white("single", percent), f"pressed at {percent}")


class Figures(PageCase):
    """The page's afb7.bmp: chosen, dropped, refused and taken away."""

    def corpus(self, *parts):
        return pathlib.Path(ARGUMENTS.corpus).joinpath(*parts)

    def drop(self, path):
        """Drags the file or folder from outside the browser and drops it on the image area."""
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2]")
        data = {"items": [], "files": [str(path)], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent", {
                "type": kind, "x": box[0], "y": box[1], "data": data})

    def test_dropped_figure_is_drawn_on(self):
        figure = self.corpus("g", "rgb24.bmp")
        self.script("document.getElementById('FigureName').textContent = ''")
        self.drop(figure)
        self.wait_for(lambda: self.element("FigureName").text == "Figuur: rgb24.bmp")
        self.assert_picture(rendered("single", 30, figure=figure), "dropped")

    def test_dropped_folder_cannot_be_opened(self):
        figure = self.corpus("g", "pal4.bmp")
        self.choose_figure(figure)
        self.drop(self.corpus("g"))
        self.assertEqual(self.dialog_text(), f"Cannot open file afb7.bmp.\n{NOT_TAKEN}")
        self.close_dialog()
        self.assertEqual(self.element("FigureName").text, "Figuur: pal4.bmp")
        self.press_button()
        self.assert_picture(rendered("single", 30, figure=figure), "the figure it had")

    def test_figure_is_read_afresh_on_every_redraw(self):
        first, second = self.corpus("g", "pal8.bmp"), self.corpus("g", "rgb16.bmp")
        self.choose_figure(first)
        self.assert_picture(rendered("single", 30, figure=first), "the first figure")
        self.choose_figure(second)
        self.assert_picture(rendered("single", 30, figure=second), "the second one")
        self.pick("linear")
        self.assert_picture(rendered("linear", 30, figure=second), "redrawn on it")

    def test_taking_the_figure_away_gives_a_white_page_of_its_size_at_the_next_redraw(self):
        # The page left is white and the curve red whatever colours the
        # figure's own table had: the tool's white page of the figure's size.
        with tempfile.TemporaryDirectory() as folder:
            cream = pathlib.Path(folder) / "cream.bmp"
            cream.write_bytes(bmp_with_colour_table(200, 150, 1, [(240, 240, 200), (0, 0, 128)]))
            for figure in (self.corpus("g", "rgb24.bmp"), cream, self.corpus("g", "pal8rle.bmp")):
                with self.subTest(figure=figure.name):
                    self.choose_figure(figure)
                    on_figure = rendered("single", 30, figure=figure)
                    self.assert_picture(on_figure, "on the figure")
                    self.element("FigureRemove").click()
                    self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
                    self.assert_picture(on_figure, "until the next redraw")
                    self.press_button()
                    self.assert_picture(rendered("single", 30, size=on_figure[:2]), "a white page")
                    self.pick("uniform")
                    self.assert_picture(rendered("uniform", 30, size=on_figure[:2]),
                                        "still white")
                    self.pick("single")

    def refused_figures(self):
        bad = sorted(self.corpus("b").glob("*.bmp")) + [self.corpus("README"),
                                                         self.corpus("html", "pal8.png")]
        refused = [(path, render_failure(path)) for path in bad]
        refused = [(path, message) for path, message in refused if message is not None]
        self.assertGreaterEqual(len(refused), 5)
        return refused

    def test_bad_figures_show_the_message_and_leave_the_picture(self):
        white = self.white("single", 30)
        for path, message in self.refused_figures():
            with self.subTest(figure=path.name):
                self.choose_figure(path)
                self.assertEqual(self.dialog_text(), f"{message}\n{NOT_TAKEN}")
                self.assertEqual(self.element("ErrorTitle").text, "ortalvin")
                self.close_dialog(Keys.ENTER if len(path.name) % 2 else Keys.ESCAPE)
                self.assert_picture(white, "unchanged")
                self.assertEqual(self.element("FigureName").text,
                                 "Geen figuur: er wordt op een wit blad getekend.")
                self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
        self.pick("uniform")
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"),
                         "no figure was kept to fail again")
        self.assert_picture(self.white("uniform", 30), "the page stays usable")

    def test_a_refused_file_leaves_the_figure_it_had(self):
        figure = self.corpus("g", "pal4.bmp")
        self.choose_figure(figure)
        with tempfile.TemporaryDirectory() as folder:
            whole = self.corpus("g", "rgb24.bmp").read_bytes()
            cut = pathlib.Path(folder) / "cut.bmp"
            cut.write_bytes(whole[:len(whole) // 2])
            refused = [cut, self.corpus("html", "pal8.png"), self.corpus("README")]
            for path in refused:
                with self.subTest(figure=path.name):
                    message = render_failure(path)
                    self.assertIsNotNone(message)
                    self.choose_figure(path)
                    self.assertEqual(self.dialog_text(), f"{message}\n{NOT_TAKEN}")
                    self.close_dialog()
                    self.assertEqual(self.element("FigureName").text, "Figuur: pal4.bmp")
                    self.assertIsNone(self.element("FigureRemove").get_attribute("disabled"))
                    self.pick("linear")
                    self.assertFalse(self.script(
                        "return document.getElementById('ErrorBox').open"), "the redraw works")
                    self.assert_picture(rendered("linear", 30, figure=figure), "the figure it had")
                    self.pick("single")

    def test_failed_plot_still_shows_the_figure_it_loaded(self):
        # 52 pixels leave the frame no width: the plot fails after the figure loaded.
        width, height = 52, 100
        row = bytes([255, 0, 0]) * width
        with tempfile.TemporaryDirectory() as folder:
            figure = pathlib.Path(folder) / "narrow.bmp"
            figure.write_bytes(b"BM" + struct.pack("<IHHI", 54 + len(row) * height, 0, 0, 54)
                               + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                                             len(row) * height, 2835, 2835, 0, 0)
                               + row * height)
            message = render_failure(figure)
            self.choose_figure(figure)
        self.assertEqual(message, "Invalid floating point operation.")
        self.assertEqual(self.dialog_text(), message)
        self.close_dialog()
        self.assertEqual(self.canvas(), (width, height, bytes([0, 0, 255]) * width * height))

    def test_error_dialog_is_modal_with_one_ok_button(self):
        self.choose_figure(self.corpus("b", "badbitcount.bmp"))
        self.dialog_text()
        buttons = self.driver.find_elements(By.CSS_SELECTOR, "#ErrorBox button")
        self.assertEqual([button.text for button in buttons], ["OK"])
        self.assertTrue(self.script("return document.getElementById('ErrorBox').matches(':modal')"))
        self.assertTrue(self.script(
            "return document.querySelector('#ErrorBox svg.stop') !== null"))
        buttons[0].click()
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))

    def test_empty_file_shows_no_picture_until_a_redraw_without_it(self):
        with tempfile.TemporaryDirectory() as folder:
            empty = pathlib.Path(folder) / "empty.bmp"
            empty.write_bytes(b"")
            self.choose_figure(empty)
        self.assertEqual(self.canvas()[:2], (0, 0))
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(self.element("FigureName").text,
                         "Figuur: empty.bmp (het bestand is leeg: er is niets te tekenen)")
        self.assertEqual(self.label(), "Geen beeld: het figuur empty.bmp is leeg")
        self.element("FigureRemove").click()
        self.press_button()
        self.assert_picture(self.white("single", 30), "a white page again")
        self.assertEqual(self.label(), "Verzadigingscurve: Enkelvoudig, vervaltijd 30 %")

    def test_removing_the_figure_from_the_keyboard_leaves_the_focus_on_the_chooser(self):
        self.choose_figure(self.corpus("g", "pal8.bmp"))
        self.script("document.getElementById('FigureRemove').focus()")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.assertEqual(self.element("FigureRemove").get_attribute("disabled"), "true")
        self.assertEqual(self.script("return document.activeElement.id"), "FigureFile")

    def test_the_same_file_chosen_again_after_removing_it_is_taken_again(self):
        figure = self.corpus("g", "rgb16.bmp")
        self.choose_figure(figure)
        self.element("FigureRemove").click()
        self.press_button()
        self.choose_figure(figure)
        self.assertEqual(self.element("FigureName").text, "Figuur: rgb16.bmp")
        self.assert_picture(rendered("single", 30, figure=figure), "drawn on it again")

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
            expected = rendered("single", 30, figure=figure)
            self.choose_figure(figure)
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))
        self.assert_picture(expected, "red, as the tool draws it")

    def test_largest_figure_loads(self):
        figure = self.corpus("..", "..", "unit", "malformed", "rle8-16384x4096-in-62-bytes.bmp")
        self.choose_figure(figure.resolve())
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(self.script("const c = document.getElementById('Image1');"
                                     "return [c.width, c.height]"), [16384, 4096])


class LargestFigure(PageCase):
    def test_two_figures_of_2_to_the_26_pixels_of_32_bits_load_one_after_the_other(self):
        # 256 MiB each as a file and as a picture: the old and the new one are
        # held together while the new one loads, within the module's cap.
        width = height = 8192
        with tempfile.TemporaryDirectory() as folder:
            figure = write_uniform_bmp(pathlib.Path(folder) / "largest.bmp", width, height)
            for _ in range(2):
                self.choose_figure(figure)
                self.assertFalse(self.script(
                    "return document.getElementById('ErrorBox').open"), self.element("ErrorText").text)
                self.assertEqual(self.script("const c = document.getElementById('Image1');"
                                             "return [c.width, c.height]"), [width, height])
        corner = self.script("return [...document.getElementById('Image1').getContext('2d')"
                             ".getImageData(0, 0, 1, 1).data]")
        self.assertEqual(corner, [0xC0, 0x80, 0x40, 255])


class LongRedraw(PageCase):
    def test_a_long_redraw_shows_the_page_busy_at_once(self):
        with tempfile.TemporaryDirectory() as folder:
            self.choose_figure(write_uniform_bmp(pathlib.Path(folder) / "large.bmp", 2048, 2048))
        busy = self.script("""
            document.getElementById('Button1').click();
            return [document.body.classList.contains('busy'),
                    getComputedStyle(document.getElementById('Image1')).cursor,
                    document.getElementById('Image1').getAttribute('aria-busy')];""")
        self.assertEqual(busy, [True, "wait", "true"])
        self.wait_for(lambda: not self.script("return document.body.classList.contains('busy')"),
                      "the redraw to end")
        self.assertIsNone(self.element("Image1").get_attribute("aria-busy"))
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))

    def test_a_key_is_answered_while_the_longest_redraw_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            self.choose_figure(write_uniform_bmp(pathlib.Path(folder) / "largest.bmp", 8192, 8192))
        self.script("""
            const spin = document.getElementById('SpinEdit1');
            spin.focus();
            spin.addEventListener('keydown', () => {
                window.keyAnswered = [performance.timeOrigin + performance.now(),
                                      document.body.classList.contains('busy')];
            }, {once: true});
            document.getElementById('Button1').click();""")
        # Well into a redraw of seconds.
        time.sleep(0.3)
        # From the key sent to its handler, by the clock the page and this share.
        sent = time.time() * 1000
        self.element("SpinEdit1").send_keys(Keys.ARROW_UP)
        self.wait_for(lambda: self.script("return window.keyAnswered !== undefined"), "the key")
        answered, busy = self.script("return window.keyAnswered")
        waited = answered - sent
        self.assertTrue(busy, f"the key is answered while the redraw runs, after {waited:.0f} ms")
        # 100 ms, and as much again for a loaded machine.
        self.assertLess(waited, 200, "the key is answered at once")
        self.assertEqual(self.spin_value(), 35)
        # Redraws asked for meanwhile wait their turn as one, of the controls
        # as they are when it starts.
        still_busy = self.script("""
            const spin = document.getElementById('SpinEdit1');
            window.redrawsShown = 0;
            new MutationObserver((records) => { window.redrawsShown += records.length; })
                .observe(document.getElementById('Image1'), {attributeFilter: ['aria-label']});
            document.getElementById('Button1').click();
            document.getElementById('Button1').click();
            spin.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowUp'}));
            return document.body.classList.contains('busy');""")
        self.assertTrue(still_busy, "the first redraw still runs")
        self.assertEqual(self.label(), "Verzadigingscurve: Enkelvoudig, vervaltijd 40 %")
        self.assertEqual(self.script("return window.redrawsShown"), 2,
                         "the running redraw, then the two asked for as one")


class FiguresAtRatio2(Figures):
    ratio = 2

    def test_figure_keeps_its_own_pixels(self):
        figure = self.corpus("g", "pal8.bmp")
        self.choose_figure(figure)
        self.assert_picture(rendered("single", 30, figure=figure), "at ratio 2")
        box = self.script("const r = document.getElementById('Image1').getBoundingClientRect();"
                          "return [r.width * 2, r.height * 2]")
        self.assertEqual(box, [127, 64])


START_FAILURES = {
    "fileUrl": "Ortalvin kan zo niet starten: de browser laat een pagina die als bestand "
               "(file://) geopend is ortalvin.wasm niet lezen. Open ortalvin.html, de pagina in "
               "één bestand, of zet deze map op een webserver en open de pagina daar.",
    "scriptMissing": "Ortalvin kan niet starten: ortalvin.js ontbreekt. Zet alle bestanden "
                     "van de pagina samen in één map en laad de pagina opnieuw.",
    "moduleMissing": "Ortalvin kan niet starten: ortalvin.wasm ontbreekt of kon niet gelezen "
                     "worden. Zet alle bestanden van de pagina samen in één map en laad de "
                     "pagina opnieuw.",
    "moduleDamaged": "Ortalvin kan niet starten: ortalvin.wasm is beschadigd of hoort niet bij "
                     "deze pagina. Zet de bestanden van de pagina opnieuw neer en laad de pagina "
                     "opnieuw.",
}


class StartFailures(PageCase):
    """A page that cannot start says why and what to do, and leaves its controls disabled."""

    def setUp(self):
        pass

    def broken_copy(self, folder, change):
        page = copy_of_page(folder)
        change(page)
        return page

    def assert_stranded_well(self, expected):
        self.wait_for(lambda: self.script("return document.getElementById('ErrorBox').open"),
                      "the error dialog")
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
            "scriptMissing": lambda page: (page / "ortalvin.js").unlink(),
        }
        for kind, change in cases.items():
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as folder:
                server = Server(self.broken_copy(folder, change))
                try:
                    self.driver.get(server.url)
                    self.assert_stranded_well(START_FAILURES[kind])
                finally:
                    server.stop()

    def test_the_five_file_page_opened_as_a_file_says_what_to_do(self):
        self.driver.get(pathlib.Path(ARGUMENTS.page, "index.html").as_uri())
        self.assert_stranded_well(START_FAILURES["fileUrl"])


class Phone(PageCase):
    """A 390 x 844 touch screen at ratio 3: everything within reach and large enough."""

    ratio = 3

    def open_page(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {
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
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [point]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})

    def test_every_control_is_within_the_screen_and_at_least_24_css_pixels(self):
        for name, left, top, right, bottom in self.boxes():
            with self.subTest(control=name):
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, 390)
                self.assertLessEqual(bottom, 844)
                self.assertGreaterEqual(right - left, 24)
                self.assertGreaterEqual(bottom - top, 24)
        self.assert_picture(rendered("single", 30, size=page_size(3)), "the whole white page")

    def test_a_tap_on_each_spin_arrow_steps_once_without_scrolling(self):
        for identifier, value in (("SpinEdit1Up", 35), ("SpinEdit1Down", 30), ("SpinEdit1", 30)):
            with self.subTest(target=identifier):
                self.tap(identifier)
                time.sleep(0.6)
                self.assertEqual(self.spin_value(), value)
                self.assertEqual(self.script("return [scrollX, scrollY]"), [0, 0])

    def test_no_accessibility_violations(self):
        self.assertEqual(Accessibility.axe(self), [])


class OneFilePage(PageCase):
    """ortalvin.html, opened as a file: the same pictures as the tool's."""

    def open_page(self):
        self.driver.get(pathlib.Path(ARGUMENTS.page, "ortalvin.html").as_uri())
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    def test_draws_the_tools_pictures_from_a_file_url(self):
        self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(self.script("return document.querySelectorAll("
                                     "'script[src], link[rel=stylesheet]').length"), 0,
                         "nothing fetched beside it")
        for model, percent in (("single", 30), ("uniform", 100), ("linear", 5),
                               ("quarter-circle", 55), ("calibrate", 30)):
            with self.subTest(model=model, percent=percent):
                self.draw(model, percent)
                self.assert_picture(self.white(model, percent), f"{model} {percent}")
        for name in ("pal1.bmp", "pal4rle.bmp", "pal8.bmp", "rgb16-565.bmp", "rgb32bf.bmp"):
            figure = pathlib.Path(ARGUMENTS.corpus) / "g" / name
            with self.subTest(figure=name):
                self.choose_figure(figure)
                self.assert_picture(rendered("calibrate", 30, figure=figure), name)

    def test_no_accessibility_violations(self):
        self.assertEqual(Accessibility.axe(self), [])


class OneFilePageAtRatio2(OneFilePage):
    ratio = 2


class Installed(PageCase):
    """The page as an app: installable, and kept for use without the network."""

    def open_served(self, server, page=""):
        self.driver.get(server.url + page)
        self.wait_for(lambda: self.script("return !document.body.classList.contains('loading')"))

    def wait_for_worker(self):
        self.wait_for(lambda: self.script("return navigator.serviceWorker.controller !== null"),
                      "the service worker to take the page")

    def test_manifest_is_valid_and_the_page_installable(self):
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["errors"], [])
        self.assertTrue(manifest["url"].endswith("/manifest.webmanifest"))
        self.wait_for_worker()
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors["installabilityErrors"], [])

    def test_after_one_visit_the_page_loads_with_the_network_gone(self):
        with tempfile.TemporaryDirectory() as folder:
            page = copy_of_page(folder)
            server = Server(page)
            try:
                self.open_served(server)
                self.wait_for_worker()
            finally:
                server.stop()
            self.driver.execute_cdp_cmd("Network.enable", {})
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            try:
                for name in ("", "ortalvin.html"):
                    with self.subTest(page=name or "index"):
                        self.open_served(server, name)
                        self.assertFalse(self.script(
                            "return document.getElementById('ErrorBox').open"))
                        self.pick("uniform")
                        self.assert_picture(self.white("uniform", 30), "drawn offline")
            finally:
                self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": 0, "downloadThroughput": -1,
                    "uploadThroughput": -1})

    def test_a_new_version_replaces_the_old_one_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            page = copy_of_page(folder)
            server = Server(page)
            try:
                self.open_served(server)
                self.wait_for_worker()
                old = self.script("return await caches.keys()")
                # A new version: another title, and the worker stamped anew.
                index = page / "index.html"
                index.write_text(index.read_text().replace("<title>Ortalvin</title>",
                                                           "<title>Ortalvin nieuw</title>"))
                worker = page / "worker.js"
                version = old[0].removeprefix("ortalvin-")
                worker.write_text(worker.read_text().replace(version, "0" * len(version)))
                self.open_served(server)
                self.wait_for(lambda: self.script("return caches.keys()") == ["ortalvin-" + "0" * len(version)],
                              "the new version alone in the caches")
                self.open_served(server)
                self.assertEqual(self.driver.title, "Ortalvin nieuw")
                self.assertFalse(self.script("return document.getElementById('ErrorBox').open"))
            finally:
                server.stop()


class Accessibility(PageCase):
    def axe(self):
        self.script(pathlib.Path(ARGUMENTS.axe).read_text())
        result = self.script("return await axe.run(document)")
        return [(v["id"], [node["target"] for node in v["nodes"]]) for v in result["violations"]]

    def test_no_violations(self):
        self.assertEqual(self.axe(), [])

    def test_no_violations_with_the_error_dialog_open(self):
        self.choose_figure(pathlib.Path(ARGUMENTS.corpus) / "b" / "badbitcount.bmp")
        self.wait_for(lambda: self.script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(self.axe(), [])

    def description(self):
        self.settled()
        return self.script("return document.getElementById("
                           "document.getElementById('Image1').getAttribute('aria-describedby'))"
                           ".textContent")

    def test_description_names_the_background_and_what_the_curve_shows(self):
        level = f"{100 * (1 - math.exp(-1 / 0.3)):.1f}".replace(".", ",")
        self.assertEqual(self.description(),
                         f"Enkelvoudig, vervaltijd 30 %, op een witte pagina. De curve bereikt aan "
                         f"de rechterrand van het kader {level} % van de volle hoogte. De grijze "
                         f"hulplijnen tonen de vervaltijd en 63 % van de hoogte.")
        self.pick("uniform")
        self.assertRegex(self.description(),
                         r"^Uniform, vervaltijd 30 %, op een witte pagina\. De curve bereikt aan de "
                         r"rechterrand van het kader \d+(,\d)? % van de volle hoogte\. De grijze "
                         r"staven staan bij de vervaltijden van \d+(,\d)? % tot \d+(,\d)? % van de "
                         r"kaderbreedte\.$")
        self.element("FigureFile").send_keys(str(pathlib.Path(ARGUMENTS.corpus) / "g" / "pal8.bmp"))
        self.wait_for(lambda: self.element("FigureName").text == "Figuur: pal8.bmp")
        self.assertTrue(self.description().startswith("Uniform, vervaltijd 30 %, op de figuur "
                                                      "pal8.bmp. De curve bereikt"))
        self.element("FigureRemove").click()
        self.press_button()
        self.assertTrue(self.description().startswith(
            "Uniform, vervaltijd 30 %, op een witte pagina. "))

    def module_descriptions(self, requests):
        """What the module describes after each request, asked of a redraw worker of the
        test's own; a request's figure bytes travel as base64."""
        return self.script("""
            const requests = arguments[0];
            const worker = new Worker("redraw_worker.js");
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
                worker.postMessage({});
            });""", requests)

    def test_the_modules_description_says_what_the_page_says(self):
        def redraw(model, value=30):
            return {"kind": "redraw", "value": value, "model": MODELS.index(model), "ratio": 1}

        def take(name, data, model="uniform"):
            request = redraw(model)
            request.update(kind="takeFigure", figure=name, bytes=base64.b64encode(data).decode())
            return request
        pal8 = pathlib.Path(ARGUMENTS.corpus) / "g" / "pal8.bmp"
        said = self.module_descriptions([
            redraw("single"), take("pal8.bmp", pal8.read_bytes()), take("kapot.bmp", b"BM"),
            redraw("linear", 35), take("leeg.bmp", b"")])
        self.assertEqual(said[0], self.description())
        self.pick("uniform")
        self.element("FigureFile").send_keys(str(pal8))
        self.wait_for(lambda: self.element("FigureName").text == "Figuur: pal8.bmp")
        self.assertEqual(said[1], self.description())
        # A refused figure changes nothing, its name included.
        self.assertEqual(said[2], said[1])
        self.assertTrue(said[3].startswith("Lineair, vervaltijd 35 %, op de figuur pal8.bmp. "))
        self.assertEqual(said[4], "De figuur leeg.bmp is leeg: er is niets getekend.")

    def test_a_redraw_is_announced_politely(self):
        self.assertEqual(self.script("return document.getElementById("
                                     "document.getElementById('Image1')"
                                     ".getAttribute('aria-describedby')).getAttribute('aria-live')"),
                         "polite")
        self.pick("linear")
        self.assertTrue(self.description().startswith("Lineair, vervaltijd 30 %"))

    def test_error_dialog_is_named_as_an_error_of_the_program(self):
        self.choose_figure(pathlib.Path(ARGUMENTS.corpus) / "b" / "badbitcount.bmp")
        self.wait_for(lambda: self.script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(self.element("ErrorBox").accessible_name, "Fout in ortalvin")

    def test_canvas_is_an_image_named_by_model_and_expiry_time(self):
        canvas = self.element("Image1")
        self.assertEqual(canvas.get_attribute("role"), "img")
        self.pick("quarter-circle")
        self.assertEqual(self.label(), "Verzadigingscurve: Kwart cirkel, vervaltijd 30 %")
        unlabelled = self.script(
            "return [...document.querySelectorAll('input')].filter((e) => e.labels.length === 0)"
            ".map((e) => e.id || e.value)")
        self.assertEqual(unlabelled, [], "every form control has its label")


def main():
    global ARGUMENTS, SERVER
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--axe", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("tests", nargs="*", help="test names to run, as unittest takes them")
    ARGUMENTS = parser.parse_args()
    for name in ("page", "render", "axe", "corpus"):
        setattr(ARGUMENTS, name, str(pathlib.Path(getattr(ARGUMENTS, name)).resolve()))
    SERVER = Server(ARGUMENTS.page)
    try:
        loader = unittest.TestLoader()
        module = sys.modules[__name__]
        suite = (loader.loadTestsFromNames(ARGUMENTS.tests, module) if ARGUMENTS.tests
                 else loader.loadTestsFromModule(module))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        SERVER.stop()
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    print(f"web: {result.testsRun - failed - skipped} passed, {failed} failed, {skipped} skipped")
    return 0 if result.wasSuccessful() else 1


SERVER = None

if __name__ == "__main__":
    sys.exit(main())
