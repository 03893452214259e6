# SPDX-License-Identifier: MIT
"""Window pictures from a real X server: an xwd dump read into RGB rows, the checks that
tell a drawn window from a blank one, and a PNG writer (zlib only) for keeping them."""

import collections
import struct
import subprocess
import zlib


class Picture:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # one bytes object of width * 3 (RGB) per row

    def colour_counts(self):
        counts = collections.Counter()
        for row in self.rows:
            for i in range(0, len(row), 3):
                counts[row[i:i + 3]] += 1
        return counts

    def save_png(self, path):
        raw = b"".join(b"\x00" + row for row in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0,
                                               0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def grab(window_id, display_env):
    """The window's own picture (its X window, without anything around it)."""
    data = subprocess.run(["xwd", "-silent", "-id", str(window_id)], env=display_env,
                          capture_output=True, check=True, timeout=30).stdout
    return parse_xwd(data)


def parse_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_rgb, _entries, ncolours) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unexpected xwd dump: version {}, format {}, {} bits".format(
            version, pixmap_format, bits_per_pixel))
    start = header_size + ncolours * 12
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(mask, shift(mask)) for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(width):
            if step == 4:
                (pixel,) = struct.unpack_from(order + "I", line, x * 4)
            else:
                b = line[x * 3:x * 3 + 3]
                pixel = int.from_bytes(b, "little" if order == "<" else "big")
            row += bytes((pixel & m) >> s for m, s in shifts)
        rows.append(bytes(row))
    return Picture(width, height, rows)


def blankness_problems(picture):
    """Why the picture would not count as a drawn window; empty when it is one."""
    counts = picture.colour_counts()
    total = picture.width * picture.height
    problems = []
    if len(counts) < 16:
        problems.append("only {} colours".format(len(counts)))
    background = counts.most_common(1)[0][1] if counts else total
    if total - background < total * 0.03:
        problems.append("{:.1%} of the picture differs from its main colour".format(
            (total - background) / max(total, 1)))
    dark = sum(n for colour, n in counts.items() if sum(colour) < 3 * 96)
    if dark < total * 0.005:
        problems.append("hardly any dark pixels (text): {}".format(dark))
    return problems
