#!/usr/bin/python3
"""Compares DOSBox screenshots (paletted PNG, 640 x 400, each pixel doubled across) by their
decoded colours.

  compare_capture.py held A.png B.png           exit 0 when both show the same, not-black picture
  compare_capture.py match SHOT.png WANT.ppm OUT.ppm
                                                exit 0 when the shot is WANT (320 x 400) pixel for
                                                pixel; otherwise writes what it shows to OUT.ppm
"""
import sys

import png


def decode(path):
    """The picture as rows of (r, g, b) tuples."""
    width, height, rows, info = png.Reader(filename=path).read()
    palette = info.get("palette")
    planes = info["planes"]
    picture = []
    for row in rows:
        row = list(row)
        if palette is not None:
            picture.append([tuple(palette[i][:3]) for i in row])
        else:
            picture.append([tuple(row[x * planes:x * planes + 3]) for x in range(width)])
    return width, height, picture


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not a binary PPM")
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])
                            for x in range(width)] for y in range(height)]


def write_ppm(path, picture):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(picture[0]), len(picture)))
        f.write(bytes(c for row in picture for pixel in row for c in pixel))


def held(first, second):
    a, b = decode(first)[2], decode(second)[2]
    black = all(pixel == (0, 0, 0) for row in a for pixel in row)
    return 0 if a == b and not black else 1


def match(shot, wanted, out):
    width, height, picture = decode(shot)
    want_width, want_height, want = read_ppm(wanted)
    if (width, height) != (2 * want_width, want_height):
        print(f"{shot}: {width} x {height}, expected {2 * want_width} x {want_height}")
        return 1
    undoubled = sum(1 for row in picture for x in range(want_width) if row[2 * x] != row[2 * x + 1])
    shown = [[row[2 * x] for x in range(want_width)] for row in picture]
    differing = sum(1 for y in range(want_height) for x in range(want_width)
                    if shown[y][x] != want[y][x])
    if undoubled or differing:
        write_ppm(out, shown)
        print(f"{shot}: {differing} of {want_width * want_height} pixels differ from {wanted}, "
              f"{undoubled} not doubled; what it shows is in {out}")
        return 1
    print(f"{shot}: all {want_width * want_height} pixels as expected")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "held":
        sys.exit(held(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 5 and sys.argv[1] == "match":
        sys.exit(match(sys.argv[2], sys.argv[3], sys.argv[4]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
