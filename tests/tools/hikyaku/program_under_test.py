# SPDX-License-Identifier: MIT
"""Which hikyaku program the end-to-end tests run, and what differs when it is the Windows
one. The command comes from `--program "COMMAND"` on the test's command line (taken out
before unittest reads it) or from HIKYAKU_PROGRAM; either is split like a shell line, so
that the Windows program can be run through its runner:

    HIKYAKU_PROGRAM="cmake/toolchains/wine-run.sh build-windows/wineprefix \
        build-windows/bin/hikyaku.exe" python3 program_e2e_test.py -v

A program that cannot even load may still end with status 0 under Wine, so the tests check
what the program said or sent, not only how it ended."""

import os
import shlex
import sys
import unittest


def _given():
    if "--program" in sys.argv:
        at = sys.argv.index("--program")
        if at + 1 < len(sys.argv):
            value = sys.argv[at + 1]
            del sys.argv[at:at + 2]
            return value
    return os.environ["HIKYAKU_PROGRAM"]


COMMAND = shlex.split(_given())
WINDOWS = COMMAND[-1].lower().endswith(".exe")

# The Windows program shows its status in the send window (under Wine's null driver) and
# not as lines on standard error, as the Linux program does without a display.
STATUS_ON_STANDARD_ERROR = not WINDOWS


def command(args):
    return COMMAND + list(args)


def native_path(path):
    """`path` (of this machine) as the program names it: under Wine the root of the Linux
    file system is drive Z:, with "\\" between the folders."""
    if not WINDOWS:
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def posix_only(why):
    return unittest.skipIf(WINDOWS, "not on Windows: " + why)


def windows_only(why):
    return unittest.skipUnless(WINDOWS, "only on Windows: " + why)
