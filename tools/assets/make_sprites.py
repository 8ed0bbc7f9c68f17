#!/usr/bin/python3
"""Draws the launcher's UI sprites, its window icon and the default player skin.

Usage: make_sprites.py [ASSETS_DIR]   (default: assets)

Every picture is drawn here from small pixel maps and shapes, so the art can be changed and
redrawn; the PNGs are committed under assets/. Needs Pillow (Debian: python3-pil).
The nine-slice sprites keep their border rows and columns uniform along each edge, so stretching
the edges and the centre never shows seams: panel 4, button 4, selector 4, toast 4, slot 3,
tooltip 3 pixels.
"""

import os
import sys

from PIL import Image

# ---- Pixel maps --------------------------------------------------------------------------------


def rgba(hex_colour, alpha=255):
    v = int(hex_colour, 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, alpha)


CLEAR = (0, 0, 0, 0)


def from_map(rows, colours):
    """An RGBA image from rows of characters; '.' is transparent, others look up colours."""
    im = Image.new("RGBA", (len(rows[0]), len(rows)), CLEAR)
    for y, row in enumerate(rows):
        assert len(row) == len(rows[0]), rows
        for x, ch in enumerate(row):
            if ch != ".":
                im.putpixel((x, y), colours[ch])
    return im


def framed(size, border_rows, fill):
    """A square nine-slice picture: border_rows lists the colour of each ring from the outside
    in (None: transparent); the rest is fill. Corner pixels of the outer ring are cut."""
    w, h = size
    im = Image.new("RGBA", size, fill)
    for ring, colour in enumerate(border_rows):
        for x in range(ring, w - ring):
            for y in range(ring, h - ring):
                if x in (ring, w - 1 - ring) or y in (ring, h - 1 - ring):
                    im.putpixel((x, y), colour if colour else CLEAR)
    return im


def bevelled(size, outline, light, dark, fill, cut_corners=True):
    """Outline, then a 1-pixel light edge top and left and a dark one bottom and right."""
    w, h = size
    im = Image.new("RGBA", size, fill)
    for x in range(w):
        for y in range(h):
            if x in (0, w - 1) or y in (0, h - 1):
                im.putpixel((x, y), outline)
            elif y == 1 or x == 1:
                im.putpixel((x, y), light if not (x == w - 2 or y == h - 2) else fill)
            elif y == h - 2 or x == w - 2:
                im.putpixel((x, y), dark)
    if cut_corners:
        for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            im.putpixel((x, y), CLEAR)
    return im


# ---- Frames (nine-slice) -------------------------------------------------------------------------


def panel():
    # Stone-grey window panel: dark outline, white-ish top-left bevel two pixels deep, shaded
    # bottom-right, flat centre.
    im = bevelled((12, 12), rgba("101114"), rgba("FFFFFF"), rgba("5B5E66"), rgba("C4C6CC"))
    for i in range(2, 10):
        im.putpixel((i, 2), rgba("E2E4E8"))
        im.putpixel((2, i), rgba("E2E4E8"))
        im.putpixel((i, 9), rgba("8D9099"))
        im.putpixel((9, i), rgba("8D9099"))
    im.putpixel((9, 2), rgba("C4C6CC"))
    im.putpixel((2, 9), rgba("C4C6CC"))
    return im


def button():
    im = bevelled((12, 12), rgba("0C0D10"), rgba("A9ADB8"), rgba("3A3D45"), rgba("6F737E"))
    for i in range(2, 10):
        im.putpixel((i, 10), rgba("2A2C33"))
    return im


def slot():
    # A sunken square: dark top-left, light bottom-right.
    size = 20
    im = Image.new("RGBA", (size, size), rgba("8B8B8F"))
    for i in range(size):
        for j in range(size):
            if i == 0 or j == 0:
                im.putpixel((i, j), rgba("37373C"))
            elif i == size - 1 or j == size - 1:
                im.putpixel((i, j), rgba("FFFFFF"))
    im.putpixel((size - 1, 0), rgba("8B8B8F"))
    im.putpixel((0, size - 1), rgba("8B8B8F"))
    return im


def selector():
    # A bright frame, two pixels thick with a soft inner line; the centre stays clear.
    im = Image.new("RGBA", (24, 24), CLEAR)
    for x in range(24):
        for y in range(24):
            ring = min(x, y, 23 - x, 23 - y)
            if ring == 0:
                im.putpixel((x, y), rgba("000000", 200))
            elif ring in (1, 2):
                im.putpixel((x, y), rgba("FFFFFF"))
            elif ring == 3:
                im.putpixel((x, y), rgba("FFFFFF", 70))
    for x, y in ((0, 0), (23, 0), (0, 23), (23, 23)):
        im.putpixel((x, y), CLEAR)
    return im


def tooltip():
    # Deep indigo box with a violet inner rim; the text starts four pixels in.
    return framed((9, 9), [rgba("0B0716", 240), rgba("4A2F8C"), rgba("150C26", 240)],
                  rgba("150C26", 240))


def toast():
    im = framed((12, 12), [rgba("0C0D10"), rgba("3D4250"), rgba("262A33"), rgba("21242C")],
                rgba("21242C"))
    for x in range(2, 10):
        im.putpixel((x, 1), rgba("596073"))
    return im


# ---- Small icons ---------------------------------------------------------------------------------

HEART = [
    ".oo...oo.",
    "oRRo.oRRo",
    "oRWRoRRRo",
    "oRRRRRRRo",
    "oRRRRRRRo",
    ".oRRRRRo.",
    "..oRRRo..",
    "...oRo...",
    "....o....",
]


def heart(kind):
    colours = {"o": rgba("1A0A0A"), "R": rgba("E0282E"), "W": rgba("FFB0B0")}
    rows = list(HEART)
    if kind == "container":
        colours.update({"R": rgba("3A2A2A", 200), "W": rgba("3A2A2A", 200)})
    elif kind == "blink":
        colours.update({"o": rgba("FFFFFF"), "R": rgba("5A4848", 200), "W": rgba("5A4848", 200)})
    elif kind == "half":
        rows = [r[:5] + r[5:].replace("R", ".").replace("W", ".") for r in rows]
    elif kind == "crack":
        # A dark split zig-zagging down the middle.
        crack = {(4, 1), (4, 2), (3, 3), (4, 4), (5, 5), (4, 6)}
        rows = ["".join("k" if (x, y) in crack else c for x, c in enumerate(r))
                for y, r in enumerate(rows)]
        colours["k"] = rgba("4A0E10")
    return from_map(rows, colours)


LOAF = [
    ".........",
    "...ooo...",
    ".ooYYYoo.",
    "oYTYTYTYo",
    "oTTTTTTTo",
    "oTTTTTTTo",
    "oBBBBBBBo",
    ".ooooooo.",
    ".........",
]


def food(kind):
    colours = {"o": rgba("2B1806"), "Y": rgba("F2C46B"), "T": rgba("D2913A"), "B": rgba("9A5A1E")}
    rows = list(LOAF)
    if kind == "container":
        colours.update({c: rgba("3A2E22", 200) for c in "YTB"})
    elif kind == "half":
        rows = [r[:4] + "".join("." if c in "YTB" else c for c in r[4:]) for r in rows]
    elif kind == "bite":
        # A round bite out of the right end.
        bite = {(7, 2), (8, 3), (7, 3), (6, 3), (7, 4), (8, 4), (7, 5), (8, 5)}
        rows = ["".join("." if (x, y) in bite else c for x, c in enumerate(r))
                for y, r in enumerate(rows)]
        rows[3] = rows[3][:5] + "o..."
        rows[4] = rows[4][:6] + "o.."
        rows[5] = rows[5][:6] + "o.."
        rows[2] = rows[2][:6] + "o.."
    return from_map(rows, colours)


BUBBLE = [
    "..ooooo..",
    ".oAAAAAo.",
    "oAWAAAAAo",
    "oAWAAAAAo",
    "oAAAAAAAo",
    "oAAAAAAAo",
    "oAAAAAABo",
    ".oAAAABo.",
    "..ooooo..",
]


def bubble(kind):
    colours = {"o": rgba("2C6FB8"), "A": rgba("8FD3FF", 110), "W": rgba("FFFFFF"),
               "B": rgba("4E9EE0", 160)}
    if kind == "empty":
        colours = {"o": rgba("2C6FB8", 90), "A": rgba("8FD3FF", 30), "W": rgba("FFFFFF", 90),
                   "B": rgba("4E9EE0", 40)}
        return from_map(BUBBLE, colours)
    if kind == "small":
        rows = [
            ".........",
            ".........",
            "...ooo...",
            "..oWAAo..",
            "..oAAAo..",
            "..oAABo..",
            "...ooo...",
            ".........",
            ".........",
        ]
        return from_map(rows, colours)
    return from_map(BUBBLE, colours)


def bubble_pop():
    rows = [
        ".....o.....",
        ".o...o...o.",
        "..o.....o..",
        "...........",
        "....AAA....",
        "oo..A.A..oo",
        "....AAA....",
        "...........",
        "..o.....o..",
        ".o...o...o.",
        ".....o.....",
    ]
    return from_map(rows, {"o": rgba("8FD3FF"), "A": rgba("FFFFFF", 200)})


def crosshair():
    im = Image.new("RGBA", (11, 11), CLEAR)
    for i in range(11):
        if abs(i - 5) >= 1:
            im.putpixel((i, 5), rgba("FFFFFF", 230))
            im.putpixel((5, i), rgba("FFFFFF", 230))
    im.putpixel((5, 5), rgba("FFFFFF", 230))
    return im


def icon_shadow():
    im = Image.new("RGBA", (16, 5), CLEAR)
    for x in range(16):
        for y in range(5):
            dx, dy = (x - 7.5) / 8.0, (y - 2.0) / 2.5
            d = dx * dx + dy * dy
            if d < 1:
                im.putpixel((x, y), (0, 0, 0, int(150 * (1 - d))))
    return im


def ping(level):
    """Five signal bars, 2 pixels each (bar and its shadow); level bars lit."""
    colour = {5: "3DDC4A", 4: "3DDC4A", 3: "C8D83A", 2: "E89A2A", 1: "E03A2A"}[level]
    im = Image.new("RGBA", (10, 8), CLEAR)
    for bar in range(5):
        height = [2, 3, 5, 6, 8][bar]
        lit = bar < level
        for y in range(8 - height, 8):
            im.putpixel((bar * 2, y), rgba(colour) if lit else rgba("50545C"))
            im.putpixel((bar * 2 + 1, y), rgba("1C1E22"))
    return im


def music_notes():
    rows = [
        "................",
        ".....oooooooooo.",
        ".....oWWWWWWWWo.",
        ".....oWooooooWo.",
        ".....oWo....oWo.",
        ".....oWo....oWo.",
        ".....oWo....oWo.",
        ".....oWo....oWo.",
        ".....oWo....oWo.",
        "..ooooWo.ooooWo.",
        ".oWWWWWo.oWWWWo.",
        ".oWWWWWo.oWWWWo.",
        ".oWWWWo.oWWWWWo.",
        "..oooo...oooooo.",
        "................",
        "................",
    ]
    return from_map(rows, {"o": rgba("1A1424"), "W": rgba("F4E9FF")})


def unknown_server():
    """A rough stone block with a question mark, 16 texels of 4 pixels each."""
    import random
    rnd = random.Random(7)
    texels = [[rnd.choice(["7B7D84", "6E7077", "8A8C93", "74767D"]) for _ in range(16)]
              for _ in range(16)]
    mark = [
        "................",
        "................",
        "................",
        "......####......",
        ".....##..##.....",
        ".........##.....",
        "........##......",
        ".......##.......",
        ".......##.......",
        "................",
        ".......##.......",
        ".......##.......",
        "................",
        "................",
        "................",
        "................",
    ]
    im = Image.new("RGBA", (64, 64), CLEAR)
    for ty in range(16):
        for tx in range(16):
            c = texels[ty][tx]
            if mark[ty][tx] == "#":
                c = "F2F2F2"
            elif ty + 1 < 16 and tx + 1 < 16 and mark[ty - 1][tx - 1] == "#" and ty > 0 and tx > 0:
                c = "3A3B40"
            if tx == 0 or ty == 0:
                c = "A5A7AE" if mark[ty][tx] != "#" else c
            if tx == 15 or ty == 15:
                c = "45474D"
            for y in range(4):
                for x in range(4):
                    im.putpixel((tx * 4 + x, ty * 4 + y), rgba(c))
    return im


# ---- Logo ------------------------------------------------------------------------------------------

LETTERS = {
    "B": ["####.", "#...#", "####.", "#...#", "####."],
    "R": ["####.", "#...#", "####.", "#..#.", "#...#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "C": [".###", "#...", "#...", "#...", ".###"],
    "K": ["#...#", "#..#.", "###..", "#..#.", "#...#"],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "A": [".###.", "#...#", "#####", "#...#", "#...#"],
    "L": ["#...", "#...", "#...", "#...", "####"],
    "D": ["####.", "#...#", "#...#", "#...#", "####."],
}
CELL = 4  # pixels per letter block


def logo_cells():
    """The blocks of the word as (pixel x, pixel y) of each 4 x 4 block's corner."""
    word = "BRICKWALD"
    gap = 3
    width = sum(len(LETTERS[c][0]) * CELL for c in word) + gap * (len(word) - 1)
    x0 = (195 - 3 - width) // 2 + 1  # room for the outline left and the shadow right
    cells, x = [], x0
    for c in word:
        for row, line in enumerate(LETTERS[c]):
            for col, ch in enumerate(line):
                if ch == "#":
                    cells.append((x + col * CELL, 1 + row * CELL))
        x += len(LETTERS[c][0]) * CELL + gap
    return cells


def logo():
    """BRICKWALD in brick-red blocks: each block lit on top, shaded below, a dark outline and a
    drop shadow."""
    size = (195, 25)
    ink = Image.new("L", size, 0)
    for cx, cy in logo_cells():
        for y in range(CELL):
            for x in range(CELL):
                ink.putpixel((cx + x, cy + y), 255)
    im = Image.new("RGBA", size, CLEAR)
    # Shadow, three pixels down and two right, then the outline.
    for x in range(size[0]):
        for y in range(size[1]):
            if ink.getpixel((x, y)):
                for sx, sy in ((2, 3), (1, 3), (2, 2), (3, 3), (2, 4)):
                    px, py = x + sx, y + sy
                    if px < size[0] and py < size[1]:
                        im.putpixel((px, py), rgba("000000", 120))
    for x in range(size[0]):
        for y in range(size[1]):
            if ink.getpixel((x, y)):
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        px, py = x + dx, y + dy
                        if 0 <= px < size[0] and 0 <= py < size[1] and not ink.getpixel((px, py)):
                            im.putpixel((px, py), rgba("24100C"))
    # Brick faces: lit edges top and left, shaded bottom and right, faint mortar joints inside
    # (a running bond: a course every block, joints every two blocks, shifted on odd courses).
    cells = set(logo_cells())
    for cx, cy in cells:
        course = (cy - 1) // CELL
        for y in range(CELL):
            for x in range(CELL):
                colour = "C24A31"
                px = cx + x
                if y == 0 and (cx, cy - CELL) not in cells:
                    colour = "F29A6E"
                elif y == CELL - 1 and (cx, cy + CELL) not in cells:
                    colour = "7E2A1C"
                elif x == 0 and (cx - CELL, cy) not in cells:
                    colour = "E06C4A"
                elif x == CELL - 1 and (cx + CELL, cy) not in cells:
                    colour = "93321F"
                elif y == 0:
                    colour = "A63E29"
                elif (px + (4 if course % 2 else 0)) % 8 == 0:
                    colour = "A63E29"
                im.putpixel((px, cy + y), rgba(colour))
    return im


def logo_shine():
    """White over the letters' blocks only, so the sweeping band lights the letters."""
    im = Image.new("RGBA", (195, 25), CLEAR)
    for cx, cy in logo_cells():
        for y in range(CELL):
            for x in range(CELL):
                im.putpixel((cx + x, cy + y), rgba("FFFFFF"))
    return im


# ---- Window icon ---------------------------------------------------------------------------------


def brick_pattern(u, v, rows, bricks):
    """True on a mortar line of a running-bond brick face; u, v in 0..1 across and down."""
    row = int(v * rows)
    fv = v * rows - row
    shift = 0.5 if row % 2 else 0.0
    fu = (u * bricks + shift) % 1.0
    return fv < 0.16 or fu < 0.09


def icon():
    """A brick cube seen from above at an angle: lit top, mid left, dark right face."""
    im = Image.new("RGBA", (64, 64), CLEAR)
    left_x, mid_x, right_x = 2, 32, 62
    top_y, edge_y, bottom_y = 3, 18, 62

    def face(x, y):
        # Which face (and its u, v) the pixel centre lies on.
        fx, fy = x + 0.5, y + 0.5
        half = (right_x - mid_x) / 2.0  # 15: vertical drop over half the width
        if left_x <= fx <= mid_x:
            a = (fx - left_x) / (mid_x - left_x)
            top_edge = edge_y - a * (edge_y - top_y)
            mid_edge = edge_y + a * half
            if top_edge <= fy < mid_edge:
                # top face, left half: rhombus coordinates
                p = ((fx - mid_x) / 30.0 + (fy - top_y) / 15.0) / 2.0 + 0.5
                q = (-(fx - mid_x) / 30.0 + (fy - top_y) / 15.0) / 2.0
                return "top", p, q
            if mid_edge <= fy < mid_edge + (bottom_y - edge_y - half):
                return "left", a, (fy - mid_edge) / (bottom_y - edge_y - half)
        if mid_x < fx <= right_x:
            a = (fx - mid_x) / (right_x - mid_x)
            top_edge = top_y + a * (edge_y - top_y)
            mid_edge = edge_y + half - a * half
            if top_edge <= fy < mid_edge:
                p = ((fx - mid_x) / 30.0 + (fy - top_y) / 15.0) / 2.0 + 0.5
                q = (-(fx - mid_x) / 30.0 + (fy - top_y) / 15.0) / 2.0
                return "top", p, q
            if mid_edge <= fy < mid_edge + (bottom_y - edge_y - half):
                return "right", a, (fy - mid_edge) / (bottom_y - edge_y - half)
        return None

    shades = {
        "top": ("E06A4A", "F3D9C2"),
        "left": ("B4432F", "C9B4A0"),
        "right": ("7E2A1E", "8F7E70"),
    }
    for y in range(64):
        for x in range(64):
            hit = face(x, y)
            if not hit:
                continue
            name, u, v = hit
            u, v = min(max(u, 0.0), 0.999), min(max(v, 0.0), 0.999)
            mortar = brick_pattern(u, v, 4, 2)
            brick, line = shades[name]
            im.putpixel((x, y), rgba(line if mortar else brick))
    # Dark outline around the cube.
    alpha = im.getchannel("A")
    out = im.copy()
    for y in range(64):
        for x in range(64):
            if alpha.getpixel((x, y)):
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                px, py = x + dx, y + dy
                if 0 <= px < 64 and 0 <= py < 64 and alpha.getpixel((px, py)):
                    out.putpixel((x, y), rgba("2A1410"))
                    break
    return out


# ---- Default skin ----------------------------------------------------------------------------------

# (x, y, w, h) of each face in the 64 x 64 layout, for a box of width w, height h and depth d at
# texture origin (ox, oy): top, bottom, right, front, left, back.


def box_faces(ox, oy, w, h, d):
    return {
        "top": (ox + d, oy, w, d),
        "bottom": (ox + d + w, oy, w, d),
        "right": (ox, oy + d, d, h),
        "front": (ox + d, oy + d, w, h),
        "left": (ox + d + w, oy + d, d, h),
        "back": (ox + d + w + d, oy + d, w, h),
    }


def paint(im, rect, colour_at):
    x0, y0, w, h = rect
    for y in range(h):
        for x in range(w):
            c = colour_at(x, y, w, h)
            if c:
                im.putpixel((x0 + x, y0 + y), rgba(c) if isinstance(c, str) else c)


def skin():
    """A plain builder: brown hair, green work shirt, grey trousers, dark boots; on the overlay
    layer a knitted red headband and a canvas vest."""
    im = Image.new("RGBA", (64, 64), CLEAR)
    skin_tone, skin_shade = "C98E66", "B57A55"
    hair, hair_dark = "5A3A22", "47301B"

    def head(face):
        def at(x, y, w, h):
            if face == "top":
                return hair if (x + y) % 3 else hair_dark
            if face == "bottom":
                return skin_shade
            if face == "back":
                return hair if y < 6 or (x % 3 and y < 7) else hair_dark
            if face in ("right", "left"):
                if y < 2:
                    return hair
                if y < 4 and ((face == "right" and x > 3) or (face == "left" and x < 4)):
                    return hair_dark
                return skin_tone if y < 7 else skin_shade
            # front
            if y < 2 or (y == 2 and x in (0, 7)):
                return hair
            if y == 3 and x in (1, 2):
                return "FFFFFF" if x == 1 else "2E5A8C"
            if y == 3 and x in (5, 6):
                return "2E5A8C" if x == 5 else "FFFFFF"
            if y == 5 and x in (3, 4):
                return "9A5A40"
            if y == 6 and 2 <= x <= 5:
                return "7A3F2E"
            return skin_tone if y < 7 else skin_shade
        return at

    for face, rect in box_faces(0, 0, 8, 8, 8).items():
        paint(im, rect, head(face))

    shirt, shirt_dark, trousers, trousers_dark, boot = "3C7A4A", "2E6039", "5E6270", "4B4F5B", "2C2420"

    def body(face):
        def at(x, y, w, h):
            if face in ("top", "bottom"):
                return shirt_dark
            if y == 10:
                return "3A2A1C"  # belt
            if y == 11:
                return trousers
            if face == "front" and x in (3, 4) and y < 3:
                return skin_tone if y < 2 else shirt_dark
            return shirt if (x + y) % 5 else shirt_dark
        return at

    def arm(face):
        def at(x, y, w, h):
            if face == "top":
                return shirt
            if face == "bottom":
                return skin_shade
            if y < 5:
                return shirt if y < 4 else shirt_dark
            return skin_tone if y < 11 else skin_shade
        return at

    def leg(face):
        def at(x, y, w, h):
            if face == "top":
                return trousers
            if face == "bottom":
                return boot
            if y >= 9:
                return boot if y < 11 else "1C1714"
            return trousers if (x + y) % 4 else trousers_dark
        return at

    for face, rect in box_faces(16, 16, 8, 12, 4).items():
        paint(im, rect, body(face))
    for ox, oy in ((40, 16), (32, 48)):  # right and left arm
        for face, rect in box_faces(ox, oy, 4, 12, 4).items():
            paint(im, rect, arm(face))
    for ox, oy in ((0, 16), (16, 48)):  # right and left leg
        for face, rect in box_faces(ox, oy, 4, 12, 4).items():
            paint(im, rect, leg(face))

    # Overlay: a headband around the head (hat layer), a vest on the jacket layer.
    def band(face):
        def at(x, y, w, h):
            if face in ("top", "bottom"):
                return None
            if y == 1:
                return "B8322C"
            if y == 2 and x % 2 == 0:
                return "8E241F"
            return None
        return at

    for face, rect in box_faces(32, 0, 8, 8, 8).items():
        paint(im, rect, band(face))

    def vest(face):
        def at(x, y, w, h):
            if face in ("top", "bottom") or y >= 10:
                return None
            if face == "front":
                if x in (0, 1, 6, 7):
                    return "A8814E" if y > 0 else "8C6A3E"
                if x in (2, 5) and y > 7:
                    return "8C6A3E"
                return None
            return "A8814E" if face in ("right", "left", "back") and y > 0 else None
        return at

    for face, rect in box_faces(16, 32, 8, 12, 4).items():
        paint(im, rect, vest(face))
    return im


# ---- Output ------------------------------------------------------------------------------------------


def pictures():
    out = {
        "ui/panel.png": panel(),
        "ui/slot.png": slot(),
        "ui/selector.png": selector(),
        "ui/tooltip.png": tooltip(),
        "ui/button.png": button(),
        "ui/crosshair.png": crosshair(),
        "ui/icon_shadow.png": icon_shadow(),
        "ui/logo.png": logo(),
        "ui/logo_shine.png": logo_shine(),
        "ui/unknown_server.png": unknown_server(),
        "ui/toast_now_playing.png": toast(),
        "ui/music_notes.png": music_notes(),
        "ui/bubble.png": bubble("full"),
        "ui/bubble_pop.png": bubble_pop(),
        "ui/bubble_empty.png": bubble("empty"),
        "ui/bubble_small.png": bubble("small"),
        "launcher/icon.png": icon(),
        "skins/player.png": skin(),
    }
    for level in range(1, 6):
        out[f"ui/server_list/ping_{level}.png"] = ping(level)
    for kind in ("container", "blink", "full", "half", "crack"):
        out[f"ui/heart_{kind}.png"] = heart(kind)
    for kind in ("container", "full", "half", "bite"):
        out[f"ui/food_{kind}.png"] = food(kind)
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "assets"
    for name, im in pictures().items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        im.convert("RGBA").save(path, optimize=True)


if __name__ == "__main__":
    main()
