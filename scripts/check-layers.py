#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Fails when a source folder includes a folder of its own layer or of a higher one.

The layers, from the ground up:
  base/                          the ground floor: includes nothing above it
  probes/  mail/  settings/      each includes the ground floor and itself only
  app/  tools/                   the program and the small programs: anything below

Usage: scripts/check-layers.py [ROOT]    (ROOT: the tree to check, this one unless given)
Exit status 0 when every include keeps to its layer, 1 otherwise (each offence printed).
"""

import pathlib
import re
import sys

LAYER = {"base": 0, "probes": 1, "mail": 1, "settings": 1, "app": 2, "tools": 2}
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp", ".in", ".idl", ".rc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"')


def allowed(source: str, target: str) -> bool:
    if source == target or target not in LAYER:
        return True
    return LAYER[target] < LAYER[source]


def offences(root: pathlib.Path):
    for folder in LAYER:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if match and not allowed(folder, match.group(1)):
                    yield (f"{path.relative_to(root)}:{number}: {folder}/ may not include "
                           f"{match.group(1)}/ ({line.strip()})")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    found = list(offences(root))
    for offence in found:
        print(offence)
    if found:
        print(f"check-layers: {len(found)} include(s) break the layers", file=sys.stderr)
        return 1
    print("check-layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
