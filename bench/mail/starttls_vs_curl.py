#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times one mail sent over STARTTLS by `hikyaku --no-gui --starttls` and the same
pre-built message uploaded by `curl --ssl-reqd smtp://...`, both to tls_sink (a C sink on
OpenSSL, built by the bench preset, that reads in large blocks and so does not set the
pace) on 127.0.0.1 with a certificate from an authority this run makes with openssl. The
two run in turn and the medians are compared; once with a 10 MiB attachment and once with
no attachment, where hikyaku's plain send to the same sink is the floor. Targets: the
10 MiB send within 1.0 x curl, the bare STARTTLS send within 25 ms.

    /usr/bin/python3 bench/mail/starttls_vs_curl.py [--hikyaku build-bench/bin/hikyaku]
        [--sink build-bench/bin/tls_sink] [--runs 7] [--size-mib 10] [--check]

hikyaku_vs_curl.py runs it after its own lines, so that one run prints every ratio.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "tools", "hikyaku"))

from hikyaku_vs_curl import write_prebuilt_message, write_random  # noqa: E402
from tls_peer import make_authority, make_server_certificate  # noqa: E402


def timed(args, env):
    start = time.perf_counter()
    result = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit("{} exited with {}: {}".format(
            args[0], result.returncode, result.stderr.decode("utf-8", "replace")[-400:]))
    return elapsed


def interleaved(commands, env, runs):
    """Medians of each command, run in turn (A B C A B C ...) after one warm-up each."""
    for args in commands:
        timed(args, env)
    times = [[] for _ in commands]
    for _ in range(runs):
        for k, args in enumerate(commands):
            times[k].append(timed(args, env))
    return [statistics.median(t) for t in times]


def find_sink(given):
    for candidate in [given] + [os.path.join(ROOT, b, "bin", "tls_sink")
                                for b in ("build-bench", "build")]:
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise SystemExit("no tls_sink: build the bench preset (cmake --build --preset bench)")


def measure(hikyaku, sink, runs, size_mib):
    curl = shutil.which("curl")
    if not curl:
        raise SystemExit("curl is missing (apt-get install curl)")
    with tempfile.TemporaryDirectory() as folder:
        authority = make_authority(folder, "bench-ca")
        certificate = make_server_certificate(folder, "bench-server", authority,
                                              ["IP:127.0.0.1"])
        server = subprocess.Popen([sink, *certificate], stdout=subprocess.PIPE)
        try:
            port = int(server.stdout.readline())
            attachment = os.path.join(folder, "attachment.bin")
            write_random(attachment, size_mib)
            eml = os.path.join(folder, "prebuilt.eml")
            write_prebuilt_message(attachment, "attachment.bin", eml)
            bare_eml = os.path.join(folder, "bare.eml")
            with open(bare_eml, "wb") as f:
                f.write(b"Subject: bench\r\nFrom: bench@example.jp\r\nTo: sink@example.jp"
                        b"\r\n\r\nbenchmark\r\n")
            env = dict(os.environ)
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(name, None)
            ours = [hikyaku, "--no-gui", "--server", "127.0.0.1", "--port", str(port),
                    "--from", "bench@example.jp", "--to", "sink@example.jp", "--subject",
                    "bench", "--body", "benchmark", "--timeout", "60"]
            secure = ours + ["--starttls", "--ca-file", authority[0]]
            theirs = [curl, "-s", "--ssl-reqd", "--cacert", authority[0],
                      "smtp://127.0.0.1:{}".format(port), "--mail-from", "bench@example.jp",
                      "--mail-rcpt", "sink@example.jp", "-T"]
            large = interleaved([secure + ["--attach", attachment], theirs + [eml]], env, runs)
            bare = interleaved([secure, theirs + [bare_eml], ours], env, runs)
            return os.path.getsize(eml), large, bare
        finally:
            server.kill()
            server.wait()


def report(hikyaku, runs, size_mib, sink=None):
    size, (ours, theirs), (bare, bare_curl, plain) = measure(hikyaku, find_sink(sink), runs,
                                                              size_mib)
    print("STARTTLS to tls_sink   {:.1f} MiB message: hikyaku {:.3f} s, curl --ssl-reqd "
          "{:.3f} s (interleaved, medians of {})".format(size / 2**20, ours, theirs, runs))
    print("STARTTLS time ratio    {:.2f}x curl   (target <= 1.0)".format(ours / theirs))
    print("STARTTLS, no attachment: hikyaku {:.1f} ms (target <= 25), curl {:.1f} ms, "
          "hikyaku plain {:.1f} ms".format(bare * 1e3, bare_curl * 1e3, plain * 1e3))
    return ours / theirs <= 1.0 and bare <= 0.025


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--hikyaku", default=None)
    parser.add_argument("--sink", default=None)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size-mib", type=int, default=10)
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    hikyaku = options.hikyaku
    for build in ("build-bench", "build"):
        candidate = os.path.join(ROOT, build, "bin", "hikyaku")
        if not hikyaku and os.access(candidate, os.X_OK):
            hikyaku = candidate
    if not hikyaku:
        raise SystemExit("no hikyaku program: build it or give --hikyaku")
    met = report(hikyaku, options.runs, options.size_mib, options.sink)
    return 1 if options.check and not met else 0


if __name__ == "__main__":
    sys.exit(main())
