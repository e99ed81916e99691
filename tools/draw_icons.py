#!/usr/bin/env python3
"""Draws the program's pictures and writes them as 32-bit .ico files.

    draw_icons.py OUTDIR

base.ico    32x32: a red plus inside a red ring on a transparent ground (also the program's icon)
state0.ico  16x16: an uneasy yellow face with a wavy mouth on pale yellow (service not installed)
state1.ico  16x16: a smiling yellow face on green (running)
state2.ico  16x16: a frowning red face on red (stopped)

Shapes are tested at 8x8 points per pixel so edges come out smooth; standard library only.
"""
import math
import os
import struct
import sys

SUB = 8  # sample points per pixel along each axis


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def paint(self, inside, colour):
        """Lays `colour` (r, g, b[, a]) over every pixel by the share of its points `inside` holds."""
        r, g, b = colour[:3]
        a = colour[3] if len(colour) > 3 else 1.0
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                ca = a * hits / (SUB * SUB)
                dr, dg, db, da = self.px[y][x]
                oa = ca + da * (1 - ca)
                mix = lambda c, d: (c * ca + d * da * (1 - ca)) / oa
                self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), oa)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, inner, outer):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def stroke(points, width):
    """A line of the given width through the points."""
    half2 = (width / 2) ** 2
    segments = list(zip(points, points[1:]))

    def inside(x, y):
        for (x1, y1), (x2, y2) in segments:
            dx, dy = x2 - x1, y2 - y1
            t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
            if (x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2 <= half2:
                return True
        return False

    return inside


def curve(f, x_from, x_to, steps=24):
    return [(x_from + (x_to - x_from) * i / steps, f(x_from + (x_to - x_from) * i / steps)) for i in range(steps + 1)]


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255 for i in (0, 2, 4))


RED = rgb("D81E24")
INK = rgb("3A2A10")


def base_picture():
    c = Canvas(32)
    c.paint(ring(16, 16, 11.5, 15.2), RED)
    c.paint(union(box(13, 6.5, 19, 25.5), box(6.5, 13, 25.5, 19)), RED)
    return c


def face(ground, border, skin, outline, mouth):
    c = Canvas(16)
    c.paint(box(0, 0, 16, 16), border)
    c.paint(box(1, 1, 15, 15), ground)
    c.paint(disc(8, 8, 6.6), outline)
    c.paint(disc(8, 8, 5.7), skin)
    c.paint(disc(5.9, 6.4, 0.95), INK)
    c.paint(disc(10.1, 6.4, 0.95), INK)
    c.paint(stroke(mouth, 1.1), INK)
    return c


def uneasy_face():
    wavy = curve(lambda x: 10.6 + 0.8 * math.sin((x - 4.8) * math.pi / 1.6), 4.8, 11.2)
    return face(rgb("FFF6B8"), rgb("D8C860"), rgb("FFD21E"), rgb("B08A00"), wavy)


def smiling_face():
    smile = curve(lambda x: 9.2 + 2.2 * math.sqrt(max(0.0, 1 - ((x - 8) / 3.4) ** 2)), 4.6, 11.4)
    return face(rgb("2FA84A"), rgb("1A6E2E"), rgb("FFD21E"), rgb("B08A00"), smile)


def frowning_face():
    frown = curve(lambda x: 12.2 - 2.0 * math.sqrt(max(0.0, 1 - ((x - 8) / 3.3) ** 2)), 4.7, 11.3)
    return face(rgb("C8282A"), rgb("7E1214"), rgb("F05A46"), rgb("7E1214"), frown)


def ico_bytes(canvas):
    """One 32-bit image with its AND mask (set where the picture is fully clear)."""
    n = canvas.size
    pixels = bytearray()
    for row in reversed(canvas.px):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((round(b * 255), round(g * 255), round(r * 255), round(a * 255)))
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.px):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if round(a * 255) == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


PICTURES = {
    "base.ico": base_picture,
    "state0.ico": uneasy_face,
    "state1.ico": smiling_face,
    "state2.ico": frowning_face,
}


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        data = ico_bytes(draw())
        path = os.path.join(out, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main(sys.argv)
