# SPDX-License-Identifier: MIT
"""libhikyaku in its host's process (pkg_library_host, pkg_library_loader): a call from a
worker thread, with and without the host's own QCoreApplication; a library unloaded right
after a call whose name lookup was still under way; what the terminal form writes on the
host's standard error, and only when asked."""

import os
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from smtp_peer import SmtpPeer
from tls_peer import make_authority, make_server_certificate, server_context

HOST = os.environ["HIKYAKU_LIBRARY_HOST"]
LOADER = os.environ["HIKYAKU_LIBRARY_LOADER"]
LIBRARY = os.environ["HIKYAKU_LIBRARY"]

# No display: the job runs its terminal form.
for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    os.environ.pop(name, None)


def run(program, *args, stderr=subprocess.PIPE, timeout=60):
    started = time.monotonic()
    result = subprocess.run([program] + list(args), stdout=subprocess.PIPE, stderr=stderr,
                            stdin=subprocess.DEVNULL, timeout=timeout)
    return result, time.monotonic() - started


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def outcome(result):
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("outcome "):
            return int(line.split()[1])
    return None


class StartTlsWithLongReplies:
    """A STARTTLS server whose reply to MAIL FROM is about 10 KB of continuation lines, so
    that TLS holds decrypted bytes beyond what one receive takes."""

    def __init__(self, context):
        self.context = context
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.mail = []
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def _serve(self):
        try:
            conn, _ = self.sock.accept()
        except OSError:
            return
        conn.settimeout(20)
        try:
            reader = conn.makefile("rb")
            conn.sendall(b"220 ready\r\n")
            reader.readline()  # EHLO
            conn.sendall(b"250-hello\r\n250 STARTTLS\r\n")
            reader.readline()  # STARTTLS
            conn.sendall(b"220 go ahead\r\n")
            tls = self.context.wrap_socket(conn, server_side=True)
            reader = tls.makefile("rb")
            reader.readline()  # EHLO again
            tls.sendall(b"250 hello again\r\n")
            reader.readline()  # MAIL FROM
            long_reply = b"".join(b"250-" + b"x" * 96 + b"\r\n" for _ in range(100))
            tls.sendall(long_reply + b"250 sender ok\r\n")
            reader.readline()  # RCPT TO
            tls.sendall(b"250 ok\r\n")
            reader.readline()  # DATA
            tls.sendall(b"354 go\r\n")
            while True:
                line = reader.readline()
                if not line or line == b".\r\n":
                    break
                self.mail.append(line)
            tls.sendall(b"250 queued\r\n")
            reader.readline()  # QUIT
            tls.sendall(b"221 bye\r\n")
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.sock.close()
        self.thread.join(10)
        return False


class WorkerThread(unittest.TestCase):
    """The call on a std::thread while the host's QCoreApplication lives on the main
    thread: notices reach the job's own thread."""

    def test_failed_connections_end_at_once(self):
        cases = [
            # (what, server, port, timeout)
            ("a name that does not resolve", "mail.invalid", "25", "30"),
            ("the same without a watchdog", "mail.invalid", "25", "0"),
            ("nobody on the port", "127.0.0.1", str(closed_port()), "30"),
        ]
        for app in (["--app"], []):
            for what, server, port, timeout in cases:
                with self.subTest(what, app=bool(app)):
                    result, seconds = run(HOST, *app, "--thread", server, port, timeout,
                                          timeout=25)
                    self.assertEqual(outcome(result), 10, result.stderr)
                    self.assertLess(seconds, 15)

    def test_tls_bytes_beyond_one_receive(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        authority = make_authority(folder.name, "ca")
        server = make_server_certificate(folder.name, "server", authority,
                                         ["IP:127.0.0.1"])
        for app in (["--app"], []):
            with self.subTest(app=bool(app)):
                with StartTlsWithLongReplies(server_context(server)) as peer:
                    result, _ = run(HOST, *app, "--thread", "127.0.0.1", str(peer.port), "20",
                                    "starttls", authority[0])
                self.assertEqual(outcome(result), 0, result.stderr)
                self.assertTrue(peer.mail)

    def test_no_qt_warning_on_the_hosts_standard_error(self):
        for app in (["--app"], []):
            with self.subTest(app=bool(app)):
                result, _ = run(HOST, *app, "--thread", "mail.invalid", "25", "5")
                self.assertEqual(outcome(result), 10)
                self.assertEqual(result.stderr, b"")


class Unloading(unittest.TestCase):
    def test_a_slow_lookup_does_not_outlive_the_library(self):
        # The watchdog ends the job after a second; the lookup takes three. The call
        # returns once the lookup has come back, and the library can then go.
        result, _ = run(LOADER, "--dlopen", LIBRARY, "--thread", "mail.slow.test", "25", "1")
        lines = result.stdout.decode("utf-8", "replace").splitlines()
        if "still loaded" in lines:
            self.skipTest("the library stays loaded after dlclose here")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(lines, ["outcome 1", "unloaded", "survived"])


class StatusLines(unittest.TestCase):
    def test_quiet_unless_asked(self):
        quiet, _ = run(HOST, "mail.invalid", "25", "5")
        self.assertEqual(outcome(quiet), 10)
        self.assertEqual(quiet.stderr, b"")
        asked, _ = run(HOST, "--status-lines", "mail.invalid", "25", "5")
        self.assertEqual(outcome(asked), 10)
        self.assertIn("メール送信: 接続できませんでした！", asked.stderr.decode("utf-8"))

    def test_the_lines_are_japanese_text_never_the_wire_bytes(self):
        with SmtpPeer() as peer:
            result, _ = run(HOST, "--status-lines", "127.0.0.1", str(peer.port), "10")
            self.assertEqual(outcome(result), 0, result.stderr)
        err = result.stderr.decode("utf-8")
        self.assertIn("本文です", err)
        self.assertIn("メッセージが送信されました！", err)
        self.assertNotIn("$B", err)
        self.assertNotIn("\x1b", err)

    def test_a_closed_standard_error_does_not_end_the_host(self):
        # The host keeps the default SIGPIPE; the reader of its standard error is gone.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            with SmtpPeer() as peer:
                result, _ = run(HOST, "--status-lines", "127.0.0.1", str(peer.port), "10",
                                stderr=write_end)
        finally:
            os.close(write_end)
        self.assertNotEqual(result.returncode, -signal.SIGPIPE)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(outcome(result), 0)


if __name__ == "__main__":
    unittest.main()
