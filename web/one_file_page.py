"""Writes the one-file page: index.html with its scripts and the module inside
it, which opens from file:// (a USB stick, a network share, an e-mail
attachment) as well as from a web server.

The window and its first plot come first, so that the plot is on the canvas
before the browser reads the module; then the module, the redraw worker's script
and the start that compiles the one and starts the other (boot.js, first in
the served page's head); the page's script last, where a deferred one runs.

Usage: one_file_page.py PAGE_FOLDER OUTPUT
"""

import base64
import json
import pathlib
import re
import sys


def inline_script(text):
    # Nothing inside a script element may close it early.
    return "<script>\n" + text.replace("</script", "<\\/script") + "\n</script>\n"


def script_block(html, identifier):
    """The inline script element of that id, with the line it ends."""
    found = re.search(f'<script id="{identifier}">\n.*?\n</script>\n', html, re.DOTALL)
    if found is None:
        raise SystemExit(f"index.html: no script {identifier}")
    return found.group(0)


def main():
    folder, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    html = (folder / "index.html").read_text(encoding="utf-8")
    module = base64.b64encode((folder / "ortalvin.wasm").read_bytes()).decode("ascii")
    boot = script_block(html, "Boot")
    first_plot = script_block(html, "FirstPlot")
    # What boot.js starts from: the module, which the browser decodes and
    # compiles as it reads it, and the redraw worker's script.
    brought = (inline_script(f'window.ortalvinModuleUrl = "data:application/wasm;base64,{module}";')
               + inline_script("window.ortalvinWorkerScript = " + json.dumps(
                   (folder / "redraw_worker.js").read_text(encoding="utf-8")) + ";"))
    html = html.replace(boot, "").replace(first_plot, first_plot + brought + boot)
    page = inline_script((folder / "page.js").read_text(encoding="utf-8"))
    kept = []
    for line in html.splitlines(keepends=True):
        if "<script src=" in line or 'rel="manifest"' in line:
            continue
        elif line.startswith("</body>"):
            # The page's script runs where a deferred one would: after the document.
            kept.append(page + line)
        else:
            kept.append(line)
    output.write_text("".join(kept), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
