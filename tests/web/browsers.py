"""The three engines the page's tests run in, behind one small interface.

Chromium and WebKitGTK are driven by Selenium, with Debian's chromedriver and
WebKitWebDriver; Firefox ESR by puppeteer-core over WebDriver BiDi
(firefox_driver.mjs), as Debian has no geckodriver. A test sees a Browser:
get, script, element, elements, press, title and quit; screen_ratio in
Chromium and Firefox; cdp in Chromium alone. An element's screenshot() is its pixels as rows of RGB bytes:
(width, height, bytes).
"""

import base64
import json
import os
import pathlib
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from png_rgb import read_rgb_png  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ENGINES = ("chromium", "firefox", "webkit")
# The device pixel ratios each engine can be started at: WebKitGTK takes
# GTK's whole-number scale only.
RATIOS = {"chromium": (1, 1.5, 2), "firefox": (1, 1.5, 2), "webkit": (1, 2)}


def start(engine, ratio):
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[engine](ratio)


class SeleniumElement:
    def __init__(self, browser, found):
        self.browser, self.found = browser, found

    def click(self):
        self.found.click()

    def send_keys(self, *keys):
        self.found.send_keys(*keys)

    def choose(self, path):
        self.found.send_keys(str(path))

    def get_attribute(self, name):
        return self.found.get_attribute(name)

    @property
    def text(self):
        return self.found.text

    def is_selected(self):
        return self.found.is_selected()

    @property
    def accessible_name(self):
        return self.found.accessible_name

    def mouse_down(self):
        ActionChains(self.browser.driver).click_and_hold(self.found).perform()

    def mouse_up(self):
        ActionChains(self.browser.driver).release(self.found).perform()

    def screenshot(self):
        return rgb(self.found.screenshot_as_png)


def rgb(png):
    width, height, channels, pixels = read_rgb_png(png)
    if channels == 4:
        pixels = bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
    return width, height, bytes(pixels)


class Selenium:
    def get(self, url):
        self.driver.get(url)

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def element(self, identifier):
        return SeleniumElement(self, self.driver.find_element(By.ID, identifier))

    def elements(self, selector):
        return [SeleniumElement(self, e) for e in
                self.driver.find_elements(By.CSS_SELECTOR, selector)]

    def press(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def title(self):
        return self.driver.title

    def quit(self):
        self.driver.quit()
        self.profile.cleanup()


class Chromium(Selenium):
    engine = "chromium"

    def __init__(self, ratio):
        self.profile = tempfile.TemporaryDirectory(prefix="ortalvin-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                         "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--force-color-profile=srgb", "--window-size=800,600",
                         # A name that is not the loopback's, for a page
                         # served without a secure context.
                         "--host-resolver-rules=MAP plain.test 127.0.0.1",
                         f"--force-device-scale-factor={ratio}",
                         f"--user-data-dir={self.profile.name}"):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def cdp(self, command, parameters):
        return self.driver.execute_cdp_cmd(command, parameters)

    def screen_ratio(self, ratio):
        """Moves the page to a screen of another pixel ratio; None moves it back."""
        if ratio is None:
            self.cdp("Emulation.clearDeviceMetricsOverride", {})
        else:
            self.cdp("Emulation.setDeviceMetricsOverride", {
                "width": 800, "height": 600, "deviceScaleFactor": ratio, "mobile": False})


class WebKitElement(SeleniumElement):
    def screenshot(self):
        # WebKitWebDriver's element screenshot is not the element's pixels:
        # the element is cut from the whole view's instead.
        return self.browser.cut(self.found)


class WebKit(Selenium):
    """MiniBrowser under the X server in DISPLAY, scaled by GDK_SCALE."""

    engine = "webkit"

    def __init__(self, ratio):
        self.profile = tempfile.TemporaryDirectory(prefix="ortalvin-webkit-")
        options = WebKitOptions()
        options.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        options.add_argument("--automation")
        # Mesa's shader cache, of no use in a profile made afresh, is written
        # by a process that may outlive quit() and stop the profile's removal.
        scale = {"GDK_SCALE": str(ratio), "GDK_DPI_SCALE": "1",
                 "MESA_SHADER_CACHE_DISABLE": "true",
                 "XDG_CACHE_HOME": self.profile.name, "XDG_DATA_HOME": self.profile.name}
        saved = {name: os.environ.get(name) for name in scale}
        os.environ.update(scale)
        try:
            self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver",
                                              options=options)
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name)
                else:
                    os.environ[name] = value
        self.driver.set_window_size(800, 600)

    def element(self, identifier):
        return WebKitElement(self, self.driver.find_element(By.ID, identifier))

    def zoom(self, keys):
        """Presses the keys in MiniBrowser's window as the X server's own
        key events, which reach its zoom; WebDriver's reach only the page."""
        title = self.driver.title
        self.driver.execute_script("document.title = 'ortalvin-zoom'")
        try:
            window = subprocess.run(["xdotool", "search", "--sync", "--name", "ortalvin-zoom"],
                                    capture_output=True, text=True, check=True,
                                    timeout=30).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
            subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True)
        finally:
            self.driver.execute_script("document.title = arguments[0]", title)

    def elements(self, selector):
        return [WebKitElement(self, e) for e in
                self.driver.find_elements(By.CSS_SELECTOR, selector)]

    def cut(self, found):
        # Device pixels per CSS pixel: browser zoom narrows the viewport
        # while MiniBrowser's window keeps its width.
        # The view is taken once the last change is on the screen: two frames on.
        self.driver.execute_script("await new Promise((resolve) => requestAnimationFrame("
                                   "() => requestAnimationFrame(resolve)))")
        box = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect();"
            "const scale = devicePixelRatio * outerWidth / visualViewport.width;"
            "return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * scale))",
            found)
        return cut(rgb(self.driver.get_screenshot_as_png()), box)


def cut(shot, box):
    """The box's pixels, in device pixels, out of a screenshot of the view."""
    whole, _, pixels = shot
    left, top, width, height = box
    return width, height, b"".join(
        pixels[((top + y) * whole + left) * 3:((top + y) * whole + left + width) * 3]
        for y in range(height))


class FirefoxElement:
    def __init__(self, browser, selector, index):
        self.browser, self.selector, self.index = browser, selector, index

    def _call(self, command, **rest):
        return self.browser.call(command, selector=self.selector, index=self.index, **rest)

    def _read(self, code, *arguments):
        return self.browser.script(
            f"const e = document.querySelectorAll(arguments[0])[arguments[1]]; {code}",
            self.selector, self.index, *arguments)

    def click(self):
        self._call("click")

    def send_keys(self, *keys):
        self._call("keys", keys=list(keys))

    def choose(self, path):
        self._call("choose", path=str(path))

    def get_attribute(self, name):
        # As Selenium reads it: a property where there is one, "true" for a
        # boolean attribute that is there.
        return self._read("""
            const name = arguments[2];
            if (['disabled', 'checked', 'hidden'].includes(name))
                return e.hasAttribute(name) ? 'true' : null;
            if (name in e && typeof e[name] !== 'function' && typeof e[name] !== 'object')
                return String(e[name]);
            return e.getAttribute(name);""", name)

    @property
    def text(self):
        return self._read("return e.innerText")

    def is_selected(self):
        return self._read("return e.checked")

    def mouse_down(self):
        self._call("mouse", down=True)

    def mouse_up(self):
        self._call("mouse", down=False)

    def screenshot(self):
        # A clipped screenshot over BiDi loses the last device pixel of a box
        # that ends inside one CSS pixel: the box is cut from the whole view's.
        box = self._read("const r = e.getBoundingClientRect();"
                         "return [r.left, r.top, r.width, r.height]"
                         ".map((v) => Math.round(v * devicePixelRatio))")
        return cut(rgb(base64.b64decode(self.browser.call("screenshot"))), box)


class Firefox:
    engine = "firefox"

    def __init__(self, ratio):
        self.ratio = ratio
        self.process = subprocess.Popen(["node", str(HERE / "firefox_driver.mjs"), str(ratio)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, cwd=HERE)

    def call(self, command, **rest):
        self.process.stdin.write(json.dumps({"command": command, **rest}) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the Firefox driver ended")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def get(self, url):
        self.call("get", url=url)

    def script(self, code, *arguments):
        return self.call("script", code=code, args=list(arguments))

    def element(self, identifier):
        return FirefoxElement(self, f"#{identifier}", 0)

    def elements(self, selector):
        count = self.script("return document.querySelectorAll(arguments[0]).length", selector)
        return [FirefoxElement(self, selector, index) for index in range(count)]

    def press(self, *keys):
        self.call("keys", selector=None, index=0, keys=list(keys))

    def title(self):
        return self.call("title")

    def screen_ratio(self, ratio):
        """Moves the page to a screen of another pixel ratio; None moves it back."""
        self.call("ratio", ratio=self.ratio if ratio is None else ratio)

    def quit(self):
        try:
            self.call("quit")
        except RuntimeError:
            pass
        self.process.wait(timeout=30)
