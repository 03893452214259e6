#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times one mail with a 10 MiB attachment sent by `hikyaku --no-gui` and the equivalent
pre-built message uploaded by `curl smtp://...`, both to Postfix's smtp-sink on 127.0.0.1
in the same run, and prints the time ratio; then sends one mail with a 100 MiB attachment
and one with a large body and prints hikyaku's peak memory (the high-water mark of its
resident set, from the rusage of the child).

    /usr/bin/python3 bench/mail/hikyaku_vs_curl.py [--hikyaku build/bin/hikyaku]
        [--smtp-sink PATH] [--runs 7] [--size-mib 10] [--large-mib 100] [--body-mib 16]
        [--check]

smtp-sink is taken from /usr/sbin when Postfix is installed; otherwise it comes from
Debian's postfix package, unpacked into a temporary folder (`apt-get download postfix`
and `dpkg -x`), so nothing is installed and no mail service starts. Targets: hikyaku's
time no more than curl's (ratio <= 1) and its peak memory with the large attachment below
64 MiB, since the attachment is encoded while it is sent; with --check the exit status is
1 when either is missed. It also prints how long smtp-sink itself takes over the data when
the message is written straight to a socket, which neither program can go below, and the
start-up of each program (the same mail without the attachment), so that the time spent
on the data can be compared on its own.
"""

import argparse
import base64
import glob
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unpack_smtp_sink(folder):
    """smtp-sink and the Postfix libraries it needs, from the Debian package."""
    subprocess.run(["apt-get", "download", "postfix"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    [deb] = glob.glob(os.path.join(folder, "postfix_*.deb"))
    root = os.path.join(folder, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True)
    return os.path.join(root, "usr", "sbin", "smtp-sink")


def start_sink(sink, port):
    env = dict(os.environ)
    libs = os.path.join(os.path.dirname(os.path.dirname(sink)), "lib", "postfix")
    if os.path.isdir(libs):
        env["LD_LIBRARY_PATH"] = libs
    args = [sink]
    if os.geteuid() == 0:
        args += ["-u", "nobody"]  # smtp-sink refuses to keep root's privileges
    args += ["127.0.0.1:{}".format(port), "128"]
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return process
        except OSError:
            time.sleep(0.05)
    process.kill()
    raise SystemExit("smtp-sink did not start")


def timed(args, env=None):
    """Wall time and peak resident memory (bytes) of one run; the exit status must be 0.
    A child's high-water mark starts from the pages of the process it was forked from,
    so this process keeps nothing large in memory."""
    start = time.perf_counter()
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("{} exited with {}".format(args[0], os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss * 1024


def write_random(path, mib):
    with open(path, "wb") as f:
        for _ in range(mib):
            f.write(os.urandom(1024 * 1024))


def sink_floor(port, eml):
    """Seconds from the first message byte to the server's answer when the pre-built
    message is written straight to a connected socket: what smtp-sink itself needs for
    the data, which neither program can go below."""
    with open(eml, "rb") as data, socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        replies = s.makefile("rb")
        replies.readline()
        for command in (b"HELO bench\r\n", b"MAIL FROM:<bench@example.jp>\r\n",
                        b"RCPT TO:<sink@example.jp>\r\n", b"DATA\r\n"):
            s.sendall(command)
            replies.readline()
        start = time.perf_counter()
        # From the file, so that this process stays small (see timed()).
        s.sendfile(data)
        s.sendall(b".\r\n")
        replies.readline()
        return time.perf_counter() - start


def write_prebuilt_message(attachment, name, out):
    """The message hikyaku sends for this request, built once: ASCII headers, a short text
    part and the attachment in base64 lines of 76 characters."""
    with open(attachment, "rb") as f:
        data = base64.b64encode(f.read())
    boundary = b"HikyakuBin Attachment Boundary"
    head = (b"Subject:bench\r\nFrom:\"\" <bench@example.jp>\r\nTo:sink@example.jp\r\n"
            b"Content-type: multipart/mixed; boundary=\"" + boundary + b"\"\r\n\r\n"
            b"--" + boundary + b"\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
            b"benchmark\r\n\r\n--" + boundary + b"\r\n"
            b"Content-Type: application/octet-stream; name=\"" + name.encode() + b"\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n")
    with open(out, "wb") as f:
        f.write(head)
        for i in range(0, len(data), 76):
            f.write(data[i:i + 76] + b"\r\n")
        f.write(b"\r\n--" + boundary + b"--\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--hikyaku", default=None, help="the hikyaku program to time")
    parser.add_argument("--smtp-sink", default=os.environ.get("SMTP_SINK"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size-mib", type=int, default=10)
    parser.add_argument("--large-mib", type=int, default=100,
                        help="the attachment whose peak memory is measured (0: none)")
    parser.add_argument("--body-mib", type=int, default=16,
                        help="a message body of this size, for its peak memory (0: none)")
    parser.add_argument("--starttls-runs", type=int, default=5,
                        help="runs of the STARTTLS comparison (starttls_vs_curl.py; 0: none)")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 1 when a target is missed")
    parser.add_argument("--write-eml", nargs=2, metavar=("ATTACHMENT", "OUT"),
                        help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.write_eml:
        write_prebuilt_message(options.write_eml[0], "attachment.bin", options.write_eml[1])
        return 0

    hikyaku = options.hikyaku
    if not hikyaku:
        for build in ("build-bench", "build"):
            candidate = os.path.join(ROOT, build, "bin", "hikyaku")
            if os.access(candidate, os.X_OK):
                hikyaku = candidate
                break
    if not hikyaku:
        raise SystemExit("no hikyaku program: build it or give --hikyaku")
    curl = shutil.which("curl")
    if not curl:
        raise SystemExit("curl is missing (apt-get install curl)")

    with tempfile.TemporaryDirectory() as folder:
        sink = options.smtp_sink
        if not sink and os.access("/usr/sbin/smtp-sink", os.X_OK):
            sink = "/usr/sbin/smtp-sink"
        if not sink:
            sink = unpack_smtp_sink(folder)
        port = free_port()
        sink_process = start_sink(sink, port)
        try:
            attachment = os.path.join(folder, "attachment.bin")
            write_random(attachment, options.size_mib)
            # Built by a child, so that this process stays small: a child's peak memory
            # counts the parent's pages it was forked from.
            eml = os.path.join(folder, "prebuilt.eml")
            subprocess.run([sys.executable, os.path.abspath(__file__), "--write-eml",
                            attachment, eml], check=True)
            size = os.path.getsize(eml)

            env = dict(os.environ)
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(name, None)
            hikyaku_args = [hikyaku, "--no-gui", "--server", "127.0.0.1", "--port", str(port),
                            "--from", "bench@example.jp", "--to", "sink@example.jp",
                            "--subject", "bench", "--body", "benchmark", "--attach",
                            attachment, "--timeout", "30"]
            curl_args = [curl, "-s", "smtp://127.0.0.1:{}".format(port), "--mail-from",
                         "bench@example.jp", "--mail-rcpt", "sink@example.jp", "-T", eml]

            # What each program takes before any message: libraries, start-up, the
            # conversation.
            bare_args = hikyaku_args[:-4] + ["--timeout", "30"]
            curl_bare = curl_args[:-1] + ["/dev/null"]
            baseline = timed(bare_args, env)[1]

            # Alternate them so that neither gets a warmer cache or a quieter machine.
            ours, theirs, peaks, floors, ours_bare, theirs_bare = [], [], [], [], [], []
            timed(hikyaku_args, env)
            timed(curl_args, env)
            for _ in range(options.runs):
                seconds, peak = timed(hikyaku_args, env)
                ours.append(seconds)
                peaks.append(peak)
                theirs.append(timed(curl_args, env)[0])
                floors.append(sink_floor(port, eml))
                ours_bare.append(timed(bare_args, env)[0])
                theirs_bare.append(timed(curl_bare, env)[0])
            os.remove(eml)

            large_peak = large_seconds = None
            if options.large_mib:
                large = os.path.join(folder, "large.bin")
                write_random(large, options.large_mib)
                large_args = hikyaku_args[:-3] + [large, "--timeout", "60"]
                runs = [timed(large_args, env) for _ in range(3)]
                large_seconds = statistics.median(r[0] for r in runs)
                large_peak = max(r[1] for r in runs)
                os.remove(large)

            body_peak = None
            if options.body_mib:
                # Japanese and ASCII lines, as a long report would be.
                body = os.path.join(folder, "body.txt")
                line = "本日の報告です。disk /dev/sda1 ext4 使用率 42%\n".encode("utf-8")
                with open(body, "wb") as f:
                    f.write(line * (options.body_mib * 2**20 // len(line)))
                body_size = os.path.getsize(body)
                body_args = hikyaku_args[:-6] + ["--body-file", body, "--timeout", "60"]
                body_peak = max(timed(body_args, env)[1] for _ in range(2))
        finally:
            sink_process.terminate()
            sink_process.wait()

    ours_s, theirs_s = statistics.median(ours), statistics.median(theirs)
    ours_b, theirs_b = statistics.median(ours_bare), statistics.median(theirs_bare)
    ratio = ours_s / theirs_s
    print("message size           {:.1f} MiB ({} bytes)".format(size / 2**20, size))
    print("hikyaku --no-gui       {:.3f} s (median of {})".format(ours_s, options.runs))
    print("curl smtp:// -T        {:.3f} s (median of {})".format(theirs_s, options.runs))
    print("smtp-sink on the data  {:.3f} s (median; the floor for both)".format(
        statistics.median(floors)))
    print("start-up, no data      hikyaku {:.3f} s, curl {:.3f} s".format(ours_b, theirs_b))
    print("time ratio             {:.2f}x curl   (target <= 1)".format(ratio))
    print("  over the data alone  {:.2f}x curl   (each run less its start-up)".format(
        (ours_s - ours_b) / max(theirs_s - theirs_b, 1e-9)))
    print("hikyaku peak memory    {:.1f} MiB with the {} MiB attachment ({:.2f}x the message)"
          .format(max(peaks) / 2**20, options.size_mib, max(peaks) / size))
    print("  of which start-up    {:.1f} MiB (the same mail without the attachment)".format(
        baseline / 2**20))
    met = ratio <= 1.0
    if large_peak is not None:
        large_ok = large_peak < 64 * 2**20
        met = met and large_ok
        print("large attachment       {} MiB: peak memory {:.1f} MiB (target < 64), {:.2f} s"
              .format(options.large_mib, large_peak / 2**20, large_seconds))
    if body_peak is not None:
        print("large body             {:.1f} MiB of UTF-8 text: peak memory {:.1f} MiB "
              "({:.2f}x the text; the caller's copies of it count)".format(
                  body_size / 2**20, body_peak / 2**20, body_peak / body_size))
    if options.starttls_runs:
        # The same attachment size over STARTTLS, to the C sink, against curl --ssl-reqd.
        import starttls_vs_curl
        met = starttls_vs_curl.report(hikyaku, options.starttls_runs, options.size_mib) and met
    print("targets                {}".format("met" if met else "MISSED"))
    return 1 if options.check and not met else 0


if __name__ == "__main__":
    sys.exit(main())
