#!/usr/bin/python3
"""Encodes cards made with Pillow through DriverBench, decodes the job stream and opens every decoded
bitmap with Pillow, checking its size, mode and pixels. Usage: check_bitmaps.py DRIVERBENCH"""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def colour(x, y):
    return ((x * 13 + y) & 0xFF, (x + y * 7) & 0xFF, (x ^ y) & 0xFF)


def resin(x, y):
    return (x // 3 + y // 5) % 2 == 0


def run(args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (args, result.returncode, result.stdout[-500:]))


def check(bench, folder, name, options, width, height):
    card = Image.new("RGB", (width, height))
    card.putdata([colour(x, y) for y in range(height) for x in range(width)])
    card.save(os.path.join(folder, name + ".bmp"))
    black = Image.new("1", (width, height))
    black.putdata([0 if resin(x, y) else 1 for y in range(height) for x in range(width)])
    black.save(os.path.join(folder, name + "_resin.bmp"))
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        f.write(options + "IGMonoReaderType\nFILE\nFBlackManagement\nBMPBLACK\nIFBlackCustom\n%s\n"
                "FOverlayManagement\nFULLVARNISH\nGHighQualityMode\nON\n" % os.path.join(folder, name + "_resin.bmp"))
    stream = os.path.join(folder, name + ".prn")
    run([bench, "-e", "-o", os.path.join(folder, name + ".txt"), "-f", stream, os.path.join(folder, name + ".bmp")])
    pattern = os.path.join(folder, name)
    run([bench, "-d", "-f", pattern, stream])
    expected = {"color": ("RGB", lambda x, y: colour(x, y)),
                "black": ("1", lambda x, y: 0 if resin(x, y) else 255),
                "All": ("RGB", lambda x, y: (0, 0, 0) if resin(x, y) else colour(x, y)),
                "overlay": ("1", lambda x, y: 0)}
    for kind, (mode, pixel) in expected.items():
        path = "%s_1_%s.bmp" % (pattern, kind)
        with Image.open(path) as image:
            image.load()
            if image.size != (width, height) or image.mode != mode:
                raise SystemExit("%s: %s %s, expected %s %s" % (path, image.size, image.mode, (width, height), mode))
            for y in range(0, height, 3):
                for x in range(0, width, 2):
                    if image.getpixel((x, y)) != pixel(x, y):
                        raise SystemExit("%s: pixel %d,%d is %s, expected %s"
                                         % (path, x, y, image.getpixel((x, y)), pixel(x, y)))
    if os.path.exists("%s_2_All.bmp" % pattern):
        raise SystemExit("%s: one card only" % pattern)
    print("%s: %dx%d decoded and checked" % (name, width, height))


def main():
    bench = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="drvbench-pil-") as folder:
        os.environ["KYVERN_ROOT"] = os.path.join(folder, "root")
        check(bench, folder, "card300", "", 1016, 648)
        check(bench, folder, "card260", "Resolution\nDPI260300\n", 881, 648)
        check(bench, folder, "card600", "Resolution\nDPI600300\n", 2032, 648)


if __name__ == "__main__":
    main()
