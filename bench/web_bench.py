#!/usr/bin/python3
"""The page's figures in headless Chromium, beside the native redraw of the same run.

  - a Uniform redraw at spin value 100 on the default page: the module's redraw
    alone, and the whole press of "Teken Opnieuw" with the canvas painted
    (medians), against extended_bench's x87 redraw of the same case;
  - load to first plot, served from 127.0.0.1 and the one-file page from file://
    (medians of fresh loads);
  - the page's files, in all and gzipped, and the one-file page's size (goal:
    at most 250 kB gzipped);
  - an 8192 x 8192 figure of 32 bits: how soon the page shows itself busy
    after "Teken Opnieuw", how long the redraw takes to the picture painted, and
    how late an input event queued during it is answered (goal: within 100 ms).

Usage: bench/web_bench.py --page build/wasm/web/page --extended-bench build/core/bench/extended_bench
"""

import argparse
import gzip
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "web"))
from page_test import Server, chromium, write_uniform_bmp  # noqa: E402

UNIFORM = 2
SPIN = 100


def native_x87_microseconds(program):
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


def first_plots(driver, url, count):
    loads = []
    for _ in range(count):
        driver.get(url)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script(
            "return performance.getEntriesByName('ortalvin-first-plot').length === 1"))
        loads.append(driver.execute_script(
            "return performance.getEntriesByName('ortalvin-first-plot')[0].startTime"))
    return loads


def largest_redraw(driver, url):
    """Milliseconds from the press to the busy page painted and to the redraw's
    end, and from a key press 50 ms after it to its answer."""
    with tempfile.TemporaryDirectory() as folder:
        figure = write_uniform_bmp(pathlib.Path(folder) / "largest.bmp", 8192, 8192)
        driver.get(url)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script(
            "return !document.body.classList.contains('loading')"))
        driver.find_element("id", "FigureFile").send_keys(str(figure))
        WebDriverWait(driver, 120).until(lambda d: d.execute_script(
            "return document.getElementById('FigureName').textContent === 'Figuur: largest.bmp'"))
    return driver.execute_script("""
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--extended-bench", required=True)
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--redraws", type=int, default=200)
    arguments = parser.parse_args()

    server = Server(pathlib.Path(arguments.page).resolve())
    driver = chromium(1)
    try:
        one_file_url = (pathlib.Path(arguments.page).resolve() / "ortalvin.html").as_uri()
        one_file_loads = first_plots(driver, one_file_url, arguments.loads)
        loads = first_plots(driver, server.url, arguments.loads)
        # A second instance of the same module, timed without the page around it.
        module_times = driver.execute_script("""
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
            return times;""", arguments.redraws, SPIN, UNIFORM)
        page_times = driver.execute_script("""
            const [count, spin, item] = arguments;
            const spinEdit = document.getElementById('SpinEdit1');
            while (Number(spinEdit.value) < spin) {
                spinEdit.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowUp'}));
            }
            document.querySelectorAll('#RadioGroup1 input')[item].click();
            const button = document.getElementById('Button1');
            const image = document.getElementById('Image1');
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
            return times;""", arguments.redraws, SPIN, UNIFORM)
        label = driver.execute_script(
            "return document.getElementById('Image1').getAttribute('aria-label')")
        largest = largest_redraw(driver, server.url)
    finally:
        driver.quit()
        driver.profile.cleanup()
        server.stop()

    native = native_x87_microseconds(arguments.extended_bench) / 1000
    module_median = statistics.median(module_times)
    raw, packed = page_files(arguments.page)
    print(f"page drawn: {label}")
    print(f"Uniform redraw, spin {SPIN}, module alone:  median {module_median:.3f} ms"
          f" over {len(module_times)} (timer resolution in a page: 0.1 ms)")
    print(f"Uniform redraw, spin {SPIN}, button press:  median {statistics.median(page_times):.3f} ms")
    print(f"native x87 redraw (extended_bench):       median {native:.3f} ms")
    print(f"module / native x87:                      {module_median / native:.1f} x")
    print(f"load to first plot:                       median {statistics.median(loads):.0f} ms"
          f" (min {min(loads):.0f}, max {max(loads):.0f}, {len(loads)} loads)")
    print(f"load to first plot, one-file page:        median {statistics.median(one_file_loads):.0f} ms"
          f" (min {min(one_file_loads):.0f}, max {max(one_file_loads):.0f})")
    print(f"page files:                               {raw / 1000:.1f} kB, {packed / 1000:.1f} kB gzipped")
    one_raw, one_packed = one_file_size(arguments.page)
    print(f"one-file page:                            {one_raw / 1000:.1f} kB,"
          f" {one_packed / 1000:.1f} kB gzipped (goal 250 kB)")
    print(f"8192 x 8192 redraw:                       busy shown after {largest['busy']:.0f} ms,"
          f" redraw {largest['redraw']:.0f} ms, a key 50 ms in answered after {largest['input']:.0f} ms"
          f" (goal 100 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
