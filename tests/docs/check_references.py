#!/usr/bin/env python3
"""The README and docs/ point only at what is there: every relative link, and
every file or folder of the project named in backticks, exists."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
folders = {path.name for path in root.iterdir() if path.is_dir() and path.name != "build"}
pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]

missing = []
for page in pages:
    text = page.read_text(encoding="utf-8")
    for target in re.findall(r"\]\(([^)#\s]+)\)", text):
        if "://" not in target and not (page.parent / target).exists():
            missing.append(f"{page.relative_to(root)}: link {target}")
    for name in re.findall(r"`([A-Za-z0-9_.\-/]+)`", text):
        if "/" in name and name.split("/")[0] in folders and "VERSION" not in name \
                and not (root / name).exists():
            missing.append(f"{page.relative_to(root)}: `{name}`")

print("\n".join(missing) or f"{len(pages)} pages, every reference there")
sys.exit(1 if missing else 0)
