#!/usr/bin/python3
"""Times one mail with a 10 MiB attachment sent by `hikyaku --no-gui` and the equivalent
pre-built message uploaded by `curl smtp://...`, both to Postfix's smtp-sink on 127.0.0.1
in the same run, and prints the time ratio and hikyaku's peak memory against the message.

    /usr/bin/python3 bench/mail/hikyaku_vs_curl.py [--hikyaku build/bin/hikyaku]
        [--smtp-sink PATH] [--runs 7] [--size-mib 10] [--check]

smtp-sink comes from Debian's postfix package, unpacked into a temporary folder
(`apt-get download postfix` and `dpkg -x`); nothing is installed. Targets: hikyaku's time
no more than curl's (ratio <= 1) and its peak memory under 4 times the message size;
with --check the exit status is 1 when either is missed. It also prints how long smtp-sink
itself takes over the data when the message is written straight to a socket: both programs
spend at least that much, on top of their own start-up.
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
    """Wall time and peak resident memory (bytes) of one run; the exit status must be 0."""
    start = time.perf_counter()
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("{} exited with {}".format(args[0], os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss * 1024


def sink_floor(port, eml):
    """Seconds from the first message byte to the server's answer when the pre-built
    message is written straight to a connected socket: what smtp-sink itself needs for
    the data, which neither program can go below."""
    with open(eml, "rb") as f:
        data = f.read()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        replies = s.makefile("rb")
        replies.readline()
        for command in (b"HELO bench\r\n", b"MAIL FROM:<bench@example.jp>\r\n",
                        b"RCPT TO:<sink@example.jp>\r\n", b"DATA\r\n"):
            s.sendall(command)
            replies.readline()
        start = time.perf_counter()
        s.sendall(data)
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
        sink = options.smtp_sink or unpack_smtp_sink(folder)
        port = free_port()
        sink_process = start_sink(sink, port)
        try:
            attachment = os.path.join(folder, "attachment.bin")
            with open(attachment, "wb") as f:
                for _ in range(options.size_mib):
                    f.write(os.urandom(1024 * 1024))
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

            # What the program takes before any message: libraries, Qt, the event loop.
            baseline = timed(hikyaku_args[:-4] + ["--timeout", "30"], env)[1]

            # Alternate the two so that neither gets a warmer cache or a quieter machine.
            ours, theirs, peaks, floors = [], [], [], []
            timed(hikyaku_args, env)
            timed(curl_args, env)
            for _ in range(options.runs):
                seconds, peak = timed(hikyaku_args, env)
                ours.append(seconds)
                peaks.append(peak)
                theirs.append(timed(curl_args, env)[0])
                floors.append(sink_floor(port, eml))
        finally:
            sink_process.terminate()
            sink_process.wait()

    ours_s, theirs_s = statistics.median(ours), statistics.median(theirs)
    ratio = ours_s / theirs_s
    memory = max(peaks) / size
    print("message size           {:.1f} MiB ({} bytes)".format(size / 2**20, size))
    print("hikyaku --no-gui       {:.3f} s (median of {})".format(ours_s, options.runs))
    print("curl smtp:// -T        {:.3f} s (median of {})".format(theirs_s, options.runs))
    print("smtp-sink on the data  {:.3f} s (median; the floor for both)".format(
        statistics.median(floors)))
    print("time ratio             {:.2f}x curl   (target <= 1)".format(ratio))
    print("hikyaku peak memory    {:.1f} MiB = {:.2f}x the message (target < 4)".format(
        max(peaks) / 2**20, memory))
    print("  of which start-up    {:.1f} MiB (the same mail without the attachment)".format(
        baseline / 2**20))
    met = ratio <= 1.0 and memory < 4.0
    print("targets                {}".format("met" if met else "MISSED"))
    return 1 if options.check and not met else 0


if __name__ == "__main__":
    sys.exit(main())
