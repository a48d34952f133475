#!/usr/bin/python3
"""The page's figures in Chromium, Firefox ESR and WebKitGTK, beside a static page and the native redraw.

For each engine (tests/web/browsers.py; WebKitGTK in an Xvfb of its own):
  - load to first plot, served from 127.0.0.1 and the one-file page from
    file:// (medians of fresh loads), against a static page that shows the
    same picture as a PNG, from the same server and from file:// in the same
    run (goal: at most 1.5 x the static page's); beside it, each page's
    first contentful paint, and the page's controls answering, once the
    module's first redraw is on the canvas;
  - a Uniform redraw at spin value 100 on the default page: the module's
    redraw alone, and the whole press of "Teken Opnieuw" with the canvas
    painted (medians);
and once, in Chromium:
  - the page's files, in all and gzipped, and the one-file page's size (goal:
    at most 250 kB gzipped);
  - an 8192 x 8192 figure of 32 bits: how soon the page shows itself busy
    after "Teken Opnieuw", how long the redraw takes to the picture painted,
    and how late an input event queued during it is answered (goal: within
    100 ms);
  - with --extended-bench, extended_bench's redraw of the same Uniform case.

Usage: bench/web_bench.py --page build/wasm/web/page --render build/release/render/ortalvin-render
                          [--extended-bench build/core/bench/extended_bench] [--engines ...]
"""

import argparse
import contextlib
import gzip
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "web"))
import browsers  # noqa: E402
from page_test import Server, write_uniform_bmp  # noqa: E402

UNIFORM = 2
SPIN = 100
MARK = "ortalvin-first-plot"
# The page's controls answer: the module's first redraw is on the canvas.
READY = "ortalvin-ready"

# The same picture as the page's first plot, as a plain image; its mark is
# set where the picture is decoded and ready to paint.
STATIC_PAGE = f"""<!DOCTYPE html>
<html lang="nl">
<head><meta charset="utf-8"><title>static</title></head>
<body>
<img id="Image1" src="first.png" width="385" height="321" alt="">
<script>
document.getElementById("Image1").decode().then(() => performance.mark("{MARK}"));
</script>
</body>
</html>
"""


def native_microseconds(program):
    result = subprocess.run([program, "--benchmark_filter=^redrawOnX87/2$",
                             "--benchmark_repetitions=5", "--benchmark_format=json"],
                            capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(result.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(b["real_time"] for b in runs)


def page_files(folder):
    files = sorted(p for p in pathlib.Path(folder).iterdir()
                   if p.is_file() and p.name != "ortalvin.html")
    raw = sum(p.stat().st_size for p in files)
    packed = sum(len(gzip.compress(p.read_bytes(), 9)) for p in files)
    return raw, packed


def one_file_size(folder):
    data = (pathlib.Path(folder) / "ortalvin.html").read_bytes()
    return len(data), len(gzip.compress(data, 9))


def wait(browser, condition, limit=60):
    deadline = time.monotonic() + limit
    while not browser.script(f"return {condition}"):
        if time.monotonic() > deadline:
            raise RuntimeError(f"waited in vain for {condition}")
        time.sleep(0.01)


def first_plots(browser, url, count):
    """Milliseconds from the start of each load to its first plot, to its first
    contentful paint (None where the engine does not tell it) and to the page
    ready; the static page is ready with its picture."""
    loads = []
    for _ in range(count):
        browser.get(url)
        wait(browser, f"performance.getEntriesByName('{MARK}').length === 1 &&"
                      f" (!document.getElementById('Form1') ||"
                      f" performance.getEntriesByName('{READY}').length === 1)")
        loads.append(browser.script(f"""
            // The first paint comes a frame or more after the picture is ready.
            await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
            const [plot, ready, paint] = ['{MARK}', '{READY}', 'first-contentful-paint']
                .map((name) => performance.getEntriesByName(name).map((e) => e.startTime)[0]);
            return [plot, paint === undefined ? null : paint, ready === undefined ? plot : ready];
            """))
    return loads


def redraw_times(browser, count):
    """The module's Uniform redraw alone, in a second instance beside the page's worker's,
    and the whole press of the button with the canvas painted."""
    module = browser.script("""
        const [count, spin, item] = arguments;
        await new Promise((resolve) => {
            const script = document.createElement('script');
            script.src = 'ortalvin.js';
            script.onload = resolve;
            document.head.append(script);
        });
        const module = await createOrtalvin();
        const times = [];
        for (let i = 0; i < count; ++i) {
            const start = performance.now();
            module._ortalvinRedraw(spin, item, 1);
            times.push(performance.now() - start);
        }
        return times;""", count, SPIN, UNIFORM)
    press = browser.script("""
        const [count, spin, item] = arguments;
        const spinEdit = document.getElementById('SpinEdit1');
        while (Number(spinEdit.value) < spin) {
            spinEdit.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowUp'}));
        }
        document.querySelectorAll('#RadioGroup1 input')[item].click();
        const button = document.getElementById('Button1');
        const image = document.getElementById('Image1');
        await new Promise((resolve) => {
            const check = () => image.hasAttribute('aria-busy') ? setTimeout(check, 5) : resolve();
            check();
        });
        const times = [];
        for (let i = 0; i < count; ++i) {
            const start = performance.now();
            button.click();
            // The redraw runs in the page's worker: it ends with the picture painted.
            await new Promise((resolve) => new MutationObserver((_, observer) => {
                if (!image.hasAttribute('aria-busy')) {
                    observer.disconnect();
                    resolve();
                }
            }).observe(image, {attributes: true, attributeFilter: ['aria-busy']}));
            times.push(performance.now() - start);
        }
        return times;""", count, SPIN, UNIFORM)
    return module, press


def largest_redraw(browser, url):
    """Milliseconds from the press to the busy page painted and to the redraw's
    end, and from a key press 50 ms after it to its answer."""
    with tempfile.TemporaryDirectory() as folder:
        figure = write_uniform_bmp(pathlib.Path(folder) / "largest.bmp", 8192, 8192)
        browser.get(url)
        wait(browser, "!document.body.classList.contains('loading')")
        browser.element("FigureFile").choose(figure)
        wait(browser, "document.getElementById('FigureName').textContent.endsWith('largest.bmp')",
             120)
    return browser.script("""
        const start = performance.now();
        const times = {};
        requestAnimationFrame(() => { times.busy = performance.now() - start; });
        // A key press 50 ms into the redraw, as a user's would come.
        const sent = start + 50;
        document.getElementById('SpinEdit1').addEventListener('keydown', () => {
            times.input = performance.now() - sent;
        }, {once: true});
        document.getElementById('Button1').click();
        setTimeout(() => document.getElementById('SpinEdit1').dispatchEvent(
            new KeyboardEvent('keydown', {key: 'ArrowUp'})), 50);
        await new Promise((resolve) => {
            const check = () => document.body.classList.contains('busy')
                ? setTimeout(check, 5) : resolve();
            check();
        });
        times.redraw = performance.now() - start;
        await new Promise((resolve) => {
            const check = () => times.input === undefined ? setTimeout(check, 5) : resolve();
            check();
        });
        return times;""")


@contextlib.contextmanager
def display():
    """An X server of its own for WebKitGTK."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[write],
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip()
    saved = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = f":{number}"
    try:
        yield
    finally:
        if saved is None:
            os.environ.pop("DISPLAY")
        else:
            os.environ["DISPLAY"] = saved
        server.terminate()
        server.wait()


def median(values):
    return statistics.median(values)


def engine_figures(engine, folder, arguments):
    server = Server(folder)
    browser = browsers.start(engine, 1)
    try:
        one_file = (folder / "ortalvin.html").as_uri()
        static_file = (folder / "static.html").as_uri()
        loads = {}
        # Each form in turn, several rounds, so that a slow spell of the
        # machine falls on all of them alike.
        for _ in range(arguments.rounds):
            for name, url in (("served", server.url), ("static served", server.url + "static.html"),
                              ("one-file", one_file), ("static file", static_file)):
                loads.setdefault(name, []).extend(first_plots(browser, url, arguments.loads))
        browser.get(server.url)
        wait(browser, "!document.body.classList.contains('loading')")
        module, press = redraw_times(browser, arguments.redraws)
        largest = largest_redraw(browser, server.url) if engine == "chromium" else None
    finally:
        browser.quit()
        server.stop()
    return loads, module, press, largest


def report(engine, loads, module, press):
    print(f"== {engine}")
    for page, static in (("served", "static served"), ("one-file", "static file")):
        plots = [plot for plot, _, _ in loads[page]]
        mine, plain = median(plots), median(plot for plot, _, _ in loads[static])
        print(f"load to first plot, {page:8}:  median {mine:6.1f} ms (min {min(plots):.1f},"
              f" max {max(plots):.1f}), static page {plain:6.1f} ms:"
              f" {mine / plain:.2f} x (goal 1.5 x)")
    for page, static in (("served", "static served"), ("one-file", "static file")):
        paints = [paint for _, paint, _ in loads[page] if paint is not None]
        plain = [paint for _, paint, _ in loads[static] if paint is not None]
        if paints and plain:
            print(f"first contentful paint, {page:8}:  median {median(paints):6.1f} ms,"
                  f" static page {median(plain):6.1f} ms")
    for page in ("served", "one-file"):
        ready = median(ready for _, _, ready in loads[page])
        print(f"load to the controls answering, {page:8}:  median {ready:6.1f} ms")
    print(f"Uniform redraw, spin {SPIN}, module alone:  median {median(module):.3f} ms"
          f" over {len(module)}")
    print(f"Uniform redraw, spin {SPIN}, button press:  median {median(press):.3f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--extended-bench")
    parser.add_argument("--engines", nargs="+", choices=browsers.ENGINES,
                        default=list(browsers.ENGINES))
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--redraws", type=int, default=200)
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch) / "page"
        shutil.copytree(pathlib.Path(arguments.page).resolve(), folder)
        # The module's own script, which the page has inside its worker, for
        # a second instance timed without the page around it.
        shutil.copy(pathlib.Path(arguments.page).resolve().parent / "module" / "ortalvin.js", folder)
        subprocess.run([str(pathlib.Path(arguments.render).resolve()), str(folder / "first.png")],
                       check=True, cwd=scratch)
        (folder / "static.html").write_text(STATIC_PAGE, encoding="utf-8")
        largest = None
        for engine in arguments.engines:
            with display() if engine == "webkit" else contextlib.nullcontext():
                loads, module, press, found = engine_figures(engine, folder, arguments)
            largest = largest or found
            report(engine, loads, module, press)

    print("== the page")
    raw, packed = page_files(arguments.page)
    print(f"page files:     {raw / 1000:.1f} kB, {packed / 1000:.1f} kB gzipped")
    one_raw, one_packed = one_file_size(arguments.page)
    print(f"one-file page:  {one_raw / 1000:.1f} kB, {one_packed / 1000:.1f} kB gzipped (goal 250 kB)")
    if largest is not None:
        print(f"8192 x 8192 redraw in Chromium: busy shown after {largest['busy']:.0f} ms,"
              f" redraw {largest['redraw']:.0f} ms, a key 50 ms in answered after"
              f" {largest['input']:.0f} ms (goal 100 ms)")
    if arguments.extended_bench:
        native = native_microseconds(arguments.extended_bench) / 1000
        print(f"native redraw (extended_bench redrawOnX87/2): median {native:.3f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
