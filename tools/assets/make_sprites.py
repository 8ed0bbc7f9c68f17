#!/usr/bin/python3
"""Draws the launcher's UI sprites, window icon and default skin (first cut: plain shapes)."""
import os
import sys

from PIL import Image

SIZES = {
    "ui/panel.png": (12, 12), "ui/slot.png": (20, 20), "ui/selector.png": (24, 24),
    "ui/tooltip.png": (9, 9), "ui/button.png": (12, 12), "ui/crosshair.png": (11, 11),
    "ui/icon_shadow.png": (16, 5), "ui/logo.png": (195, 25), "ui/logo_shine.png": (195, 25),
    "ui/unknown_server.png": (64, 64), "ui/toast_now_playing.png": (12, 12),
    "ui/music_notes.png": (16, 16), "ui/bubble_pop.png": (11, 11),
    "launcher/icon.png": (64, 64), "skins/player.png": (64, 64),
}
for i in range(1, 6):
    SIZES[f"ui/server_list/ping_{i}.png"] = (10, 8)
for n in ("container", "blink", "full", "half", "crack"):
    SIZES[f"ui/heart_{n}.png"] = (9, 9)
for n in ("bubble", "bubble_empty", "bubble_small"):
    SIZES[f"ui/{n}.png"] = (9, 9)
for n in ("container", "full", "half", "bite"):
    SIZES[f"ui/food_{n}.png"] = (9, 9)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets"
    for name, size in SIZES.items():
        im = Image.new("RGBA", size, (128, 128, 128, 255))
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        im.save(path, optimize=True)


if __name__ == "__main__":
    main()
