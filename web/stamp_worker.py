"""Writes the service worker with the version of the page beside it: a hash of
the page's files, so that any change to one of them makes a new version.

Usage: stamp_worker.py WORKER_TEMPLATE OUTPUT PAGE_FILE...
"""

import hashlib
import pathlib
import sys


def main():
    template, output, *files = sys.argv[1:]
    digest = hashlib.sha256()
    for name in files:
        digest.update(pathlib.Path(name).read_bytes())
    text = pathlib.Path(template).read_text(encoding="utf-8")
    text = text.replace("@ORTALVIN_PAGE_VERSION@", digest.hexdigest()[:16])
    pathlib.Path(output).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
