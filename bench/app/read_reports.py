#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times tansaku --read-reports on a Maildir of 10,000 mailed reports and, in the same run,
a peer doing the same job with Python's own mailbox and email packages (parse each mail,
decode its ISO-2022-JP body, find the computer name), and prints the ratio. Target: the
10,000 reports in under 2 seconds. Memory: the peak resident size with 1,000 and with
10,000 reports, which stays flat because the mails are read one at a time.

    /usr/bin/python3 bench/app/read_reports.py [build folder]   (default: build-bench)
Build first:  cmake --preset bench && cmake --build --preset bench --target tansaku
Needs /usr/bin/time (Debian's time package) for the peak memory.
"""

import email.message
import email.policy
import email.utils
import os
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
PROGRAM = os.path.join(BUILD, "bin", "tansaku")
RUNS = 3

PEER = r'''
import email, mailbox, sys
count = 0
for message in mailbox.Maildir(sys.argv[1], factory=None, create=False):
    body = message.get_payload(decode=True).decode(message.get_content_charset() or "ascii")
    for line in body.splitlines():
        if line.startswith("コンピュータ名："):
            count += 1
            break
print(count)
'''


def make_maildir(folder, count, report):
    """`count` report mails as the mail component sends them, one file each."""
    first_line = report.split("\r\n")[1]
    os.makedirs(os.path.join(folder, "new"))
    os.makedirs(os.path.join(folder, "cur"))
    os.makedirs(os.path.join(folder, "tmp"))
    for n in range(count):
        name = "PC-{:05d}".format(n % 2000)
        body = report.replace(first_line, "コンピュータ名：" + name, 1).encode("iso-2022-jp")
        head = ("From: \"\" <pc-report@example.jp>\r\nTo: inventory@example.jp\r\n"
                "Subject: =?ISO-2022-JP?B?UEMbJEI+cEpzGyhC?=\r\nDate: {}\r\n"
                "Message-ID: <{}@example.jp>\r\nMIME-Version: 1.0\r\n"
                "Content-Type: text/plain; charset=\"ISO-2022-JP\"\r\n"
                "Content-Transfer-Encoding: 7bit\r\n\r\n").format(
                    email.utils.formatdate(1_797_552_000 + n, localtime=True), n)
        with open(os.path.join(folder, "new", "{:010d}.M{}.bench".format(1_797_552_000 + n, n)),
                  "wb") as f:
            f.write(head.encode("ascii") + body)


def measure(command):
    """Best wall time of RUNS runs in seconds, and the peak resident size in KiB. The size
    comes from GNU time (Debian's time package): a process forked straight from this
    script would count this script's own size as its peak."""
    best, peak = None, 0
    with tempfile.NamedTemporaryFile("r") as sizes:
        for _ in range(RUNS):
            start = time.perf_counter()
            result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", sizes.name, *command],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if result.returncode != 0:
                sys.exit("failed: " + " ".join(command))
            best = elapsed if best is None else min(best, elapsed)
            sizes.seek(0)
            peak = max(peak, int(sizes.read().split()[-1]))
    return best, peak


def main():
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("read_reports.py: {} not found; build tansaku first".format(PROGRAM))
    report = subprocess.run([PROGRAM, "--report"], capture_output=True, check=True).stdout.decode()
    with tempfile.TemporaryDirectory(prefix="tansaku-bench-") as temp:
        results = {}
        for count in (1_000, 10_000):
            folder = os.path.join(temp, "Maildir-{}".format(count))
            make_maildir(folder, count, report)
            out = subprocess.run([PROGRAM, "--read-reports", folder], capture_output=True,
                                 check=True).stdout
            assert out.count(b"\n") == count, "not every report was read"
            results[count] = measure([PROGRAM, "--read-reports", folder])
            results[count, "csv"] = measure([PROGRAM, "--read-reports", "--csv", "--latest",
                                             folder])
            results[count, "peer"] = measure(["/usr/bin/python3", "-c", PEER, folder])
        seconds, memory = results[10_000]
        csv_seconds, _ = results[10_000, "csv"]
        peer_seconds, peer_memory = results[10_000, "peer"]
        print("10,000 reports in a Maildir (best of {}):".format(RUNS))
        print("  tansaku --read-reports          {:7.3f} s  {:7d} KiB peak".format(seconds, memory))
        print("  tansaku --read-reports --csv --latest {:7.3f} s".format(csv_seconds))
        print("  Python mailbox + email (peer)   {:7.3f} s  {:7d} KiB peak".format(
            peer_seconds, peer_memory))
        print("  ratio tansaku / peer: {:.2f}  (target: under 2 s: {})".format(
            seconds / peer_seconds, "met" if seconds < 2 else "NOT met"))
        small_memory = results[1_000][1]
        print("  peak memory, 1,000 -> 10,000 reports: {} -> {} KiB (x{:.2f}; flat is x1)".format(
            small_memory, memory, memory / small_memory))


if __name__ == "__main__":
    main()
