#!/usr/bin/env python3
"""The picture in a screenshot of the window, against the PNG still.

Usage: windows_pixels.py STILL.png SHOT.png

Every pixel of the still (320x200) that has red or green in it (the
picture, not the black or blue background the effect draws on) and whose
neighbours have its colour is read in the screenshot at the centre of the
screen pixels it covers; each must be the same colour there. Exits 1 when
one is not, or when too few were compared to tell.
"""
import re
import subprocess
import sys


def read(path):
    """Width, height and RGB bytes of an image, through ImageMagick."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    width, height = int(header[1]), int(header[2])
    return width, height, ppm[header.end() : header.end() + width * height * 3]


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return tuple(data[i : i + 3])


def main():
    still, shot = read(sys.argv[1]), read(sys.argv[2])
    sw, sh = still[0], still[1]
    tw, th = shot[0], shot[1]
    compared = wrong = 0
    for y in range(1, sh - 1):
        for x in range(1, sw - 1):
            colour = pixel(still, x, y)
            if colour[0] == 0 and colour[1] == 0:
                continue
            if any(pixel(still, x + dx, y + dy) != colour for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                continue
            seen = pixel(shot, int((x + 0.5) * tw / sw), int((y + 0.5) * th / sh))
            compared += 1
            if seen != colour:
                wrong += 1
                if wrong <= 5:
                    print(f"({x},{y}): {colour} in the still, {seen} in the window")
    print(f"{compared} picture pixels compared, {wrong} differ")
    return 0 if compared >= 1000 and wrong == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
