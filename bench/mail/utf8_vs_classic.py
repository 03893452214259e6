#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the same mail, a Japanese text and a 10 MiB attachment, sent by `hikyaku --no-gui`
in the classic form and in the UTF-8 form (`--charset utf-8`) to Postfix's smtp-sink on
127.0.0.1, interleaved in one run, and prints the medians, their ratio and each form's
peak memory. Target: the UTF-8 form costs no more than the classic one (ratio <= 1.05,
the noise of a shared machine).

    /usr/bin/python3 bench/mail/utf8_vs_classic.py [--hikyaku build-bench/bin/hikyaku]
        [--smtp-sink PATH] [--runs 9] [--size-mib 10] [--check]

smtp-sink comes as in hikyaku_vs_curl.py (Postfix's, or unpacked from Debian's package).
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hikyaku_vs_curl import (ROOT, free_port, start_sink, timed, unpack_smtp_sink,  # noqa: E402
                             write_random)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--hikyaku", default=None)
    parser.add_argument("--smtp-sink", default=os.environ.get("SMTP_SINK"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--size-mib", type=int, default=10)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    hikyaku = args.hikyaku
    if not hikyaku:
        for build in ("build-bench", "build"):
            candidate = os.path.join(ROOT, build, "bin", "hikyaku")
            if os.path.exists(candidate):
                hikyaku = candidate
                break
    if not hikyaku:
        raise SystemExit("no hikyaku program: build the bench preset first")

    with tempfile.TemporaryDirectory() as folder:
        sink = args.smtp_sink or ("/usr/sbin/smtp-sink" if os.path.exists("/usr/sbin/smtp-sink")
                                  else unpack_smtp_sink(folder))
        port = free_port()
        process = start_sink(sink, port)
        try:
            attachment = os.path.join(folder, "添付①.bin")
            write_random(attachment, args.size_mib)
            body = os.path.join(folder, "body.txt")
            with open(body, "w", encoding="utf-8") as f:
                f.write("PC情報の定期報告です。①㈱ ﾊﾝｶｸ\n" * 2000)
            base = [hikyaku, "--server", "127.0.0.1", "--port", str(port), "--from",
                    "bench@example.jp", "--from-name", "山田太郎", "--to", "sink@example.jp",
                    "--subject", "定期報告 テスト", "--body-file", body, "--attach", attachment,
                    "--no-gui"]
            forms = {"classic": base, "utf-8": base + ["--charset", "utf-8"]}
            times = {name: [] for name in forms}
            peaks = {name: 0 for name in forms}
            for name, command in forms.items():
                timed(command)  # warm-up
            for _ in range(args.runs):
                for name, command in forms.items():  # interleaved: drift hits both
                    seconds, peak = timed(command)
                    times[name].append(seconds)
                    peaks[name] = max(peaks[name], peak)
        finally:
            process.kill()
            process.wait()

    classic = statistics.median(times["classic"])
    utf8 = statistics.median(times["utf-8"])
    print("{} MiB attachment, {} runs each, medians:".format(args.size_mib, args.runs))
    for name in forms:
        print("  {:8} {:.3f} s  peak {:.1f} MiB".format(
            name, statistics.median(times[name]), peaks[name] / 2**20))
    ratio = utf8 / classic
    print("ratio utf-8 / classic: {:.2f}".format(ratio))
    if args.check and ratio > 1.05:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
