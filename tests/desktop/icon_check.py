#!/usr/bin/env python3
"""Compares a window's _NET_WM_ICON with the entries of an .ico file, pixel for pixel.

Usage: icon_check.py WINDOW ICO_FILE
Reads the property with xprop, decodes the icon file's 24- and 32-bit entries itself (the
AND mask gives the transparency of a 24-bit entry) and checks that the property holds
exactly the file's entries, each with the same ARGB values (transparent pixels keep their
colour too). Prints what it found; exits 1 on a difference.
"""
import re
import struct
import subprocess
import sys


def ico_entries(path):
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise SystemExit(f"{path} is not an icon file")
    entries = {}
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        header, width, height2, _, bits, compression = struct.unpack_from("<IiiHHI", data, offset)
        if bits not in (24, 32) or compression != 0:
            raise SystemExit(f"entry {i}: {bits} bits, compression {compression} is not handled here")
        height = height2 // 2
        stride = (width * bits + 31) // 32 * 4
        mask_stride = (width + 31) // 32 * 4
        colours = offset + header
        mask = colours + stride * height
        step = bits // 8
        has_alpha = bits == 32 and any(
            data[colours + stride * y + 4 * x + 3] for y in range(height) for x in range(width))
        pixels = []
        for y in range(height):
            row = colours + stride * (height - 1 - y)
            mask_row = mask + mask_stride * (height - 1 - y)
            for x in range(width):
                b, g, r = data[row + step * x:row + step * x + 3]
                alpha = data[row + 4 * x + 3] if has_alpha else 255
                if data[mask_row + x // 8] >> (7 - x % 8) & 1:
                    alpha = 0
                pixels.append(alpha << 24 | r << 16 | g << 8 | b)
        entries[(width, height)] = pixels
    return entries


def window_icons(window):
    text = subprocess.run(["xprop", "-len", "100000000", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                           " $0+\n", "_NET_WM_ICON"], capture_output=True, text=True).stdout
    values = [int(v) for v in re.findall(r"\d+", text.split(" ", 1)[1])] if " " in text else []
    icons, i = [], 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        pixels = values[i + 2:i + 2 + w * h]
        if w <= 0 or h <= 0 or len(pixels) != w * h:
            raise SystemExit(f"malformed _NET_WM_ICON at value {i} ({w}x{h})")
        icons.append(((w, h), pixels))
        i += 2 + w * h
    return icons


def main():
    window, ico = sys.argv[1], sys.argv[2]
    want = ico_entries(ico)
    got = window_icons(window)
    names = " ".join(f"{w}x{h}" for (w, h), _ in got) or "none"
    if sorted(size for size, _ in got) != sorted(want):
        print(f"sizes {names}, expected {' '.join(f'{w}x{h}' for w, h in sorted(want))}")
        return 1
    for size, pixels in got:
        expected = want[size]
        differing = sum(1 for a, b in zip(pixels, expected) if a != b)
        if differing:
            print(f"{size[0]}x{size[1]}: {differing} of {len(pixels)} pixels differ from the file's entry")
            return 1
    transparent = sum(1 for _, pixels in got for p in pixels if p >> 24 == 0)
    print(f"{names}: every pixel as in the file ({transparent} transparent)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
