#!/usr/bin/env python3
"""Packs the window's icon PNGs into one Windows .ico, each size stored as
its PNG: make_ico.py OUTPUT.ico INPUT.png..."""

import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(output, inputs):
    images = [open(name, "rb").read() for name in inputs]
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for image in images:
        width, height = png_size(image)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(image), offset)
        offset += len(image)
    with open(output, "wb") as ico:
        ico.write(header + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
