#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every source file of the tree names its licence on its first line (after a shebang):
`SPDX-License-Identifier: MIT`, in the file's own comment syntax.

  scripts/spdx.py --check   lists the tracked source files without the line; exit 1 if any
  scripts/spdx.py --add     puts the line into those files

Source files are the code of the tree: C and C++ (with the IDL, resource and header
templates), CMake, Python, shell and make scripts, module definitions and manual pages.
Data (fixtures, help pages, images, metadata) is not."""

import os
import subprocess
import sys

TAG = "SPDX-License-Identifier: MIT"

# The comment that carries the line, by how a file's name ends.
BY_SUFFIX = [
    ((".cpp", ".h", ".c", ".h.in", ".idl", ".rc.in"), "// " + TAG),
    ((".py", ".sh", ".cmake", ".cmake.in"), "# " + TAG),
    ((".def",), "; " + TAG),
    ((".1",), ".\\\" " + TAG),
]
BY_NAME = {"CMakeLists.txt": "# " + TAG}
BY_PATH = {".ci/run": "# " + TAG, "debian/rules": "# " + TAG}


def comment_for(path):
    if path in BY_PATH:
        return BY_PATH[path]
    name = os.path.basename(path)
    if name in BY_NAME:
        return BY_NAME[name]
    for suffixes, line in BY_SUFFIX:
        if name.endswith(suffixes):
            return line
    return None


def tracked_files(root):
    listing = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True,
                             check=True).stdout.decode("utf-8")
    return [p for p in listing.split("\0") if p]


def head_lines(text):
    """The lines where the tag belongs: the first, or the second after a shebang."""
    lines = text.split("\n", 2)
    return lines[1:2] if lines and lines[0].startswith("#!") else lines[:1]


def has_tag(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return any(TAG in line for line in head_lines(f.read(4096)))


def add_tag(path, line):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    ending = "\r\n" if "\r\n" in text.split("\n", 1)[0] + "\n" else "\n"
    if text.startswith("#!"):
        first, _, rest = text.partition("\n")
        text = first + "\n" + line + ending + rest
    else:
        text = line + ending + text
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def missing(root):
    result = []
    for path in tracked_files(root):
        line = comment_for(path)
        full = os.path.join(root, path)
        if line and os.path.isfile(full) and not has_tag(full):
            result.append((path, line))
    return result


def main(argv):
    if len(argv) != 2 or argv[1] not in ("--check", "--add"):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    root = os.environ.get("SPDX_ROOT", root)
    files = missing(root)
    if argv[1] == "--add":
        for path, line in files:
            add_tag(os.path.join(root, path), line)
        print("spdx: the line added to {} files".format(len(files)))
        return 0
    for path, _ in files:
        print("{}: no '{}' on its first line".format(path, TAG), file=sys.stderr)
    if files:
        print("spdx: {} source files without the licence line (scripts/spdx.py --add puts "
              "it in)".format(len(files)), file=sys.stderr)
        return 1
    print("spdx: every source file names its licence")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
