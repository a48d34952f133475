"""Writes the page's files with the facts it shares with the windows filled in.

Each @name@ in a file is replaced by that fact (a dotted path into the facts,
such as @button1.left@ or @page.noFigure@), escaped for the file's kind;
@facts@ in a script is all of them as one object, @radioItems@ in the
HTML the radio group's items; @bootScript@ is boot.js and @moduleScript@ the
module's own script, as they are, @pageStyle@ page.css and @firstPlotScript@
first_plot.js filled in likewise, and @firstPlots@ in the HTML the first plots
drawn for it, one data block for each pixel ratio. A name that names no fact
stops the build. The facts are the window's, written by
page_facts, and the page's own texts, from page_texts.json; they are also
written to FACTS_OUT, for the tests, with only the ratios of the first plots.

Usage: write_page.py WINDOW_FACTS PAGE_TEXTS MODULE_SCRIPT FACTS_OUT OUTPUT_FOLDER FILE...
"""

import html
import json
import pathlib
import re
import sys

TOKEN = re.compile(r"@([A-Za-z][A-Za-z0-9_.]*)@")


def flattened(facts, prefix=""):
    out = {}
    for key, value in (facts.items() if isinstance(facts, dict) else enumerate(facts)):
        name = f"{prefix}{key}"
        if isinstance(value, (dict, list)):
            out.update(flattened(value, name + "."))
        else:
            out[name] = value
    return out


def escaper(suffix):
    if suffix == ".html":
        return lambda value: html.escape(str(value))
    if suffix in (".js", ".webmanifest"):
        return lambda value: json.dumps(value, ensure_ascii=False)[1:-1] \
            if isinstance(value, str) else json.dumps(value)
    return str


def radio_items(facts):
    """The radio group's items, the first model selected, disabled until the module is there."""
    return "\n".join(
        f'<label><input type="radio" name="model" value="{index}" disabled'
        f'{" checked" if index == facts["initialItem"] else ""}>'
        f'<span>{html.escape(item)}</span></label>'
        for index, item in enumerate(facts["radioGroup1Items"]))


def first_plot_blocks(first_plots):
    """Each first plot as a data block of its own, so that the page parses only
    the one of its screen's ratio before it shows it."""
    return "\n".join(
        f'<script type="application/json" class="firstPlot" data-ratio="{plot["ratio"]:g}">'
        + json.dumps(plot, ensure_ascii=False).replace("</", "<\\/") + "</script>"
        for plot in first_plots)


def filled(text, facts, escape, name, scripts, first_plots=()):
    flat = flattened(facts)

    def value(match):
        key = match.group(1)
        if key in scripts:
            return scripts[key]
        if key == "firstPlots" and first_plots:
            return first_plot_blocks(first_plots)
        if key == "facts":
            return json.dumps(facts, ensure_ascii=False)
        if key == "radioItems":
            return radio_items(facts)
        if key not in flat:
            raise SystemExit(f"{name}: @{key}@ names no fact")
        return escape(flat[key])

    return TOKEN.sub(value, text)


def main():
    window, texts, module_script, facts_out, folder, *files = sys.argv[1:]
    facts = json.loads(pathlib.Path(window).read_text(encoding="utf-8"))
    facts["page"] = json.loads(pathlib.Path(texts).read_text(encoding="utf-8"))
    first_plots = facts.pop("firstPlots")
    facts["firstPlotRatios"] = [plot["ratio"] for plot in first_plots]
    first_plot = pathlib.Path("first_plot.js")
    style = pathlib.Path("page.css")
    scripts = {
        # In the page itself, so that the window shows without waiting for
        # another file.
        "pageStyle": filled(style.read_text(encoding="utf-8"), facts, escaper(".css"), style.name,
                            {}),
        # Nothing inside an inline script may close it early.
        "bootScript": pathlib.Path("boot.js").read_text(encoding="utf-8")
        .replace("</script", "<\\/script"),
        "firstPlotScript": filled(first_plot.read_text(encoding="utf-8"), facts, escaper(".js"),
                                  first_plot.name, {})
        .replace("</script", "<\\/script"),
        "moduleScript": pathlib.Path(module_script).read_text(encoding="utf-8"),
    }
    pathlib.Path(facts_out).write_text(json.dumps(facts, ensure_ascii=False, indent=1) + "\n",
                                       encoding="utf-8")
    for name in files:
        source = pathlib.Path(name)
        text = filled(source.read_text(encoding="utf-8"), facts, escaper(source.suffix), name,
                      scripts, first_plots if source.suffix == ".html" else ())
        pathlib.Path(folder, source.name).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
