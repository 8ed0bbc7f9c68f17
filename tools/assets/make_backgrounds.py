#!/usr/bin/python3
"""Draws the launcher's ten background pictures: blocky landscapes, 1280 x 720 palette PNGs.

Usage: make_backgrounds.py [ASSETS_DIR]   (default: assets)

Each scene is drawn on a grid of 320 x 180 blocks (4 x 4 pixels each) from simple shapes and
value noise with a fixed seed per picture, so the output is the same on every run. Terrain
blocks get a darker bottom and right pixel line so the world reads as made of blocks. Needs
Pillow (Debian: python3-pil).
"""

import math
import os
import random
import sys

from PIL import Image, ImageChops

W, H = 320, 180  # blocks
BLOCK = 4  # pixels per block


def hexc(v):
    v = int(v, 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    """The block grid: a colour per block and whether the block is solid (gets edge shading)."""

    def __init__(self):
        self.px = [[(0, 0, 0)] * W for _ in range(H)]
        self.solid = [[False] * W for _ in range(H)]

    def set(self, x, y, colour, solid=True):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = colour
            self.solid[y][x] = solid

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, colour, solid=True):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                self.px[y][x] = colour
                self.solid[y][x] = solid

    def image(self):
        flat = Image.new("RGB", (W, H))
        flat.putdata([c for row in self.px for c in row])
        big = flat.resize((W * BLOCK, H * BLOCK), Image.NEAREST)
        # Darken the last pixel row and column of every solid block.
        mask_small = Image.new("L", (W, H))
        mask_small.putdata([255 if s else 0 for row in self.solid for s in row])
        mask = mask_small.resize((W * BLOCK, H * BLOCK), Image.NEAREST)
        grid = Image.new("L", (W * BLOCK, H * BLOCK), 0)
        line = Image.new("L", (1, H * BLOCK), 255)
        for x in range(BLOCK - 1, W * BLOCK, BLOCK):
            grid.paste(line, (x, 0))
        row = Image.new("L", (W * BLOCK, 1), 255)
        for y in range(BLOCK - 1, H * BLOCK, BLOCK):
            grid.paste(row, (0, y))
        edge = ImageChops.multiply(mask, grid)
        dark = big.point(lambda v: int(v * 0.86))
        return Image.composite(dark, big, edge)


class Noise:
    """Smooth 1-D value noise with octaves, from a seeded table."""

    def __init__(self, rnd, size=1024):
        self.values = [rnd.random() for _ in range(size)]
        self.size = size

    def base(self, x):
        i = math.floor(x)
        f = x - i
        f = f * f * (3 - 2 * f)
        a = self.values[i % self.size]
        b = self.values[(i + 1) % self.size]
        return a + (b - a) * f

    def __call__(self, x, scale, octaves=3):
        total, amp, norm = 0.0, 1.0, 0.0
        for o in range(octaves):
            total += amp * self.base(x / scale * (2 ** o) + o * 37.1)
            norm += amp
            amp *= 0.5
        return total / norm


# ---- Shared pieces ---------------------------------------------------------------------------------


def sky(c, stops, bands=18):
    """A banded vertical gradient through the colour stops [(y fraction, colour)]."""
    for y in range(H):
        t = round(y / H * bands) / bands
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                colour = mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0)
                break
        else:
            colour = stops[-1][1]
        for x in range(W):
            c.set(x, y, colour, solid=False)


def clouds(c, rnd, count, y_range, colour, shade):
    for _ in range(count):
        cx, cy = rnd.randrange(-20, W + 20), rnd.randrange(*y_range)
        w, h = rnd.randrange(14, 36), rnd.randrange(3, 6)
        for part in range(rnd.randrange(2, 5)):
            px = cx + rnd.randrange(-w // 2, w // 2)
            pw = rnd.randrange(w // 3, w // 2 + 2)
            py = cy - rnd.randrange(0, h)
            c.rect(px - pw // 2, py, px + pw // 2, cy + 1, colour, solid=False)
        c.rect(cx - w // 2, cy + 1, cx + w // 2, cy + 2, shade, solid=False)


def disc(c, cx, cy, r, colour, solid=False):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                c.set(x, y, colour, solid)


def ridge(c, heights, top, body, depth_top=1, body2=None, body2_depth=5, stop=H):
    """Fills each column from its height down: top blocks, then body (then body2 deeper)."""
    for x in range(W):
        h = int(heights[x])
        for y in range(max(h, 0), stop):
            d = y - h
            if d < depth_top:
                colour = top(x, y) if callable(top) else top
            elif body2 is not None and d >= body2_depth:
                colour = body2(x, y) if callable(body2) else body2
            else:
                colour = body(x, y) if callable(body) else body
            c.set(x, y, colour)


def heights(noise, base, amplitude, scale, octaves=3, offset=0.0):
    return [base - amplitude * noise(x + offset, scale, octaves) for x in range(W)]


def spruce(c, x, ground, height, dark, light, trunk):
    c.rect(x, ground - 3, x + 1, ground, trunk)
    for i in range(height):
        y = ground - 2 - i
        half = max(0, ((height - i) * 2 // 5) - (i % 3 == 2))
        c.rect(x - half, y, x + half + 1, y + 1, light if i % 3 == 0 else dark)
    c.set(x, ground - 2 - height, dark)


def round_tree(c, rnd, x, ground, trunk_h, radius, leaves, trunk, blossom=None, blossom_p=0.0):
    c.rect(x, ground - trunk_h, x + 2, ground, trunk)
    cy = ground - trunk_h - radius // 2
    for y in range(cy - radius, cy + radius + 1):
        for xx in range(x - radius - 2, x + radius + 4):
            dx, dy = (xx - x - 0.5) / (radius + 1.5), (y - cy) / (radius * 0.8)
            if dx * dx + dy * dy <= 1.0 and rnd.random() > 0.04:
                colour = leaves[(xx * 7 + y * 3) % len(leaves)] if y > cy - radius // 2 \
                    else leaves[0]
                if blossom and rnd.random() < blossom_p:
                    colour = blossom
                c.set(xx, y, colour)


def water(c, level, colours, rnd, highlight, sparkle_p=0.03):
    for y in range(level, H):
        band = colours[min(len(colours) - 1, (y - level) * len(colours) // max(1, H - level))]
        for x in range(W):
            c.set(x, y, band, solid=False)
        for _ in range(int(W * sparkle_p)):
            x = rnd.randrange(W)
            c.rect(x, y, x + rnd.randrange(2, 6), y + 1, highlight, solid=False)


# ---- Scenes --------------------------------------------------------------------------------------------


def peaks(rnd):
    c = Canvas()
    sky(c, [(0, hexc("4F86D6")), (0.55, hexc("A9CDF2")), (1, hexc("DCEBFA"))])
    clouds(c, rnd, 7, (10, 50), hexc("F4F8FF"), hexc("D2DEEE"))
    n = Noise(rnd)
    snow, snow_shade, rock, rock_dark = hexc("F4F7FB"), hexc("CBD6E4"), hexc("7F8794"), hexc("5E6573")
    layers = [
        (60, 52, 70, 0.55, hexc("B9C8DC")),
        (92, 60, 55, 0.30, hexc("9FB0C6")),
        (120, 58, 45, 0.0, None),
    ]
    for i, (base, amp, scale, fog, fog_col) in enumerate(layers):
        hs = [base - amp * abs(n(x + i * 300, scale, 4) - 0.35) * 2.2 for x in range(W)]
        snow_line = base - amp * 0.25

        def top(x, y, fog=fog, fog_col=fog_col, snow_line=snow_line):
            col = snow if y < snow_line + 8 else hexc("5C9A3E")
            return mix(col, fog_col, fog) if fog_col else col

        def body(x, y, fog=fog, fog_col=fog_col, snow_line=snow_line):
            if y < snow_line + (x * 5 % 7):
                col = snow if (x + y) % 5 else snow_shade
            else:
                col = rock if (x * 3 + y) % 7 else rock_dark
            return mix(col, fog_col, fog) if fog_col else col

        ridge(c, hs, top, body, depth_top=2)
    # Foreground: grassy slope with spruces.
    fg = heights(n, 170, 22, 60, 3, offset=900)
    ridge(c, fg, hexc("6BAF45"), hexc("7A5A3A"), depth_top=1, body2=hexc("6B6F78"))
    for _ in range(18):
        x = rnd.randrange(4, W - 4)
        spruce(c, x, int(fg[x]), rnd.randrange(12, 22), hexc("1F4A2C"), hexc("2E6A3B"), hexc("4A3222"))
    return c


def dusk2(rnd):
    c = Canvas()
    sky(c, [(0, hexc("1B1A3C")), (0.3, hexc("4B2F66")), (0.5, hexc("B2506A")),
            (0.62, hexc("F08A4E")), (0.66, hexc("FFC070"))], bands=24)
    for _ in range(70):
        x, y = rnd.randrange(W), rnd.randrange(0, 50)
        c.set(x, y, hexc("FFF4D6") if rnd.random() < 0.5 else hexc("B8B4E0"), solid=False)
    disc(c, 210, 100, 11, hexc("FFD890"))
    disc(c, 210, 100, 8, hexc("FFF0C0"))
    clouds(c, rnd, 5, (70, 100), hexc("9A4A72"), hexc("6E3A62"))
    n = Noise(rnd)
    far = heights(n, 112, 26, 50, 3)
    ridge(c, far, hexc("5A3462"), hexc("4A2C58"), stop=118)
    near = heights(n, 128, 22, 40, 3, offset=500)
    ridge(c, near, hexc("2E1E3C"), hexc("26182F"), stop=132)
    level = 124
    water(c, level, [hexc("3A2A58"), hexc("2C2248"), hexc("221B3A")], rnd, hexc("5A4A7A"), 0.02)
    # The sun's path on the water.
    for y in range(level, H):
        w = 3 + (y - level) // 6
        for x in range(210 - w, 210 + w):
            if (x * 13 + y * 7) % 5 < 2:
                c.set(x, y, hexc("FFB870"), solid=False)
    shore = heights(n, 176, 30, 35, 2, offset=1300)
    for x in range(W):
        if x > 200:
            shore[x] = H
    ridge(c, shore, hexc("1B1428"), hexc("140F1E"))
    for _ in range(7):
        x = rnd.randrange(4, 170)
        if shore[x] < H:
            spruce(c, x, int(shore[x]), rnd.randrange(14, 26), hexc("120C1C"), hexc("1A1228"),
                   hexc("120C1C"))
    return c


def fire(rnd):
    c = Canvas()
    sky(c, [(0, hexc("1A0606")), (0.45, hexc("4A100A")), (0.7, hexc("8E2A10"))], bands=14)
    n = Noise(rnd)
    # Hanging rock ceiling.
    ceiling = [8 + 22 * n(x, 30, 3) for x in range(W)]
    for x in range(W):
        for y in range(0, int(ceiling[x])):
            c.set(x, y, hexc("3A1210") if (x + y * 3) % 6 else hexc("521814"))
    far = heights(n, 112, 40, 45, 3, offset=200)
    ridge(c, far, hexc("6A1C14"), lambda x, y: hexc("5A1812") if (x + y) % 5 else hexc("4A140E"))
    level = 128
    lava = [hexc("FF9A1E"), hexc("F0701A"), hexc("D24A14")]
    for y in range(level, H):
        for x in range(W):
            v = n(x + y * 17.0, 9, 2)
            colour = lava[0] if v > 0.62 else lava[1] if v > 0.38 else lava[2]
            if (x * 7 + y * 11) % 53 == 0:
                colour = hexc("FFE27A")
            c.set(x, y, colour)
    # Glow on the cliffs above the lava.
    for y in range(level - 14, level):
        for x in range(W):
            if c.solid[y][x]:
                c.set(x, y, mix(c.get(x, y), hexc("FF7A2A"), (y - (level - 14)) / 22))
    # Dark rock pillars rising out of the lava, with falling lava streams.
    for i in range(5):
        x0 = 20 + i * 65 + rnd.randrange(-10, 10)
        w = rnd.randrange(10, 22)
        top = rnd.randrange(40, 95)
        for y in range(top, H):
            wobble = int(3 * n(y + i * 50, 8, 2))
            for x in range(x0 - w // 2 + wobble, x0 + w // 2 + wobble):
                shade = hexc("2A0C0A") if (x + y) % 7 else hexc("3E1210")
                c.set(x, y, mix(shade, hexc("FF6A20"), max(0, (y - level + 12) / 40)))
        if i % 2 == 0:
            sx = x0 + rnd.randrange(-3, 3)
            for y in range(int(ceiling[sx]), level):
                c.set(sx, y, hexc("FFB040"))
                c.set(sx + 1, y, hexc("F07A1E"))
    for _ in range(120):
        x, y = rnd.randrange(W), rnd.randrange(40, level)
        if not c.solid[y][x]:
            c.set(x, y, hexc("FFB84A") if rnd.random() < 0.6 else hexc("FFE8A0"), solid=False)
    return c


def house(c, rnd, x, ground, w, h, wall, roof, roof_dark):
    c.rect(x, ground - h, x + w, ground, wall)
    for y in range(ground - h, ground):
        c.set(x, y, hexc("5A3C22"))
        c.set(x + w - 1, y, hexc("5A3C22"))
    c.rect(x, ground - h, x + w, ground - h + 1, hexc("5A3C22"))
    # Door and windows.
    dx = x + w // 2 - 1
    c.rect(dx, ground - 6, dx + 3, ground, hexc("4A2E18"))
    c.set(dx + 2, ground - 3, hexc("C8A040"))
    for wx in (x + 2, x + w - 5):
        if wx + 3 <= dx or wx >= dx + 3:
            c.rect(wx, ground - h + 3, wx + 3, ground - h + 6, hexc("9AD4F0"))
            c.set(wx + 1, ground - h + 4, hexc("6AA8D0"))
    # Stepped roof.
    steps = w // 2 + 2
    for i in range(steps):
        y = ground - h - 1 - i
        c.rect(x - 2 + i, y, x + w + 2 - i, y + 1, roof if i % 2 == 0 else roof_dark)


def front(rnd):
    c = Canvas()
    sky(c, [(0, hexc("5A9BE6")), (0.6, hexc("A8D4F6")), (1, hexc("D6ECFA"))])
    clouds(c, rnd, 9, (8, 60), hexc("FFFFFF"), hexc("DDE8F4"))
    n = Noise(rnd)
    far = heights(n, 104, 24, 60, 3)
    ridge(c, far, hexc("7FB56A"), hexc("8CB27C"))
    mid = heights(n, 122, 10, 40, 3, offset=400)
    ridge(c, mid, hexc("5FA040"), hexc("6F8E52"))
    for _ in range(14):
        x = rnd.randrange(0, W)
        round_tree(c, rnd, x, int(mid[x]), 4, 5, [hexc("3F7F2E"), hexc("4A8F36")], hexc("5A3E26"))
    ground = 150
    c.rect(0, ground, W, H, hexc("6A4A30"))
    c.rect(0, ground, W, ground + 1, hexc("5FAE3E"))
    for y in range(ground + 1, H):
        for x in range(W):
            if (x * 7 + y * 13) % 11 == 0:
                c.set(x, y, hexc("7A5638"))
            if y > ground + 8 and (x * 3 + y * 5) % 9 == 0:
                c.set(x, y, hexc("7C7C84"))
    # A village on the flat: houses, a path, fences, a well.
    xs = [18, 74, 140, 210, 262]
    for i, x in enumerate(xs):
        w = rnd.choice([20, 22, 24])
        h = rnd.choice([14, 16, 18])
        wall = [hexc("C49A62"), hexc("B88E58"), hexc("D2AC74")][i % 3]
        house(c, rnd, x, ground, w, h, wall, hexc("8A4A2A"), hexc("6E3A22"))
    c.rect(0, ground, W, ground + 2, hexc("B69A6A"))
    for x in range(0, W, 3):
        c.set(x, ground + 1, hexc("A48A5E"))
    for x in range(0, W):
        if not any(hx - 3 <= x <= hx + 27 for hx in xs):
            if x % 4 == 0:
                c.rect(x, ground - 5, x + 1, ground, hexc("7A5634"))
            c.set(x, ground - 4, hexc("8A6440"))
            c.set(x, ground - 2, hexc("8A6440"))
    # Well.
    c.rect(120, ground - 4, 128, ground, hexc("8A8C92"))
    c.rect(121, ground - 10, 122, ground - 4, hexc("6A4A2C"))
    c.rect(126, ground - 10, 127, ground - 4, hexc("6A4A2C"))
    c.rect(119, ground - 12, 129, ground - 10, hexc("8A4A2A"))
    for _ in range(60):
        x, y = rnd.randrange(W), rnd.randrange(ground + 3, H)
        c.set(x, y, hexc("E8D040") if rnd.random() < 0.5 else hexc("D84A3A"))
    return c


def sea(rnd):
    c = Canvas()
    sky(c, [(0, hexc("2F7AD8")), (0.5, hexc("86C0F2")), (0.58, hexc("CDE6FA"))])
    clouds(c, rnd, 10, (10, 70), hexc("FFFFFF"), hexc("D6E4F2"))
    disc(c, 70, 30, 7, hexc("FFF6C8"))
    n = Noise(rnd)
    horizon = 100
    island = [horizon - max(0, 22 * (n(x, 25, 3) - 0.45)) * 3 if 200 < x < 290 else H
              for x in range(W)]
    ridge(c, island, hexc("6FB24A"), hexc("D8C88A"), stop=horizon)
    for _ in range(4):
        x = rnd.randrange(215, 275)
        if island[x] < horizon:
            round_tree(c, rnd, x, int(island[x]), 4, 4, [hexc("3E8A34"), hexc("4E9A3E")],
                       hexc("6A4A2C"))
    water(c, horizon, [hexc("3A8AD0"), hexc("2E78C0"), hexc("2466AA"), hexc("1C5494"),
                       hexc("164480")], rnd, hexc("9ED4F6"), 0.05)
    # Sun glitter under the sun.
    for y in range(horizon, H):
        for x in range(60, 82):
            if rnd.random() < 0.12:
                c.set(x, y, hexc("FFF6C8"), solid=False)
    # A small sail boat.
    bx, by = 140, horizon + 14
    for i in range(10):
        c.rect(bx - 8 + i // 3, by + i // 4, bx + 9 - i // 3, by + i // 4 + 1, hexc("7A4A28"))
    c.rect(bx, by - 16, bx + 1, by, hexc("5A3A20"))
    for i in range(14):
        c.rect(bx + 1, by - 15 + i, bx + 2 + i // 2, by - 14 + i, hexc("F4F0E4"))
    # Sandy beach in the foreground.
    beach = heights(n, 182, 18, 50, 2, offset=800)
    ridge(c, beach, hexc("F0E0A8"), hexc("E2CC8C"))
    return c


def cherry(rnd):
    c = Canvas()
    sky(c, [(0, hexc("7FB6EE")), (0.6, hexc("D6E8F8")), (1, hexc("F6E6F0"))])
    clouds(c, rnd, 6, (10, 50), hexc("FFFFFF"), hexc("F0DCEA"))
    n = Noise(rnd)
    far = heights(n, 100, 30, 55, 3)
    ridge(c, far, hexc("C8A8C8"), hexc("B4A0C0"))
    mid = heights(n, 132, 18, 45, 3, offset=300)
    ridge(c, mid, hexc("79B858"),
          lambda x, y: hexc("F8F0F4") if ((x * 73856093) ^ (y * 19349663)) % 29 == 0
          else hexc("6AA84C"))
    pinks = [hexc("F4A6C6"), hexc("EC8EB6"), hexc("F8C2D8"), hexc("E07AA8")]
    for _ in range(12):
        x = rnd.randrange(0, W)
        round_tree(c, rnd, x, int(mid[x]), 5, rnd.randrange(6, 10), pinks, hexc("4A2E2A"))
    fg = heights(n, 172, 14, 40, 2, offset=700)
    ridge(c, fg, hexc("8CCB62"), hexc("6A4A30"))
    for x0 in (30, 250):
        round_tree(c, rnd, x0, int(fg[x0]), 10, 16, pinks, hexc("3E2622"))
    for _ in range(160):
        x, y = rnd.randrange(W), rnd.randrange(H)
        if not c.solid[y][x] or rnd.random() < 0.3:
            c.set(x, y, pinks[rnd.randrange(len(pinks))], solid=False)
    for _ in range(50):
        x = rnd.randrange(W)
        y = int(fg[x]) - 1
        c.set(x, y, hexc("F8F0F4") if rnd.random() < 0.5 else hexc("F4A6C6"))
    return c


def amplified(rnd):
    c = Canvas()
    sky(c, [(0, hexc("3E74C8")), (0.7, hexc("A6CBF0")), (1, hexc("E0EEFA"))])
    n = Noise(rnd)
    clouds(c, rnd, 6, (20, 60), hexc("F6F9FF"), hexc("D4E0EE"))
    # Far spires, fogged.
    spires = [150 - 140 * (n(x, 18, 3) ** 2.2) for x in range(W)]
    ridge(c, spires, hexc("A9C2A0"), hexc("A8B4C4"))
    clouds(c, rnd, 8, (80, 120), hexc("EEF3FA"), hexc("D0DCEA"))
    # Near towering cliffs with overhangs: shelves of grass at several heights.
    near = [175 - 165 * (n(x + 600, 26, 4) ** 1.8) for x in range(W)]

    def body(x, y):
        # Stone in horizontal strata, snow on the highest crags.
        if y < 40 and (x * 5 + y) % 4:
            return hexc("F2F5FA")
        if (y // 5) % 4 == 0:
            return hexc("8C8F98") if (x * 3 + y) % 9 else hexc("7A7D86")
        return hexc("7D8089") if (x * 3 + y * 5) % 11 else hexc("6A6D75")

    ridge(c, near, lambda x, y: hexc("F2F5FA") if y < 40 else hexc("5FA840"), body,
          depth_top=1, body2=body)
    # Grassy ledges where the cliff top flattens out.
    for x in range(1, W - 1):
        top = int(near[x])
        if 0 <= top < H - 3 and abs(near[x + 1] - near[x - 1]) < 2 and top >= 40:
            c.rect(x, top, x + 1, top + 2, hexc("5FA840"))
            c.set(x, top + 2, hexc("7A5A3A"))
    for x in range(W):
        top = int(near[x])
        if 0 <= top < H and rnd.random() < 0.05:
            spruce(c, x, top, rnd.randrange(6, 12), hexc("234A2C"), hexc("2F5E38"), hexc("4A3222"))
    # Waterfall down a cliff face.
    wx = min(range(60, 260), key=lambda x: near[x])
    for y in range(int(near[wx]) + 1, H):
        c.set(wx + 1, y, hexc("CFE8FA"))
        c.set(wx + 2, y, hexc("8EC4EE") if y % 3 else hexc("FFFFFF"))
    return c


def taiga(rnd):
    c = Canvas()
    sky(c, [(0, hexc("6C7E92")), (0.6, hexc("A8B6C4")), (1, hexc("C8D2DC"))])
    clouds(c, rnd, 8, (6, 50), hexc("C2CCD6"), hexc("9AA6B4"))
    n = Noise(rnd)
    layers = [(100, 0.7, 8, 14), (122, 0.45, 12, 20), (146, 0.2, 18, 28), (176, 0.0, 28, 44)]
    fog = hexc("A8B6C4")
    for i, (base, fade, lo, hi) in enumerate(layers):
        hs = heights(n, base, 14, 45, 3, offset=i * 250)
        ridge(c, hs, mix(hexc("5A4A30"), fog, fade), mix(hexc("4A3A26"), fog, fade))
        count = 34 - i * 4
        for _ in range(count):
            x = rnd.randrange(0, W)
            spruce(c, x, int(hs[x]) + 1, rnd.randrange(lo, hi),
                   mix(hexc("17301F"), fog, fade), mix(hexc("24452C"), fog, fade),
                   mix(hexc("3A2A1C"), fog, fade))
        # A band of mist in front of each far layer.
        if fade > 0:
            for y in range(base - 4, base + 2):
                for x in range(W):
                    if (x + y * 5) % 3 and n(x + y * 31.0, 20, 2) > 0.55:
                        c.set(x, y, mix(c.get(x, y), hexc("D0D8E0"), 0.5), solid=False)
    # Ferns and berries on the forest floor.
    for _ in range(60):
        x = rnd.randrange(W)
        y = rnd.randrange(170, H)
        c.set(x, y, hexc("3E6A34") if rnd.random() < 0.8 else hexc("C0283A"))
    return c


def badlands(rnd):
    c = Canvas()
    sky(c, [(0, hexc("5C9AE0")), (0.6, hexc("B4D6F2")), (1, hexc("F2E2C4"))])
    clouds(c, rnd, 4, (10, 40), hexc("FFFFFF"), hexc("E4E4EC"))
    n = Noise(rnd)
    stripes = [hexc("C8642C"), hexc("B45424"), hexc("E08A3C"), hexc("D8B08A"), hexc("A4482A"),
               hexc("C87848"), hexc("8E3E26"), hexc("E4C49A"), hexc("B86A38")]

    def banded(fade):
        def at(x, y):
            band = (y + int(3 * n(x, 40, 2))) // 3
            return mix(stripes[band % len(stripes)], hexc("E8D4C0"), fade)
        return at

    # Mesas: flat-topped plateaus with steep sides.
    for layer, (base_y, fade, count) in enumerate([(70, 0.45, 4), (95, 0.2, 4), (120, 0.0, 3)]):
        hs = [H] * W
        for _ in range(count):
            cx = rnd.randrange(0, W)
            half = rnd.randrange(18, 50)
            top = base_y + rnd.randrange(-10, 10)
            for x in range(cx - half - 12, cx + half + 12):
                if 0 <= x < W:
                    d = abs(x - cx) - half
                    y = top if d <= 0 else top + d * 4 + int(6 * n(x * 3.0, 5, 1))
                    hs[x] = min(hs[x], y)
        ridge(c, hs, mix(hexc("D8A070"), hexc("E8D4C0"), fade), banded(fade))
    # Red sand floor with dry bushes and cacti.
    floor = heights(n, 160, 6, 40, 2, offset=500)
    ridge(c, floor, hexc("C86A34"), lambda x, y: hexc("B25E2E") if (x + y) % 4 else hexc("A05228"))
    for _ in range(7):
        x = rnd.randrange(6, W - 6)
        g = int(floor[x])
        h = rnd.randrange(8, 14)
        c.rect(x, g - h, x + 2, g, hexc("3E7A34"))
        c.rect(x - 3, g - h + 4, x, g - h + 6, hexc("3E7A34"))
        c.rect(x - 3, g - h + 1, x - 2, g - h + 4, hexc("3E7A34"))
        for y in range(g - h, g, 2):
            c.set(x + 1, y, hexc("5A9A48"))
    for _ in range(12):
        x = rnd.randrange(W)
        g = int(floor[x])
        c.set(x, g - 1, hexc("8A6A3A"))
        c.set(x - 1, g - 2, hexc("8A6A3A"))
        c.set(x + 1, g - 2, hexc("8A6A3A"))
    return c


def frames(rnd):
    """A gallery wall hung with framed landscapes, lit by lamps, over a plank floor."""
    c = Canvas()
    # Stone brick wall.
    for y in range(H):
        for x in range(W):
            row = y // 4
            mortar = y % 4 == 3 or (x + (4 if row % 2 else 0)) % 8 == 7
            base = hexc("8A8580") if (x // 8 + row) % 3 else hexc("827D78")
            c.set(x, y, hexc("6E6A66") if mortar else base)
    # Plank floor.
    floor_y = 150
    for y in range(floor_y, H):
        for x in range(W):
            plank = (y - floor_y) // 3
            seam = (x + plank * 11) % 24 == 0 or (y - floor_y) % 3 == 2
            c.set(x, y, hexc("6A4426") if seam else [hexc("9A6A3C"), hexc("8E6034")][plank % 2])
    c.rect(0, floor_y - 3, W, floor_y, hexc("4A3220"))
    # Pictures: each a tiny scene (sky, hills, maybe water, sun) in a wooden frame.
    picture_rects = [(18, 26, 64, 48), (100, 16, 120, 70), (238, 30, 62, 44), (30, 92, 46, 34),
                     (244, 90, 50, 36), (130, 100, 60, 30)]
    palettes = [
        (hexc("5A9BE6"), hexc("5FA040"), hexc("FFF6C8"), None),
        (hexc("F08A4E"), hexc("4A2C58"), hexc("FFD890"), hexc("3A2A58")),
        (hexc("A8B6C4"), hexc("24452C"), None, None),
        (hexc("2F7AD8"), hexc("D8C88A"), hexc("FFF6C8"), hexc("2466AA")),
        (hexc("B4D6F2"), hexc("C8642C"), None, None),
        (hexc("7FB6EE"), hexc("F4A6C6"), None, hexc("3A8AD0")),
    ]
    n = Noise(rnd)
    for i, ((x0, y0, w, h), (sky_c, land, sun, sea_c)) in enumerate(zip(picture_rects, palettes)):
        # Shadow, frame, inner frame line.
        c.rect(x0 + 2, y0 + 2, x0 + w + 2, y0 + h + 2, hexc("5A5650"))
        c.rect(x0 - 2, y0 - 2, x0 + w + 2, y0 + h + 2, hexc("6A4220"))
        c.rect(x0 - 1, y0 - 1, x0 + w + 1, y0 + h + 1, hexc("B8883E"))
        for y in range(h):
            for x in range(w):
                c.set(x0 + x, y0 + y, mix(sky_c, hexc("FFFFFF"), y / h * 0.5))
        if sun:
            disc(c, x0 + w * 3 // 4, y0 + h // 4, max(2, h // 10), sun)
        for x in range(w):
            top = int(h * 0.55 - h * 0.35 * n(x + i * 100, w / 3, 3))
            for y in range(max(top, 0), h):
                shade = mix(land, hexc("000000"), (y - top) / h * 0.6)
                c.set(x0 + x, y0 + y, shade)
        if sea_c:
            for y in range(int(h * 0.72), h):
                for x in range(w):
                    c.set(x0 + x, y0 + y, sea_c if (x + y) % 7 else mix(sea_c, hexc("FFFFFF"), 0.4))
    # Wall lamps with a warm glow.
    for lx in (90, 228):
        for y in range(4, 40):
            for x in range(lx - 18, lx + 19):
                d = math.hypot(x - lx, (y - 12) * 1.4)
                if d < 18 and not (0 <= y < H and 0 <= x < W and c.solid[y][x] is False):
                    c.set(x, y, mix(c.get(x, y), hexc("FFD890"), 0.35 * (1 - d / 18)))
        c.rect(lx - 1, 6, lx + 2, 12, hexc("3A2A1C"))
        c.rect(lx - 2, 10, lx + 3, 14, hexc("FFE6A0"))
    # A bench in front.
    c.rect(120, floor_y - 10, 200, floor_y - 7, hexc("7A5030"))
    c.rect(124, floor_y - 7, 127, floor_y, hexc("5A3A22"))
    c.rect(193, floor_y - 7, 196, floor_y, hexc("5A3A22"))
    return c


SCENES = {
    "amplified": (amplified, 101),
    "badlands": (badlands, 102),
    "cherry": (cherry, 103),
    "dusk2": (dusk2, 104),
    "fire": (fire, 105),
    "frames": (frames, 106),
    "front": (front, 107),
    "peaks": (peaks, 108),
    "sea": (sea, 109),
    "taiga": (taiga, 110),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets"
    only = sys.argv[2:]
    os.makedirs(os.path.join(out, "launcher"), exist_ok=True)
    for name, (draw, seed) in SCENES.items():
        if only and name not in only:
            continue
        picture = draw(random.Random(seed)).image()
        paletted = picture.quantize(colors=128, method=Image.Quantize.MEDIANCUT,
                                    dither=Image.Dither.NONE)
        paletted.save(os.path.join(out, "launcher", f"bg_{name}.png"), optimize=True)


if __name__ == "__main__":
    main()
