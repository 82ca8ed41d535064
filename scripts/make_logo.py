#!/usr/bin/env python3
"""Draws assets/logo.png: the graincove logo, 512 x 512 RGBA.

A round dark badge holding a cove: sand grains heaped high at both sides,
a pool of water grains in the hollow between them, and a few bright grains
of stardust above. Standard library only (zlib for the PNG).

    python3 scripts/make_logo.py [output.png]
"""

import math
import struct
import sys
import zlib

SIZE = 512
CENTRE = SIZE / 2
BADGE_RADIUS = 244.0
GRAIN_RADIUS = 13.0


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


class Canvas:
    """Premultiplied-free RGBA floats, composited with "over"."""

    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def blend(self, x, y, rgb, alpha):
        if alpha <= 0.0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        p = self.px[y * self.size + x]
        out_a = alpha + p[3] * (1 - alpha)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (rgb[i] * alpha + p[i] * p[3] * (1 - alpha)) / out_a
        p[3] = out_a

    def disc(self, cx, cy, r, shade):
        """Anti-aliased disc; shade(nx, ny) gives (rgb, alpha) at the offset
        normalised by the radius."""
        x0, x1 = int(math.floor(cx - r - 1)), int(math.ceil(cx + r + 1))
        y0, y1 = int(math.floor(cy - r - 1)), int(math.ceil(cy + r + 1))
        for y in range(max(0, y0), min(self.size, y1 + 1)):
            for x in range(max(0, x0), min(self.size, x1 + 1)):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                d = math.hypot(dx, dy)
                coverage = clamp(r - d + 0.5)
                if coverage <= 0:
                    continue
                rgb, alpha = shade(dx / r, dy / r)
                self.blend(x, y, rgb, alpha * coverage)

    def png(self):
        raw = bytearray()
        for y in range(self.size):
            raw.append(0)  # filter: none
            for x in range(self.size):
                p = self.px[y * self.size + x]
                raw.extend(int(round(clamp(c) * 255)) for c in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def badge_shade(nx, ny):
    # Deep blue, lighter toward the top, with a thin bright rim.
    d2 = nx * nx + ny * ny
    top = 0.5 - 0.5 * ny
    base = (0.07 + 0.05 * top, 0.09 + 0.07 * top, 0.13 + 0.10 * top)
    rim = smoothstep(0.90, 0.97, d2) * (1 - smoothstep(0.985, 1.0, d2))
    rgb = tuple(b + (0.55 - b) * rim * 0.6 for b in base)
    return rgb, 1.0


def grain_shade(colour):
    # The look of a particle: darker rim, highlight toward the upper left.
    def shade(nx, ny):
        d2 = nx * nx + ny * ny
        outline = smoothstep(0.54, 0.95, d2)
        highlight = 1.0 + 0.35 * (1 - smoothstep(0.0, 0.9, math.hypot(nx + 0.35, ny + 0.4)))
        rgb = tuple(clamp(c * (1 - 0.5 * outline) * highlight) for c in colour)
        return rgb, 1.0

    return shade


def glow_shade(colour, strength):
    def shade(nx, ny):
        d2 = nx * nx + ny * ny
        return colour, strength * (1 - smoothstep(0.0, 1.0, d2))

    return shade


class Jitter:
    """Small deterministic generator for colour variation."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) / float(1 << 31)


def sand_surface(x):
    # Height of the heap above the badge centre line: high at the sides, a
    # hollow in the middle (the cove).
    u = (x - CENTRE) / BADGE_RADIUS
    return CENTRE + 150 - 230 * u * u


WATER_LEVEL = CENTRE + 50


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/logo.png"
    canvas = Canvas(SIZE)
    canvas.disc(CENTRE, CENTRE, BADGE_RADIUS, badge_shade)

    jitter = Jitter(0x6772616963)
    sand = [(0.87, 0.72, 0.47), (0.80, 0.63, 0.40), (0.93, 0.80, 0.56), (0.72, 0.55, 0.35)]
    water = [(0.25, 0.58, 0.92), (0.30, 0.66, 0.97), (0.20, 0.50, 0.86)]

    spacing = 2 * GRAIN_RADIUS
    row_height = spacing * math.sqrt(3) / 2
    grains = []
    row = 0
    y = SIZE - GRAIN_RADIUS
    while y > GRAIN_RADIUS:
        offset = spacing / 2 if row % 2 else 0.0
        x = GRAIN_RADIUS + offset
        while x < SIZE:
            inside = math.hypot(x - CENTRE, y - CENTRE) <= BADGE_RADIUS - GRAIN_RADIUS - 6
            if inside:
                if y >= sand_surface(x):
                    grains.append((x, y, sand[int(jitter.next() * len(sand))]))
                elif y >= WATER_LEVEL:
                    grains.append((x, y, water[int(jitter.next() * len(water))]))
            x += spacing
        y -= row_height
        row += 1

    for x, y, colour in grains:
        canvas.disc(x, y, GRAIN_RADIUS - 0.6, grain_shade(colour))

    # Stardust above the cove: a glow, then the grain.
    stars = [(CENTRE - 70, CENTRE - 95, 1.0), (CENTRE + 40, CENTRE - 140, 0.8), (CENTRE + 105, CENTRE - 60, 0.7),
             (CENTRE - 10, CENTRE - 30, 0.6), (CENTRE - 135, CENTRE - 10, 0.5)]
    for sx, sy, k in stars:
        canvas.disc(sx, sy, GRAIN_RADIUS * (2.2 + k), glow_shade((1.0, 0.85, 0.45), 0.35 * k))
        canvas.disc(sx, sy, GRAIN_RADIUS * (0.55 + 0.3 * k), grain_shade((1.0, 0.9, 0.6)))

    with open(out, "wb") as f:
        f.write(canvas.png())


if __name__ == "__main__":
    main()
