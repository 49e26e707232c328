#!/usr/bin/env python3
"""Draws the OK and Cancel glyphs of the Windows window into launcher/glyphs/.

Each file is one strip of four square pictures: a green check mark, its grey outline for a
disabled button, a red cross and its grey outline. 32-bit BMPs with premultiplied alpha, as
the common controls' image lists draw them. Run it again after changing a shape; the files
it writes are kept in the repository so the build needs no Python.
"""
import math
import os
import struct

CHECK = [[(0.14, 0.55), (0.40, 0.80), (0.86, 0.24)]]
CROSS = [[(0.22, 0.22), (0.78, 0.78)], [(0.78, 0.22), (0.22, 0.78)]]
GREEN = (0, 128, 0)
RED = (200, 0, 0)
GREY = (128, 128, 128)


def distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside(x, y, lines, half):
    return any(distance(x, y, p[i], p[i + 1]) <= half for p in lines for i in range(len(p) - 1))


def coverage(size, px, py, lines, outline):
    half = 0.085  # stroke half-width, in picture units
    edge = 1.2 / size  # outline width: a little over one pixel at every size
    hits = 0
    n = 4
    for sy in range(n):
        for sx in range(n):
            x = (px + (sx + 0.5) / n) / size
            y = (py + (sy + 0.5) / n) / size
            if outline:
                hits += inside(x, y, lines, half) and not inside(x, y, lines, half - edge)
            else:
                hits += inside(x, y, lines, half)
    return hits / (n * n)


def picture(size, lines, colour, outline):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            a = coverage(size, px, py, lines, outline)
            r, g, b = colour
            row.append((round(b * a), round(g * a), round(r * a), round(255 * a)))
        rows.append(row)
    return rows


def write_strip(path, size):
    pictures = [picture(size, CHECK, GREEN, False), picture(size, CHECK, GREY, True),
                picture(size, CROSS, RED, False), picture(size, CROSS, GREY, True)]
    width = size * len(pictures)
    pixels = bytearray()
    for py in reversed(range(size)):  # a BMP stores its rows bottom-up
        for pic in pictures:
            for bgra in pic[py]:
                pixels += bytes(bgra)
    header = struct.pack('<IiiHHIIiiII', 40, width, size, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header)
        f.write(pixels)


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'launcher', 'glyphs')
for s in (16, 24, 32):
    write_strip(os.path.join(here, f'glyphs{s}.bmp'), s)
