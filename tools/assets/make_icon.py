#!/usr/bin/python3
"""Makes the Windows program's icon group from the launcher's icon art.

Usage: make_icon.py ICON_PNG OUTPUT_ICO

The art is 64 x 64 pixels. The sizes Windows asks for (Explorer, the taskbar, the Start Menu, the
desktop, the Apps list) are made from it: 256 by repeating each pixel 4 times, so the large icon
keeps its hard pixel edges; 32 and 16 by averaging 2 x 2 and 4 x 4 blocks; 48 and 24, which are no
whole fraction of 64, with Lanczos filtering. Every size is stored as PNG (Windows Vista and
later read those). The output depends only on the art: the same bytes on every build. Needs
Pillow (Debian: python3-pil).
"""

import sys

from PIL import Image

SIZES = (16, 24, 32, 48, 64, 256)


def scaled(art, size):
    if size == art.width:
        return art.copy()
    if size > art.width and size % art.width == 0:
        return art.resize((size, size), Image.Resampling.NEAREST)
    if art.width % size == 0:
        return art.resize((size, size), Image.Resampling.BOX)
    return art.resize((size, size), Image.Resampling.LANCZOS)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py ICON_PNG OUTPUT_ICO")
    art = Image.open(sys.argv[1]).convert("RGBA")
    if art.width != art.height:
        sys.exit("make_icon.py: the icon art must be square")
    frames = [scaled(art, size) for size in SIZES]
    largest = frames[-1]
    largest.save(sys.argv[2], format="ICO", sizes=[(s, s) for s in SIZES],
                 append_images=frames[:-1])


if __name__ == "__main__":
    main()
