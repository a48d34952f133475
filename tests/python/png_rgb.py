"""The pixels of an 8-bit RGB or RGBA PNG, as ortalvin-render writes it, for the test scripts."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _paeth(left, up, upper_left):
    estimate = left + up - upper_left
    to_left, to_up, to_upper_left = (abs(estimate - left), abs(estimate - up),
                                     abs(estimate - upper_left))
    if to_left <= to_up and to_left <= to_upper_left:
        return left
    return up if to_up <= to_upper_left else upper_left


def read_rgb_png(data):
    """(width, height, channels, pixels): the unfiltered rows one after another, channels 3 or 4."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    if header is None:
        raise ValueError("a PNG file without its header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"not an 8-bit RGB or RGBA PNG: {header}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    pixels = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2,
                                  _paeth(left, up, upper_left))[kind]) & 0xFF
        pixels += line
        previous = line
    return width, height, channels, bytes(pixels)
