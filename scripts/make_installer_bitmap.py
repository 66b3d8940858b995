#!/usr/bin/env python3
"""Makes the picture on the left of the installer's finish page (NSIS's Modern UI: 164 x 314
pixels, a 24-bit BMP) from the program's own icon, instead of NSIS's default picture: the
128-pixel desktop icon on the window colour of the web manifest, #f0f0f0, near the top.

    make_installer_bitmap.py ICON-128.png OUT.bmp

The icon's transparency is blended with the background here; the same icon gives the same
bytes.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icon import decode_png  # noqa: E402

WIDTH, HEIGHT = 164, 314
BACKGROUND = (0xF0, 0xF0, 0xF0)
TOP = 48


def main():
    source, target = sys.argv[1:]
    with open(source, "rb") as f:
        icon = decode_png(f.read())
    size = len(icon)
    left = (WIDTH - size) // 2
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for y, row in enumerate(icon):
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels[TOP + y][left + x] = tuple((c * a + k * (255 - a) + 127) // 255
                                              for c, k in zip((r, g, b), BACKGROUND))
    stride = (WIDTH * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(pixels):  # a BMP stores its rows bottom-up, each pixel as B, G, R
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        image += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(target, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(image), 0, 0, 14 + len(header)))
        f.write(header + image)


if __name__ == "__main__":
    main()
