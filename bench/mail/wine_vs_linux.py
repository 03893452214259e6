#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the same mail, one 10 MiB attachment, sent by the Linux program (build/bin/hikyaku)
and by the Windows one (build-windows/bin/hikyaku.exe) under Wine, both to aiosmtpd on
127.0.0.1 in the same run; several rounds each, taken in turn, and prints the median of
each, their ratio, and each program's start-up (the same mail without the attachment).
Information only: Wine is not Windows, and its start-up is part of every Windows run.

    /usr/bin/python3 bench/mail/wine_vs_linux.py [--linux build/bin/hikyaku]
        [--windows build-windows/bin/hikyaku.exe] [--prefix build-windows/wineprefix]
        [--rounds 5] [--size-mib 10]

Build both first: `cmake --preset default && cmake --build --preset default` and
`bash scripts/test-windows.sh` (or `cmake --preset windows && cmake --build --preset
windows`). Every run must end with status 0 and its mail must arrive whole (the received
attachment is compared with the file), or the benchmark stops with status 1.
"""

import argparse
import base64
import email
import email.policy
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from aiosmtpd.controller import Controller

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WINE_RUN = os.path.join(ROOT, "cmake", "toolchains", "wine-run.sh")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Sink:
    """Keeps only the last message's attachment, to check it; counts the rest."""

    def __init__(self):
        self.lock = threading.Lock()
        self.count = 0
        self.last_attachment = None

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        attachment = None
        if message.is_multipart():
            for part in message.iter_parts():
                if part.get_filename():
                    attachment = part.get_payload(decode=True)
        with self.lock:
            self.count += 1
            self.last_attachment = attachment
        return "250 OK"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "bin", "hikyaku"))
    parser.add_argument("--windows",
                        default=os.path.join(ROOT, "build-windows", "bin", "hikyaku.exe"))
    parser.add_argument("--prefix", default=os.path.join(ROOT, "build-windows", "wineprefix"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size-mib", type=int, default=10)
    options = parser.parse_args()
    options.linux = os.path.abspath(options.linux)
    options.windows = os.path.abspath(options.windows)
    options.prefix = os.path.abspath(options.prefix)
    for program in (options.linux, options.windows):
        if not os.path.exists(program):
            sys.exit("not built: {}".format(program))

    sink = Sink()
    port = free_port()
    controller = Controller(sink, hostname="127.0.0.1", port=port,
                            data_size_limit=4 * options.size_mib * 1024 * 1024)
    controller.start()
    folder = tempfile.TemporaryDirectory()
    try:
        attachment = os.path.join(folder.name, "bench.bin")
        with open(attachment, "wb") as f:
            for _ in range(options.size_mib):
                f.write(os.urandom(1024 * 1024))
        with open(attachment, "rb") as f:
            expected = f.read()

        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        programs = {
            "linux": ([options.linux], attachment),
            "wine": ([WINE_RUN, options.prefix, options.windows], windows_path(attachment)),
        }

        def send(name, with_attachment):
            command, path = programs[name]
            args = command + ["--server", "127.0.0.1", "--port", str(port), "--from",
                              "bench@example.jp", "--to", "sink@example.jp", "--subject",
                              "ベンチマーク", "--body", "本文", "--timeout", "60", "--no-gui"]
            if with_attachment:
                args += ["--attach", path]
            before = sink.count
            start = time.perf_counter()
            result = subprocess.run(args, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, cwd=folder.name)
            elapsed = time.perf_counter() - start
            if result.returncode != 0 or sink.count != before + 1:
                sys.stderr.write(result.stderr.decode("utf-8", "replace"))
                print("{}: status {}, {} mail(s) arrived".format(
                    name, result.returncode, sink.count - before))
                sys.exit(1)
            if with_attachment and sink.last_attachment != expected:
                print("{}: the attachment did not arrive whole".format(name))
                sys.exit(1)
            return elapsed

        # Untimed first runs: the page cache, and a Wine prefix and server that are up.
        for name in programs:
            send(name, False)

        times = {name: [] for name in programs}
        start_up = {name: [] for name in programs}
        for _ in range(options.rounds):
            for name in programs:
                times[name].append(send(name, True))
                start_up[name].append(send(name, False))

        encoded = len(base64.encodebytes(expected))
        print("{} MiB attachment ({:.1f} MiB on the wire), {} rounds, median seconds:".format(
            options.size_mib, encoded / 1024 / 1024, options.rounds))
        for name, label in (("linux", "Linux hikyaku        "), ("wine", "hikyaku.exe (Wine)   ")):
            print("  {} {:.3f}  (start-up, no attachment: {:.3f}; all rounds: {})".format(
                label, statistics.median(times[name]), statistics.median(start_up[name]),
                " ".join("{:.3f}".format(t) for t in times[name])))
        ratio = statistics.median(times["wine"]) / statistics.median(times["linux"])
        data_linux = statistics.median(times["linux"]) - statistics.median(start_up["linux"])
        data_wine = statistics.median(times["wine"]) - statistics.median(start_up["wine"])
        print("  ratio Wine / Linux   {:.2f}".format(ratio))
        if data_linux > 0 and data_wine > 0:
            print("  ratio on the data alone (start-up taken off) {:.2f}".format(
                data_wine / data_linux))
    finally:
        controller.stop()
        folder.cleanup()


if __name__ == "__main__":
    main()
