#!/usr/bin/env python3
"""Build resources/MAINICON.ico from the icon SVG.

Each entry is rendered with rsvg-convert and stored as a classic 24-bit
BMP image with a 1-bit AND mask, which every Windows version and resource
compiler understands.  ImageMagick does not write that combination
reliably, so the file is assembled here by hand.

The entries are one pixel shorter than they are wide.  The SVG is square,
so each size is rendered w x w and the emptier of the top and bottom rows
is dropped.

Usage: make_icon.py ICON.svg OUT.ico
"""

import struct
import subprocess
import sys
import zlib

SIZES = [(16, 15), (24, 23), (32, 31), (48, 47), (64, 63),
         (96, 95), (144, 143), (192, 191), (256, 255)]

ALPHA_OPAQUE = 128  # alpha below this becomes transparent in the AND mask


def render_rgba(svg, size):
    """Render the SVG to size x size and return rows of RGBA bytes."""
    png = subprocess.run(
        ["rsvg-convert", "--format=png", "-w", str(size), "-h", str(size), svg],
        check=True, stdout=subprocess.PIPE).stdout
    return decode_png(png)


def decode_png(data):
    """Decode an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, ctype, _, _, interlace = header
    if (depth, ctype, interlace) != (8, 6, 0):
        raise ValueError("expected 8-bit RGBA non-interlaced PNG, got "
                         f"depth {depth} colour type {ctype} interlace {interlace}")
    raw = zlib.decompress(b"".join(idat))
    bpp, stride = 4, width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        ftype = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
            elif ftype != 0:
                raise ValueError(f"bad PNG filter {ftype}")
        rows.append(bytes(line))
        prev = line
    return rows


def drop_row(rows):
    """Remove the top or bottom row, whichever carries less alpha."""
    def coverage(row):
        return sum(row[3::4])
    if coverage(rows[0]) < coverage(rows[-1]):
        return rows[1:]
    return rows[:-1]


def bmp_entry(rows, width):
    """BITMAPINFOHEADER + bottom-up BGR pixels + AND mask (1 = transparent)."""
    height = len(rows)
    xor_stride = (width * 3 + 3) & ~3
    and_stride = (width + 31) // 32 * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a < ALPHA_OPAQUE:
                bits[x >> 3] |= 0x80 >> (x & 7)
            else:
                line[3 * x:3 * x + 3] = bytes((b, g, r))
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 24, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    svg, out = sys.argv[1], sys.argv[2]
    images = []
    for width, height in SIZES:
        rows = render_rgba(svg, width)
        while len(rows) > height:
            rows = drop_row(rows)
        images.append((width, height, bmp_entry(rows, width)))

    offset = 6 + 16 * len(images)
    directory, blobs = bytearray(struct.pack("<HHH", 0, 1, len(images))), bytearray()
    for width, height, blob in images:
        # A width or height of 256 is stored as 0.
        directory += struct.pack("<BBBBHHII", width & 0xFF, height & 0xFF, 0, 0,
                                 1, 24, len(blob), offset + len(blobs))
        blobs += blob
    with open(out, "wb") as f:
        f.write(directory + blobs)


if __name__ == "__main__":
    main()
