#!/usr/bin/python3
"""Times one mail with an attachment sent over STARTTLS by `hikyaku --no-gui --starttls`
and the same pre-built message uploaded by `curl --ssl-reqd smtp://...`, both to aiosmtpd
on 127.0.0.1 (STARTTLS required, a certificate from an authority this run makes with
openssl), alternating, and prints the time ratio. Target: hikyaku within 1.2 x curl.

    /usr/bin/python3 bench/mail/starttls_vs_curl.py [--hikyaku build/bin/hikyaku]
        [--runs 5] [--size-mib 10] [--check]

hikyaku_vs_curl.py runs it after its own lines, so that one run prints every ratio.
"""

import argparse
import os
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "tools", "hikyaku"))

from aiosmtpd.controller import Controller  # noqa: E402

from hikyaku_vs_curl import free_port, write_prebuilt_message, write_random  # noqa: E402
from tls_peer import make_authority, make_server_certificate  # noqa: E402


class _Sink:
    """Takes every message and keeps nothing, like smtp-sink."""

    async def handle_DATA(self, server, session, envelope):
        return "250 OK"


def timed(args, env):
    start = time.perf_counter()
    result = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit("{} exited with {}: {}".format(
            args[0], result.returncode, result.stderr.decode("utf-8", "replace")[-400:]))
    return elapsed


def measure(hikyaku, runs, size_mib):
    curl = shutil.which("curl")
    if not curl:
        raise SystemExit("curl is missing (apt-get install curl)")
    with tempfile.TemporaryDirectory() as folder:
        authority = make_authority(folder, "bench-ca")
        certificate = make_server_certificate(folder, "bench-server", authority,
                                              ["IP:127.0.0.1"])
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*certificate)
        port = free_port()
        controller = Controller(_Sink(), hostname="127.0.0.1", port=port, tls_context=context,
                                require_starttls=True, data_size_limit=256 * 2**20)
        controller.start()
        try:
            attachment = os.path.join(folder, "attachment.bin")
            write_random(attachment, size_mib)
            eml = os.path.join(folder, "prebuilt.eml")
            write_prebuilt_message(attachment, "attachment.bin", eml)
            env = dict(os.environ)
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(name, None)
            ours_args = [hikyaku, "--no-gui", "--starttls", "--ca-file", authority[0],
                         "--server", "127.0.0.1", "--port", str(port), "--from",
                         "bench@example.jp", "--to", "sink@example.jp", "--subject", "bench",
                         "--body", "benchmark", "--attach", attachment, "--timeout", "60"]
            curl_args = [curl, "-s", "--ssl-reqd", "--cacert", authority[0],
                         "smtp://127.0.0.1:{}".format(port), "--mail-from", "bench@example.jp",
                         "--mail-rcpt", "sink@example.jp", "-T", eml]
            timed(ours_args, env)
            timed(curl_args, env)
            ours, theirs = [], []
            for _ in range(runs):
                ours.append(timed(ours_args, env))
                theirs.append(timed(curl_args, env))
            return os.path.getsize(eml), statistics.median(ours), statistics.median(theirs)
        finally:
            controller.stop()


def report(hikyaku, runs, size_mib):
    size, ours, theirs = measure(hikyaku, runs, size_mib)
    ratio = ours / theirs
    print("STARTTLS to aiosmtpd   {:.1f} MiB message: hikyaku {:.3f} s, curl --ssl-reqd "
          "{:.3f} s (medians of {})".format(size / 2**20, ours, theirs, runs))
    print("STARTTLS time ratio    {:.2f}x curl   (target <= 1.2)".format(ratio))
    return ratio <= 1.2


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--hikyaku", default=None)
    parser.add_argument("--runs", type=int, default=5)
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
    met = report(hikyaku, options.runs, options.size_mib)
    return 1 if options.check and not met else 0


if __name__ == "__main__":
    sys.exit(main())
