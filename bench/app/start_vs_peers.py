#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times Tansaku's two starts against their peers in one run, each pair interleaved
(A B A B ...), and prints the medians and ratios:

  - start to the first complete paint of the loaded main window, under one Xvfb server
    (TANSAKU_QUIT_AFTER_PAINT=1 makes the program report the moment its window's first
    paint is on the display, and end), against an empty QMainWindow built with the same Qt
    (empty_window), measured the same way; the whole runs, the programs' ends included,
    beside them;
    then the same on a bare server that resets itself whenever its last client leaves,
    each start once the reset after the run before is over (tansaku's display check
    must not leave the server without a client before Qt connects);
  - tansaku --report and tansaku --json against neofetch --stdout (Debian package
    neofetch) and against a Qt Core program that does nothing (empty_core).

Targets: the window within 1.5 x the empty window, the report within 15 ms.

    /usr/bin/python3 bench/app/start_vs_peers.py [--build build-bench] [--runs 21]
                                                 [--only window|report]

Build first: cmake --preset bench && cmake --build --preset bench
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_once(args, env):
    """Seconds from just before the start to the program's end, and to the moment it
    reports its window painted ("painted <CLOCK_MONOTONIC ns>" on standard error), if it
    does."""
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    result = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            timeout=60)
    ended = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    if result.returncode != 0:
        raise SystemExit("{} exited with {}: {}".format(
            " ".join(args), result.returncode, result.stderr.decode("utf-8", "replace")[-600:]))
    painted = None
    for line in result.stderr.decode("utf-8", "replace").splitlines():
        if line.startswith("painted "):
            painted = (int(line.split()[1]) - start) / 1e9
    return (ended - start) / 1e9, painted


def interleaved(commands, runs, pause=0.0):
    """(args, env) pairs run in turn, after one warm-up run each, with `pause` seconds
    before each run: for each, the medians in ms of the whole run and of the time to the
    reported paint (None for a program that reports none)."""
    for args, env in commands:
        run_once(args, env)
    times = [[] for _ in commands]
    for _ in range(runs):
        for k, (args, env) in enumerate(commands):
            time.sleep(pause)
            times[k].append(run_once(args, env))
    medians = []
    for runs_of_one in times:
        whole = statistics.median(r[0] for r in runs_of_one) * 1000
        painted = [r[1] for r in runs_of_one]
        medians.append((whole, None if None in painted else statistics.median(painted) * 1000))
    return medians


def start_xvfb(noreset=True):
    """A server of our own on a free display: Xvfb picks it and writes its number. It is
    kept from resetting when its last client leaves (-noreset), as a desktop's server, which
    always has clients, never does; or left to reset, as a bare one does."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        raise SystemExit("Xvfb is missing (apt-get install xvfb)")
    read, write = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"] + (["-noreset"] if noreset else []),
                              pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        raise SystemExit("Xvfb did not start")
    return server, ":" + number


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--only", choices=("window", "report"),
                        help="time one of the two starts alone")
    options = parser.parse_args()
    binaries = os.path.join(options.build, "bin")
    tansaku = os.path.join(binaries, "tansaku")
    empty_window = os.path.join(binaries, "empty_window")
    empty_core = os.path.join(binaries, "empty_core")
    for program in (tansaku, empty_window, empty_core):
        if not os.access(program, os.X_OK):
            raise SystemExit("{} is missing: build the bench preset first".format(program))

    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    home = tempfile.mkdtemp()  # the settings file and caches of a first start
    base["HOME"] = home
    print("interleaved runs, medians of {}".format(options.runs))
    if options.only != "report":
        def windows(noreset, pause):
            server, display = start_xvfb(noreset)
            try:
                shown = dict(base, DISPLAY=display, QT_QPA_PLATFORM="xcb")
                return interleaved([([tansaku], dict(shown, TANSAKU_QUIT_AFTER_PAINT="1")),
                                    ([empty_window], shown)], options.runs, pause)
            finally:
                server.kill()
                server.wait()

        (whole, window), (whole_floor, floor) = windows(True, 0.0)
        if window is None or floor is None:
            raise SystemExit("a program did not report its paint")
        print("window, start to first paint  tansaku {:7.1f} ms   empty QMainWindow {:7.1f} ms"
              "   ratio {:.2f}x (target <= 1.5)".format(window, floor, window / floor))
        print("  the whole run, exit included tansaku {:6.1f} ms   empty QMainWindow {:7.1f} ms"
              "   ratio {:.2f}x".format(whole, whole_floor, whole / whole_floor))
        (_, bare_window), (_, bare_floor) = windows(False, 0.3)
        print("  on a server that resets     tansaku {:7.1f} ms   empty QMainWindow {:7.1f} ms"
              "   ratio {:.2f}x".format(bare_window, bare_floor, bare_window / bare_floor))
    if options.only != "window":
        report_commands = [([tansaku, "--report"], base), ([tansaku, "--json"], base),
                           ([empty_core], base)]
        neofetch = shutil.which("neofetch")
        if neofetch:
            report_commands.append(([neofetch, "--stdout"], base))
        medians = [whole for whole, _ in interleaved(report_commands, options.runs)]
        floor = medians[2]
        for name, median in (("tansaku --report", medians[0]), ("tansaku --json", medians[1])):
            print("{:<29} {:7.1f} ms (target <= 15)   empty Qt Core program {:7.1f} ms   "
                  "ratio {:.2f}x".format(name, median, floor, median / floor))
            if neofetch:
                print("{:<29} neofetch --stdout {:7.1f} ms   ratio {:.2f}x".format(
                    "", medians[3], median / medians[3]))
        if not neofetch:
            print("neofetch is not installed (apt-get install neofetch): no ratio against it")
    shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
