"""Writes the one-file page: index.html with its style, its scripts and the
module inside it, which opens from file:// (a USB stick, a network share, an
e-mail attachment) as well as from a web server.

Usage: one_file_page.py PAGE_FOLDER OUTPUT
"""

import base64
import json
import pathlib
import sys


def inline_script(text):
    # Nothing inside a script element may close it early.
    return "<script>\n" + text.replace("</script", "<\\/script") + "\n</script>\n"


def main():
    folder, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    html = (folder / "index.html").read_text(encoding="utf-8")
    css = (folder / "page.css").read_text(encoding="utf-8")
    module = base64.b64encode((folder / "ortalvin.wasm").read_bytes()).decode("ascii")
    # What boot.js, the head's first script, starts from: the module's bytes
    # and the redraw worker's script.
    brought = (inline_script("window.ortalvinWasm = (() => {\n"
                             "  const text = atob(\"" + module + "\");\n"
                             "  const bytes = new Uint8Array(text.length);\n"
                             "  for (let i = 0; i < text.length; ++i) {\n"
                             "    bytes[i] = text.charCodeAt(i);\n"
                             "  }\n"
                             "  return bytes;\n"
                             "})();")
               + inline_script("window.ortalvinWorkerScript = " + json.dumps(
                   (folder / "redraw_worker.js").read_text(encoding="utf-8")) + ";"))
    page = inline_script((folder / "page.js").read_text(encoding="utf-8"))
    kept = []
    for line in html.splitlines(keepends=True):
        if 'rel="stylesheet"' in line:
            kept.append("<style>\n" + css + "</style>\n")
        elif "<script src=" in line or 'rel="manifest"' in line:
            continue
        elif line == "<script>\n" and brought:
            kept.append(brought + line)
            brought = ""
        elif line.startswith("</body>"):
            # The page's script runs where a deferred one would: after the document.
            kept.append(page + line)
        else:
            kept.append(line)
    output.write_text("".join(kept), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
