#!/usr/bin/python3
"""Writes the card bitmaps of the processor's input tests with Pillow, each altered copy the tests need
(signatures, depths, compression, negative height, truncation) and the expected bytes: panels as the parser
copies them, and nearest-neighbour resizes computed here from floor(ratio * j). Usage: make_bitmaps.py FOLDER"""
import os
import struct
import sys

from PIL import Image


def colour(x, y):
    return ((x * 7 + y) & 0xFF, (x + y * 5) & 0xFF, (x ^ y) & 0xFF)


def bit(x, y):
    return ((x // 3) + (y // 5)) % 2 == 0


def colour_image(w, h):
    image = Image.new("RGB", (w, h))
    image.putdata([colour(x, y) for y in range(h) for x in range(w)])
    return image


def mono_image(w, h):
    image = Image.new("1", (w, h))
    image.putdata([255 if bit(x, y) else 0 for y in range(h) for x in range(w)])
    return image


def colour_stride(w):
    return (w * 3 + 3) & ~3


def mono_stride(w):
    return ((w + 31) >> 3) & ~3


def colour_rows(image):
    """The 24-bit rows as a bitmap file holds them: bottom-up, blue green red, padded to four bytes."""
    w, h = image.size
    pixels = image.load()
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixels[x, y][:3]
            row += bytes((b, g, r))
        row += bytes(colour_stride(w) - len(row))
        out += row
    return out


def mono_rows(image):
    w, h = image.size
    pixels = image.load()
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mono_stride(w))
        for x in range(w):
            if pixels[x, y]:
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return out


def nearest(rows, sw, sh, tw, th, mono):
    """Nearest neighbour on memory rows: target (j, i) is source (floor(sw / tw * j), floor(sh / th * i))."""
    s_stride = mono_stride(sw) if mono else colour_stride(sw)
    t_stride = mono_stride(tw) if mono else colour_stride(tw)
    out = bytearray(t_stride * th)
    row_ratio = sh / th
    column_ratio = sw / tw
    columns = [int(j * column_ratio) for j in range(tw)]
    for i in range(th):
        source = int(i * row_ratio) * s_stride
        target = i * t_stride
        for j, c in enumerate(columns):
            if mono:
                if rows[source + (c >> 3)] & (0x80 >> (c & 7)):
                    out[target + (j >> 3)] |= 0x80 >> (j & 7)
            else:
                out[target + j * 3:target + j * 3 + 3] = rows[source + c * 3:source + c * 3 + 3]
    return out


def patch(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    return data


def main(folder):
    def save(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def saved(image, name):
        path = os.path.join(folder, name)
        image.save(path, format="BMP")
        with open(path, "rb") as f:
            return f.read()

    for w, h in ((1016, 648), (648, 1016), (1000, 640), (640, 1000)):
        image = colour_image(w, h)
        saved(image, "c24_%dx%d.bmp" % (w, h))
        rows = colour_rows(image)
        if (w, h) == (1016, 648):
            save("c24_1016x648.panel", rows)
        elif (w, h) == (1000, 640):
            save("c24_1000x640.panel", nearest(rows, w, h, 1016, 648, False))
        elif (w, h) == (640, 1000):
            save("c24_640x1000.panel", nearest(rows, w, h, 648, 1016, False))

    mono = mono_image(1016, 648)
    saved(mono, "m1_1016x648.bmp")
    save("m1_1016x648.panel", mono_rows(mono))
    mono_small = mono_image(1000, 640)
    saved(mono_small, "m1_1000x640.bmp")
    save("m1_1000x640.panel", nearest(mono_rows(mono_small), 1000, 640, 1016, 648, True))

    paletted = colour_image(1016, 648).quantize(colors=200)
    eight = saved(paletted, "p8_1016x648.bmp")
    save("p8_1016x648.panel", colour_rows(paletted.convert("RGB")))

    base = saved(colour_image(1016, 648), "c24_base.bmp")
    save("sig_BA.bmp", b"BA" + base[2:])
    save("sig_XY.bmp", b"XY" + base[2:])
    save("negative_height.bmp", patch(base, 22, "<i", -648))
    save("zero_width.bmp", patch(base, 18, "<i", 0))
    save("huge_width.bmp", patch(base, 18, "<i", 0x7FFFFFFF))
    save("truncated.bmp", base[:len(base) - 1000])
    save("short_header.bmp", base[:40])
    save("planes2.bmp", patch(base, 26, "<H", 2))
    save("four_bit.bmp", patch(eight, 28, "<H", 4))
    save("rle8.bmp", patch(eight, 30, "<I", 1))
    saved(Image.new("RGBA", (1016, 648), (1, 2, 3, 4)), "c32_1016x648.bmp")

    # A Lunetra bundle: 2048 x 1300 1-bit rows, and what a 1016 x 648 face receives.
    card = mono_image(2048, 1300)
    rows = mono_rows(card)
    save("bundle_lunetra.rows", rows)
    save("bundle_lunetra_1016x648.expected", nearest(rows, 2048, 1300, 1016, 648, True))


if __name__ == "__main__":
    main(sys.argv[1])
