#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packs PNG pictures into one Windows icon file (.ico), each picture as it is (Windows
Vista and later, and Wine, read PNG entries): make_ico.py OUT.ico 16.png 32.png ..."""

import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG picture")
    return struct.unpack(">II", data[16:24])


def main(argv):
    if len(argv) < 3:
        print("usage: make_ico.py OUT.ico PICTURE.png...", file=sys.stderr)
        return 2
    pictures = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise ValueError("{}: larger than 256 pixels".format(name))
        pictures.append((width, height, data))
    pictures.sort()
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, bodies = b"", b""
    for width, height, data in pictures:
        # 0 stands for 256 in the one-byte sizes.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset + len(bodies))
        bodies += data
    with open(argv[1], "wb") as f:
        f.write(header + entries + bodies)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
