#!/usr/bin/env python3
"""Prints a deb-src entry (deb822) for each archive, suite and component this
machine's apt takes binary packages from, with the same URIs and keys, so that
apt-get source works from the same mirror: a school's, a company's or any."""

import pathlib
import re
import subprocess
import sys


def signed_by(entry):
    """The key of a sources entry named file:line, as its file gives it."""
    name, _, line = entry.rpartition(":")
    path = pathlib.Path(name)
    if not path.is_file():
        return None
    lines = path.read_text().splitlines()
    if path.suffix == ".sources":
        # The stanza the entry's line lies in.
        start = int(line) - 1
        while start > 0 and lines[start - 1].strip():
            start -= 1
        for text in lines[start:]:
            if not text.strip():
                break
            field = re.match(r"Signed-By:\s*(.+)", text, re.IGNORECASE)
            if field:
                return field.group(1).strip()
        return None
    option = re.search(r"signed-by=([^\s\]]+)", lines[int(line) - 1])
    return option.group(1) if option else None


def main():
    listing = subprocess.run(
        ["apt-get", "indextargets", "--format",
         "$(TARGET_OF)\t$(REPO_URI)\t$(RELEASE)\t$(COMPONENT)\t$(SOURCESENTRY)",
         "Created-By: Packages"], stdout=subprocess.PIPE, text=True, check=True).stdout
    seen = set()
    for row in listing.splitlines():
        kind, uri, suite, component, entry = row.split("\t")
        if kind != "deb" or (uri, suite, component) in seen:
            continue
        seen.add((uri, suite, component))
        stanza = ["Types: deb-src", f"URIs: {uri}", f"Suites: {suite}",
                  f"Components: {component}"]
        key = signed_by(entry)
        if key:
            stanza.append(f"Signed-By: {key}")
        print("\n".join(stanza) + "\n")
    return 0 if seen else 1


if __name__ == "__main__":
    sys.exit(main())
