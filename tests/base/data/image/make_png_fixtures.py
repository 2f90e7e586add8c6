#!/usr/bin/env python3
"""Writes the PNG fixtures of image_png_unittest.cc with nothing but zlib, so
the files do not come from the decoder under test. Run from this directory.

  interlaced_rgb8.png  11 x 7 RGB, 8 bits, Adam7; sample (x, y, c) = (23x + 41y + 67c) % 256
  palette8.png         9 x 5 palette, 8 bits, 7 entries; index (x, y) = (x + 3y) % 7
  gray16.png           4 x 3 grey, 16 bits
  gray1.png            8 x 2 grey, 1 bit
  palette4.png         5 x 3 palette, 4 bits
"""
import struct
import zlib


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, color_type, raw_rows, interlace=0, palette=None):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if palette is not None:
        out += chunk(b"PLTE", bytes(v for rgb in palette for v in rgb))
    # Filter type 0 (none) on every row.
    data = b"".join(b"\x00" + row for row in raw_rows)
    out += chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")
    return out


def adam7_rows(width, height, pixel):
    """Rows of the seven reduced images in pass order; pixel(x, y) gives bytes."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            rows.append(b"".join(pixel(x, y) for x in xs))
    return rows


def rgb(x, y):
    return bytes((23 * x + 41 * y + 67 * c) % 256 for c in range(3))


def write(name, content):
    with open(name, "wb") as f:
        f.write(content)


write("interlaced_rgb8.png", png(11, 7, 8, 2, adam7_rows(11, 7, rgb), interlace=1))

palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (9, 9, 9)]
write("palette8.png", png(9, 5, 8, 3, [bytes((x + 3 * y) % 7 for x in range(9)) for y in range(5)],
                          palette=palette))

write("gray16.png", png(4, 3, 16, 0, [b"".join(struct.pack(">H", 1000 * x + 7 * y) for x in range(4))
                                      for y in range(3)]))
write("gray1.png", png(8, 2, 1, 0, [b"\xa5", b"\x3c"]))
write("palette4.png", png(5, 3, 4, 3, [bytes([0x12, 0x34, 0x50])] * 3, palette=palette))
