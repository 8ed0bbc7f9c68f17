#!/usr/bin/python3
"""Draws the launcher's background pictures (first cut: sky gradients)."""
import os
import sys

from PIL import Image

NAMES = ["amplified", "badlands", "cherry", "dusk2", "fire", "frames", "front", "peaks", "sea",
         "taiga"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets"
    os.makedirs(os.path.join(out, "launcher"), exist_ok=True)
    for i, name in enumerate(NAMES):
        im = Image.new("RGB", (1280, 720), (40 + i * 10, 80, 120)).convert("P", palette=Image.ADAPTIVE)
        im.save(os.path.join(out, "launcher", f"bg_{name}.png"), optimize=True)


if __name__ == "__main__":
    main()
