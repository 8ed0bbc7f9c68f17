"""Writes the skin and cape test pictures into the folder named by the first argument.

Two independent encoders make them: Pillow (RGBA, palette, different compression levels, a
JPEG) and a small PNG writer of its own on zlib (other filters, a padding chunk to hit an exact
file size). The pictures are patterns computed from the pixel position, so the test can tell
where each pixel came from: red = x * 4, green = y * 4 (times 2 for 32-row pictures), blue = a
tag per picture.
"""
import struct
import sys
import zlib
from pathlib import Path

from PIL import Image


def pattern(width, height, blue=0, alpha=lambda x, y: 255):
    image = Image.new("RGBA", (width, height))
    image.putdata([((x * 4) % 256, (y * 4) % 256, blue, alpha(x, y))
                   for y in range(height) for x in range(width)])
    return image


def own_png(image, level=9, filter_type=1, padding=0, interlace=False, trailing_mib=0):
    """A PNG written without Pillow: RGBA rows with one filter type (Adam7 passes of unfiltered
    rows when interlaced), an optional padding chunk, and optionally `trailing_mib` MiB of zero
    bytes compressed after the rows the picture needs."""
    width, height = image.size
    raw = image.tobytes()
    rows = []
    stride = width * 4
    if interlace:
        for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                               (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
            for y in range(y0, height, dy):
                row = b"".join(raw[y * stride + x * 4:y * stride + x * 4 + 4]
                               for x in range(x0, width, dx))
                if row:
                    rows.append(b"\0" + row)
    else:
        for y in range(height):
            row = raw[y * stride:(y + 1) * stride]
            if filter_type == 1:  # Sub: each byte minus the byte one pixel to the left
                row = bytes((row[i] - (row[i - 4] if i >= 4 else 0)) & 0xFF
                            for i in range(stride))
            rows.append(bytes([filter_type]) + row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    head = b"\x89PNG\r\n\x1a\n" + chunk(
        b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1 if interlace else 0))
    packer = zlib.compressobj(level)
    compressed = packer.compress(b"".join(rows))
    zeros = bytes(1 << 20)
    for _ in range(trailing_mib):
        compressed += packer.compress(zeros)
    compressed += packer.flush()
    data = chunk(b"IDAT", compressed)
    end = chunk(b"IEND", b"")
    pad = b""
    if padding:
        # A tEXt chunk that makes the whole file exactly `padding` bytes long.
        fill = padding - len(head) - len(data) - len(end) - 12 - len(b"Comment\0")
        pad = chunk(b"tEXt", b"Comment\0" + b"x" * fill)
    return head + pad + data + end


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)

    # A 64x64 skin with a transparent body pixel (20, 20) and a transparent hat pixel (40, 4).
    skin = pattern(64, 64, 7, lambda x, y: 0 if (x, y) in ((20, 20), (40, 4)) else 255)
    skin.save(out / "skin64_pillow.png", optimize=True)
    skin.save(out / "skin64_pillow_level0.png", compress_level=0)
    (out / "skin64_own.png").write_bytes(own_png(skin, level=1, filter_type=1))
    (out / "skin64_own_plain.png").write_bytes(own_png(skin, level=9, filter_type=0))
    # The same pixels through a palette (Pillow keeps the exact colours when there are few).
    few = pattern(64, 64, 0).point(lambda v: v & 0xC0)
    few.putalpha(255)
    few.save(out / "few_rgba.png")
    colours = sorted(set(few.convert("RGB").getdata()))
    indexed = Image.new("P", few.size)
    indexed.putpalette([v for colour in colours for v in colour])
    indexed.putdata([colours.index(c) for c in few.convert("RGB").getdata()])
    indexed.save(out / "few_palette.png")
    # Rows that end inside a byte: 1 bit a pixel, 61 pixels wide.
    Image.new("1", (61, 5), 1).save(out / "odd_1bit.png")
    (out / "skin64_interlaced.png").write_bytes(own_png(skin, interlace=True))

    # Old 64x32 skins: one whose hat area is opaque all over, one with a see-through hat pixel.
    old = pattern(64, 32, 9)
    old.save(out / "skin32_opaque_hat.png")
    pattern(64, 32, 9, lambda x, y: 0 if (x, y) == (50, 8) else 255).save(
        out / "skin32_clear_hat.png")

    pattern(128, 128, 3).save(out / "skin128.png")
    pattern(64, 48, 3).save(out / "skin64x48.png")
    (out / "exactly_32768.png").write_bytes(own_png(skin, padding=32768))
    (out / "exactly_32769.png").write_bytes(own_png(skin, padding=32769))
    pattern(64, 64, 5).convert("RGB").save(out / "skin.jpg", quality=95)
    (out / "notes.png").write_bytes(b"this is a text file, not a picture\n")
    truncated = (out / "skin64_pillow.png").read_bytes()
    (out / "truncated.png").write_bytes(truncated[:len(truncated) // 2])

    # Capes: width x height -> name.
    for width, height in ((64, 32), (64, 64), (128, 64), (128, 320), (256, 128), (64, 672),
                          (192, 96), (64, 48), (256, 256), (64, 704), (32, 16)):
        pattern(width, height, 11, lambda x, y: 128).save(out / f"cape_{width}x{height}.png")
    cape = pattern(64, 64, 11)
    (out / "cape_64x64_own.png").write_bytes(own_png(cape, level=1))
    cape.save(out / "cape_64x64_pillow.png", compress_level=0)
    # Pictures whose image data inflates far past what their size needs: a few hundred KB that
    # would take as many MB to decode. The rows come first, so a decoder that stops nowhere
    # still gets the right picture.
    (out / "cape_64x32_inflating.png").write_bytes(
        own_png(pattern(64, 32, 11), trailing_mib=64))
    (out / "skin64_inflating.png").write_bytes(own_png(skin, trailing_mib=16))


if __name__ == "__main__":
    main()
