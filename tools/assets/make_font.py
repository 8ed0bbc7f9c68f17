#!/usr/bin/python3
"""Builds Brickfont (TrueType) from its glyph art.

Usage: make_font.py GLYPHS.txt OUTPUT.ttf

The glyph art is a text file of pixel rows (see the header of brickfont.txt). Every run of ink
pixels becomes a rectangle contour on the font-pixel grid (runs of equal rows merged), so a
rasteriser sampling at 9 pixels per em hits pixel edges exactly and draws the font crisply.
Needs fontTools (Debian: python3-fonttools).
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1080
PIXEL = 120  # font units per font pixel: 9 pixels per em
CAP_ROWS = 7  # capital height in pixels; the baseline lies under the 7th row
FAMILY = "Brickfont"
VERSION = "1.000"
COPYRIGHT = "Copyright 2025 The Brickwald Launcher Authors"
LICENSE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "This license is available with a FAQ at: https://openfontlicense.org")
LICENSE_URL = "https://openfontlicense.org"


class Drawing:
    """A glyph's ink as a set of (column, row) pixels; row 0 is the capital height, rows grow
    downwards. width is the drawing's box width in pixels; advance in pixels."""

    def __init__(self, pixels, width, advance=None):
        self.pixels = set(pixels)
        self.width = width
        self.advance = advance if advance is not None else width + 1


def fail(line_no, text):
    sys.exit(f"brickfont: line {line_no}: {text}")


def parse(path):
    """Returns (glyphs, marks): glyphs maps a code point or helper name to a Drawing."""
    blocks = []  # (line number, header tokens, rows)
    with open(path, encoding="utf-8") as f:
        for line_no, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip()
            if not line or line.startswith("//"):
                continue
            if set(line) <= {"#", "."}:
                if not blocks:
                    fail(line_no, "pixel row before any header")
                blocks[-1][2].append(line)
                continue
            tokens = line.split()
            if tokens[0] not in ("glyph", "mark") and not tokens[0].startswith("U+"):
                fail(line_no, f"unknown header {tokens[0]!r}")
            blocks.append((line_no, tokens, []))

    glyphs, marks, pending = {}, {}, []
    for line_no, tokens, rows in blocks:
        key = tokens[0]
        if key in ("glyph", "mark"):
            target, name = (glyphs if key == "glyph" else marks), tokens[1]
        else:
            target, name = glyphs, int(key[2:], 16)
        if name in glyphs or name in marks:
            fail(line_no, f"{key} {name} defined twice")
        options = {}
        for word in ("top", "advance"):
            if word in tokens[1:]:
                options[word] = int(tokens[tokens.index(word, 1) + 1])
        derived = [w for w in ("compose", "copy", "mirror", "flip") if w in tokens[1:]]
        if derived:
            if rows:
                fail(line_no, f"{derived[0]} takes no pixel rows")
            at = tokens.index(derived[0], 1)
            pending.append((line_no, name, derived[0], tokens[at + 1:]))
            continue
        if not rows:
            fail(line_no, "no pixel rows")
        width = len(rows[0])
        if any(len(r) != width for r in rows):
            fail(line_no, "rows of different widths")
        top = options.get("top", 0)
        pixels = [(x, top + y) for y, r in enumerate(rows) for x, c in enumerate(r) if c == "#"]
        target[name] = Drawing(pixels, width, options.get("advance"))

    def ref(line_no, token):
        name = int(token[2:], 16) if token.startswith("U+") else token
        if name not in glyphs:
            fail(line_no, f"{token} is not defined above")
        return glyphs[name]

    for line_no, name, how, args in pending:
        if how == "compose":
            base, mark_name, mark_top = ref(line_no, args[0]), args[1], int(args[2])
            if mark_name not in marks:
                fail(line_no, f"unknown mark {mark_name}")
            mark = marks[mark_name]
            # Centre the mark over the base (left-leaning by half a pixel when uneven).
            dx = (base.width - mark.width) // 2
            mark_rows = [y for _, y in mark.pixels]
            dy = mark_top - min(mark_rows)
            pixels = set(base.pixels) | {(x + dx, y + dy) for x, y in mark.pixels}
            left = min(0, dx)
            width = max(base.width, dx + mark.width) - left
            glyphs[name] = Drawing({(x - left, y) for x, y in pixels}, width)
        elif how == "copy":
            src = ref(line_no, args[0])
            glyphs[name] = Drawing(src.pixels, src.width, src.advance)
        elif how == "mirror":
            src = ref(line_no, args[0])
            glyphs[name] = Drawing({(src.width - 1 - x, y) for x, y in src.pixels}, src.width,
                                   src.advance)
        else:  # flip: upside down within the rows the source uses
            src = ref(line_no, args[0])
            rows = [y for _, y in src.pixels]
            lo, hi = min(rows), max(rows)
            glyphs[name] = Drawing({(x, lo + hi - y) for x, y in src.pixels}, src.width,
                                   src.advance)
    return glyphs


def rectangles(pixels):
    """Merges ink pixels into rectangles (x0, y0, x1, y1) in pixel cells, rows downwards:
    horizontal runs first, then equal runs on consecutive rows."""
    runs = {}
    for y in sorted({y for _, y in pixels}):
        xs = sorted(x for x, yy in pixels if yy == y)
        start = prev = None
        for x in xs + [None]:
            if start is not None and (x is None or x != prev + 1):
                runs.setdefault((start, prev + 1), []).append(y)
                start = None
            if x is not None and start is None:
                start = x
            prev = x
    rects = []
    for (x0, x1), ys in runs.items():
        ys.sort()
        top = ys[0]
        for i, y in enumerate(ys):
            if i + 1 == len(ys) or ys[i + 1] != y + 1:
                rects.append((x0, top, x1, y + 1))
                if i + 1 < len(ys):
                    top = ys[i + 1]
    return sorted(rects, key=lambda r: (r[1], r[0]))


def outline(drawing):
    pen = TTGlyphPen(None)
    for x0, y0, x1, y1 in rectangles(drawing.pixels):
        # Pixel rows grow downwards from the capital height; font units grow upwards from the
        # baseline. Contours run clockwise (TrueType's filled direction).
        left, right = x0 * PIXEL, x1 * PIXEL
        top, bottom = (CAP_ROWS - y0) * PIXEL, (CAP_ROWS - y1) * PIXEL
        pen.moveTo((left, bottom))
        pen.lineTo((left, top))
        pen.lineTo((right, top))
        pen.lineTo((right, bottom))
        pen.closePath()
    return pen.glyph()


def build(glyphs, out_path):
    names = [".notdef"]
    cmap = {}
    for key in sorted(k for k in glyphs if isinstance(k, int)):
        name = "space" if key == 0x20 else f"uni{key:04X}"
        names.append(name)
        cmap[key] = name
    drawings = {".notdef": glyphs[".notdef"]}
    drawings.update({cmap[k]: glyphs[k] for k in cmap})

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({n: outline(d) for n, d in drawings.items()})
    metrics = {}
    glyf = fb.font["glyf"]
    for n, d in drawings.items():
        g = glyf[n]
        lsb = g.xMin if g.numberOfContours else 0
        metrics[n] = (d.advance * PIXEL, lsb)
    fb.setupHorizontalMetrics(metrics)

    y_max = max(getattr(glyf[n], "yMax", 0) for n in names)
    y_min = min(getattr(glyf[n], "yMin", 0) for n in names)
    ascent, descent = max(y_max, UNITS_PER_EM - 2 * PIXEL), min(y_min, -2 * PIXEL)
    fb.setupHorizontalHeader(ascent=ascent, descent=descent, lineGap=0)
    fb.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY}-Regular {VERSION}",
        "fullName": f"{FAMILY} Regular",
        "version": f"Version {VERSION}",
        "psName": f"{FAMILY}-Regular",
        "licenseDescription": LICENSE,
        "licenseInfoURL": LICENSE_URL,
    })
    fb.setupOS2(
        sTypoAscender=ascent, sTypoDescender=descent, sTypoLineGap=0,
        version=4, usWinAscent=ascent, usWinDescent=-descent,
        sCapHeight=CAP_ROWS * PIXEL, sxHeight=5 * PIXEL,
        achVendID="BRKW", fsType=0, usWeightClass=400,
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
        ulUnicodeRange1=0b11, ulCodePageRange1=1)
    fb.setupPost(isFixedPitch=0, underlinePosition=-PIXEL, underlineThickness=PIXEL)
    # A fixed date keeps the build reproducible.
    stamp = timestampFromString("Mon Jan  6 00:00:00 2025")
    fb.setupHead(unitsPerEm=UNITS_PER_EM, fontRevision=float(VERSION), created=stamp,
                 modified=stamp)
    fb.font.recalcTimestamp = False
    fb.font["head"].flags |= 0x0008  # integer ppem scaling
    fb.save(out_path)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_font.py GLYPHS.txt OUTPUT.ttf")
    glyphs = parse(sys.argv[1])
    if ".notdef" not in glyphs:
        sys.exit("brickfont: no .notdef glyph")
    build(glyphs, sys.argv[2])


if __name__ == "__main__":
    main()
